// The console. The program is a console-subsystem executable, so that it
// prints its usage, version and errors where it was started. Started from
// Explorer, Windows gives it a console window of its own beside the
// spreadsheet, which shows nothing and whose close box would end the process
// abruptly. Started from a terminal, Ctrl+C and Ctrl+Break would end it just
// as abruptly. Both end the program through its own shutdown instead.
#include "x11_win32.h"

#include <atomic>

namespace x11w {

namespace {

// The thread whose windows a console event asks to close; 0 before the
// display first opens. Read by the handler's thread, hence atomic.
std::atomic<DWORD> g_ui_thread{0};

BOOL CALLBACK close_one(HWND hwnd, LPARAM asked) {
    wchar_t name[32];
    if (GetClassNameW(hwnd, name, 32) && lstrcmpW(name, kWindowClass) == 0 &&
        PostMessageW(hwnd, WM_CLOSE, 0, 0))
        *reinterpret_cast<bool*>(asked) = true;
    return TRUE;
}

// Posts a close request to every window of the class; whether one was asked.
// PostMessageW may be called from any thread; nothing of the emulation's
// state is touched here, so g_mu is not needed (the UI thread may hold it).
bool ask_windows_to_close() {
    const DWORD thread = g_ui_thread.load();
    if (!thread) return false;
    bool asked = false;
    EnumThreadWindows(thread, close_one, reinterpret_cast<LPARAM>(&asked));
    return asked;
}

} // namespace

BOOL WINAPI console_control(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (!ask_windows_to_close()) return FALSE;
    // Windows ends the process when the handler of a close event returns,
    // or some seconds after the event if it does not: waiting here lets the
    // program's own shutdown end the process first, with its own status.
    if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
    return TRUE;
}

void setup_console(DWORD ui_thread) {
    static bool done = false;
    if (done) return;
    done = true;
    g_ui_thread.store(ui_thread);
    // A console with this process alone in it was made for the program when
    // it started (from Explorer, or a shortcut); a terminal, or the program
    // that started this one, shares it. Without a console (0) Windows sends
    // no console events; the handler costs nothing then, and Wine, which
    // turns SIGINT into Ctrl+C, still finds it.
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1) {
        FreeConsole();
        return;
    }
    SetConsoleCtrlHandler(console_control, TRUE);
}

} // namespace x11w
