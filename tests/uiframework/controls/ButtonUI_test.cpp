// The button in a real layered window, driven by posted mouse and key
// messages; its looks read from the window's off-screen pixels. One window
// serves the whole program: each test starts with the mouse parked over the
// empty corner, nothing pressed and nothing focused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ClickableTestWindow.h"
#include "GeometryText.h"
#include "controls/ButtonUI.h"
#include "core/DelegateList.h"
#include "PngBuilder.h"
#include "ScratchFolder.h"

using namespace CalUI;

namespace {

constexpr DWORD kBlue = 0x0000FF;
constexpr DWORD kGreen = 0x00FF00;
constexpr DWORD kRed = 0xFF0000;
constexpr DWORD kYellow = 0xFFFF00;
constexpr DWORD kGrey = 0x808080;
constexpr DWORD kCyan = 0x00FFFF;
constexpr DWORD kMagenta = 0xFF00FF;
constexpr POINT kParking = {390, 290};  // over the container only
constexpr POINT kScreenPlace = {600, 60};

// The five frames of the strip, left to right: normal, pushed, hot,
// focused, disabled.
constexpr DWORD kStripFrames[] = {kBlue, kRed, kGreen, kYellow, kGrey};

// A 400 x 30 strip of five 80-pixel frames, one flat colour each.
std::string FiveFrameStripPng()
{
    constexpr int width = 400;
    constexpr int height = 30;
    std::vector<uint32_t> rgba(width * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            rgba[y * width + x] = kStripFrames[x / 80] << 8 | 0xFF;
    }
    PngBuilder png;
    png.Header(width, height).ImageData(RgbaScanlines(width, height, rgba.data())).End();
    return png.Bytes();
}

std::wstring Colour(DWORD rgb)
{
    wchar_t text[32];
    swprintf(text, 32, L"color='#FF%06X'", static_cast<unsigned>(rgb));
    return text;
}

std::wstring Skin(const std::wstring& stripPath)
{
    const std::wstring images = L" normalimage=\"" + Colour(kBlue) + L"\" hotimage=\"" + Colour(kGreen) +
                                L"\" pushedimage=\"" + Colour(kRed) + L"\" focusedimage=\"" + Colour(kYellow) + L"\"";
    const std::wstring strip = L" fivestatusimage=\"file='" + stripPath + L"'\"";
    return L"<Button name=\"plain\" float=\"true\" pos=\"10,10,110,40\"" + images +
           L" hotforeimage=\"color='#FFFF00FF' dest='0,0,10,10'\" foreimage=\"color='#FF00FFFF' dest='90,20,100,30'\""
           L"/>"
           L"<Control name=\"over\" float=\"true\" pos=\"80,15,100,35\"/>"
           L"<Button name=\"off\" float=\"true\" pos=\"120,10,220,40\" enabled=\"false\"" +
           images + L" disabledimage=\"" + Colour(kGrey) +
           L"\"/>"
           L"<Button name=\"menu\" float=\"true\" pos=\"230,10,330,40\" menu=\"true\"/>"
           L"<Button name=\"nomenu\" float=\"true\" pos=\"230,50,330,80\"/>"
           L"<Button name=\"fade\" float=\"true\" pos=\"10,50,110,80\" fadedelta=\"51\" normalimage=\"" +
           Colour(kBlue) + L"\" hotimage=\"" + Colour(kRed) +
           L"\"/>"
           L"<Button name=\"colours\" float=\"true\" pos=\"120,50,220,90\" text=\"MMMM\" font=\"1\""
           L" bkcolor=\"#FF101010\" hotbkcolor=\"#FF404040\" focusedbkcolor=\"#FF603060\""
           L" textcolor=\"#FFFF0000\" hottextcolor=\"#FF00FF00\" pushedtextcolor=\"#FF0000FF\""
           L" focusedtextcolor=\"#FFFFFF00\" bordersize=\"3\" bordercolor=\"#FF00FFFF\""
           L" hotbordercolor=\"#FFFF00FF\" focusbordercolor=\"#FFFFFFFF\"/>"
           L"<Button name=\"strip\" float=\"true\" pos=\"10,100,10,100\"" +
           strip +
           L"/>"
           L"<Button name=\"stripoff\" float=\"true\" pos=\"100,100,100,100\" enabled=\"false\"" +
           strip +
           L"/>"
           L"<Button name=\"arrow\" float=\"true\" pos=\"230,100,330,130\" cursor=\"arrow\"/>";
}

constexpr wchar_t kFonts[] = L"<Font id=\"1\" name=\"Arial\" size=\"28\" bold=\"true\"/>";

// The fade's clock, in the test's hand while it is held: the ticks that the
// system's timers bring to the window stop here, and the test hands the
// button each tick itself. However long the machine takes between two looks
// at the button, no tick reaches it in between. The button's timer is the
// only control timer of the window; its id is learnt from the first tick
// held after a move (the repaint timer's ticks pass).
class HeldFadeClock : public IMessageFilterUI
{
public:
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) override
    {
        if (!m_held || m_handing || message != WM_TIMER || wParam == ClickableTestWindow::kRepaintTimer)
            return 0;
        m_timerId = wParam;
        handled = true;
        return 0;
    }

