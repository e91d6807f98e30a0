// A handler that never returns: a hardware fault in a handler that the
// system called back (a dispatched message, a paint) is swallowed at its
// callback boundary, and the stack is left without any destructor running. The framework's record of
// the deliveries under way must come through that whole, so that the same
// message sent again, a control's deletion and the window's close still work.

#include <gtest/gtest.h>

#include <memory>

#include "FailingCreate.h"
#include "ManagedWindow.h"
#include "core/DelegateList.h"

using namespace CalUI;

namespace {

int* volatile g_nowhere = nullptr;  // volatile: the compiler cannot know the write faults

// A box that writes through a null pointer as it paints, when asked to.
class FaultingBox : public TestBox
{
public:
    void PaintBkColor(HDC hdc) override
    {
        TestBox::PaintBkColor(hdc);
        ++paints;
        if (!faultNext)
            return;
        faultNext = false;
        faulted = true;
        *g_nowhere = 1;
        returned = true;
    }

    bool faultNext = false;
    bool faulted = false;
    bool returned = false;
    int paints = 0;
};

struct DestroyCounter
{
    bool OnDestroy(void*)
    {
        ++count;
        return true;
    }
    int count = 0;
};

TEST(DeliveryScope, AHandlerThatFaultedLeavesDeletionsAndTheCloseWorking)
{
    HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
    EventLog log;
    DestroyCounter destroyed;
    auto window = std::make_unique<ManagedWindow>();
    auto* root = new FaultingBox;
    auto* a = new RecordingControl(&log, L"a", {10, 10, 110, 60}, UIControlFlag::TabStop);
    auto* b = new RecordingControl(&log, L"b", {150, 10, 250, 60}, UIControlFlag::TabStop);
    root->Add(a);
    root->Add(b);
    b->AddHook(UIHook::Destroy, CDelegate<DestroyCounter, DestroyCounter>(&destroyed, &DestroyCounter::OnDestroy));
    window->Attach(root);
    window->manager.SetFocus(a, false);
    ASSERT_EQ(window->manager.GetFocus(), a);

    root->faultNext = true;
    root->Invalidate();
    UpdateWindow(window->GetWindowHandle());
    ASSERT_TRUE(root->faulted) << "the paint did not reach the box";
    ASSERT_FALSE(root->returned) << "the write did not fault";

    // The same way down the stack again, then a key, a deletion and the close.
    root->Invalidate();
    UpdateWindow(window->GetWindowHandle());
    log.clear();
    window->Send(WM_KEYDOWN, 'B', 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, UIEventType::KeyDown);
    root->Remove(b);
    EXPECT_EQ(destroyed.count, 1) << "a control that no delivery involves waits to be deleted";
    window->Send(WM_CLOSE);
    EXPECT_FALSE(IsWindow(window->GetWindowHandle()));
    window.reset();
    EXPECT_TRUE(ProcessHeapsAreWhole());
}

// A layered window paints from its repaint timer, which the message loop
// dispatches: the same fault there ends that paint as it does an ordinary
// window's, and the window goes on painting and taking its messages.
TEST(DeliveryScope, AFaultInALayeredWindowsPaintEndsThatPaintOnly)
{
    EventLog log;
    ManagedWindow window;
    auto* root = new FaultingBox;
    auto* a = new RecordingControl(&log, L"a", {10, 10, 110, 60}, UIControlFlag::TabStop);
    root->Add(a);
    window.manager.SetLayered(true);
    ASSERT_TRUE(window.manager.IsLayered());
    window.Attach(root);
    ASSERT_TRUE(window.PumpUntil([&] { return root->paints > 0; })) << "the repaint timer did not paint";

    root->faultNext = true;
    root->Invalidate();
    ASSERT_TRUE(window.PumpUntil([&] { return root->faulted; })) << "the paint did not reach the box";
    ASSERT_FALSE(root->returned) << "the write did not fault";

    const int paintsBefore = root->paints;
    root->Invalidate();
    EXPECT_TRUE(window.PumpUntil([&] { return root->paints > paintsBefore; })) << "the window paints no more";
    window.manager.SetFocus(a, false);
    log.clear();
    window.Send(WM_KEYDOWN, 'B', 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().type, UIEventType::KeyDown);
    window.Send(WM_CLOSE);
    EXPECT_FALSE(IsWindow(window.GetWindowHandle()));
}

}  // namespace
