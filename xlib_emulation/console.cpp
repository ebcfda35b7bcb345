// The console of a console-subsystem client of the emulation: the test and
// benchmark programs, and any program built as one. (Tabrisk and the
// gallery are GUI-subsystem programs with no console; their console twins,
// console_twin.cpp, hold the console for them.) Started from Explorer,
// Windows gives such a program a console window of its own beside its
// window, which shows nothing and whose close box would end the process
// abruptly. Started from a terminal, Ctrl+C and Ctrl+Break would end it just
// as abruptly. Both end the program through its own shutdown instead.
#include "x11_win32.h"

#include "close_request.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace x11w {

namespace {

// Set when the display first opens: before, there is no window to ask.
// Read by the handler's thread, hence atomic.
std::atomic<bool> g_opened{false};

} // namespace

BOOL WINAPI console_control(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (!g_opened.load() || !ask_windows_to_close(GetCurrentProcessId())) return FALSE;
    // Windows ends the process when the handler of a close event returns,
    // or some seconds after the event if it does not: waiting here lets the
    // program's own shutdown end the process first, with its own status.
    if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
    return TRUE;
}

void setup_console() {
    static bool done = false;
    if (done) return;
    done = true;
    g_opened.store(true);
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
