// Controls that the window deletes while their own event is being handled:
// a button, an option and the animated buttons whose "click" removes them
// from their container (at once, or from a modal loop run by the handler),
// and a combo whose "itemselect" destroys it. The code that delivered the
// event goes on with the control after the handler returns, so the control
// must outlive that delivery and then go exactly once. The heaps are
// checked, and a heap found damaged ends the program.

#include <gtest/gtest.h>

#include <string>

#include "ClickableTestWindow.h"
#include "ComboPopupOpener.h"
#include "FailingCreate.h"
#include "ReleaseUnderWay.h"
#include "builder/ControlFactory.h"
#include "builder/SkinBuilder.h"
#include "controls/ComboUI.h"
#include "controls/ListElementUI.h"
#include "core/ContainerUI.h"
#include "core/DelegateList.h"

using namespace CalUI;

namespace {

constexpr POINT kParking = {390, 290};  // over the container only
constexpr POINT kScreenPlace = {60, 60};
constexpr UINT kRemoveNow = WM_APP + 7;

// What happened to one control: its destructions, and whether one came
// while its window (or its popup) was still handling the release.
struct Fate
{
    bool OnDestroy(void*)
    {
        ++destructions;
        if ((release != nullptr && release->Depth() > 0) || (handler != nullptr && *handler))
            destroyedUnderWay = true;
        return true;
    }
    const ReleaseUnderWay* release = nullptr;
    const bool* handler = nullptr;  // true while the window's handler runs
    int destructions = 0;
    bool destroyedUnderWay = false;
};

class ControlsFreedByTheirOwnEvents : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
        ui = new ClickableTestWindow(kScreenPlace, L"");
    }
    static void TearDownTestSuite() { delete ui; }

    void SetUp() override
    {
        ui->MoveTo(kParking.x, kParking.y);
        ui->window.onUnhandled = nullptr;
        ui->TakeNotifications();
    }

    friend struct OpenCombo;

    static CContainerUI* Root() { return static_cast<CContainerUI*>(ui->window.manager.GetRoot()); }

    // A new control of the element at 300,200 - 340,220, laid out.
    static CControlUI* AddAtCorner(LPCWSTR element, const std::wstring& attributes = L"")
    {
        CControlUI* control = CreateControlByElementName(element);
        if (control == nullptr)
            return nullptr;
        control->SetAttribute(L"float", L"true");
        control->SetAttribute(L"pos", L"300,200,340,220");
        if (!attributes.empty())
            control->SetAttributeList(attributes.c_str());
        if (!Root()->Add(control))
            return nullptr;
        EXPECT_TRUE(ui->window.PumpUntil([&] {
            ui->Repaint();
            return control->GetPos().left == 300;
        }));
        return control;
    }

    static ClickableTestWindow* ui;
};

ClickableTestWindow* ControlsFreedByTheirOwnEvents::ui = nullptr;

// The window's "click" handler removes its sender: at once, or from a
// message that a modal loop of the handler takes (as a reply that rebuilds
// a list while the click waits in an overlay).
struct ClickRemover
{
    bool OnNotify(void* param)
    {
        auto* msg = static_cast<NotifyMsg*>(param);
        if (msg->type != L"click")
            return true;
        ++clicks;
        if (!fromModalLoop) {
            Remove(msg->sender);
            return true;
        }
        PostMessageW(window->GetWindowHandle(), kRemoveNow, 0, 0);
        window->onUnhandled = [this, sender = msg->sender](UINT message, WPARAM, LPARAM) {
            if (message == kRemoveNow)
                Remove(sender);
        };
        window->PumpUntil([&] { return removed; });
        return true;
    }
    // Once removed, the window neither finds the control nor gives it input.
    void Remove(CControlUI* sender)
    {
        removed = container->Remove(sender);
        CWindowManagerUI& manager = window->manager;
        stillReachable = manager.FindControl(L"doomed") != nullptr || manager.GetFocus() == sender;
    }
    CContainerUI* container = nullptr;
    ManagedWindow* window = nullptr;
    bool fromModalLoop = false;
    bool removed = false;
    bool stillReachable = true;
    int clicks = 0;
};

