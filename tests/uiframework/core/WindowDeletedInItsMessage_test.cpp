// A window or a control deleted by a handler that one of its own messages
// reached: the paint manager's code that handled the message does nothing
// more with the manager or with the controls it was going on with. The
// manager lives in storage of the test's, so whatever that code writes into
// it after its destructor ran shows; deleted controls leave a tombstone in
// their place, which looks to the manager like the control it knew and
// records whatever still reaches it. The heaps are checked, and a heap found
// damaged ends the program.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "FailingCreate.h"
#include "ManagedWindow.h"
#include "core/DelegateList.h"

using namespace CalUI;

namespace {

// What reached controls after their deletion.
std::vector<UIEventType> g_reachedDeleted;

// The manager of the control last destroyed: its tombstone keeps it, as
// freed memory goes on holding what the control held.
CWindowManagerUI* g_managerOfDestroyed = nullptr;

class Tombstone : public CControlUI
{
public:
    explicit Tombstone(CWindowManagerUI* formerManager) { SetManager(formerManager, nullptr, false); }
    void SendEvent(UIEvent& event) override { g_reachedDeleted.push_back(event.type); }
};

// A recording control whose storage stays the test's once it is deleted.
class KeptControl : public RecordingControl
{
public:
    using RecordingControl::RecordingControl;
    ~KeptControl() override { g_managerOfDestroyed = GetManager(); }

    static void* operator new(std::size_t size) { return ::operator new(size); }
    // The storage is kept for the rest of the program, a tombstone in it.
    static void operator delete(void* storage)
    {
        static_assert(sizeof(Tombstone) <= sizeof(RecordingControl));
        new (storage) Tombstone(g_managerOfDestroyed);
    }

    void OnEvent(UIEvent& event) override
    {
        RecordingControl::OnEvent(event);
        if (onEvent)
            onEvent(event);  // may end the window: nothing of this control is used after
    }

    std::function<void(UIEvent&)> onEvent;
};

// A window whose paint manager lives in the probe's storage. Ending the
// manager runs its destructor and keeps the storage as the destructor left
// it; the window stays and no longer passes its messages on.
class ManagerProbe : public CWindowWnd
{
public:
    ManagerProbe()
    {
        CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
        Create(nullptr, L"probe", WS_POPUP | WS_VISIBLE, 0, 100, 100, 400, 300, nullptr);
    }
    ~ManagerProbe() override
    {
        End();
        if (IsWindow(m_hWnd))
            DestroyWindow(m_hWnd);
    }

    LPCWSTR GetWindowClassName() const override { return L"CalverinManagerProbeWnd"; }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CREATE) {
            m_manager = new (m_storage) CWindowManagerUI;
            m_manager->Init(m_hWnd);
        }
        LRESULT result = 0;
        if (m_manager != nullptr && m_manager->HandleWindowMessage(message, wParam, lParam, result))
            return result;
        return CWindowWnd::HandleMessage(message, wParam, lParam);
    }

    CWindowManagerUI& Manager() { return *m_manager; }

    void End()
    {
        if (m_manager == nullptr)
            return;
        CWindowManagerUI* manager = m_manager;
        m_manager = nullptr;
        manager->~CWindowManagerUI();
        std::memcpy(m_left, m_storage, sizeof m_storage);
    }

    bool Ended() const { return m_manager == nullptr; }
    bool WrittenSinceEnd() const { return std::memcmp(m_left, m_storage, sizeof m_storage) != 0; }

private:
    alignas(CWindowManagerUI) unsigned char m_storage[sizeof(CWindowManagerUI)];
    unsigned char m_left[sizeof(CWindowManagerUI)] = {};
    CWindowManagerUI* m_manager = nullptr;
};

