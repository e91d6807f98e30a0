// The animated buttons in a real layered window, driven by posted mouse and
// key messages with the real cursor where they point. Every case runs for
// both kinds, GIF and APNG.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClickableTestWindow.h"
#include "GifBuilder.h"
#include "PngBuilder.h"
#include "ScratchFolder.h"
#include "controls/AnimatedButtonUI.h"
#include "core/ContainerUI.h"
#include "builder/ControlFactory.h"

using namespace CalUI;

namespace {

// Both colours are in 0xRRGGBB form. The tests compare them directly with what ui->Rgb reads, and
// HalfApng shifts them into RGBA pixels.
constexpr DWORD kRed = 0xFF0000;
constexpr DWORD kBlue = 0x0000FF;
// SetUp moves the cursor here before each case, so every case starts with no button hot.
constexpr POINT kParking = {390, 290};  // over the container only
constexpr POINT kScreenPlace = {620, 520};

// Two 40 x 20 frames, each half transparent so that the background colour
// shows through the right half.
std::string HalfGif()
{
    // Every pixel starts at palette index 3, and the left 20 columns get index 0 (kRed). The
    // palette is {kRed, kBlue, 0, 0x123456}, and the comment above says the right half shows the
    // background, so index 3 is the half meant to be transparent.
    std::vector<uint8_t> left(40 * 20, 3);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            left[y * 40 + x] = 0;
    }
    std::vector<uint8_t> other = left;
    // The second frame maps index 0 to 1 and leaves 3 as it is. Its left half turns blue while its
    // right half stays the same as in the first frame.
    for (uint8_t& index : other)
        index = index == 0 ? 1 : 3;
    return GifBuilder(40, 20, {kRed, kBlue, 0, 0x123456}).Frame(left, 10, 3).Frame(other, 10, 3).Bytes();
}

std::string HalfApng()
{
    // Zero pixels have alpha 0, so each frame's right half is fully transparent.
    std::vector<uint32_t> first(40 * 20, 0);
    std::vector<uint32_t> second(40 * 20, 0);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Shifting 0xFF0000 left by 8 and or-ing 0xFF gives 0xFF0000FF. Read as R, G, B, A,
            // that is opaque red.
            first[y * 40 + x] = kRed << 8 | 0xFF;
            second[y * 40 + x] = kBlue << 8 | 0xFF;
        }
    }
    PngBuilder png;
    // Two frames that loop without end. The sequence numbers 0, 1 and 2 run across the
    // frame-control and frame-data chunks, as APNG requires, and the first frame's data also
    // serves as the still image.
    png.Header(40, 20)
        .AnimationControl(2, 0)
        .FrameControl(0, 40, 20, 0, 0, 1, 10)
        .ImageData(RgbaScanlines(40, 20, first.data()))
        .FrameControl(1, 40, 20, 0, 0, 1, 10)
        .FrameData(2, RgbaScanlines(40, 20, second.data()))
        .End();
    return png.Bytes();
}

// Writes four floating 40 x 20 buttons of one kind in a row at x = 10, 60, 110 and 160: the plain
// one with a menu, "off" disabled, "pointer" and "arrow". For example, at(60) with top 40 gives
// pos="60,40,100,60".
std::wstring Buttons(LPCWSTR element, int top, const std::wstring& image)
{
    const std::wstring e(element);
    auto at = [&](int left) {
        return L"pos=\"" + std::to_wstring(left) + L"," + std::to_wstring(top) + L"," + std::to_wstring(left + 40) +
               L"," + std::to_wstring(top + 20) + L"\"";
    };
    // The tests read the normal 0x101010 and hot 0x00FF00 backgrounds through each image's
    // transparent right half.
    const std::wstring common =
        L" float=\"true\" bkcolor=\"#FF101010\" hotbkcolor=\"#FF00FF00\" bkimage=\"" + image + L"\" ";
    return L"<" + e + L" name=\"" + e + L"\"" + common + at(10) + L" menu=\"true\"/>" + L"<" + e + L" name=\"" + e +
           L"off\"" + common + at(60) + L" enabled=\"false\"/>" + L"<" + e + L" name=\"" + e + L"pointer\"" + common +
           at(110) + L" cursor=\"pointer\"/>" + L"<" + e + L" name=\"" + e + L"arrow\"" + common + at(160) +
           L" cursor=\"arrow\"/>";
}

// The parameter is the element name, which is also the first button's name and the prefix of the
// other three names.
class AnimatedButton : public testing::TestWithParam<LPCWSTR>
{
protected:
    static void SetUpTestSuite()
    {
        scratch = new ScratchFolder;
        const std::wstring gif = scratch->WriteFile(L"half.gif", HalfGif());
        const std::wstring apng = scratch->WriteFile(L"half.png", HalfApng());
        // One window holds both kinds, GIF buttons at top 10 and APNG at top 40. It is built once
        // for the suite and shared by every case.
        ui = new ClickableTestWindow(kScreenPlace, Buttons(L"GifButton", 10, gif) + Buttons(L"ApngButton", 40, apng));
    }
    static void TearDownTestSuite()
    {
        delete ui;
        delete scratch;
    }

