#pragma once
// The removal worker of the uninstaller's window: it runs the removal steps
// one after the other, ending the installation's running clients once step 1
// may begin, and tells the window's progress timer each step that is done.

#include <atomic>
#include <string>

// What the worker reports to the window's progress timer. Owned by the window,
// which stops the worker before it goes.
struct RemovalProgress
{
    std::atomic<bool> filesDone{false};
    std::atomic<bool> shortcutDone{false};
    std::atomic<bool> allDone{false};
    // Set instead of filesDone when the installed files could not all be
    // removed: the removal ends there and the entry, the shortcuts and the
    // client's settings stay. Set instead of allDone when the uninstall
    // entry could not be deleted: the Start-menu folder stays. failure, the
    // text of the box, and stayed, what the last page says stayed, are
    // written before the flag and read only once it is set.
    std::wstring failure;
    std::wstring stayed;
    std::atomic<bool> failed{false};
};

// The worker, without parameter: it sets each flag of g_uninstallMainWnd's
// progress after its step, or failed when the files or the entry stayed; a stop request
// ends it between entries and steps, leaving later flags unset.
void UninstallThreadProc(void*);