TEST_F(ControlsFreedByTheirOwnEvents, AClickedControlRemovedByItsClickGoesOnceAfterTheRelease)
{
    ReleaseUnderWay release(ui->window.GetWindowHandle());
    for (LPCWSTR element : {L"Button", L"Option", L"GifButton", L"ApngButton"}) {
        for (bool fromModalLoop : {false, true}) {
            for (LPCWSTR group : {L"", L"group=\"g\""}) {
                if (group[0] != L'\0' && std::wstring(element) != L"Option")
                    continue;
                SCOPED_TRACE(testing::PrintToString(std::wstring(element) + L" " + group) +
                             (fromModalLoop ? " from a modal loop" : " at once"));
                ClickRemover remover;
                remover.container = Root();
                remover.window = &ui->window;
                remover.fromModalLoop = fromModalLoop;
                Fate fate;
                fate.release = &release;
                CControlUI* control = AddAtCorner(element, L"name=\"doomed\" " + std::wstring(group));
                ASSERT_NE(control, nullptr);
                control->AddHook(UIHook::Notify,
                                 CDelegate<ClickRemover, ClickRemover>(&remover, &ClickRemover::OnNotify));
                control->AddHook(UIHook::Destroy, CDelegate<Fate, Fate>(&fate, &Fate::OnDestroy));

                ui->Click(320, 210);
                EXPECT_EQ(remover.clicks, 1);
                EXPECT_FALSE(remover.stillReachable);
                EXPECT_FALSE(fate.destroyedUnderWay) << "destroyed while its release was being handled";
                EXPECT_TRUE(ui->window.PumpUntil([&] { return fate.destructions > 0; }));
                EXPECT_EQ(fate.destructions, 1);
                EXPECT_EQ(Root()->GetItemIndex(control), -1);
                EXPECT_EQ(ui->window.manager.FindControlAt({320, 210}), Root());
                EXPECT_TRUE(ProcessHeapsAreWhole());
                ui->MoveTo(kParking.x, kParking.y);
                ui->window.onUnhandled = nullptr;
                ui->TakeNotifications();
            }
        }
    }
}

// Space on the focused button removes it the same way.
TEST_F(ControlsFreedByTheirOwnEvents, AButtonRemovedByTheClickOfItsKeyGoesAfterTheKey)
{
    ReleaseUnderWay release(ui->window.GetWindowHandle());
    ClickRemover remover;
    remover.container = Root();
    remover.window = &ui->window;
    remover.fromModalLoop = true;
    Fate fate;
    fate.release = &release;
    CControlUI* button = AddAtCorner(L"Button", L"name=\"doomed\"");
    ASSERT_NE(button, nullptr);
    button->AddHook(UIHook::Notify, CDelegate<ClickRemover, ClickRemover>(&remover, &ClickRemover::OnNotify));
    button->AddHook(UIHook::Destroy, CDelegate<Fate, Fate>(&fate, &Fate::OnDestroy));
    button->SetFocus();
    ui->Key(VK_SPACE);
    EXPECT_EQ(remover.clicks, 1);
    EXPECT_FALSE(remover.stillReachable);
    EXPECT_FALSE(fate.destroyedUnderWay);
    EXPECT_TRUE(ui->window.PumpUntil([&] { return fate.destructions > 0; }));
    EXPECT_EQ(fate.destructions, 1);
    EXPECT_EQ(ui->window.manager.GetFocus(), nullptr);
    EXPECT_TRUE(ProcessHeapsAreWhole());
}

// A window deleted from the handler of one of its controls' events goes at
// once, tearing down nothing twice; the control, which that event's delivery
// goes on with, goes once the delivery is over, and only once.
TEST_F(ControlsFreedByTheirOwnEvents, AWindowDeletedDuringItsControlsEventLetsTheControlGoAfterTheEvent)
{
    struct WindowDeleter
    {
        bool OnEvent(void* param)
        {
            if (static_cast<UIEvent*>(param)->type != UIEventType::MouseEnter || window == nullptr)
                return true;
            inHandler = true;
            delete window;
            window = nullptr;
            inHandler = false;
            return true;
        }
        bool OnDestroy(void*)
        {
            ++destructions;
            destroyedInHandler = destroyedInHandler || inHandler;
            return true;
        }
        ManagedWindow* window = nullptr;
        bool inHandler = false;
        int destructions = 0;
        bool destroyedInHandler = false;
    } deleter;
    deleter.window = new ManagedWindow;
    CSkinBuilder builder;
    CControlUI* root = builder.Create(
        L"<Window><Container><Button name=\"doomed\" float=\"true\" pos=\"10,10,60,40\"/></Container></Window>",
        nullptr, nullptr, &deleter.window->manager);
    ASSERT_NE(root, nullptr);
    deleter.window->Attach(root);
    CControlUI* button = deleter.window->manager.FindControl(L"doomed");
    ASSERT_NE(button, nullptr);
    button->AddHook(UIHook::Event, CDelegate<WindowDeleter, WindowDeleter>(&deleter, &WindowDeleter::OnEvent));
    button->AddHook(UIHook::Destroy, CDelegate<WindowDeleter, WindowDeleter>(&deleter, &WindowDeleter::OnDestroy));
    UIEvent event{};
    event.type = UIEventType::MouseEnter;
    event.sender = button;
    event.mousePoint = {20, 20};
    button->SendEvent(event);
    EXPECT_EQ(deleter.window, nullptr);
    EXPECT_EQ(deleter.destructions, 1);
    EXPECT_FALSE(deleter.destroyedInHandler) << "the event's delivery went on with a freed control";
    EXPECT_TRUE(ProcessHeapsAreWhole());
}

// A combo at the corner with three rows, its popup open and laid out.
struct OpenCombo
{
    explicit OpenCombo(ControlsFreedByTheirOwnEvents& test)
    {
        combo = static_cast<CComboUI*>(test.AddAtCorner(L"Combo", L"itemheight=\"20\""));
        if (combo == nullptr)
            return;
        Fill(combo);
        ClickableTestWindow& ui = *test.ui;
        ui.Repaint();
        ui.window.Pump();
        popup = ComboPopupOpener::Open(ui.window, combo, [&] { ui.Click(320, 210); });
        if (popup != nullptr)
            window = popup->GetWindowHandle();
    }