    void SetUp() override
    {
        ui->MoveTo(kParking.x, kParking.y);
        // Drops what earlier cases and the parking move left behind, so each case sees only its
        // own notifications.
        ui->TakeNotifications();
    }

    // Asks for the "GifAnim" interface, which both kinds answer, as the interface table below
    // checks.
    static CGifAnimUI* Button(const std::wstring& suffix = L"")
    {
        return ui->Find<CGifAnimUI>((std::wstring(GetParam()) + suffix).c_str(), L"GifAnim");
    }
    static POINT Middle(CControlUI* control)
    {
        const RECT& rc = control->GetPos();
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    // Builds entries like "click GifButtonoff", in the same "type name" form that
    // TakeNotifications returns.
    static std::vector<std::wstring> Expect(std::initializer_list<LPCWSTR> types, const std::wstring& suffix = L"")
    {
        std::vector<std::wstring> out;
        for (LPCWSTR type : types)
            out.push_back(std::wstring(type) + L" " + GetParam() + suffix);
        return out;
    }
    // Notifications without the hover's enter and leave.
    static std::vector<std::wstring> Clicks()
    {
        std::vector<std::wstring> clicks;
        for (const std::wstring& n : ui->TakeNotifications()) {
            // rfind at position 0 tests for a prefix, so this drops "mouseenter" and "mouseleave".
            if (n.rfind(L"mouse", 0) != 0)
                clicks.push_back(n);
        }
        return clicks;
    }

    static inline ScratchFolder* scratch = nullptr;
    static inline ClickableTestWindow* ui = nullptr;
};

TEST_P(AnimatedButton, AClickNeedsTheReleaseOverTheButton)
{
    CGifAnimUI* button = Button();
    const POINT in = Middle(button);
    const POINT out = {in.x + 100, in.y + 100};
    // The last point of the drag is where the button is released. Only a path that ends back over
    // the button counts as a click.
    ui->Drag({in, out});
    EXPECT_TRUE(Clicks().empty()) << "released outside";

    ui->Drag({in, out, in});
    EXPECT_EQ(Clicks(), Expect({L"click"})) << "moved back before the release";
}

TEST_P(AnimatedButton, SpaceAndReturnClickOnlyWhenEnabled)
{
    CGifAnimUI* button = Button();
    for (WPARAM key : {VK_SPACE, VK_RETURN}) {
        SCOPED_TRACE(key);
        // Focus is set again on each pass so that the key reaches this button.
        button->SetFocus();
        ui->Key(key);
        EXPECT_EQ(Clicks(), Expect({L"click"}));
        button->SetEnabled(false);
        ui->Key(key);
        EXPECT_TRUE(Clicks().empty());
        button->SetEnabled(true);
    }
}

TEST_P(AnimatedButton, EnterAndLeaveReachTheWindowAlsoWhenDisabled)
{
    CGifAnimUI* off = Button(L"off");
    const POINT in = Middle(off);
    ui->MoveTo(in.x, in.y);
    ui->Repaint();
    // right - 5 lies in the transparent half, so the pixel shows the background: the normal
    // 0x101010, not the hot green.
    EXPECT_EQ(ui->Rgb(off->GetPos().right - 5, in.y), 0x101010u) << "a disabled button does not turn hot";
    ui->MoveTo(kParking.x, kParking.y);
    EXPECT_EQ(ui->TakeNotifications(), Expect({L"mouseenter", L"mouseleave"}, L"off"));
}

TEST_P(AnimatedButton, HotAndPushedShowAndFramesRunWhileHot)
{
    CGifAnimUI* button = Button();
    const POINT in = Middle(button);
    const RECT& rc = button->GetPos();
    ui->Repaint();
    // right - 5 reads the background through the transparent half, while left + 5 below reads the
    // frame itself.
    EXPECT_EQ(ui->Rgb(rc.right - 5, in.y), 0x101010u) << "normal background through the transparent half";
    ui->MoveTo(in.x, in.y);
    ui->Repaint();
    EXPECT_EQ(ui->Rgb(rc.right - 5, in.y), 0x00FF00u) << "hot background";
    // The left half keeps switching between the two frames while hot.
    bool sawRed = false;
    bool sawBlue = false;
    // Repaints until both frame colours have been seen at one point. That is only possible if the
    // frames keep advancing.
    EXPECT_TRUE(ui->window.PumpUntil([&] {
        ui->Repaint();
        const DWORD left = ui->Rgb(rc.left + 5, in.y);
        sawRed |= left == kRed;
        sawBlue |= left == kBlue;
        return sawRed && sawBlue;
    }));
    ui->Press(in.x, in.y);
    ui->Repaint();
    EXPECT_EQ(ui->Rgb(rc.right - 5, in.y), 0x00FF00u) << "hot while pushed";
    ui->Release(in.x, in.y);
    // The click made by this release is discarded here.
    ui->TakeNotifications();
}

// Cursor names, "menu" and the interfaces each kind answers.
TEST_P(AnimatedButton, CursorMenuAndInterfacesAsOneTable)
{
    struct CursorCase
    {
        LPCWSTR suffix;
        LPCWSTR cursor;
    };
    // The button without a cursor attribute shows the hand, the same as "pointer".
    for (const CursorCase& c : {CursorCase{L"", IDC_HAND}, {L"pointer", IDC_HAND}, {L"arrow", IDC_ARROW}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.suffix)));
        const POINT in = Middle(Button(c.suffix));
        ui->MoveTo(in.x, in.y);
        ::SetCursor(nullptr);
        ui->Post(WM_SETCURSOR, reinterpret_cast<WPARAM>(ui->window.GetWindowHandle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, c.cursor));
    }

    const POINT in = Middle(Button());
    const POINT screen = ui->ToScreen(in.x, in.y);
    ui->MoveTo(in.x, in.y);
    ui->TakeNotifications();
    // The manager hands the menu to the control the right button went down on.
    ui->Post(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(in.x, in.y));
    ui->Post(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(ui->window.GetWindowHandle()), MAKELPARAM(screen.x, screen.y));
    ui->Post(WM_RBUTTONUP, 0, MAKELPARAM(in.x, in.y));
    // Only the first button has menu="true". Clicks removes the enter notification the move
    // produced.
    EXPECT_EQ(Clicks(), Expect({L"menu"}));

    const bool apng = std::wstring(GetParam()) == L"ApngButton";
    CControlUI* button = Button();
    struct Answer
    {
        LPCWSTR name;
        bool answered;
    };
    // Each kind answers its own name, the APNG kind also "ApngAnim", both answer "GifAnim" and
    // "Label", and neither answers "Button".
    for (const Answer& a : {Answer{L"GifButton", !apng},
                            {L"ApngButton", apng},
                            {L"ApngAnim", apng},
                            {L"GifAnim", true},
                            {L"Label", true},
                            {L"Button", false}}) {
        EXPECT_EQ(button->GetInterface(a.name) == button, a.answered) << testing::PrintToString(std::wstring(a.name));
    }
    EXPECT_EQ(button->GetControlFlags(), UIControlFlag::TabStop | UIControlFlag::SetCursor);
    // A disabled button gives up both the tab stop and the cursor flag.
    EXPECT_EQ(Button(L"off")->GetControlFlags(), UIControlFlag::None);
}

