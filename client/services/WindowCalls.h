#pragma once
// How the workers hand a result to a window (the queue's rules open
// MsgDispatch.h). Workers are templates on the
// process-wide pointer through which they reach their window (g_loginWnd,
// g_mainWnd, ...), so that they serve any window class with the handler names
// they call; the pointer is read at the moment of the call.

#include "services/MsgDispatch.h"
#include "services/WindowMultiThreadManager.h"

#include <memory>
#include <string>
#include <type_traits>

// The window class behind a process-wide window pointer.
template <auto& WindowPtr>
using WindowOf = std::remove_pointer_t<std::remove_cvref_t<decltype(WindowPtr)>>;

template <class Wnd>
using WindowHandler = void (Wnd::*)(UINT_PTR first, UINT_PTR second);

// One parameter of a queued call: a plain value (a number, or a pointer to
// something the call does not own), or a heap payload taken from a
// unique_ptr, which the call owns until its handler adopts it. A payload that
// is never queued is freed with the parameter.
class CallParam
{
public:
    CallParam(UINT_PTR value) : m_value(value) {}
    template <class Payload, class Delete>
    CallParam(std::unique_ptr<Payload, Delete> payload)
        : m_value(reinterpret_cast<UINT_PTR>(payload.release())), m_drop(&Drop<Payload, Delete>)
    {}
    ~CallParam()
    {
        if (m_drop)
            m_drop(m_value);
    }
    CallParam(const CallParam&) = delete;
    CallParam& operator=(const CallParam&) = delete;

    UINT_PTR Value() const { return m_value; }
    PayloadDrop Drop() const { return m_drop; }
    // The queue has taken the payload over.
    void Release() { m_drop = nullptr; }

private:
    template <class Payload, class Delete>
    static void Drop(UINT_PTR payload)
    {
        Delete()(reinterpret_cast<Payload*>(payload));
    }

    UINT_PTR m_value = 0;
    PayloadDrop m_drop = nullptr;
};

// Queues the call; false when there is no window, and then the payloads are
// freed here.
template <class Wnd>
bool QueueCall(Wnd* window, WindowHandler<Wnd> handler, CallParam first, CallParam second)
{
    if (!window)
        return false;
    window->PostMsg(window->GetWindowHandle(), handler, first.Value(), second.Value(), first.Drop(), second.Drop());
    first.Release();
    second.Release();
    return true;
}

// Queues the call with a heap copy of the object as one parameter.
template <class Wnd, class Payload>
void QueueWithFirst(Wnd* window, WindowHandler<Wnd> handler, const Payload& payload, UINT_PTR second)
{
    QueueCall(window, handler, std::make_unique<Payload>(payload), second);
}

template <class Wnd, class Payload>
void QueueWithSecond(Wnd* window, WindowHandler<Wnd> handler, UINT_PTR first, const Payload& payload)
{
    QueueCall(window, handler, first, std::make_unique<Payload>(payload));
}

// The usual failure call: (first, heap wide string with the message).
template <class Wnd>
void QueueMessage(Wnd* window, WindowHandler<Wnd> handler, UINT_PTR first, const std::wstring& message)
{
    QueueWithSecond(window, handler, first, message);
}

// A worker's result that belongs to the session the worker started in, as
// its window numbers sessions (the window's SessionNumber). The window runs
// it through its RunSessionCall only while that session is still its current
// one, and drops it with its payloads otherwise: nothing of an ended session
// acts in the next.
template <class Wnd>
class CSessionCall
{
public:
    CSessionCall(unsigned session, WindowHandler<Wnd> handler, CallParam& first, CallParam& second)
        : m_session(session), m_call{handler, first.Value(), second.Value(), first.Drop(), second.Drop()}
    {
        first.Release();
        second.Release();
    }
    ~CSessionCall()
    {
        if (!m_ran)
            m_call.DropPayloads();
    }
    CSessionCall(const CSessionCall&) = delete;
    CSessionCall& operator=(const CSessionCall&) = delete;

    unsigned Session() const { return m_session; }
    // The handler takes the payloads over.
    void RunOn(Wnd& window)
    {
        m_ran = true;
        (window.*m_call.handler)(m_call.first, m_call.second);
    }

private:
    unsigned m_session;
    MsgItem<Wnd> m_call;
    bool m_ran = false;
};

// The session a worker's results belong to: the one its window gave it when
// it started it, however late the worker got to run. A thread that no window
// started takes the window's current one (0 without a window).
template <auto& Window>
unsigned WorkerSessionOf()
{
    if (const std::optional<unsigned> given = CWindowMultiThreadManager::GivenSession())
        return *given;
    return Window ? Window->SessionNumber() : 0;
}

// Queues the call as one of that session; false when there is no window, and
// then the payloads are freed here.
template <class Wnd>
bool QueueSessionCall(Wnd* window, unsigned session, WindowHandler<Wnd> handler, CallParam first, CallParam second)
{
    if (!window)
        return false;
    return QueueCall(window, &Wnd::RunSessionCall, std::make_unique<CSessionCall<Wnd>>(session, handler, first, second),
                     0);
}

// The usual failure call of a session: (first, heap wide string with the
// message).
template <class Wnd>
void QueueSessionMessage(Wnd* window, unsigned session, WindowHandler<Wnd> handler, UINT_PTR first,
                         const std::wstring& message)
{
    QueueSessionCall(window, session, handler, first, std::make_unique<std::wstring>(message));
}