    // From now on no tick reaches the window but those handed over.
    void Hold()
    {
        m_held = true;
        m_timerId = 0;
    }
    void Let() { m_held = false; }
    // A tick of the fade's timer came (and was held) since Hold.
    bool TimerTicked() const { return m_timerId != 0; }
    // Hands the window one tick of the fade's timer, as the system would.
    void Tick(ManagedWindow& window)
    {
        m_handing = true;
        window.Send(WM_TIMER, m_timerId, 0);
        m_handing = false;
    }

private:
    bool m_held = false;
    bool m_handing = false;
    WPARAM m_timerId = 0;
};

// Counts the fade timer's ticks that reach the button.
struct FadeTicks
{
    bool OnEvent(void* param)
    {
        const auto* event = static_cast<const UIEvent*>(param);
        if (event->type == UIEventType::Timer && event->wParam == kButtonFadeTimerId)
            ++count;
        return true;
    }
    int count = 0;
};

class Button : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        scratch = new ScratchFolder;
        const std::wstring strip = scratch->WriteFile(L"strip.png", FiveFrameStripPng());
        ui = new ClickableTestWindow(kScreenPlace, Skin(strip), kFonts);
        ui->Find(L"fade")->AddHook(UIHook::Event, CDelegate<FadeTicks, FadeTicks>(&fadeTicks, &FadeTicks::OnEvent));
        ui->window.manager.AddMessageFilter(&fadeClock);
    }
    static void TearDownTestSuite()
    {
        delete ui;
        delete scratch;
    }

    void SetUp() override
    {
        ui->MoveTo(kParking.x, kParking.y);
        ui->window.manager.SetFocus(nullptr);
        ui->Repaint();
        ui->TakeNotifications();
    }

    static CButtonUI* ButtonNamed(LPCWSTR name) { return ui->Find<CButtonUI>(name, L"Button"); }

    static bool Has(CButtonUI* button, UIControlState bits) { return HasAny(button->GetButtonState(), bits); }

    // The pixel at (x, y) after the window drew what changed.
    static DWORD Shown(int x, int y)
    {
        ui->Repaint();
        return ui->Rgb(x, y);
    }

    // The fade's ticks, each with the pixel after it (its number from 1).
    struct FadeFrames
    {
        int ticks = 0;
        std::vector<std::pair<int, DWORD>> shown;
    };

    // With the clock held since before the move that started the fade: once
    // its timer has ticked, hands the button tick after tick until a tick no
    // longer reaches it (the fade stopped its timer), reading the pixel after
    // each; then lets the clock go.
    static FadeFrames FollowFade(POINT at)
    {
        constexpr DWORD kHangMs = 60000;  // a timer of 30 ms ticks long before this on any machine
        constexpr int kMostTicks = 20;
        FadeFrames fade;
        if (!ui->window.PumpUntil([] { return fadeClock.TimerTicked(); }, kHangMs)) {
            ADD_FAILURE() << "the fade's timer did not tick within " << kHangMs << " ms of the move";
            fadeClock.Let();
            return fade;
        }
        while (fade.ticks < kMostTicks) {
            const int before = fadeTicks.count;
            fadeClock.Tick(ui->window);
            if (fadeTicks.count == before)
                break;
            fade.shown.emplace_back(++fade.ticks, Shown(at.x, at.y));
        }
        fadeClock.Let();
        return fade;
    }

    // Moves the pointer and follows the fade that the move starts.
    static FadeFrames MoveAndFollowFade(POINT to, POINT at)
    {
        fadeClock.Hold();
        ui->MoveTo(to.x, to.y);
        return FollowFade(at);
    }

    static ClickableTestWindow* ui;
    static ScratchFolder* scratch;
    static FadeTicks fadeTicks;
    static HeldFadeClock fadeClock;
};

