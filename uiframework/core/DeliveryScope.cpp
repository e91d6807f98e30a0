#include "core/DeliveryScope.h"

#include <functional>
#include <memory>
#include <vector>

#include "core/ControlUI.h"
#include "core/StackPlaces.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// What a scope was opened with. `place` is the scope's address, compared
// only: it tells the scope's own entry, and which deliveries lie deeper in
// the stack than the code running now.
struct Delivery
{
    const CDeliveryScope* place;
    CControlUI* target;
    const CWindowManagerUI* window;
    bool windowGone;
};

// Plain pointers only: nothing to construct or destroy per thread.
thread_local std::vector<Delivery>* t_deliveries = nullptr;  // innermost last; owned, while any is under way
thread_local bool t_cleanupWaiting = false;
thread_local std::vector<CControlUI*>* t_orphans = nullptr;  // owned, with the controls

const CDeliveryScope* PlaceOf(const Delivery& d) { return d.place; }

// One at `deepest` or below it was left by a delivery that never returned
// (StackPlaces.h).
void DropDeliveriesFrom(const void* deepest)
{
    if (t_deliveries != nullptr)
        EraseLeftBehind(*t_deliveries, deepest, &PlaceOf);
}

void DropAbandonedDeliveries()
{
    if (t_deliveries != nullptr)
        EraseAbandoned(*t_deliveries, &PlaceOf);
}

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

void EndLastDelivery()
{
    delete t_deliveries;
    t_deliveries = nullptr;
    DeleteOrphans();
    if (t_cleanupWaiting) {
        t_cleanupWaiting = false;
        CWindowManagerUI::ResumeWaitingCleanups();
    }
}

}  // namespace

CDeliveryScope::CDeliveryScope(CControlUI* target) : CDeliveryScope(target, nullptr) {}

CDeliveryScope::CDeliveryScope(CControlUI* target, const CWindowManagerUI* window)
{
    // A scope left at this very place, or deeper, by a delivery that never
    // returned would otherwise count as this one's outer delivery.
    DropDeliveriesFrom(this);
    if (t_deliveries == nullptr)
        t_deliveries = new std::vector<Delivery>;
    t_deliveries->push_back({this, target, window, false});
}

// Deliveries opened after this one and still listed never returned.
CDeliveryScope::~CDeliveryScope()
{
    if (t_deliveries == nullptr)
        return;
    EraseFrom(*t_deliveries, this, &PlaceOf);
    if (t_deliveries->empty())
        EndLastDelivery();
}

bool CDeliveryScope::IsAnyUnderWay()
{
    DropAbandonedDeliveries();
    return t_deliveries != nullptr && !t_deliveries->empty();
}

bool CDeliveryScope::Involves(const CControlUI* control)
{
    DropAbandonedDeliveries();
    if (t_deliveries == nullptr)
        return false;
    for (const Delivery& d : *t_deliveries) {
        for (const CControlUI* c = d.target; c != nullptr; c = c->GetParent()) {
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
    if (t_deliveries == nullptr)
        return;
    for (Delivery& d : *t_deliveries) {
        if (d.window == window)
            d.windowGone = true;
    }
}

bool CDeliveryScope::IsWindowGone(const CWindowManagerUI* window)
{
    DropAbandonedDeliveries();
    if (t_deliveries == nullptr)
        return false;
    for (auto d = t_deliveries->rbegin(); d != t_deliveries->rend(); ++d) {
        if (d->window == window)
            return d->windowGone;
    }
    return false;
}

}  // namespace CalUI
