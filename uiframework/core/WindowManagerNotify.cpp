// Notifications from controls to the window's receivers, at once or through
// the queue that the deferred-work message drains; delayed deletion of
// controls on that same message; option groups.

#include "core/WindowManagerUI.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/ControlUI.h"
#include "core/DeliveryScope.h"
#include "core/StringMapValues.h"

namespace CalUI {

namespace {

constexpr UINT kDeferredWorkMessage = 0x8001;
constexpr int kOptionGroupCapacity = 6;

}  // namespace

bool CWindowManagerUI::AddNotifyReceiver(INotifyUI* receiver)
{
    return receiver != nullptr && m_notifyReceivers.Add(receiver);
}

void CWindowManagerUI::SendNotify(CControlUI* sender, LPCWSTR type, WPARAM wParam, LPARAM lParam, bool async,
                                  bool allowRepeat)
{
    NotifyMsg msg;
    msg.sender = sender;
    msg.type = type;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotifyMsg(msg, async, allowRepeat);
}

void CWindowManagerUI::SendNotifyMsg(NotifyMsg& msg, bool async, bool allowRepeat)
{
    msg.mousePoint = m_lastMousePos;
    msg.timestamp = GetTickCount();
    if (m_usesVirtualWindows)
        msg.virtualWnd = msg.sender != nullptr ? msg.sender->GetVirtualWnd() : CUIString();
    if (!async) {
        DeliverNotify(msg);
        return;
    }
    if (!allowRepeat) {
        // A burst from one sender reaches the receivers once, with the last
        // values, at the place of the first.
        for (const auto& queued : m_queuedNotifications) {
            if (queued->sender != msg.sender || !(queued->type == msg.type))
                continue;
            if (m_usesVirtualWindows)
                queued->virtualWnd = msg.virtualWnd;
            queued->wParam = msg.wParam;
            queued->lParam = msg.lParam;
            queued->mousePoint = msg.mousePoint;
            queued->timestamp = msg.timestamp;
            return;
        }
    }
    auto copy = std::make_unique<NotifyMsg>(msg);
    if (!m_usesVirtualWindows)
        copy->virtualWnd.Empty();
    m_queuedNotifications.push_back(std::move(copy));
    PostDeferredWork();
}

void CWindowManagerUI::DeliverNotify(NotifyMsg& msg)
{
    // The sender goes on after its notification (a button clears its state,
    // an option selects itself, a combo repaints): a receiver that deletes
    // it must not free it under that code.
    CDeliveryScope delivery(msg.sender, this);
    if (msg.sender != nullptr) {
        msg.sender->CallHooks(UIHook::Notify, &msg);
        if (Gone(this))
            return;
    }
    for (int i = 0; i < m_notifyReceivers.GetCount(); ++i) {
        static_cast<INotifyUI*>(m_notifyReceivers[i])->Notify(msg);
        if (Gone(this))
            return;
    }
}

void CWindowManagerUI::SetUsesVirtualWindows(bool uses) { m_usesVirtualWindows = uses; }

void CWindowManagerUI::PostDeferredWork()
{
    if (m_deferredWorkPosted)
        return;
    PostMessageW(m_paintWindow, kDeferredWorkMessage, 0, 0);
    m_deferredWorkPosted = true;
}

void CWindowManagerUI::OnDeferredWork()
{
    m_deferredWorkPosted = false;
    // Each message leaves the queue before it is delivered: receivers may
    // queue more (delivered in this same pass), drop the whole queue with a
    // new root, or delete the sender, which clears it in queued messages only.
    while (!m_queuedNotifications.empty()) {
        std::unique_ptr<NotifyMsg> msg = std::move(m_queuedNotifications.front());
        m_queuedNotifications.erase(m_queuedNotifications.begin());
        DeliverNotify(*msg);
        if (Gone(this))
            return;
    }
    DeleteDelayedCleanups();
}

void CWindowManagerUI::FreeQueuedNotifications() { m_queuedNotifications.clear(); }

void CWindowManagerUI::ControlDeleter::operator()(CControlUI* control) const { control->Delete(); }

void CWindowManagerUI::AddDelayedCleanup(CControlUI* control)
{
    if (control == nullptr)
        return;
    // Out of the window from now on: it must not take keys, the mouse or
    // ticks while it waits (a list's row or a combo's item removed while
    // focused would go on taking the keys typed next).
    control->StopInputWithin();
    control->SetManager(this, nullptr, false);
    m_delayedCleanups.emplace_back(control);
    PostDeferredWork();
}

// Detached on its way there, so the top of its tree is the one listed.
bool CWindowManagerUI::WaitsForCleanup(const CControlUI* control) const
{
    const CControlUI* top = control;
    while (top->GetParent() != nullptr)
        top = top->GetParent();
    return std::any_of(m_delayedCleanups.begin(), m_delayedCleanups.end(),
                       [top](const auto& waiting) { return waiting.get() == top; });
}

void CWindowManagerUI::DeleteDelayedCleanups()
{
    // The list is taken whole before anything goes: deleting a control may
    // hand over more, which the next turn deletes. Taking the controls one by
    // one from the front moved the rest each time, a long list's RemoveAll
    // ran in quadratic time. A control that an event is still being
    // delivered to (a handler's modal loop brought us here) stays until the
    // last delivery under way ends.
    std::vector<std::unique_ptr<CControlUI, ControlDeleter>> kept;
    while (!m_delayedCleanups.empty()) {
        auto batch = std::move(m_delayedCleanups);
        m_delayedCleanups.clear();
        const bool deliveryUnderWay = CDeliveryScope::IsAnyUnderWay();
        for (auto& control : batch) {
            if (deliveryUnderWay && CDeliveryScope::Involves(control.get()))
                kept.push_back(std::move(control));
            else
                control.reset();
        }
    }
    if (kept.empty())
        return;
    m_delayedCleanups = std::move(kept);
    CDeliveryScope::NoteWaitingCleanup();
}

void CWindowManagerUI::ResumeWaitingCleanups()
{
    const DWORD thread = GetCurrentThreadId();
    for (int i = 0; i < Managers().GetCount(); ++i) {
        auto* manager = static_cast<CWindowManagerUI*>(Managers()[i]);
        if (!manager->m_delayedCleanups.empty() && GetWindowThreadProcessId(manager->m_paintWindow, nullptr) == thread)
            manager->PostDeferredWork();
    }
}

bool CWindowManagerUI::AddOptionGroup(LPCWSTR groupName, CControlUI* control)
{
    if (groupName == nullptr || control == nullptr)
        return false;
    if (CUIPtrArray* group = GetOptionGroup(groupName)) {
        if (group->Find(control) >= 0 || !group->Add(control))
            return false;
    } else {
        auto newGroup = std::make_unique<CUIPtrArray>(kOptionGroupCapacity);
        if (!newGroup->Add(control) || !m_optionGroups.Insert(groupName, newGroup.get()))
            return false;
        newGroup.release();
    }
    ++m_optionGroupMemberships[control];
    return true;
}

CUIPtrArray* CWindowManagerUI::GetOptionGroup(LPCWSTR groupName)
{
    return static_cast<CUIPtrArray*>(m_optionGroups.Find(groupName));
}

void CWindowManagerUI::RemoveOptionGroup(LPCWSTR groupName, CControlUI* control)
{
    CUIPtrArray* group = GetOptionGroup(groupName);
    if (group == nullptr)
        return;
    int index = group->Find(control);
    if (index < 0)
        return;
    group->RemoveAt(index);
    if (--m_optionGroupMemberships[control] == 0)
        m_optionGroupMemberships.erase(control);
    if (group->IsEmpty()) {
        delete group;
        m_optionGroups.Remove(groupName);
    }
}

void CWindowManagerUI::RemoveAllOptionGroups()
{
    DeleteMapValues<CUIPtrArray>(m_optionGroups);
    m_optionGroupMemberships.clear();
}

}  // namespace CalUI