ClickableTestWindow* Button::ui = nullptr;
ScratchFolder* Button::scratch = nullptr;
FadeTicks Button::fadeTicks;
HeldFadeClock Button::fadeClock;

using Notes = std::vector<std::wstring>;

// ---- Mouse and keys -------------------------------------------------------------

TEST_F(Button, ReleaseOutsideClicksNothingAndComingBackFirstClicksOnce)
{
    CButtonUI* plain = ButtonNamed(L"plain");
    ui->Press(60, 25);
    EXPECT_TRUE(Has(plain, UIControlState::Pushed | UIControlState::Captured));
    ui->MoveTo(200, 200, MK_LBUTTON);
    EXPECT_FALSE(Has(plain, UIControlState::Pushed)) << "out of the button while held";
    EXPECT_TRUE(Has(plain, UIControlState::Captured));
    ui->Release(200, 200);
    EXPECT_FALSE(Has(plain, UIControlState::Pushed | UIControlState::Captured));
    EXPECT_EQ(ui->TakeNotifications(), (Notes{L"mouseenter plain"}));

    ui->Press(60, 25);
    ui->MoveTo(200, 200, MK_LBUTTON);
    ui->MoveTo(60, 25, MK_LBUTTON);
    EXPECT_TRUE(Has(plain, UIControlState::Pushed)) << "back over the button while held";
    ui->Release(60, 25);
    EXPECT_EQ(ui->TakeNotifications(), (Notes{L"click plain"})) << "the mouse never left while it was held";
}

TEST_F(Button, DisabledButtonIsNeverHotPushedOrClicked)
{
    CButtonUI* off = ButtonNamed(L"off");
    const UIControlState active = UIControlState::Hot | UIControlState::Pushed | UIControlState::Captured;
    ui->MoveTo(170, 25);
    EXPECT_FALSE(Has(off, active));
    ui->Press(170, 25);
    EXPECT_FALSE(Has(off, active));
    ui->Release(170, 25);
    off->SetFocus();
    ui->Key(VK_SPACE);
    ui->Key(VK_RETURN);
    EXPECT_FALSE(Has(off, active));
    EXPECT_EQ(ui->TakeNotifications(), (Notes{L"mouseenter off"})) << "entering is reported, nothing else";
    EXPECT_FALSE(off->Activate());
    EXPECT_EQ(ui->window.notifications.size(), 0u);
}

TEST_F(Button, DisablingDropsTheStateAndEnablingStartsAfresh)
{
    CButtonUI* plain = ButtonNamed(L"plain");
    ui->MoveTo(60, 25);
    ui->Press(60, 25);
    ASSERT_TRUE(Has(plain, UIControlState::Hot | UIControlState::Pushed));
    plain->SetEnabled(false);
    EXPECT_EQ(plain->GetButtonState(), UIControlState::None);
    ui->Release(60, 25);
    plain->SetEnabled(true);
    EXPECT_EQ(ui->TakeNotifications(), (Notes{L"mouseenter plain"}))
        << "the release of a disabled press clicks nothing";
}

