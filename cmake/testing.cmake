# Test support shared by both trees.
#
# GoogleTest is built from the Debian source in /usr/src/googletest with the
# tree's own compiler, so the Windows tree gets a mingw-w64 build of it.
# Windows test programs run under Wine through the wrapper below, which CTest
# uses as CMAKE_CROSSCOMPILING_EMULATOR.

include(CTest)

set(PV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${PV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

set(PV_TEST_TIMEOUT 120 CACHE STRING "Seconds each test may run")

if(CMAKE_CROSSCOMPILING AND WIN32)
  set(PV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                 GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run CACHE FILEPATH
      "Runs Windows programs of this tree" FORCE)
  set(PV_PLATFORM win)
else()
  set(PV_PLATFORM linux)
endif()

# pv_add_gtest(name SOURCES file... [LIBS lib...] [LABELS label...])
# One test program, registered as one CTest test with the time limit; runs
# under Wine in the Windows tree. Every test program sees tests/support.
function(pv_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${PV_TEST_TIMEOUT}
                       LABELS "${T_LABELS};${PV_PLATFORM}")
endfunction()

# pv_add_e2e_test(name command [args...])
# A black-box test: the command (usually a script under tests/e2e) gets the
# tree's emulator (empty on Linux) in PV_EMULATOR and the platform in
# PV_PLATFORM, so the same script drives both builds.
function(pv_add_e2e_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set(emu "")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(emu ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${PV_TEST_TIMEOUT}
                       ENVIRONMENT "PV_EMULATOR=${emu};PV_PLATFORM=${PV_PLATFORM}"
                       LABELS "e2e;${PV_PLATFORM}")
endfunction()

# pv_add_fuzzer(name SOURCES file... [LIBS lib...] [RUNS n])
# A libFuzzer target (sanitizer tree only) with a short bounded run as a
# test; longer runs are started by hand (see README).
function(pv_add_fuzzer name)
  if(NOT PV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  # -close_fd_mask=3 silences what the code under test prints; libFuzzer's
  # own report, sanitizer findings included, still reaches standard error.
  add_test(NAME ${name} COMMAND ${name} -runs=${F_RUNS} -max_total_time=60 -seed=1
                                -close_fd_mask=3)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${PV_TEST_TIMEOUT} LABELS "fuzz")
endfunction()
