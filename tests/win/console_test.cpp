// The console: left when the program has it alone, kept when shared, and
// its Ctrl+C, Ctrl+Break and close turned into close requests for the
// windows. Children (console_child.exe) get consoles of their own.
#include "sibling_process.h"
#include "win_fixture.h"

#include <string>

namespace {

// Runs console_child.exe with one argument and the creation flags; its exit
// status, or -1.
int run_child(const wchar_t* argument, DWORD flags) {
    PROCESS_INFORMATION pi = start_sibling(L"console_child.exe", argument, flags);
    if (!pi.hProcess) return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

TEST(Console, OpeningTheDisplayLeavesAConsoleTheProgramHasAlone) {
    const struct {
        const char* name;
        const wchar_t* argument;
        DWORD flags;
        int status; // 10 * processes in the console before + after
    } cases[] = {
        {"started from Explorer: a console of its own", L"probe", CREATE_NEW_CONSOLE, 10},
        {"started from a terminal: the console is shared", L"owner probe", CREATE_NEW_CONSOLE, 22},
        {"started without a console", L"probe", DETACHED_PROCESS, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_child(c.argument, c.flags), c.status);
    }
}

// The child's loop ends on the delete request and exits with 42; without a
// handler, the system ends it at once.
TEST(Console, CtrlCEndsTheProgramThroughItsOwnShutdown) {
    EXPECT_EQ(run_child(L"owner ctrl-c", CREATE_NEW_CONSOLE), 42);
}

TEST(Console, CtrlBreakEndsTheProgramThroughItsOwnShutdown) {
    // Wine 8 cannot send Ctrl+Break (nor Ctrl+C to another process).
    const int status = run_child(L"break", CREATE_NEW_CONSOLE);
    if (status == 5) GTEST_SKIP() << "this system cannot send Ctrl+Break to another process";
    EXPECT_EQ(status, 42);
}

// The handler as Windows calls it, on a thread of its own.
struct HandlerCall {
    DWORD event;
    BOOL result = -1;
};
DWORD WINAPI call_handler(void* p) {
    auto* call = static_cast<HandlerCall*>(p);
    call->result = x11w::console_control(call->event);
    return 0;
}

class ConsoleEvents : public HiddenWindowTest {};

TEST_F(ConsoleEvents, CtrlCAndCtrlBreakAskTheWindowToCloseAndOtherEventsAreLeftToWindows) {
    const struct {
        DWORD event;
        BOOL result;
        size_t requests;
    } cases[] = {
        {CTRL_C_EVENT, TRUE, 1},
        {CTRL_BREAK_EVENT, TRUE, 1},
        {CTRL_LOGOFF_EVENT, FALSE, 0},
        {CTRL_SHUTDOWN_EVENT, FALSE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        HandlerCall call{c.event};
        HANDLE thread = CreateThread(nullptr, 0, call_handler, &call, 0, nullptr);
        ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        CloseHandle(thread);
        EXPECT_EQ(call.result, c.result);
        const std::vector<XEvent> events = drain();
        ASSERT_EQ(events.size(), c.requests);
        for (const XEvent& e : events) {
            EXPECT_EQ(e.type, ClientMessage);
            EXPECT_EQ(e.xclient.window, window);
            EXPECT_EQ(static_cast<Atom>(e.xclient.data.l[0]), wm_delete);
        }
    }
}

TEST_F(ConsoleEvents, ClosingTheConsoleWaitsForTheProgramToEnd) {
    // Windows ends the process as soon as the handler of a close event
    // returns: it must not, so that the program's shutdown ends it.
    HandlerCall call{CTRL_CLOSE_EVENT};
    HANDLE thread = CreateThread(nullptr, 0, call_handler, &call, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 500), DWORD(WAIT_TIMEOUT));
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(static_cast<Atom>(events[0].xclient.data.l[0]), wm_delete);
    TerminateThread(thread, 0); // it only sleeps
    CloseHandle(thread);
}

TEST(ConsoleEventsWithoutWindows, AreLeftToWindows) {
    Display* d = XOpenDisplay(nullptr);
    XCloseDisplay(d);
    EXPECT_EQ(x11w::console_control(CTRL_C_EVENT), FALSE);
    EXPECT_EQ(x11w::console_control(CTRL_CLOSE_EVENT), FALSE); // returns at once
}

// UTF-8 reaches a console as its characters, whatever the console's code
// page; a handle that is no console is left to the caller's bytes.
TEST(ConsoleText, Utf8ReachesAConsoleAsItsCharacters) {
    FreeConsole();
    if (!AllocConsole()) GTEST_SKIP() << "no console can be made here";
    HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, console);
    SetConsoleOutputCP(437); // an OEM code page, in which UTF-8 bytes show garbled
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &info));
    const std::string text = "M\xc3\xbcller \xe2\x82\xac \xd0\x96 \xff";
    EXPECT_EQ(pv_win32_write_console(1, text.data(), text.size()), 1);
    wchar_t shown[16] = {};
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, shown, 12, info.dwCursorPosition, &read);
    EXPECT_EQ(std::wstring(shown, read), L"M\u00fcller \u20ac \u0416 \ufffd");

    HANDLE reader, writer;
    ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
    SetStdHandle(STD_OUTPUT_HANDLE, writer);
    EXPECT_EQ(pv_win32_write_console(1, text.data(), text.size()), 0) << "a pipe is no console";
    DWORD waiting = 1;
    PeekNamedPipe(reader, nullptr, 0, nullptr, &waiting, nullptr);
    EXPECT_EQ(waiting, 0u) << "and nothing was written to it";
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    CloseHandle(reader);
    CloseHandle(writer);
    CloseHandle(console);
    FreeConsole();
}

} // namespace