TEST_F(Button, SpaceAndReturnClickTheFocusedButtonOtherKeysDoNot)
{
    CButtonUI* plain = ButtonNamed(L"plain");
    plain->SetFocus();
    for (WPARAM key : {WPARAM(VK_SPACE), WPARAM('A'), WPARAM(VK_RETURN), WPARAM(VK_ESCAPE), WPARAM(VK_DOWN)})
        ui->Key(key);
    EXPECT_EQ(ui->TakeNotifications(), (Notes{L"click plain", L"click plain"}));

    plain->SetKeyboardEnabled(false);
    ui->Key(VK_SPACE);
    plain->SetKeyboardEnabled(true);
    EXPECT_TRUE(ui->TakeNotifications().empty()) << "a button that takes no keys";
}

TEST_F(Button, EnteringAndLeavingAreReportedOnce)
{
    ui->MoveTo(50, 20);
    ui->MoveTo(60, 25);
    ui->MoveTo(kParking.x, kParking.y);
    ui->MoveTo(kParking.x - 5, kParking.y);
    EXPECT_EQ(ui->TakeNotifications(), (Notes{L"mouseenter plain", L"mouseleave plain"}));
    EXPECT_FALSE(Has(ButtonNamed(L"plain"), UIControlState::Hot));
}

// A control lying over the button takes the hover without taking the
// button's: the button waits for the mouse to leave its own rectangle.
TEST_F(Button, StaysHotUnderAControlLyingOverIt)
{
    CButtonUI* plain = ButtonNamed(L"plain");
    ui->MoveTo(60, 25);
    ui->MoveTo(90, 25);
    EXPECT_TRUE(Has(plain, UIControlState::Hot)) << "over the control on top";
    EXPECT_EQ(ui->TakeNotifications(), (Notes{L"mouseenter plain"}));
    ui->MoveTo(kParking.x, kParking.y);
    EXPECT_FALSE(Has(plain, UIControlState::Hot));
    EXPECT_EQ(ui->TakeNotifications(), (Notes{L"mouseleave plain"}));
    ui->MoveTo(kParking.x - 5, kParking.y);
    EXPECT_TRUE(ui->TakeNotifications().empty()) << "left once, and no longer listening";
}

// The manager hands the context menu to the control the right button went
// down on.
TEST_F(Button, ContextMenuIsReportedOnlyWithMenuOn)
{
    auto rightClick = [](POINT at) {
        ui->MoveTo(at.x, at.y);
        ui->Post(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        const POINT screen = ui->ToScreen(at.x, at.y);
        ui->Post(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(ui->window.GetWindowHandle()),
                 MAKELPARAM(screen.x, screen.y));
        ui->Post(WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    };
    auto menus = [] {
        std::vector<ReceivedNotify> found;
        for (const ReceivedNotify& n : ui->window.notifications) {
            if (n.type == L"menu")
                found.push_back(n);
        }
        ui->window.notifications.clear();
        return found;
    };
    rightClick({280, 25});
    std::vector<ReceivedNotify> on = menus();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].sender, L"menu");
    EXPECT_EQ(on[0].lParam, reinterpret_cast<LPARAM>(ui->Find(L"menu"))) << "the event's parameters go along";

    rightClick({280, 65});
    EXPECT_TRUE(menus().empty()) << "without menu";
    ui->Find(L"menu")->SetEnabled(false);
    rightClick({280, 25});
    ui->Find(L"menu")->SetEnabled(true);
    EXPECT_TRUE(menus().empty()) << "disabled";
}

// ---- Looks ----------------------------------------------------------------------

TEST_F(Button, StateImagesFollowHoverPressAndFocus)
{
    EXPECT_EQ(Shown(60, 25), kBlue) << "normal";
    ui->MoveTo(60, 25);
    EXPECT_EQ(Shown(60, 25), kGreen) << "hot";
    ui->Press(60, 25);
    EXPECT_EQ(Shown(60, 25), kRed) << "pushed";
    ui->MoveTo(200, 200, MK_LBUTTON);
    EXPECT_EQ(Shown(60, 25), kGreen) << "held outside: still hot, no longer pushed";
    ui->Release(200, 200);
    ui->MoveTo(kParking.x, kParking.y);
    EXPECT_EQ(Shown(60, 25), kYellow) << "focused by the press";
    ui->window.manager.SetFocus(nullptr);
    EXPECT_EQ(Shown(60, 25), kBlue);

    ui->MoveTo(170, 25);
    EXPECT_EQ(Shown(170, 25), kGrey) << "disabled, hovered";
    ui->Press(170, 25);
    EXPECT_EQ(Shown(170, 25), kGrey) << "disabled, pressed";
    ui->Release(170, 25);
}

