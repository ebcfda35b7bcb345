// The console twin (see console_twin.h).
#include "console_twin.h"

#include "close_request.h"

#include <atomic>

namespace x11w {

namespace {

// The program the twin runs, for the console control handler, which
// Windows calls on a thread of its own.
std::atomic<HANDLE> g_child{nullptr};
std::atomic<DWORD> g_child_id{0};
// A Ctrl+C (or the like) that came before the program existed.
std::atomic<bool> g_interrupted{false};

BOOL WINAPI forward(DWORD event) {
    HANDLE child = g_child.load();
    if (child) return twin_control(event, child, g_child_id.load());
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    g_interrupted.store(true);
    return TRUE;
}

// This executable's path, however long (the programs are long-path aware).
std::wstring module_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// A line on standard error: UTF-16 to a console, UTF-8 to a file or pipe.
void complain(const std::wstring& line) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (!err || err == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0, done = 0;
    if (GetConsoleMode(err, &mode)) {
        WriteConsoleW(err, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
        return;
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) return;
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), &bytes[0], n,
                        nullptr, nullptr);
    WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
}

// What Windows says about an error, on one line.
std::wstring error_text(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring out = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(error);
    if (text) LocalFree(text);
    while (!out.empty() &&
           (out.back() == L'\n' || out.back() == L'\r' || out.back() == L' ' || out.back() == L'.'))
        out.pop_back();
    return out;
}

} // namespace

std::wstring twin_program(const std::wstring& twin_path) {
    const size_t name = twin_path.find_last_of(L"\\/");
    const size_t dot = twin_path.find_last_of(L'.');
    const bool has_extension =
        dot != std::wstring::npos && (name == std::wstring::npos || dot > name);
    return (has_extension ? twin_path.substr(0, dot) : twin_path) + L".exe";
}

std::wstring twin_command_line(const std::wstring& program, const std::wstring& command) {
    size_t i = 0;
    const size_t n = command.size();
    if (n > 0 && command[0] == L'"') {
        const size_t close = command.find(L'"', 1);
        i = close == std::wstring::npos ? n : close + 1;
    } else {
        while (i < n && command[i] != L' ' && command[i] != L'\t') ++i;
    }
    while (i < n && (command[i] == L' ' || command[i] == L'\t')) ++i;
    std::wstring out = L"\"" + program + L"\"";
    if (i < n) out += L" " + command.substr(i);
    return out;
}

BOOL twin_control(DWORD event, HANDLE child, DWORD child_id) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (!child) return FALSE;
    if (!ask_windows_to_close(child_id)) {
        TerminateProcess(child, static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        return TRUE;
    }
    // Windows ends the twin when this returns, or some seconds after the
    // close event: the program ends first, with its own status.
    if (event == CTRL_CLOSE_EVENT) WaitForSingleObject(child, 4000);
    return TRUE;
}

int run_twin() {
    const std::wstring self = module_path();
    const std::wstring program = twin_program(self);
    std::wstring command = twin_command_line(program, GetCommandLineW());

    // The console's handles (or the files and pipes the shell redirected
    // them to), as inheritable copies: a GUI program gets no console of its
    // own to print to.
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    HANDLE* const slots[3] = {&si.hStdInput, &si.hStdOutput, &si.hStdError};
    const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE copies[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        HANDLE h = GetStdHandle(which[i]);
        if (!h || h == INVALID_HANDLE_VALUE) continue;
        if (DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copies[i], 0, TRUE,
                            DUPLICATE_SAME_ACCESS))
            *slots[i] = copies[i];
        else
            *slots[i] = h; // a console handle of old: inherited as it is
    }
    PROCESS_INFORMATION pi = {};
    // The console events reach the twin. The handler is in place before the
    // program exists, which starts suspended until the handler knows it: a
    // Ctrl+C at any moment ends it, through its window once it has one.
    SetConsoleCtrlHandler(forward, TRUE);
    const BOOL started = CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED, nullptr, nullptr, &si, &pi);
    const DWORD error = GetLastError();
    for (HANDLE h : copies)
        if (h) CloseHandle(h);
    if (!started) {
        const size_t slash = self.find_last_of(L"\\/");
        const std::wstring name = slash == std::wstring::npos ? self : self.substr(slash + 1);
        complain(name + L": cannot start " + program + L": " + error_text(error) + L"\n");
        return 1;
    }
    g_child_id.store(pi.dwProcessId);
    g_child.store(pi.hProcess);
    if (g_interrupted.load())
        TerminateProcess(pi.hProcess, static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    else
        ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(pi.hProcess, &status);
    return static_cast<int>(status);
}

} // namespace x11w
