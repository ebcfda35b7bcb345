// Asking a program's windows to close, from any thread or from another
// process: WM_CLOSE posted to each top-level window of the emulation's
// class that the process owns, which the window procedure turns into the
// delete request. The console's Ctrl+C reaches the program this way
// (console.cpp), and the console twin's Ctrl+C the program it started
// (console_twin.cpp). Plain Win32, so that the twin needs nothing else of
// the emulation.
#pragma once

#include <windows.h>

namespace x11w {

// The class of every window the emulation makes.
inline constexpr wchar_t kWindowClass[] = L"PavluneXWin32";

// Whether a close request was posted to at least one window of `process`.
// PostMessageW may be called from any thread and touches none of the
// emulation's state, so no lock is needed (the UI thread may hold it).
inline bool ask_windows_to_close(DWORD process) {
    struct Ask {
        DWORD process;
        bool asked;
    } ask = {process, false};
    EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
            Ask& a = *reinterpret_cast<Ask*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            wchar_t name[32];
            if (owner == a.process && GetClassNameW(hwnd, name, 32) &&
                lstrcmpW(name, kWindowClass) == 0 && PostMessageW(hwnd, WM_CLOSE, 0, 0))
                a.asked = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ask));
    return ask.asked;
}

} // namespace x11w