// The hot fore image goes over the hot image and takes the place of the
// fore image, which every other state draws last.
TEST_F(Button, ForeImagesOverTheStateImages)
{
    EXPECT_EQ(Shown(105, 35), kCyan) << "the fore image";
    EXPECT_EQ(Shown(12, 12), kBlue);
    ui->MoveTo(60, 25);
    EXPECT_EQ(Shown(12, 12), kMagenta) << "the hot fore image";
    EXPECT_EQ(Shown(105, 35), kGreen) << "no fore image while the hot fore image shows";
    ui->Press(60, 25);
    EXPECT_EQ(Shown(105, 35), kCyan) << "pushed";
    EXPECT_EQ(Shown(12, 12), kRed);
    ui->Release(60, 25);
}

TEST_F(Button, StateColoursOfBackgroundTextAndBorder)
{
    const RECT text = {123, 53, 217, 87};
    auto countOf = [&](DWORD rgb) { return ui->CountPixels(text, [rgb](DWORD p) { return p == rgb; }); };
    struct Look
    {
        const char* state;
        DWORD background;
        DWORD text;
        DWORD border;
    };
    auto expectLook = [&](const Look& look) {
        SCOPED_TRACE(look.state);
        ui->Repaint();
        EXPECT_EQ(ui->Rgb(125, 55), look.background);
        EXPECT_EQ(ui->Rgb(121, 70), look.border);
        EXPECT_GT(countOf(look.text), 20);
        for (DWORD other : {kRed, kGreen, kBlue, kYellow}) {
            if (other != look.text) {
                EXPECT_EQ(countOf(other), 0) << std::hex << other;
            }
        }
    };
    expectLook({"normal", 0x101010, kRed, kCyan});
    ui->MoveTo(130, 60);
    expectLook({"hot", 0x404040, kGreen, kMagenta});
    ui->Press(130, 60);
    expectLook({"pushed and focused", 0x603060, kBlue, 0xFFFFFF});
    ui->Release(130, 60);
    ui->MoveTo(kParking.x, kParking.y);
    expectLook({"focused", 0x603060, kYellow, 0xFFFFFF});
}

TEST_F(Button, FadeDeltaCrossFadesOverFiveTicksEachWay)
{
    const POINT at = {60, 65};
    EXPECT_EQ(Shown(at.x, at.y), kBlue);
    fadeClock.Hold();
    ui->MoveTo(at.x, at.y);
    // The hot image's first drawing already has its fade: no tick has
    // reached the button yet.
    EXPECT_EQ(Shown(at.x, at.y), kBlue) << "entered";
    const FadeFrames in = FollowFade(at);
    ASSERT_EQ(in.ticks, 5) << "51 a tick from 255 to 0";
    for (const auto& [tick, shown] : in.shown) {
        const int red = static_cast<int>(shown >> 16);
        EXPECT_LE(std::abs(red - 51 * tick), 2) << "tick " << tick << std::hex << ": " << shown;
    }
    EXPECT_EQ(in.shown.back().second, kRed);

    const FadeFrames out = MoveAndFollowFade(kParking, at);
    ASSERT_EQ(out.ticks, 5);
    for (const auto& [tick, shown] : out.shown) {
        const int blue = static_cast<int>(shown & 0xFF);
        EXPECT_LE(std::abs(blue - 51 * tick), 2) << "tick " << tick << std::hex << ": " << shown;
    }
    EXPECT_EQ(out.shown.back().second, kBlue);
}

