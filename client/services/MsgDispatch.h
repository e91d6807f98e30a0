#pragma once
// The way worker results reach a window: a worker queues a call of one of the
// window's member functions and wakes the window, whose own thread then runs
// every queued call in order.
//
// The queue's rules:
// - A call's two parameters are plain values or heap payloads. A payload is
//   queued together with the function that frees it (WindowCalls.h makes the
//   pair from a unique_ptr): the call owns it until its handler runs, and the
//   handler adopts it into a unique_ptr as its first step.
// - A call that never runs frees its payloads: when there is no window to
//   queue it on, at once; when the window object goes with calls still
//   queued, in its destructor. Nothing queued is ever leaked, and no handler
//   runs once the window object is being destroyed.
// - A parameter that only names something it does not own (a row's item
//   record, a task's progress record) is a plain value. Its owner frees it
//   only after every call naming it has run: a task that ends sends its
//   window the wake-up message and waits until the window has drained its
//   queue before it leaves the task registry and frees its progress record.
// - At shutdown the window stops its workers first (their wait ends on the
//   stop), then goes; what they queued in the meantime is freed as above.
// - A window that is ending stops dispatching: from then on every call, queued
//   or still to come, only frees its payloads. Drains go on, so that a task
//   waiting for one is never held up.
// - A call may carry a stamp (CallStamp.h): the session its work began in
//   and, for a request that a newer one replaces, the request. The drain asks
//   the window (IsCurrentCall) before it runs a stamped call; a call that
//   belongs to an ended session or a replaced request never reaches its
//   handler. It runs its "ended" handler instead, when it has one (what
//   must still be recorded, without a word to the user), and otherwise only
//   frees its payloads. Handlers never ask this again themselves.
// - PostMsg may be called from any thread; DispatchMsgs runs only on the
//   window's own thread.

#include "services/CallStamp.h"
#include "services/CritLock.h"
#include "services/WriteLogFile.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <utility>

// The wake-up messages that every post sends, in this order, with both
// parameters 0. A window answers each of them with DispatchMsgs.
constexpr UINT kDispatchFirstMessage = WM_USER + 1000;
constexpr UINT kDispatchLastMessage = WM_USER + 1003;

inline bool IsDispatchMessage(UINT message)
{
    return message >= kDispatchFirstMessage && message <= kDispatchLastMessage;
}

// Frees the heap payload behind a parameter value; null for plain values.
using PayloadDrop = void (*)(UINT_PTR payload);

// One queued call of a member function of the window class T.
template <class T>
struct MsgItem
{
    void (T::*handler)(UINT_PTR first, UINT_PTR second) = nullptr;
    UINT_PTR first = 0;
    UINT_PTR second = 0;
    PayloadDrop dropFirst = nullptr;  // frees first if the call never runs
    PayloadDrop dropSecond = nullptr;
    // What the call belongs to; none for a call of no session.
    std::optional<CallStamp> stamp;
    // Runs with the same parameters in place of the handler when the stamp
    // is no longer current; none: the call is dropped with its payloads.
    void (T::*ended)(UINT_PTR first, UINT_PTR second) = nullptr;

    void DropPayloads() const
    {
        if (dropFirst)
            dropFirst(first);
        if (dropSecond)
            dropSecond(second);
    }
};

// Base of every window that receives worker results, with the window's own
// class as T.
template <class T>
class CMsgDispatch
{
public:
    typedef void (T::*Handler)(UINT_PTR first, UINT_PTR second);

    CMsgDispatch() = default;
    // Calls still queued never run; their payloads are freed.
    virtual ~CMsgDispatch()
    {
        std::deque<MsgItem<T>> unrun;
        {
            CCritLockGuard guard(&m_lock);
            unrun.swap(m_queue);
        }
        for (const MsgItem<T>& item : unrun)
            item.DropPayloads();
    }
    CMsgDispatch(const CMsgDispatch&) = delete;
    CMsgDispatch& operator=(const CMsgDispatch&) = delete;

    // Any thread. A lost wake-up (no window yet, or no longer) leaves the call
    // queued for a later drain. The drop functions free heap payloads of a
    // call that never runs.
    void PostMsg(HWND window, Handler handler, UINT_PTR first, UINT_PTR second, PayloadDrop dropFirst = nullptr,
                 PayloadDrop dropSecond = nullptr)
    {
        PostCall(window, MsgItem<T>{handler, first, second, dropFirst, dropSecond});
    }
    void PostCall(HWND window, MsgItem<T> call)
    {
        {
            CCritLockGuard guard(&m_lock);
            m_queue.push_back(std::move(call));
        }
        for (UINT message = kDispatchFirstMessage; message <= kDispatchLastMessage; ++message)
            PostMessageW(window, message, 0, 0);
    }

    // The window's thread. The lock is free while a handler runs, so handlers
    // may post too; their calls join this drain behind the ones already queued.
    void DispatchMsgs()
    {
        RequireWindowThread();
        MsgItem<T> item;
        while (PopMsg(item)) {
            if (m_stopped)
                item.DropPayloads();
            else if (item.stamp && !IsCurrentCall(*item.stamp))
                RunEnded(item);
            else if (item.handler)
                (static_cast<T*>(this)->*item.handler)(item.first, item.second);
        }
    }

    // The window's thread, once the window is ending: no handler runs any
    // more, not even one of the drain now running. A handler that runs a
    // modal loop would otherwise open a box for a client that is going, and
    // the loop would destroy the window under it.
    void StopDispatching() { m_stopped = true; }

protected:
    // The window's thread: whether a stamped call still belongs to what the
    // window shows. A window without sessions runs every call.
    virtual bool IsCurrentCall(const CallStamp&) const { return true; }

private:
    void RunEnded(const MsgItem<T>& item)
    {
        if (item.ended)
            (static_cast<T*>(this)->*item.ended)(item.first, item.second);
        else
            item.DropPayloads();
    }

#ifdef CALVERIN_CHECK_THREADS
    // Handlers touch the window's controls, which only its own thread may:
    // a drain from another thread is a fault, logged and stopped at once.
    void RequireWindowThread()
    {
        const HWND window = static_cast<T*>(this)->GetWindowHandle();
        if (window && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
            WRITE_LOG_FORMAT(L"call queue drained on thread %lu, not on its window's thread", GetCurrentThreadId());
            std::fputs("call queue drained off its window's thread\n", stderr);
            std::abort();
        }
    }
#else
    void RequireWindowThread() {}
#endif

    bool PopMsg(MsgItem<T>& item)
    {
        CCritLockGuard guard(&m_lock);
        if (m_queue.empty())
            return false;
        item = m_queue.front();
        m_queue.pop_front();
        return true;
    }

    CCritLock m_lock;
    std::deque<MsgItem<T>> m_queue;
    bool m_stopped = false;  // read and written on the window's thread only
};
