#pragma once
// A dialog that starts workers and receives their results on its own call
// queue. The window registers itself in its process-wide pointer (through
// which the workers reach it) when constructed; when destroyed it first stops
// the workers still running, so that none posts to a window that is gone,
// and, if the pointer still names this window, hands it back to the newest
// window of its class that still exists (null when none): windows of a class
// nest as their modal loops do, so the pointer names the innermost one.
// Its workers belong to the session current at their start: what they queue
// once that session has ended never reaches a handler (MsgDispatch.h).

#include <algorithm>
#include <memory>
#include <vector>

#include "services/MsgDispatch.h"
#include "services/SessionData.h"
#include "services/WindowCalls.h"
#include "services/WindowMultiThreadManager.h"

#include "dialogs/DialogWnd.h"

template <class T, T*& Global>
class CQueuedDialogWnd : public CDialogWnd, public CMsgDispatch<T>
{
public:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (IsDispatchMessage(message)) {
            this->DispatchMsgs();
            return 0;
        }
        return CDialogWnd::HandleMessage(message, wParam, lParam);
    }

protected:
    CQueuedDialogWnd(LPCWSTR skinFile) : CDialogWnd(skinFile, CaptionClickables::ButtonsAndOptions)
    {
        Global = static_cast<T*>(this);
        Existing().push_back(Global);
    }
    ~CQueuedDialogWnd() override
    {
        m_threads.TerminateAll();
        std::vector<T*>& existing = Existing();
        existing.erase(std::find(existing.begin(), existing.end(), static_cast<T*>(this)));
        if (Global == static_cast<T*>(this))
            Global = existing.empty() ? nullptr : existing.back();
    }

    // The windows of this class that exist, oldest first (GUI thread).
    static const std::vector<T*>& ExistingWindows() { return Existing(); }

    // Starts `worker` with its heap parameter, which the worker frees. When
    // no thread starts, the parameter is freed here and `failed` comes with
    // the worker's own text for a request that got no answer: the window
    // leaves its waiting state as it would after that failure.
    template <class Param>
    void StartWorker(CWindowMultiThreadManager::ThreadProc worker, std::unique_ptr<Param> param,
                     WindowHandler<T> failed, LPCWSTR failureText)
    {
        if (m_threads.StartThread(worker, param.get(), {CallStamp{g_sessionData.SessionNumber()}}) != 0) {
            param.release();
            return;
        }
        QueueMessage(static_cast<T*>(this), failed, 0, failureText);
    }

    bool IsCurrentCall(const CallStamp& stamp) const override { return stamp.session == g_sessionData.SessionNumber(); }

private:
    static std::vector<T*>& Existing()
    {
        static std::vector<T*> existing;
        return existing;
    }

    CWindowMultiThreadManager m_threads;
};