// Without a disabled image a disabled button shows its normal image, never
// the hot one its fade had reached.
TEST_F(Button, DisablingEndsTheCrossFade)
{
    const POINT at = {60, 65};
    CButtonUI* fade = ButtonNamed(L"fade");
    ASSERT_EQ(MoveAndFollowFade(at, at).ticks, 5);
    ASSERT_EQ(Shown(at.x, at.y), kRed);
    fade->SetEnabled(false);
    EXPECT_EQ(Shown(at.x, at.y), kBlue) << "disabled";
    for (const auto& [tick, shown] : MoveAndFollowFade(kParking, at).shown)
        EXPECT_EQ(shown, kBlue) << "leaving while disabled, tick " << tick;
    fade->SetEnabled(true);
    EXPECT_EQ(Shown(at.x, at.y), kBlue) << "enabled again";
    EXPECT_EQ(MoveAndFollowFade(at, at).ticks, 5) << "a new hover fades from the start";
}

TEST_F(Button, FiveStatusImageSplitsTheStripAndSizesAFloatButton)
{
    CButtonUI* strip = ButtonNamed(L"strip");
    EXPECT_EQ(strip->GetFixedWidth(), 80);
    EXPECT_EQ(strip->GetFixedHeight(), 30);
    EXPECT_EQ(strip->GetPos(), (RECT{10, 100, 90, 130}));

    EXPECT_EQ(Shown(11, 101), kStripFrames[0]) << "normal";
    EXPECT_EQ(Shown(89, 129), kStripFrames[0]);
    ui->MoveTo(50, 115);
    EXPECT_EQ(Shown(50, 115), kStripFrames[2]) << "hot";
    ui->Press(50, 115);
    EXPECT_EQ(Shown(50, 115), kStripFrames[1]) << "pushed";
    ui->Release(50, 115);
    ui->MoveTo(kParking.x, kParking.y);
    EXPECT_EQ(Shown(50, 115), kStripFrames[3]) << "focused";
    EXPECT_EQ(Shown(140, 115), kStripFrames[4]) << "disabled";
    EXPECT_EQ(ButtonNamed(L"stripoff")->GetPos(), (RECT{100, 100, 180, 130}));
}

TEST_F(Button, CursorIsTheHandUnlessArrowIsAsked)
{
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    auto cursorOver = [&](int x, int y) {
        ui->MoveTo(x, y);
        SetCursor(nullptr);
        ui->window.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(ui->window.GetWindowHandle()),
                        MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    EXPECT_EQ(cursorOver(60, 25), hand);
    EXPECT_EQ(cursorOver(280, 115), arrow);

    // Changed under the mouse, the cursor follows at once.
    CButtonUI* plain = ButtonNamed(L"plain");
    cursorOver(60, 25);
    plain->SetCursorName(L"arrow");
    EXPECT_EQ(GetCursor(), arrow);
    plain->SetCursorName(L"hand");
    EXPECT_EQ(GetCursor(), hand);
    EXPECT_EQ(cursorOver(60, 25), hand);
}

// A worker closes the window (Close(1) after a sign-in that succeeded) while
// the user holds the mouse on its close button, whose click would close it
// with 0: closing cancels the press, so the window ends with 1.
TEST(ButtonInAClosingWindow, APressHeldWhileTheWindowClosesIsNoClick)
{
    struct Closer
    {
        bool OnNotify(void* param)
        {
            if (static_cast<NotifyMsg*>(param)->type == L"click") {
                ++clicks;
                window->Close(0);
            }
            return true;
        }
        CWindowWnd* window = nullptr;
        int clicks = 0;
    };
    ClickableTestWindow ui({60, 400}, L"<Button name=\"close\" float=\"true\" pos=\"10,10,110,40\"/>");
    auto* button = ui.Find<CButtonUI>(L"close", L"Button");
    ASSERT_NE(button, nullptr);
    Closer closer;
    closer.window = &ui.window;
    button->AddHook(UIHook::Notify, CDelegate<Closer, Closer>(&closer, &Closer::OnNotify));
    ui.Press(60, 25);
    ASSERT_EQ(button->GetButtonState() & (UIControlState::Pushed | UIControlState::Captured),
              UIControlState::Pushed | UIControlState::Captured);

    ui.window.Close(1);
    EXPECT_EQ(ui.window.ShowModal(), 1);
    EXPECT_EQ(closer.clicks, 0);
    EXPECT_FALSE(HasAny(button->GetButtonState(), UIControlState::Pushed | UIControlState::Captured));
}

}  // namespace
