#include "core/DeliveryScope.h"

#include <memory>
#include <vector>

#include "core/ControlUI.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// Plain pointers only: nothing to construct or destroy per thread.
thread_local CDeliveryScope* t_innermost = nullptr;
thread_local bool t_cleanupWaiting = false;
thread_local std::vector<CControlUI*>* t_orphans = nullptr;  // owned, with the controls

// Deleting one may end deliveries of its own and hand over more.
void DeleteOrphans()
{
    while (t_orphans != nullptr) {
        std::unique_ptr<std::vector<CControlUI*>> orphans(t_orphans);
        t_orphans = nullptr;
        for (CControlUI* control : *orphans)
            control->Delete();
    }
}

}  // namespace

CDeliveryScope::CDeliveryScope(CControlUI* target) : m_target(target), m_outer(t_innermost) { t_innermost = this; }

CDeliveryScope::CDeliveryScope(CControlUI* target, const CWindowManagerUI* window)
    : m_target(target), m_window(window), m_outer(t_innermost)
{
    t_innermost = this;
}

CDeliveryScope::~CDeliveryScope()
{
    t_innermost = m_outer;
    if (m_outer == nullptr)
        DeleteOrphans();
    if (m_outer == nullptr && t_cleanupWaiting) {
        t_cleanupWaiting = false;
        CWindowManagerUI::ResumeWaitingCleanups();
    }
}

bool CDeliveryScope::IsAnyUnderWay() { return t_innermost != nullptr; }

bool CDeliveryScope::Involves(const CControlUI* control)
{
    for (const CDeliveryScope* scope = t_innermost; scope != nullptr; scope = scope->m_outer) {
        for (const CControlUI* c = scope->m_target; c != nullptr; c = c->GetParent()) {
            if (c == control)
                return true;
        }
    }
    return false;
}

void CDeliveryScope::NoteWaitingCleanup() { t_cleanupWaiting = true; }

void CDeliveryScope::KeepUntilDelivered(CControlUI* control)
{
    if (t_orphans == nullptr)
        t_orphans = new std::vector<CControlUI*>;
    t_orphans->push_back(control);
}

void CDeliveryScope::NoteWindowGone(const CWindowManagerUI* window)
{
    for (CDeliveryScope* scope = t_innermost; scope != nullptr; scope = scope->m_outer) {
        if (scope->m_window == window)
            scope->m_windowGone = true;
    }
}

bool CDeliveryScope::IsWindowGone(const CWindowManagerUI* window)
{
    for (const CDeliveryScope* scope = t_innermost; scope != nullptr; scope = scope->m_outer) {
        if (scope->m_window == window)
            return scope->m_windowGone;
    }
    return false;
}

}  // namespace CalUI
