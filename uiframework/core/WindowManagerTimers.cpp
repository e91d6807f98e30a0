// Timers per control, all running on the one paint window. Each control timer
// holds a window-timer id below 255 that the manager hands out in turn.
//
// A killed timer's id is free at once, but a tick of it may still wait in the
// queue when the next timer takes the id. Each arming therefore posts a mark
// to the window behind whatever waits there: a tick that the modal loop
// brings before the mark came back was queued before the arming and is no
// tick of the new timer. Queue order cannot tie, as the times stamped on
// ticks do within one millisecond (or one 16 ms step of the system clock).

#include "core/WindowManagerUI.h"

#include <cstddef>
#include <memory>
#include <utility>

#include "core/ControlUI.h"

namespace CalUI {

namespace {

constexpr UINT kWindowTimerIdLimit = 255;

// The WM_TIMER that the modal loop is about to dispatch. A tick that reaches
// the window by another road (sent to it) waited in no queue and counts as
// fresh.
struct LoopTick
{
    HWND window = nullptr;
    WPARAM id = 0;
};
thread_local LoopTick t_loopTick;

}  // namespace

UINT CWindowManagerUI::TimerArmedMessage()
{
    static const UINT message = RegisterWindowMessageW(L"CalUI.TimerArmed");
    return message;
}

void CWindowManagerUI::NoteLoopMessage(const MSG& msg)
{
    t_loopTick = msg.message == WM_TIMER ? LoopTick{msg.hwnd, msg.wParam} : LoopTick{};
}

CWindowManagerUI::TimerRecord* CWindowManagerUI::FindTimer(CControlUI* control, UINT timerId) const
{
    for (const auto& timer : m_timers) {
        if (timer->control == control && timer->window == m_paintWindow && timer->timerId == timerId)
            return timer.get();
    }
    return nullptr;
}

// A killed record keeps its id only until another timer takes it: controls
// that come and go would otherwise use the ids up for the window's life.
bool CWindowManagerUI::IsWindowTimerIdHeld(UINT_PTR windowTimerId) const
{
    for (const auto& timer : m_timers) {
        if (timer->window == m_paintWindow && timer->windowTimerId == windowTimerId && !timer->killed)
            return true;
    }
    return false;
}

// The counter wraps below 255. Id 0 is no usable timer id, and an id that a
// live timer of this window holds would make two controls share one system
// timer; both are passed over.
UINT CWindowManagerUI::NextWindowTimerId()
{
    for (UINT tries = 0; tries < kWindowTimerIdLimit; ++tries) {
        m_timerCounter = (m_timerCounter + 1) % kWindowTimerIdLimit;
        if (m_timerCounter != 0 && !IsWindowTimerIdHeld(m_timerCounter))
            return m_timerCounter;
    }
    return 0;
}

bool CWindowManagerUI::SetTimer(CControlUI* control, UINT timerId, UINT elapse)
{
    if (TimerRecord* existing = FindTimer(control, timerId)) {
        if (!existing->killed)
            return false;
        // Its old id, unless another timer took it meanwhile.
        const UINT_PTR windowTimerId =
            IsWindowTimerIdHeld(existing->windowTimerId) ? NextWindowTimerId() : existing->windowTimerId;
        if (windowTimerId == 0 || ::SetTimer(m_paintWindow, windowTimerId, elapse, nullptr) == 0)
            return false;
        existing->windowTimerId = windowTimerId;
        existing->killed = false;
        MarkArming(*existing);
        return true;
    }
    const UINT_PTR windowTimerId = NextWindowTimerId();
    if (windowTimerId == 0)
        return false;
    // The record is in place before the system timer starts, so a failed
    // allocation leaves no timer running that nothing would ever kill.
    m_timers.push_back(
        std::make_unique<TimerRecord>(TimerRecord{control, timerId, m_paintWindow, windowTimerId, false, 0, false}));
    if (::SetTimer(m_paintWindow, windowTimerId, elapse, nullptr) == 0) {
        m_timers.pop_back();
        return false;
    }
    MarkArming(*m_timers.back());
    return true;
}

void CWindowManagerUI::MarkArming(TimerRecord& timer)
{
    timer.arming = ++m_timerArmings;
    timer.settled = false;
    PostMessageW(m_paintWindow, TimerArmedMessage(), timer.windowTimerId, static_cast<LPARAM>(timer.arming));
}

// The mark of an arming came back: every tick queued before that arming has
// come out of the queue ahead of it.
void CWindowManagerUI::OnTimerArmed(WPARAM windowTimerId, LPARAM arming)
{
    for (const auto& timer : m_timers) {
        if (timer->window == m_paintWindow && timer->windowTimerId == windowTimerId &&
            timer->arming == static_cast<UINT>(arming))
            timer->settled = true;
    }
}

void CWindowManagerUI::StopTimer(TimerRecord& timer)
{
    if (!timer.killed && IsWindow(timer.window))
        ::KillTimer(timer.window, timer.windowTimerId);
    timer.killed = true;
}

bool CWindowManagerUI::KillTimer(CControlUI* control, UINT timerId)
{
    for (const auto& timer : m_timers) {
        if (timer->control == control && timer->window == m_paintWindow && timer->timerId == timerId &&
            !timer->killed) {
            StopTimer(*timer);
            return true;
        }
    }
    return false;
}

void CWindowManagerUI::KillTimers(CControlUI* control)
{
    for (size_t i = m_timers.size(); i-- > 0;) {
        TimerRecord& timer = *m_timers[i];
        if (timer.control != control || timer.window != m_paintWindow)
            continue;
        StopTimer(timer);
        m_timers.erase(m_timers.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CWindowManagerUI::RemoveAllTimers()
{
    for (const auto& timer : m_timers)
        StopTimer(*timer);
    m_timers.clear();
}

// The id is compared whole: another timer of the window, whose id may be a
// pointer, is no control's even where its low bits equal a control timer's.
void CWindowManagerUI::OnTimer(WPARAM wParam, LPARAM lParam)
{
    // Taken once: a tick sent to the window later waited in no queue.
    const LoopTick tick = std::exchange(t_loopTick, LoopTick{});
    const bool fromQueue = tick.window == m_paintWindow && tick.id == wParam;
    // The handler may set, kill or drop timers, which moves or frees records:
    // nothing of the list is touched once it has run.
    for (const auto& timer : m_timers) {
        if (timer->window != m_paintWindow || timer->windowTimerId != wParam || timer->killed)
            continue;
        // Queued before this timer started: a tick of a killed timer whose id
        // it took at once.
        if (fromQueue && !timer->settled)
            return;
        CControlUI* control = timer->control;
        UIEvent event = MakeEvent(UIEventType::Timer, control, timer->timerId, lParam);
        control->SendEvent(event);
        return;
    }
}

}  // namespace CalUI
