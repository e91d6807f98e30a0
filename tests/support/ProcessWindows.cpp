/*
 * Walks every top-level window of one class with FindWindowExW and keeps those whose owning
 * process matches, so a test finds its own program's window among others of that class. Each call
 * walks the desktop afresh and keeps no handle.
 */
#include "ProcessWindows.h"

namespace {

HWND FirstWindowOf(DWORD processId, LPCWSTR className, bool visibleOnly)
{
    for (HWND w = FindWindowExW(nullptr, nullptr, className, nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, className, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        // A hidden window is skipped but the walk goes on, so a later visible window of the same
        // process is still found.
        if (owner == processId && (!visibleOnly || IsWindowVisible(w)))
            return w;
    }
    return nullptr;
}

}  // namespace

HWND VisibleWindowOf(DWORD processId, LPCWSTR className) { return FirstWindowOf(processId, className, true); }

int WindowCountOf(DWORD processId, LPCWSTR className)
{
    int count = 0;
    for (HWND w = FindWindowExW(nullptr, nullptr, className, nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, className, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        count += owner == processId ? 1 : 0;
    }
    return count;
}

HWND OwnWindow(LPCWSTR className) { return FirstWindowOf(GetCurrentProcessId(), className, false); }

HWND OwnVisibleWindow(LPCWSTR className) { return FirstWindowOf(GetCurrentProcessId(), className, true); }
