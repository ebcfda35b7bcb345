// The console: left when the program has it alone, kept when shared, and
// its Ctrl+C, Ctrl+Break and close turned into close requests for the
// windows. Children (console_child.exe) get consoles of their own.
#include "console_twin.h"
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

// ---------------------------------------------------------------------------
// The console twin (tabrisk.com): the program it runs and its command line,
// and the console's events forwarded to the program it started.

TEST(ConsoleTwin, RunsTheProgramOfItsOwnNameWithExe) {
    const struct {
        const wchar_t* twin;
        const wchar_t* program;
    } cases[] = {
        {L"C:\\Tabrisk\\tabrisk.com", L"C:\\Tabrisk\\tabrisk.exe"},
        {L"C:\\Tabrisk\\GALLERY.COM", L"C:\\Tabrisk\\GALLERY.exe"},
        {L"C:\\tabrisk-1.0.0\\tabrisk",
         L"C:\\tabrisk-1.0.0\\tabrisk.exe"}, // a dot in the folder only
        {L"Z:\\\u041c\u043e\u0438 "
         L"\u043f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b\\tabrisk.com",
         L"Z:\\\u041c\u043e\u0438 "
         L"\u043f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b\\tabrisk.exe"},
        {L"tabrisk.com", L"tabrisk.exe"},
    };
    for (const auto& c : cases) EXPECT_EQ(x11w::twin_program(c.twin), c.program);
}

TEST(ConsoleTwin, PassesEverythingAfterItsOwnNameAsItStands) {
    const std::wstring p = L"C:\\Tabrisk\\tabrisk.exe";
    const struct {
        const wchar_t* command;
        const wchar_t* rest; // after the quoted program and a blank
    } cases[] = {
        {L"tabrisk --version", L"--version"},
        {L"tabrisk.com --theme nord", L"--theme nord"},
        {L"\"C:\\My Tabrisk\\tabrisk.com\" --theme=nord", L"--theme=nord"},
        {L"\"C:\\My Tabrisk\\tabrisk.com\"--help", L"--help"}, // no blank after the quote
        {L"tabrisk\t \t-h", L"-h"},
        {L"tabrisk  a \"b c\"  \\\"d e^& %PATH%", L"a \"b c\"  \\\"d e^& %PATH%"},
        {L"tabrisk", nullptr},
        {L"tabrisk   ", nullptr},
        {L"\"unterminated quote", nullptr},
        {L"", nullptr},
    };
    for (const auto& c : cases) {
        const std::wstring want = L"\"" + p + L"\"" + (c.rest ? L" " + std::wstring(c.rest) : L"");
        EXPECT_EQ(x11w::twin_command_line(p, c.command), want);
    }
}

struct TwinCall {
    DWORD event;
    HANDLE child;
    DWORD child_id;
    BOOL result = -1;
};
DWORD WINAPI call_twin_control(void* p) {
    auto* call = static_cast<TwinCall*>(p);
    call->result = x11w::twin_control(call->event, call->child, call->child_id);
    return 0;
}
// The twin's handler as Windows calls it, on a thread of its own.
BOOL twin_handler(DWORD event, const PROCESS_INFORMATION& child) {
    TwinCall call{event, child.hProcess, child.dwProcessId};
    HANDLE thread = CreateThread(nullptr, 0, call_twin_control, &call, 0, nullptr);
    WaitForSingleObject(thread, 20000);
    CloseHandle(thread);
    return call.result;
}

DWORD exit_status(HANDLE process) {
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    else
        TerminateProcess(process, 1);
    CloseHandle(process);
    return code;
}

// Ctrl+C, Ctrl+Break and the console's close, in the twin's console, ask
// the program's window to close: it ends through its own shutdown (the
// child's loop exits with 42 on the delete request).
TEST(ConsoleTwin, ConsoleEventsCloseTheProgramsWindowAndItEndsThroughItsShutdown) {
    for (DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}, DWORD{CTRL_CLOSE_EVENT}}) {
        SCOPED_TRACE(event);
        const std::string name =
            "pv-twin-ready-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(event);
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
        const PROCESS_INFORMATION child =
            start_sibling(L"console_child.exe", L"loop " + std::wstring(name.begin(), name.end()),
                          DETACHED_PROCESS);
        ASSERT_NE(child.hProcess, nullptr);
        ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
        CloseHandle(ready);
        EXPECT_EQ(twin_handler(event, child), TRUE);
        EXPECT_EQ(exit_status(child.hProcess), 42u);
    }
}

// Before the program has a window (or when it never makes one) a Ctrl+C
// ends it as it ends a console program; events other than Ctrl+C,
// Ctrl+Break and close are left to Windows.
TEST(ConsoleTwin, CtrlCBeforeAnyWindowEndsTheProgramAsAConsoleProgramEnds) {
    const PROCESS_INFORMATION child = start_sibling(L"child_exit.exe", L"wait", DETACHED_PROCESS);
    ASSERT_NE(child.hProcess, nullptr);
    EXPECT_EQ(twin_handler(CTRL_LOGOFF_EVENT, child), FALSE);
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 300), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(twin_handler(CTRL_C_EVENT, child), TRUE);
    EXPECT_EQ(exit_status(child.hProcess), DWORD(STATUS_CONTROL_C_EXIT));
    EXPECT_EQ(x11w::twin_control(CTRL_C_EVENT, nullptr, 0), FALSE);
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
