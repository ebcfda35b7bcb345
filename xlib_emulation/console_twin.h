// The console twin of a GUI-subsystem program: tabrisk.com beside
// tabrisk.exe (gallery.com beside gallery.exe). A GUI program started from
// Explorer gets no console, not even for a moment; but started from cmd or
// PowerShell it would print nowhere and the shell would not wait for it.
// Both shells try the names of PATHEXT in order, .COM before .EXE, so that
// `tabrisk --help` runs the twin: a console program that runs the .exe
// beside it with the console's standard handles, waits for it and ends
// with its exit status. Ctrl+C, Ctrl+Break and closing the console reach
// the twin, which asks the program's windows to close, as the program's own
// close box does.
#pragma once

#include <windows.h>

#include <string>

namespace x11w {

// The program a twin runs: its own path with the extension .exe in place
// of its own (C:\Tabrisk\tabrisk.com gives C:\Tabrisk\tabrisk.exe).
std::wstring twin_program(const std::wstring& twin_path);

// The command line for `program`: the quoted program, then what `command`
// (the twin's own command line) holds after its first argument, as it
// stands. The first argument is read as Windows reads a program's name: up
// to the closing quote when it starts with one, else up to a blank.
std::wstring twin_command_line(const std::wstring& program, const std::wstring& command);

// What the twin's console control handler does for `event` while `child`
// runs: Ctrl+C, Ctrl+Break and the console's close ask the child's windows
// to close (and for the close, wait a while for it to end, as Windows ends
// the twin when the handler returns); a child with no window yet ends as a
// console program ends on Ctrl+C (STATUS_CONTROL_C_EXIT). TRUE when the
// event was handled.
BOOL twin_control(DWORD event, HANDLE child, DWORD child_id);

// The twin's whole run: starts the program with the twin's standard
// handles, forwards console events to it and returns its exit status; 1
// with a message on standard error when it cannot be started.
int run_twin();

} // namespace x11w