// The window removes the button while it handles the click: the button,
// which still clears its state after the notification, is destroyed only
// once its event is over.
TEST_P(AnimatedButton, AButtonRemovedDuringItsClickIsDestroyedAfterIt)
{
    // On "click" it removes the sender and records whether the destroy hook had already run.
    // destroyedDuringClick starts true, so a click that never arrives fails the check.
    struct Remover
    {
        bool OnNotify(void* param)
        {
            auto* msg = static_cast<NotifyMsg*>(param);
            if (msg->type == L"click") {
                container->Remove(msg->sender);
                destroyedDuringClick = destroyed;
            }
            return true;
        }
        bool OnDestroy(void*)
        {
            destroyed = true;
            return true;
        }
        CContainerUI* container = nullptr;
        bool destroyed = false;
        bool destroyedDuringClick = true;
    } remover;
    auto* root = static_cast<CContainerUI*>(ui->window.manager.GetRoot()->GetInterface(L"Container"));
    remover.container = root;
    // A fresh button from the factory, so that removing it does not touch the shared buttons. Its
    // middle, 320,210, is where Click aims.
    CControlUI* button = CreateControlByElementName(GetParam());
    ASSERT_NE(button, nullptr);
    button->SetAttribute(L"float", L"true");
    button->SetAttribute(L"pos", L"300,200,340,220");
    button->AddHook(UIHook::Notify, CDelegate<Remover, Remover>(&remover, &Remover::OnNotify));
    button->AddHook(UIHook::Destroy, CDelegate<Remover, Remover>(&remover, &Remover::OnDestroy));
    ASSERT_TRUE(root->Add(button));
    // The click has to wait until the layout has placed the new button at 300,200.
    ASSERT_TRUE(ui->window.PumpUntil([&] {
        ui->Repaint();
        return button->GetPos().left == 300;
    }));
    ui->Click(320, 210);
    EXPECT_FALSE(remover.destroyedDuringClick);
    // Destruction happens later, while messages are pumped after the click's event has ended.
    EXPECT_TRUE(ui->window.PumpUntil([&] { return remover.destroyed; }));
    ui->TakeNotifications();
}

// Every case runs once with "GifButton" and once with "ApngButton".
INSTANTIATE_TEST_SUITE_P(BothKinds, AnimatedButton, testing::Values(L"GifButton", L"ApngButton"));

}  // namespace
