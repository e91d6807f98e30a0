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
// A delivery may also never return: a hardware fault in a handler reached
// through the system's callback boundary (a paint, a message the system
// sends) is swallowed there and unwinds without destructors. So the
// deliveries under way are kept apart from the scopes, by copy, and nothing
// on the stack of a scope is ever read: one that lies deeper than the code
// now running can no longer be under way and is dropped.
//
// A window's paint manager may go the same way: a handler deletes the window
// that holds it. The manager's code that handles a message (or delivers a
// notification) does so inside a scope of its window, and after each
// delivery asks whether the window went; if it did, that code returns at
// once, touching neither the manager nor the controls it was going on with
// (those wait for the end of the outermost scope, like any control whose
// window went under a delivery).

namespace CalUI {

class CControlUI;
class CWindowManagerUI;

class CDeliveryScope
{
public:
    explicit CDeliveryScope(CControlUI* target);  // a null target involves nothing
    // Handling on behalf of `window`'s manager, to or about `target`.
    CDeliveryScope(CControlUI* target, const CWindowManagerUI* window);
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
    // From the manager's destructor: every handling under way for it learns
    // that it went.
    static void NoteWindowGone(const CWindowManagerUI* window);
    // True when the window's manager was destroyed since the innermost
    // handling under way for it began. The address is compared only, never
    // followed; false when no handling for it is under way.
    static bool IsWindowGone(const CWindowManagerUI* window);
};

}  // namespace CalUI
