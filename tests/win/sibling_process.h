// Starting one of the helper programs that are built next to the test.
#pragma once

#include <windows.h>

#include <string>

// Starts `program` (a file name beside this executable) with one argument
// and the creation flags; its process and thread handles (the thread's
// closed), both null when it could not be started.
inline PROCESS_INFORMATION start_sibling(const wchar_t* program, const std::wstring& argument,
                                         DWORD flags = 0) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring exe(path, n);
    exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + program;
    std::wstring command = L"\"" + exe + L"\" " + argument;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &si, &pi))
        return PROCESS_INFORMATION{};
    CloseHandle(pi.hThread);
    pi.hThread = nullptr;
    return pi;
}