    static void Fill(CComboUI* combo)
    {
        for (LPCWSTR text : {L"一", L"二", L"三"}) {
            auto* row = new CListLabelElementUI;
            row->SetText(text);
            combo->Add(row);
        }
    }

    // Posts a click on the second row, as the user's.
    void ClickSecondRow() const
    {
        const RECT row = popup->GetBody()->GetItemAt(1)->GetPos();
        POINT screen = {20, (row.top + row.bottom) / 2};
        ClientToScreen(window, &screen);
        SetCursorPos(screen.x, screen.y);
        const LPARAM at = MAKELPARAM(20, (row.top + row.bottom) / 2);
        PostMessageW(window, WM_MOUSEMOVE, 0, at);
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(window, WM_LBUTTONUP, 0, at);
    }

    CComboUI* combo = nullptr;
    CComboWnd* popup = nullptr;
    HWND window = nullptr;
};

// The window's "itemselect" handler destroys the combo whose popup row was
// clicked: the popup goes on with its rows and its own paint manager after
// the handler returns.
TEST_F(ControlsFreedByTheirOwnEvents, AComboDestroyedByItsItemSelectGoesAfterThePopupsRelease)
{
    struct ComboRemover
    {
        bool OnNotify(void* param)
        {
            auto* msg = static_cast<NotifyMsg*>(param);
            if (msg->type == L"itemselect") {
                ++selections;
                container->Remove(msg->sender);
            }
            return true;
        }
        CContainerUI* container = nullptr;
        int selections = 0;
    } remover;
    remover.container = Root();
    OpenCombo open(*this);
    ASSERT_NE(open.popup, nullptr);
    ReleaseUnderWay release(open.window);
    Fate fate;
    fate.release = &release;
    open.combo->AddHook(UIHook::Notify, CDelegate<ComboRemover, ComboRemover>(&remover, &ComboRemover::OnNotify));
    open.combo->AddHook(UIHook::Destroy, CDelegate<Fate, Fate>(&fate, &Fate::OnDestroy));

    open.ClickSecondRow();
    EXPECT_TRUE(ui->window.PumpUntil([&] { return fate.destructions > 0 && !IsWindow(open.window); }));
    EXPECT_EQ(remover.selections, 1);
    EXPECT_FALSE(fate.destroyedUnderWay) << "destroyed while its popup handled the release";
    EXPECT_EQ(fate.destructions, 1);
    ui->window.Pump();
    EXPECT_TRUE(ProcessHeapsAreWhole());
}

// The handler refills the combo instead, as a window renewing its choices:
// that closes the popup at once, from inside the popup's own release, and
// frees the clicked row. Popup and row wait until the release is handled.
TEST_F(ControlsFreedByTheirOwnEvents, AComboRefilledByItsItemSelectClosesItsPopupAfterThePopupsRelease)
{
    struct Refiller
    {
        bool OnNotify(void* param)
        {
            auto* msg = static_cast<NotifyMsg*>(param);
            if (msg->type == L"itemselect" && ++selections == 1) {
                running = true;
                combo->RemoveAll();
                OpenCombo::Fill(combo);
                running = false;
            }
            return true;
        }
        CComboUI* combo = nullptr;
        int selections = 0;
        bool running = false;
    } refiller;
    OpenCombo open(*this);
    ASSERT_NE(open.popup, nullptr);
    ReleaseUnderWay release(open.window);
    Fate row;
    row.release = &release;
    // The body goes with the popup and its paint manager, which are deleted
    // within the popup's own handling either way: it must not go while the
    // window's handler runs inside that handling.
    Fate body;
    body.handler = &refiller.running;
    open.combo->GetItemAt(1)->AddHook(UIHook::Destroy, CDelegate<Fate, Fate>(&row, &Fate::OnDestroy));
    open.popup->GetBody()->AddHook(UIHook::Destroy, CDelegate<Fate, Fate>(&body, &Fate::OnDestroy));
    refiller.combo = open.combo;
    open.combo->AddHook(UIHook::Notify, CDelegate<Refiller, Refiller>(&refiller, &Refiller::OnNotify));

    open.ClickSecondRow();
    EXPECT_TRUE(ui->window.PumpUntil([&] { return row.destructions > 0 && body.destructions > 0; }));
    EXPECT_EQ(refiller.selections, 1);
    EXPECT_FALSE(row.destroyedUnderWay) << "the clicked row went while the popup handled its release";
    EXPECT_FALSE(body.destroyedUnderWay) << "the popup went while it handled its release";
    EXPECT_EQ(row.destructions, 1);
    EXPECT_EQ(body.destructions, 1);
    EXPECT_FALSE(IsWindow(open.window));
    EXPECT_EQ(open.combo->GetCount(), 3);
    Root()->Remove(open.combo);
    ui->window.Pump();
    EXPECT_TRUE(ProcessHeapsAreWhole());
}

}  // namespace
