// The child-process registry: Windows waits for and stops processes through
// handles, while toolkit code that starts children keeps process identifiers.
// The registry owns each handle until the child is reaped.
#include "x11_win32.h"

namespace {

std::map<int, HANDLE> g_children;

// STILL_ACTIVE: what GetExitCodeProcess reports for a running process.
constexpr DWORD kStillActive = 259;

} // namespace

using x11w::g_mu;
using x11w::Guard;

extern "C" {

void pv_win32_register_child(int pid, void* process_handle) {
    Guard guard(g_mu);
    // A second registration replaces the handle; the caller still owns the
    // one it registered first.
    g_children[pid] = static_cast<HANDLE>(process_handle);
}

int pv_win32_child_exited(int pid, int* status) {
    Guard guard(g_mu);
    auto it = g_children.find(pid);
    if (it == g_children.end()) return -1;
    // Whether the process has ended is its handle's signalled state: the
    // exit code alone cannot tell a child that exited with 259 from one
    // that runs (STILL_ACTIVE is 259). A handle without SYNCHRONIZE access
    // cannot be waited on; for it the exit code is all there is.
    const DWORD wait = WaitForSingleObject(it->second, 0);
    if (wait == WAIT_TIMEOUT) return 0;
    DWORD code = 0;
    if (!GetExitCodeProcess(it->second, &code)) return -1;
    if (wait != WAIT_OBJECT_0 && code == kStillActive) return 0;
    if (status) *status = static_cast<int>(code & 0xff); // as a POSIX status carries it
    CloseHandle(it->second);
    g_children.erase(it);
    return pid;
}

int pv_win32_kill_child(int pid) {
    Guard guard(g_mu);
    auto it = g_children.find(pid);
    if (it != g_children.end())
        // The entry stays, so that a later poll reaps the child with status 1.
        return TerminateProcess(it->second, 1) ? 0 : -1;
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!h) return -1;
    const BOOL ok = TerminateProcess(h, 1);
    CloseHandle(h);
    return ok ? 0 : -1;
}

} // extern "C"
