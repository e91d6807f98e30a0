#pragma once
// The controls that an event or a synchronous notification is being
// delivered to on this thread, innermost first. A handler reached from a
// control's event may delete that control (or a container holding it), yet
// the code that delivered the event goes on with the control once the
// handler returns; so while a delivery involves a control, its deletion is
// put off (CControlUI::Delete hands it to the manager's delayed clean-up,
// which keeps it until no delivery involves it any more).
//
// A scope lives on the stack of the code that delivers; scopes nest, also
// across modal loops run by handlers, and across windows of one thread.

namespace CalUI {

class CControlUI;

class CDeliveryScope
{
public:
    explicit CDeliveryScope(CControlUI* target);  // a null target involves nothing
    ~CDeliveryScope();
    CDeliveryScope(const CDeliveryScope&) = delete;
    CDeliveryScope& operator=(const CDeliveryScope&) = delete;

    static bool IsAnyUnderWay();
    // True when a delivery under way goes to `control` or to a control
    // inside it (a child, a cover, and so on down).
    static bool Involves(const CControlUI* control);
    // A clean-up kept a control for a delivery: when the last delivery
    // under way on this thread ends, the managers are asked to run their
    // clean-ups again.
    static void NoteWaitingCleanup();
    // Takes a control whose window went while a delivery still goes to it
    // (the window was deleted from one of its handlers): it has no manager
    // any more and goes when the last delivery under way on this thread ends.
    static void KeepUntilDelivered(CControlUI* control);

private:
    CControlUI* m_target;
    CDeliveryScope* m_outer;
};

}  // namespace CalUI
