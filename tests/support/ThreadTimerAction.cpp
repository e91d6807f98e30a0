#include "ThreadTimerAction.h"

namespace {

std::function<void()>& Pending()
{
    static std::function<void()> pending;
    return pending;
}

// The thread timer of the pending action. A timer outlives the loop it was
// set in: one left running would fire in a later loop and run whatever
// action was pending then, before its time.
UINT_PTR& PendingTimer()
{
    static UINT_PTR timer = 0;
    return timer;
}

void CALLBACK RunPending(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (id != PendingTimer())
        return;
    PendingTimer() = 0;
    std::function<void()> action = std::move(Pending());
    Pending() = nullptr;
    if (action)
        action();
}

}  // namespace

void RunFromTheLoopIn(DWORD delayMs, std::function<void()> action)
{
    DropPendingLoopAction();
    Pending() = std::move(action);
    PendingTimer() = SetTimer(nullptr, 0, delayMs, RunPending);
}

void DropPendingLoopAction()
{
    if (PendingTimer() != 0)
        KillTimer(nullptr, PendingTimer());
    PendingTimer() = 0;
    Pending() = nullptr;
}

void RunFromTheLoopWhen(std::function<bool()> ready, std::function<void()> then, std::function<void()> timedOut,
                        DWORD limitMs)
{
    if (ready()) {
        then();
        return;
    }
    if (limitMs < 50) {
        timedOut();
        return;
    }
    RunFromTheLoopIn(50, [=] { RunFromTheLoopWhen(ready, then, timedOut, limitMs - 50); });
}
