// The child-process registry against real child processes.
// GoogleTest first: it has names (None) that the Xlib header defines as macros.
#include <gtest/gtest.h>

#include "sibling_process.h"
#include "x11_win32.h"

#include <string>

namespace {

// Starts tests/win's child program next to this test, with one argument.
PROCESS_INFORMATION start_child(const std::wstring& argument) {
    PROCESS_INFORMATION pi = start_sibling(L"child_exit.exe", argument);
    EXPECT_NE(pi.hProcess, nullptr);
    return pi;
}

// Polls until the child is reaped (or a generous limit passes).
int reap(int pid, int* status) {
    for (int i = 0; i < 500; ++i) {
        const int r = pv_win32_child_exited(pid, status);
        if (r != 0) return r;
        Sleep(20);
    }
    return 0;
}

TEST(Children, AnExitedChildIsReapedOnceWithTheLowEightBitsOfItsCode) {
    const struct {
        const wchar_t* code;
        int status;
    } cases[] = {{L"0", 0},
                 {L"7", 7},
                 {L"300", 44},
                 {L"256", 0},
                 // The code GetExitCodeProcess also reports for a running process.
                 {L"259", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        PROCESS_INFORMATION pi = start_child(c.code);
        const int pid = static_cast<int>(pi.dwProcessId);
        pv_win32_register_child(pid, pi.hProcess);
        int status = -5;
        EXPECT_EQ(reap(pid, &status), pid);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(pv_win32_child_exited(pid, &status), -1); // forgotten, handle closed
    }
}

TEST(Children, ARunningChildPollsZeroUntilKilledThenReportsOne) {
    PROCESS_INFORMATION pi = start_child(L"wait");
    const int pid = static_cast<int>(pi.dwProcessId);
    pv_win32_register_child(pid, pi.hProcess);
    int status = -5;
    EXPECT_EQ(pv_win32_child_exited(pid, &status), 0);
    EXPECT_EQ(pv_win32_child_exited(pid, &status), 0); // still registered
    EXPECT_EQ(status, -5);
    EXPECT_EQ(pv_win32_kill_child(pid), 0);
    EXPECT_EQ(reap(pid, &status), pid);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(pv_win32_child_exited(pid, &status), -1);
}

TEST(Children, AHandleThatCannotBeWaitedOnIsReadByItsExitCode) {
    // A handle opened without SYNCHRONIZE still tells an exited child by its
    // code, and a running one by STILL_ACTIVE.
    for (const wchar_t* argument : {L"5", L"wait"}) {
        SCOPED_TRACE(argument);
        PROCESS_INFORMATION pi = start_child(argument);
        const int pid = static_cast<int>(pi.dwProcessId);
        HANDLE limited = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                                     pi.dwProcessId);
        ASSERT_NE(limited, nullptr);
        pv_win32_register_child(pid, limited);
        int status = -5;
        if (argument[0] == L'w') {
            EXPECT_EQ(pv_win32_child_exited(pid, &status), 0);
            EXPECT_EQ(pv_win32_kill_child(pid), 0);
            EXPECT_EQ(reap(pid, &status), pid);
            EXPECT_EQ(status, 1);
        } else {
            EXPECT_EQ(reap(pid, &status), pid);
            EXPECT_EQ(status, 5);
        }
        CloseHandle(pi.hProcess);
    }
}

TEST(Children, ANullStatusStillReaps) {
    PROCESS_INFORMATION pi = start_child(L"3");
    const int pid = static_cast<int>(pi.dwProcessId);
    pv_win32_register_child(pid, pi.hProcess);
    EXPECT_EQ(reap(pid, nullptr), pid);
    EXPECT_EQ(pv_win32_child_exited(pid, nullptr), -1);
}

TEST(Children, UnregisteredProcessesCanBeKilledButNotPolled) {
    PROCESS_INFORMATION pi = start_child(L"wait");
    const int pid = static_cast<int>(pi.dwProcessId);
    EXPECT_EQ(pv_win32_child_exited(pid, nullptr), -1);
    EXPECT_EQ(pv_win32_kill_child(pid), 0);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 1u);
    CloseHandle(pi.hProcess);

    // Identifiers that name no process at all.
    EXPECT_EQ(pv_win32_child_exited(-1, nullptr), -1);
    EXPECT_EQ(pv_win32_kill_child(0x7ffffff0), -1);
}

TEST(Children, AnUnreadableHandleAnswersMinusOneAndStays) {
    pv_win32_register_child(424242, nullptr);
    EXPECT_EQ(pv_win32_child_exited(424242, nullptr), -1);
    EXPECT_EQ(pv_win32_kill_child(424242), -1);
    // A real child registered under the same identifier replaces it.
    PROCESS_INFORMATION pi = start_child(L"9");
    pv_win32_register_child(424242, pi.hProcess);
    int status = 0;
    EXPECT_EQ(reap(424242, &status), 424242);
    EXPECT_EQ(status, 9);
}

} // namespace
