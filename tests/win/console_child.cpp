// A child for the console tests, started by console_test in a console of
// its own (CREATE_NEW_CONSOLE) or with none. What it does is its argument;
// its exit status is the answer.
//
//   probe        opens the display; exits with 10 * (processes in its
//                console before) + (after): 10 when it left a console it
//                had alone, 22 when it kept one it shares, 0 without one
//   owner MODE   starts `MODE` in its own console, as a terminal starts a
//                program, ignoring Ctrl+C itself, and exits with its status
//   loop EVENT   opens a window and runs an event loop until the delete
//                request, then closes the display and exits with 42 (its
//                own shutdown ran); sets the named event once the window is
//                there; 3 if nothing asks it to close within 20 seconds
//   ctrl-c       the loop, and Ctrl+C to its console once the window is
//                there (9: the event could not be sent)
//   break        starts `loop` in its own console and process group, sends
//                that group Ctrl+Break once the window is there, and exits
//                with the loop's status (4: no window, 5: no Ctrl+Break)
#include <windows.h>

#include <X11/Xlib.h>
#include <pvx.h>

#include <cstring>
#include <string>

namespace {

DWORD console_processes() {
    DWORD list[4];
    const DWORD n = GetConsoleProcessList(list, 4);
    return n > 9 ? 9 : n;
}

std::wstring self() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

// Starts this program with `arguments` (sharing this console) and returns
// its process, or null.
HANDLE start(const std::wstring& arguments, DWORD flags) {
    std::wstring command = L"\"" + self() + L"\" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si,
                        &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

int status_of(HANDLE process, DWORD ms) {
    if (!process || WaitForSingleObject(process, ms) != WAIT_OBJECT_0) return 6;
    DWORD code = 6;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return static_cast<int>(code);
}

int probe() {
    const DWORD before = console_processes();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 7;
    const DWORD after = console_processes();
    XCloseDisplay(display);
    return static_cast<int>(before * 10 + after);
}

DWORD WINAPI give_up(void*) {
    Sleep(20000);
    ExitProcess(3);
}

constexpr int kShutDown = 42;

int loop(const char* event_name) {
    CreateThread(nullptr, 0, give_up, nullptr, 0, nullptr);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 7;
    const Window window =
        XCreateSimpleWindow(display, PVXRootWindow(display, 0), 10, 10, 100, 80, 1, 0, 0xffffff);
    Atom wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &wm_delete, 1);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, event_name);
    if (ready) SetEvent(ready);
    XEvent e;
    for (;;) {
        XNextEvent(display, &e);
        if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == wm_delete) break;
    }
    XCloseDisplay(display);
    return kShutDown;
}

DWORD WINAPI press_ctrl_c(void* ready) {
    if (WaitForSingleObject(ready, 15000) != WAIT_OBJECT_0) ExitProcess(4);
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) ExitProcess(9);
    return 0;
}

int ctrl_c() {
    // A terminal's program takes Ctrl+C, whatever its starter ignores.
    SetConsoleCtrlHandler(nullptr, FALSE);
    const std::string name = "pv-console-ready-" + std::to_string(GetCurrentProcessId());
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    CreateThread(nullptr, 0, press_ctrl_c, ready, 0, nullptr);
    return loop(name.c_str());
}

int send_break() {
    const std::string name = "pv-console-ready-" + std::to_string(GetCurrentProcessId());
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    HANDLE child =
        start(L"loop " + std::wstring(name.begin(), name.end()), CREATE_NEW_PROCESS_GROUP);
    if (!child) return 6;
    if (WaitForSingleObject(ready, 15000) != WAIT_OBJECT_0) {
        TerminateProcess(child, 4);
        return 4;
    }
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, GetProcessId(child))) {
        TerminateProcess(child, 5);
        return 5;
    }
    return status_of(child, 20000);
}

} // namespace

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    if (std::strcmp(what, "probe") == 0) return probe();
    if (std::strcmp(what, "owner") == 0 && argc > 2) {
        SetConsoleCtrlHandler(nullptr, TRUE);
        const std::string mode = argv[2];
        return status_of(start(std::wstring(mode.begin(), mode.end()), 0), 30000);
    }
    if (std::strcmp(what, "ctrl-c") == 0) return ctrl_c();
    if (std::strcmp(what, "loop") == 0 && argc > 2) return loop(argv[2]);
    if (std::strcmp(what, "break") == 0) return send_break();
    return 2;
}
