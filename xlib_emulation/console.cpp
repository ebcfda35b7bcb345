// The console. The program is a console-subsystem executable, so that it
// prints its usage, version and errors where it was started. Started from
// Explorer, Windows gives it a console window of its own beside the
// spreadsheet, which shows nothing and whose close box would end the process
// abruptly. Started from a terminal, Ctrl+C and Ctrl+Break would end it just
// as abruptly. Both end the program through its own shutdown instead.
#include "x11_win32.h"

#include <algorithm>
#include <atomic>
#include <string>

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

// A console shows the bytes it is given in its output code page, which is
// the OEM one unless someone changed it: UTF-8 goes to it as UTF-16, which
// every console shows as it is. Handles that are no console (files, pipes)
// are left to the caller, whose bytes pass unchanged.
extern "C" int pv_win32_write_console(int fd, const char* utf8, size_t n) {
    HANDLE h = GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if ((fd != 1 && fd != 2) || !h || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode))
        return 0;
    // A piece at a time, each ending where a character ends, so that no
    // character is cut between two conversions.
    constexpr size_t kPiece = 8192;
    std::wstring units;
    for (size_t at = 0; at < n;) {
        size_t end = std::min(n, at + kPiece);
        if (end < n) {
            size_t back = end;
            while (back > at && (static_cast<unsigned char>(utf8[back]) & 0xC0) == 0x80) --back;
            if (back > at) end = back;
        }
        const int length = static_cast<int>(end - at);
        const int count = MultiByteToWideChar(CP_UTF8, 0, utf8 + at, length, nullptr, 0);
        if (count <= 0) return -1;
        units.resize(static_cast<size_t>(count));
        MultiByteToWideChar(CP_UTF8, 0, utf8 + at, length, &units[0], count);
        for (DWORD done = 0; done < static_cast<DWORD>(count);) {
            DWORD wrote = 0;
            if (!WriteConsoleW(h, units.data() + done, static_cast<DWORD>(count) - done, &wrote,
                               nullptr) ||
                wrote == 0)
                return -1;
            done += wrote;
        }
        at = end;
    }
    return 1;
}
