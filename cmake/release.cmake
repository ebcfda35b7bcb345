# What a release needs from the build besides the code: the version, defined
# once by project() in the top-level CMakeLists.txt, as a header for the
# programs' --version; the program icon for the window managers of X, as
# source the programs hand to their window (_NET_WM_ICON); and on Windows a
# resource script for each executable with its application manifest, its
# version information and, for the programs with a window, the program
# icon. The build draws both icons from one drawing (tools/icon).

set(PV_RELEASE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})
set(PV_GENERATED ${PROJECT_BINARY_DIR}/generated)

configure_file(${PV_RELEASE_TEMPLATES}/version.h.in ${PV_GENERATED}/tabrisk_version.h @ONLY)
add_library(tabrisk_version INTERFACE)
target_include_directories(tabrisk_version INTERFACE ${PV_GENERATED})

# The icon, drawn by tools/icon/tabrisk_icon. A cross build cannot run what
# it compiles, so it builds that program a second time for the build machine:
# this source tree configured with PV_HOST_TOOLS, which holds only the card
# renderer and the icon program (see the top-level CMakeLists.txt).
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(host_dir ${PROJECT_BINARY_DIR}/host-tools)
  set(icon_tool ${host_dir}/bin/tabrisk_icon${CMAKE_HOST_EXECUTABLE_SUFFIX})
  ExternalProject_Add(host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_dir}
    CMAKE_ARGS -DPV_HOST_TOOLS=ON -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target tabrisk_icon
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${icon_tool}
    INSTALL_COMMAND ""
    EXCLUDE_FROM_ALL ON)
  set(icon_depends host_tools ${icon_tool})
else()
  set(icon_tool $<TARGET_FILE:tabrisk_icon>)
  set(icon_depends tabrisk_icon)
endif()
# The window icon's data and the header that declares it, both in the
# generated folder: the programs include tabrisk_window_icon.h as they
# include tabrisk_version.h.
configure_file(${PV_RELEASE_TEMPLATES}/window_icon.h.in ${PV_GENERATED}/tabrisk_window_icon.h
               COPYONLY)
set(PV_WINDOW_ICON ${PV_GENERATED}/tabrisk_window_icon.cpp)
add_custom_command(OUTPUT ${PV_WINDOW_ICON}
                   COMMAND ${icon_tool} --window-icon ${PV_WINDOW_ICON}
                   DEPENDS ${icon_depends}
                   COMMENT "Drawing the window icon"
                   VERBATIM)
add_library(tabrisk_window_icon STATIC ${PV_WINDOW_ICON})
target_include_directories(tabrisk_window_icon PUBLIC ${PV_GENERATED})

if(NOT WIN32)
  function(pv_add_release_resources)
  endfunction()
  function(pv_add_gui_program)
  endfunction()
  return()
endif()

enable_language(RC)

# The linker's time stamp in the PE header would make every link differ; a
# package is identified by its checksum, so the same sources must give the
# same bytes.
# A release also leaves the symbol table out, which is half of a static
# executable and of no use without the debug information the Release build
# does not make (build/win, RelWithDebInfo, is the tree to debug).
if(MINGW)
  add_link_options(-Wl,--no-insert-timestamp $<$<CONFIG:Release>:-s>)
endif()
# The manifest is the resource script's; MSVC's linker would add one of its
# own under the same resource name.
if(MSVC)
  add_link_options(/MANIFEST:NO)
endif()

set(PV_ICON ${PV_GENERATED}/tabrisk.ico)
add_custom_command(OUTPUT ${PV_ICON}
                   COMMAND ${icon_tool} ${PV_ICON}
                   DEPENDS ${icon_depends}
                   COMMENT "Drawing the program icon"
                   VERBATIM)
add_custom_target(tabrisk_icon_file DEPENDS ${PV_ICON})

# The version as the four numbers of a version resource: 1.0.0 is 1,0,0,0.
set(PV_VERSION_NUMBERS)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND PV_VERSION_NUMBERS 0)
  else()
    list(APPEND PV_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
  endif()
endforeach()

# pv_add_release_resources(target DESCRIPTION text [ICON] [NAME name FILENAME file])
# Gives a Windows executable its resource script: the manifest (system DPI
# aware, written for Windows 10, long-path aware), the version information
# with DESCRIPTION as its FileDescription, NAME (the target by default) as
# its InternalName and FILENAME (target.exe) as its OriginalFilename, and
# with ICON the program icon.
function(pv_add_release_resources target)
  cmake_parse_arguments(R "ICON" "DESCRIPTION;NAME;FILENAME" "" ${ARGN})
  set(PV_RC_NAME ${target})
  set(PV_RC_FILENAME ${target}.exe)
  if(R_NAME)
    set(PV_RC_NAME ${R_NAME})
  endif()
  if(R_FILENAME)
    set(PV_RC_FILENAME ${R_FILENAME})
  endif()
  set(PV_RC_DESCRIPTION "${R_DESCRIPTION}")
  set_property(TARGET ${target} PROPERTY PV_DESCRIPTION "${R_DESCRIPTION}")
  string(REPLACE ";" "," PV_RC_VERSION_COMMAS "${PV_VERSION_NUMBERS}")
  string(REPLACE ";" "." PV_RC_VERSION_DOTS "${PV_VERSION_NUMBERS}")

  set(PV_RC_MANIFEST ${PV_GENERATED}/${target}.manifest)
  configure_file(${PV_RELEASE_TEMPLATES}/app.manifest.in ${PV_RC_MANIFEST} @ONLY)
  set(depends ${PV_RC_MANIFEST})
  set(PV_RC_ICON "")
  if(R_ICON)
    # Explorer and shortcuts show the first icon group of the file.
    set(PV_RC_ICON "1 ICON \"${PV_ICON}\"")
    list(APPEND depends ${PV_ICON})
    add_dependencies(${target} tabrisk_icon_file)
  endif()
  set(rc ${PV_GENERATED}/${target}.rc)
  configure_file(${PV_RELEASE_TEMPLATES}/resources.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
  target_sources(${target} PRIVATE ${rc})
endfunction()

# pv_add_gui_program(target)
# Makes a Windows program with a window a GUI-subsystem one, so that
# Explorer starts it without a console, and gives it its console twin,
# target.com (xlib_emulation/console_twin.h), which cmd and PowerShell find
# first and which runs the program with the console's handles: --help,
# --version and errors print there, the shell waits, and the exit status
# reaches it. The twin carries the program's version information (its
# description too: pv_add_release_resources comes first); building the
# program builds its twin.
function(pv_add_gui_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE TRUE)
  # The programs start at main, whichever subsystem: MSVC's linker would
  # look for WinMain.
  if(MSVC)
    target_link_options(${target} PRIVATE /ENTRY:mainCRTStartup)
  endif()
  set(twin ${target}_console)
  add_executable(${twin} ${PROJECT_SOURCE_DIR}/xlib_emulation/console_twin_main.cpp)
  target_link_libraries(${twin} PRIVATE pv_console_twin)
  set_target_properties(${twin} PROPERTIES OUTPUT_NAME ${target} SUFFIX .com)
  get_target_property(description ${target} PV_DESCRIPTION)
  pv_add_release_resources(${twin} DESCRIPTION "${description}" NAME ${target}
                           FILENAME ${target}.com)
  add_dependencies(${target} ${twin})
endfunction()
