#include "core/DeliveryScope.h"

#include "core/ControlUI.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// Plain pointers only: nothing to construct or destroy per thread.
thread_local CDeliveryScope* t_innermost = nullptr;
thread_local bool t_cleanupWaiting = false;

}  // namespace

CDeliveryScope::CDeliveryScope(CControlUI* target) : m_target(target), m_outer(t_innermost) { t_innermost = this; }

CDeliveryScope::~CDeliveryScope()
{
    t_innermost = m_outer;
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

}  // namespace CalUI