class WindowDeletedInItsMessage : public testing::Test
{
public:
    static void SetUpTestSuite() { HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0); }

    void SetUp() override { SetCursorPos(1590, 990); }  // real moves must not reach the probe

    // A new probe with the controls a and b, laid out.
    void Start()
    {
        g_reachedDeleted.clear();
        destructions = 0;
        probe = std::make_unique<ManagerProbe>();
        root = new TestBox;
        a = Add(root, L"a", {10, 10, 110, 60});
        b = Add(root, L"b", {150, 10, 250, 60});
        probe->Manager().AttachRoot(root);
        UpdateWindow(probe->GetWindowHandle());
    }

    KeptControl* Add(TestBox* root, LPCWSTR name, RECT pos)
    {
        auto* control = new KeptControl(&log, name, pos, UIControlFlag::TabStop);
        root->Add(control);
        control->AddHook(UIHook::Destroy, CDelegate<WindowDeletedInItsMessage, WindowDeletedInItsMessage>(
                                              this, &WindowDeletedInItsMessage::OnDestroy));
        return control;
    }

    bool OnDestroy(void*)
    {
        ++destructions;
        return true;
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return SendMessageW(probe->GetWindowHandle(), message, wParam, lParam);
    }

    EventLog log;
    std::unique_ptr<ManagerProbe> probe;
    TestBox* root = nullptr;
    KeptControl* a = nullptr;
    KeptControl* b = nullptr;
    int destructions = 0;
};

TEST_F(WindowDeletedInItsMessage, TheManagerDoesNothingMoreAfterAHandlerDeletedIt)
{
    struct Case
    {
        const char* what;
        UIEventType ending;                                      // the event of `a` whose handler ends the window
        std::function<void(WindowDeletedInItsMessage&)> before;  // brings the window to where the case starts
        std::function<void(WindowDeletedInItsMessage&)> act;     // the message that reaches the handler
    };
    auto move = [](int x) { return [x](WindowDeletedInItsMessage& t) { t.Send(WM_MOUSEMOVE, 0, PointParam(x, 20)); }; };
    auto nothing = [](WindowDeletedInItsMessage&) {};
    const Case cases[] = {
        {"the mouse entering the control", UIEventType::MouseEnter, nothing, move(20)},
        {"the mouse leaving the control", UIEventType::MouseLeave, move(20), move(160)},
        {"a double click on the control", UIEventType::DoubleClick, move(20),
         [](WindowDeletedInItsMessage& t) { t.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, PointParam(20, 20)); }},
        {"another window taking the mouse from the control's press", UIEventType::ButtonUp,
         [](WindowDeletedInItsMessage& t) {
             t.Send(WM_MOUSEMOVE, 0, PointParam(20, 20));
             t.Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(20, 20));
         },
         [](WindowDeletedInItsMessage& t) {
             ManagedWindow box;
             SetCapture(box.GetWindowHandle());
             ReleaseCapture();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Start();
        k.before(*this);
        ASSERT_FALSE(probe->Ended());
        a->onEvent = [this, ending = k.ending](UIEvent& event) {
            if (event.type == ending)
                probe->End();
        };
        k.act(*this);
        ASSERT_TRUE(probe->Ended()) << "the handler did not run";
        EXPECT_FALSE(probe->WrittenSinceEnd()) << "the manager's code wrote into it after its destructor ran";
        EXPECT_TRUE(g_reachedDeleted.empty())
            << "events reached deleted controls, the first of type " << static_cast<int>(g_reachedDeleted.front());
        EXPECT_EQ(destructions, 2) << "each control goes once";
        EXPECT_TRUE(ProcessHeapsAreWhole());
    }
}

// The old focus's kill-focus handler deletes the control that was to take
// the focus: the deleted control takes neither the focus nor its event.
TEST_F(WindowDeletedInItsMessage, AFocusGainerDeletedByTheOldFocusTakesNoFocus)
{
    Start();
    probe->Manager().SetFocus(a, false);
    ASSERT_EQ(probe->Manager().GetFocus(), a);
    a->onEvent = [this](UIEvent& event) {
        if (event.type == UIEventType::KillFocus)
            root->Remove(b);
    };
    CControlUI* gainer = b;
    probe->Manager().SetFocus(gainer, false);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);  // the delayed clean-up, if the deletion waited for one
    EXPECT_EQ(destructions, 1) << "the handler did not delete the gainer";
    EXPECT_NE(probe->Manager().GetFocus(), gainer) << "the deleted control is the focus";
    EXPECT_TRUE(g_reachedDeleted.empty())
        << "events reached deleted controls, the first of type " << static_cast<int>(g_reachedDeleted.front());
    EXPECT_TRUE(ProcessHeapsAreWhole());
}

}  // namespace
