// The rich edit in a real layered window over the platform's text engine,
// driven by posted mouse and key messages; its looks read from the window's
// off-screen pixels. One window serves the program: each test starts with
// the mouse parked over the empty corner and nothing focused.

#include <gtest/gtest.h>

#include <windows.h>

#include <imm.h>

#include <string>
#include <vector>

#include "ProcessWindows.h"
#include "ClickableTestWindow.h"
#include "LayoutTestControls.h"
#include "ThreadTimerAction.h"
#include "core/DelegateList.h"
#include "core/ScrollBarUI.h"
#include "controls/RichEditUI.h"
#include "core/WindowManagerUI.h"

using namespace CalUI;

namespace {

// Drives named rich-edit fields, built from one skin string, through posted clicks, characters and
// keys, then checks their text, the gathered notifications, the focus and the painted pixels. The
// suite's window is created once, and SetUp resets Ctrl and Shift, parks the mouse, clears the
// focus, repaints and drains notifications, so each test starts from a known state. Tests that
// change a shared field set its text back to empty and drain notifications, because later tests
// read the same fields. Two tests add their own fields to check lifetimes, and one test builds its
// own window to check texts set during the first layout.
constexpr POINT kParking = {395, 295};  // over the container only
constexpr POINT kScreenPlace = {640, 380};
// Matches the skin's textcolor #FFFFFFFF with the alpha byte dropped; the pixel helpers compare
// colours without alpha.
constexpr DWORD kTextRgb = 0xFFFFFF;
// The focusedimage colour of the field "framed" without alpha; kDisabledRgb below is its
// disabledimage colour in the same form.
constexpr DWORD kFocusRgb = 0x00A040;
constexpr DWORD kDisabledRgb = 0x404040;

// A single-line field as every dialog has it.
std::wstring DialogField(LPCWSTR name, LPCWSTR pos, LPCWSTR extra = L"")
{
    // The extra attributes are spliced in just before the self-closing tag, so they add to the
    // fixed ones; with the default empty extra, the element ends in a space before "/>".
    return std::wstring(L"<RichEdit name=\"") + name + L"\" float=\"true\" pos=\"" + pos +
           L"\" multiline=\"false\" autohscroll=\"true\" wanttab=\"false\" wantreturn=\"false\""
           L" wantctrlreturn=\"false\" textcolor=\"#FFFFFFFF\" textpadding=\"4,6,4,0\" " +
           extra + L"/>";
}

// Fields sit in two columns, so a click in the middle of one lands on that field only. "cover"
// follows "covered" and overlaps its x range 200 to 260, which the click test relies on. "multi"
// omits wantreturn, and the tests expect Enter to insert a break there; "ctrlreturn" omits
// wantctrlreturn, and Ctrl+Enter is expected to insert a break.
std::wstring Skin()
{
    return DialogField(L"plain", L"10,10,190,40", L"tipvalue=\"MMMMMM\" tipcolor=\"#FFFF0000\"") +
           DialogField(L"second", L"10,50,190,80") + DialogField(L"pass1", L"10,90,190,120", L"password=\"true\"") +
           DialogField(L"pass2", L"10,130,190,160", L"password=\"true\"") + DialogField(L"clear1", L"10,170,190,200") +
           DialogField(L"clear2", L"10,210,190,240") +
           DialogField(L"framed", L"10,250,190,280",
                       L"focusedimage=\"color='#FF00A040'\" disabledimage=\"color='#FF404040'\"") +
           L"<RichEdit name=\"multi\" float=\"true\" pos=\"200,10,390,70\" textcolor=\"#FFFFFFFF\""
           L" wantctrlreturn=\"false\" vscrollbar=\"true\" autovscroll=\"true\"/>"
           L"<RichEdit name=\"ctrlreturn\" float=\"true\" pos=\"200,80,390,110\" textcolor=\"#FFFFFFFF\"/>"
           L"<RichEdit name=\"tabber\" float=\"true\" pos=\"200,120,390,150\" multiline=\"false\" wanttab=\"true\""
           L" textcolor=\"#FFFFFFFF\"/>" +
           DialogField(L"menu", L"200,160,390,190", L"menu=\"true\"") + DialogField(L"covered", L"200,200,390,230") +
           L"<Control name=\"cover\" float=\"true\" pos=\"200,200,260,230\" bkcolor=\"#FF203040\"/>" +
           DialogField(L"hidden", L"200,240,390,270", L"visible=\"false\"");
}

// Fixture whose tests share one ClickableTestWindow through the static ui pointer; its helpers
// post input to that window and read its pixels.
class RichEdit : public testing::Test
{
protected:
    // Built once per suite, so text, password flags and enabled state persist between tests unless
    // a test restores them.
    static void SetUpTestSuite() { ui = new ClickableTestWindow(kScreenPlace, Skin()); }
    static void TearDownTestSuite() { delete ui; }

    void SetUp() override
    {
        // Keyboard state persists on the thread, so a test that stopped with Ctrl or Shift down
        // would change how Enter and Tab act in the next test.
        SetKeyState(VK_CONTROL, false);
        SetKeyState(VK_SHIFT, false);
        // The parking point lies over the container only, so no field stays hovered.
        ui->MoveTo(kParking.x, kParking.y);
        // Clearing the focus ends any field's keyboard handling and caret left over from the
        // previous test.
        ui->window.manager.SetFocus(nullptr);
        ui->Repaint();
        // Discards what the reset itself raised, so a test's first TakeNotifications sees only its
        // own notifications.
        ui->TakeNotifications();
    }

    // Finds the control by name and asks for its "RichEdit" interface.
    static CRichEditUI* Field(LPCWSTR name) { return ui->Find<CRichEditUI>(name, L"RichEdit"); }

    // A posted click in the middle of the field.
    static void ClickInto(CRichEditUI* field)
    {
        // GetPos is in client coordinates, the same space Click takes; e.g. plain at 10,10,190,40
        // is clicked at 100,25.
        const RECT& rc = field->GetPos();
        ui->Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }

    // Each character goes out as its own message with a repeat count of 1 in lParam; passing
    // WM_IME_CHAR sends the text as input-method characters instead.
    static void Type(const std::wstring& text, UINT message = WM_CHAR)
    {
        for (wchar_t ch : text)
            ui->Post(message, ch, 1);
    }

    static void SetKeyState(int key, bool down)
    {
        // Reads the whole table first so that only the one key changes; the high bit 0x80 is what
        // GetKeyState reports as down.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[key] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }

    // Pixels of the field's rectangle that have exactly this colour.
    static int CountIn(CRichEditUI* field, DWORD rgb)
    {
        // Repaints first, so the count reflects the state just set rather than the last paint.
        ui->Repaint();
        return ui->CountPixels(field->GetPos(), [rgb](DWORD pixel) { return pixel == rgb; });
    }

    // Pixels of the tip's red, smoothed edges included, in the field.
    static int TipPixelsIn(CRichEditUI* field)
    {
        ui->Repaint();
        return ui->CountPixels(field->GetPos(), [](DWORD pixel) {
            // Accepts strong red with little green and blue, so the anti-aliased edges of the red
            // tip count while white text, whose green and blue are high, does not.
            return (pixel >> 16) > 0x80 && (pixel >> 8 & 0xFF) < 0x30 && (pixel & 0xFF) < 0x30;
        });
    }

    static std::vector<DWORD> PixelsOf(CRichEditUI* field)
    {
        ui->Repaint();
        const RECT& rc = field->GetPos();
        std::vector<DWORD> pixels;
        // Reads row by row within GetPos, so two fields of equal size, such as pass1 and pass2 at
        // 180 by 30, compare pixel for pixel.
        for (int y = rc.top; y < rc.bottom; ++y) {
            for (int x = rc.left; x < rc.right; ++x)
                pixels.push_back(ui->Rgb(x, y));
        }
        return pixels;
    }

    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
    static ClickableTestWindow* ui;
};

ClickableTestWindow* RichEdit::ui = nullptr;

using Notes = std::vector<std::wstring>;

// ---- Typing ----------------------------------------------------------------------------

TEST_F(RichEdit, TypedLatinAndChineseGiveExactlyTheTextWithOneChangeEach)
{
    CRichEditUI* field = Field(L"second");
    ClickInto(field);
    ASSERT_EQ(ui->window.manager.GetFocus(), field) << "a posted click focuses the field";
    // Three WM_CHAR and one WM_IME_CHAR make four characters, and one textchanged is expected for
    // each of them.
    Type(L"ab中");
    Type(L"文", WM_IME_CHAR);
    EXPECT_STREQ(field->GetText(), L"ab中文");
    EXPECT_EQ(ui->TakeNotifications(), (Notes(4, L"textchanged second")));
    // Restores the shared field for later tests and drops the notification this raised.
    field->SetText(L"");
    ui->TakeNotifications();
}

TEST_F(RichEdit, OnlyTheFocusedVisibleEnabledFieldTakesKeys)
{
    CRichEditUI* plain = Field(L"plain");
    CRichEditUI* hidden = Field(L"hidden");
    // Nothing is focused after SetUp, so this character must reach no field.
    Type(L"x");
    EXPECT_STREQ(plain->GetText(), L"") << "nothing focused";

    ClickInto(plain);
    // The field is disabled while it still holds the focus.
    plain->SetEnabled(false);
    Type(L"x");
    plain->SetEnabled(true);
    EXPECT_STREQ(plain->GetText(), L"") << "disabled";

    // The focus is set from code, because a click cannot reach the invisible field.
    ui->window.manager.SetFocus(hidden);
    Type(L"x");
    EXPECT_STREQ(hidden->GetText(), L"") << "hidden";
    EXPECT_EQ(ui->TakeNotifications(), Notes{});
}

TEST_F(RichEdit, SetTextNotifiesOnlyAChange)
{
    CRichEditUI* field = Field(L"clear1");
    field->SetText(L"same");
    // Drops whatever the first set raised, so only the repeated set of the same text is checked.
    ui->TakeNotifications();
    field->SetText(L"same");
    EXPECT_EQ(ui->TakeNotifications(), Notes{});
    field->SetText(L"other");
    EXPECT_EQ(ui->TakeNotifications(), Notes{L"textchanged clear1"});
    EXPECT_STREQ(field->GetText(), L"other");
    field->SetText(L"");
    ui->TakeNotifications();
}

// ---- Enter and Tab ---------------------------------------------------------------------

TEST_F(RichEdit, EnterAndTabFollowTheFieldsWants)
{
    // One row per field and key; each row clicks into the field and types "a", and Ctrl and Shift
    // are held in the keyboard state only around the key.
    struct Case
    {
        LPCWSTR field;
        WPARAM key;
        bool ctrl;
        bool shift;
        LPCWSTR textAfter;   // after typing "a" and the key
        Notes notes;         // after the key
        LPCWSTR focusAfter;  // name of the focused control
    };
    // E.g. plain does not want Enter, so Enter stays out of its text and raises "return plain";
    // Tab on plain moves the focus to the next field, second, and Shift+Tab on second moves it
    // back, neither raising a notification.
    const Case cases[] = {
        {L"plain", VK_RETURN, false, false, L"a", {L"return plain"}, L"plain"},
        {L"multi", VK_RETURN, false, false, L"a\r", {L"textchanged multi"}, L"multi"},
        {L"multi", VK_RETURN, true, false, L"a", {L"return multi"}, L"multi"},
        {L"ctrlreturn", VK_RETURN, true, false, L"a\r", {L"textchanged ctrlreturn"}, L"ctrlreturn"},
        {L"plain", VK_TAB, false, false, L"a", {}, L"second"},
        {L"second", VK_TAB, false, true, L"a", {}, L"plain"},
        {L"tabber", VK_TAB, false, false, L"a\t", {L"textchanged tabber"}, L"tabber"},
    };
    for (const Case& c : cases) {
        // Labels failures with the field, the key code and the modifiers, e.g. "plain key 13".
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.field) + L" key " + std::to_wstring(c.key) +
                                            (c.ctrl ? L" ctrl" : L"") + (c.shift ? L" shift" : L"")));
        CRichEditUI* field = Field(c.field);
        ClickInto(field);
        Type(L"a");
        // Drops the textchanged from "a", so notes holds only what the key raised.
        ui->TakeNotifications();
        SetKeyState(VK_CONTROL, c.ctrl);
        SetKeyState(VK_SHIFT, c.shift);
        ui->Key(c.key);
        // Released right after the key, so later rows and tests start without modifiers.
        SetKeyState(VK_CONTROL, false);
        SetKeyState(VK_SHIFT, false);
        EXPECT_STREQ(field->GetText(), c.textAfter);
        EXPECT_EQ(ui->TakeNotifications(), c.notes);
        CControlUI* focus = ui->window.manager.GetFocus();
        // An empty name stands for no focused control.
        EXPECT_STREQ(focus != nullptr ? focus->GetName().GetData() : L"", c.focusAfter);
        field->SetText(L"");
        ui->TakeNotifications();
    }
}

// ---- Tip, password and state images ------------------------------------------------------

TEST_F(RichEdit, TipShowsOnlyWhileTheFieldIsEmpty)
{
    CRichEditUI* field = Field(L"plain");
    // Only a lower bound is checked, since anti-aliasing makes the exact count depend on
    // rendering.
    EXPECT_GT(TipPixelsIn(field), 20) << "the empty field shows its tip in \"tipcolor\"";
    ClickInto(field);
    Type(L"a");
    EXPECT_EQ(TipPixelsIn(field), 0) << "gone at the first character";
    // Backspace removes the one character, leaving the field empty again.
    ui->Key(VK_BACK);
    EXPECT_STREQ(field->GetText(), L"");
    EXPECT_GT(TipPixelsIn(field), 20) << "back after Backspace to empty";
    ui->TakeNotifications();
}

TEST_F(RichEdit, PasswordFieldsPaintTheSameMaskForAnyTextOfOneLength)
{
    // Both texts have eight characters, so the masks must be identical while the clear glyphs
    // differ.
    const LPCWSTR texts[] = {L"abcd1234", L"WXYZ9876"};
    Field(L"pass1")->SetText(texts[0]);
    Field(L"pass2")->SetText(texts[1]);
    Field(L"clear1")->SetText(texts[0]);
    Field(L"clear2")->SetText(texts[1]);
    ui->Repaint();
    // Blue above 0x80 counts the light pixels of the white mask characters.
    EXPECT_GT(ui->CountPixels(Field(L"pass1")->GetPos(), [](DWORD rgb) { return (rgb & 0xFF) > 0x80; }), 20)
        << "the mask is drawn";
    EXPECT_EQ(PixelsOf(Field(L"pass1")), PixelsOf(Field(L"pass2")));
    EXPECT_NE(PixelsOf(Field(L"clear1")), PixelsOf(Field(L"clear2"))) << "plain fields show their texts";
    // The mask affects only painting; GetText still gives the real text.
    EXPECT_STREQ(Field(L"pass1")->GetText(), texts[0]);

    // Switched on later, the mask replaces the text at once.
    Field(L"clear1")->SetPassword(true);
    // Both are now masked, and the texts they already hold must be repainted as masks.
    Field(L"clear2")->SetPassword(true);
    EXPECT_EQ(PixelsOf(Field(L"clear1")), PixelsOf(Field(L"clear2")));
    // Also equal to the field that was a password field from the skin, so a mask switched on later
    // matches it.
    EXPECT_EQ(PixelsOf(Field(L"clear1")), PixelsOf(Field(L"pass1")));
    // Turned off again so that later tests find clear1 and clear2 as the skin makes them.
    Field(L"clear1")->SetPassword(false);
    Field(L"clear2")->SetPassword(false);
    for (LPCWSTR name : {L"pass1", L"pass2", L"clear1", L"clear2"})
        Field(name)->SetText(L"");
    ui->TakeNotifications();
}

TEST_F(RichEdit, FocusedAndDisabledImagesFollowTheState)
{
    CRichEditUI* field = Field(L"framed");
    // Width times height of the field, e.g. framed at 10,250,190,280 gives 180 by 30 = 5400
    // pixels.
    const int area = (field->GetWidth() * field->GetHeight());
    EXPECT_EQ(CountIn(field, kFocusRgb), 0);
    ClickInto(field);
    // One column of the field's height may be covered by the caret, so at least 5400 - 30 = 5370
    // pixels are required.
    EXPECT_GE(CountIn(field, kFocusRgb), area - field->GetHeight()) << "focused (the caret's column aside)";
    ui->window.manager.SetFocus(nullptr);
    EXPECT_EQ(CountIn(field, kFocusRgb), 0);
    field->SetEnabled(false);
    // Unfocused and disabled, the disabled image fills the whole rectangle, with no caret column
    // to subtract.
    EXPECT_EQ(CountIn(field, kDisabledRgb), area) << "disabled";
    field->SetEnabled(true);
    EXPECT_EQ(CountIn(field, kDisabledRgb), 0);
}

// ---- Mouse, menu and scrolling -------------------------------------------------------------

TEST_F(RichEdit, AClickReachesTheFieldOnlyWhereNothingLiesOnTop)
{
    CRichEditUI* field = Field(L"covered");
    ui->Click(230, 215);  // on the control laid over the field
    // The cover, from x 200 to 260, takes this click, so the focus stays off the field.
    EXPECT_NE(ui->window.manager.GetFocus(), field);
    // x 330 is past the cover's right edge but still inside the field.
    ui->Click(330, 215);
    EXPECT_EQ(ui->window.manager.GetFocus(), field);
}

TEST_F(RichEdit, MenuOffersCopyAndPasteAndIsDestroyedAfterwards)
{
    // Puts Unicode text on the clipboard before the menu opens; the buffer includes the
    // terminator, hence size + 1.
    ASSERT_TRUE(OpenClipboard(ui->window.GetWindowHandle()));
    EmptyClipboard();
    const std::wstring pasted = L"粘贴中文";
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(memory), pasted.c_str(), (pasted.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    // After SetClipboardData the system owns the memory, so the test does not free it.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();

    CRichEditUI* field = Field(L"menu");
    ClickInto(field);
    ui->TakeNotifications();
    HMENU shown = nullptr;
    std::vector<std::wstring> items;
    // The callback is handed to the message loop with 300 passed in; it looks for a popup menu
    // window (class #32768), reads the menu's items and presses P.
    RunFromTheLoopIn(300, [&] {
        HWND popup = OwnWindow(L"#32768");
        if (popup == nullptr)
            return;
        // MN_GETHMENU returns the menu behind the popup window.
        shown = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        for (int i = 0; i < GetMenuItemCount(shown); ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(shown, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            items.push_back(text);
        }
        // 'P' picks the item whose text marks P as its access key, the paste item.
        PostMessageW(popup, WM_KEYDOWN, 'P', 1);
    });
    // A point inside the field "menu" (x 200 to 390, y 160 to 190), in screen coordinates; the
    // cursor is placed there too.
    const POINT screen = ui->ToScreen(300, 175);
    SetCursorPos(screen.x, screen.y);
    // WM_CONTEXTMENU carries the window handle and a screen point; the checks below expect the
    // menu to have opened and closed by the time this returns.
    ui->Post(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(ui->window.GetWindowHandle()), MAKELPARAM(screen.x, screen.y));
    ASSERT_NE(shown, nullptr) << "the popup opened";
    EXPECT_EQ(items, (std::vector<std::wstring>{L"复制(&C)", L"粘贴(&P)"}));
    EXPECT_FALSE(IsMenu(shown)) << "destroyed once it returned";
    EXPECT_STREQ(field->GetText(), pasted.c_str());
    // The paste is one change, so one textchanged.
    EXPECT_EQ(ui->TakeNotifications(), Notes{L"textchanged menu"});
    field->SetText(L"");

    // Without "menu" no popup opens.
    bool popupSeen = false;
    // The same kind of watcher, but it closes any popup with Escape, so a menu that opened anyway
    // cannot hold the loop.
    RunFromTheLoopIn(300, [&] {
        HWND popup = OwnWindow(L"#32768");
        popupSeen = popup != nullptr && IsWindowVisible(popup);
        if (popupSeen)
            PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    // covered has no menu="true", and the point at 330,215 is on its uncovered part.
    ClickInto(Field(L"covered"));
    const POINT other = ui->ToScreen(330, 215);
    ui->Post(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(ui->window.GetWindowHandle()), MAKELPARAM(other.x, other.y));
    // The predicate never ends the pump, so it always runs the full 600, longer than the 300 given
    // to the watcher.
    ui->window.PumpUntil([] { return false; }, 600);
    EXPECT_FALSE(popupSeen);
    ui->TakeNotifications();
}

TEST_F(RichEdit, MultiLineBarComesWithTheLinesScrollsAndGoes)
{
    CRichEditUI* field = Field(L"multi");
    CScrollBarUI* bar = field->GetVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    std::wstring lines;
    // Twenty lines split by \r are far taller than the field's 60 pixels (y 10 to 70).
    for (int i = 0; i < 20; ++i)
        lines += L"line " + std::to_wstring(i) + L"\r";
    field->SetText(lines.c_str());
    ui->Repaint();
    ASSERT_TRUE(bar->IsVisible()) << "the lines pass the field's height";
    EXPECT_GT(bar->GetScrollRange(), 0);
    // Setting the text leaves its end in view, so the position equals the range.
    EXPECT_EQ(bar->GetScrollPos(), bar->GetScrollRange()) << "the new text's end is in view";
    field->ScrollToTop();
    EXPECT_EQ(bar->GetScrollPos(), 0);

    // The wheel without Ctrl: one line through the container.
    const RECT& rc = field->GetPos();
    const POINT over = ui->ToScreen((rc.left + rc.right) / 2 - 10, (rc.top + rc.bottom) / 2);
    SetCursorPos(over.x, over.y);
    // -WHEEL_DELTA in the high word is one notch toward the user, i.e. scrolling down; lParam
    // carries screen coordinates as WM_MOUSEWHEEL requires.
    ui->Post(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(over.x, over.y));
    const int afterWheel = bar->GetScrollPos();
    EXPECT_GT(afterWheel, 0) << "the wheel scrolled";

    // A click on the bar's lower arrow scrolls on.
    const RECT& barPos = bar->GetPos();
    // Three pixels above the bar's bottom edge, on its lower arrow.
    ui->Click((barPos.left + barPos.right) / 2, barPos.bottom - 3);
    EXPECT_GT(bar->GetScrollPos(), afterWheel) << "the bar's arrow scrolled";

    // Keys: Ctrl+End goes to the last line, Ctrl+Home back to the first.
    ClickInto(field);
    // Ctrl stays down for both keys, so End and Home go to the ends of the text rather than of the
    // line.
    SetKeyState(VK_CONTROL, true);
    ui->Key(VK_END);
    const int atEnd = bar->GetScrollPos();
    ui->Key(VK_HOME);
    SetKeyState(VK_CONTROL, false);
    EXPECT_EQ(atEnd, bar->GetScrollRange());
    EXPECT_EQ(bar->GetScrollPos(), 0);

    // One line fits, so the bar must hide again.
    field->SetText(L"one line");
    ui->Repaint();
    EXPECT_FALSE(bar->IsVisible()) << "the lines went";
    field->SetText(L"");
    ui->TakeNotifications();
}

// ---- Caret and input method ----------------------------------------------------------------

TEST_F(RichEdit, CaretBlinksInTheTextColourRepaintingOnlyItself)
{
    CRichEditUI* field = Field(L"second");
    static PaintRecorder recorder;  // the sibling keeps calling it for the program's life
    static bool watching = false;
    // The static flag keeps Watch to one call however often the test runs, e.g. under
    // --gtest_repeat.
    if (!watching)
        recorder.Watch(Field(L"pass1"));
    watching = true;
    ClickInto(field);
    ui->Repaint();
    POINT caret = {};
    GetCaretPos(&caret);
    ASSERT_TRUE(PtInRect(&field->GetPos(), caret));
    // A strip one pixel wide and 8 tall, starting 2 below the caret's top; caretShown needs all 8
    // pixels in the text colour.
    const RECT column = {caret.x, caret.y + 2, caret.x + 1, caret.y + 10};
    auto caretShown = [&] {
        ui->Repaint();
        return ui->CountPixels(column, [](DWORD rgb) { return rgb == kTextRgb; }) == 8;
    };
    bool seenOn = false;
    bool seenOff = false;
    recorder.painted.clear();
    // Pumps for up to 10 s, until both the shown and the hidden state have been seen.
    ui->window.PumpUntil(
        [&] {
            (caretShown() ? seenOn : seenOff) = true;
            return seenOn && seenOff;
        },
        10000);
    EXPECT_TRUE(seenOn && seenOff) << "the caret blinks: seen on " << seenOn << ", seen off " << seenOff;
    // pass1 is another field; any paint of it during the blinking would be recorded.
    EXPECT_TRUE(recorder.painted.empty()) << "a blink repaints nothing else";

    ui->window.manager.SetFocus(nullptr);
    bool shownAfterFocusLoss = false;
    ui->window.PumpUntil(
        [&] {
            shownAfterFocusLoss = shownAfterFocusLoss || caretShown();
            return false;
        },
        3 * GetCaretBlinkTime());
    EXPECT_FALSE(shownAfterFocusLoss) << "the caret goes with the focus";
}

TEST_F(RichEdit, CompositionWindowGoesToTheCaretOnlyWhileFocused)
{
    HWND window = ui->window.GetWindowHandle();
    HIMC context = ImmGetContext(window);
    ASSERT_NE(context, nullptr);
    // Parks the composition window at 1,1, so any placement by a field shows as a change.
    COMPOSITIONFORM parked = {CFS_POINT, {1, 1}, {0, 0, 0, 0}};
    ImmSetCompositionWindow(context, &parked);

    CRichEditUI* field = Field(L"second");
    // With nothing focused, the start message must leave the parked position.
    ui->Post(WM_IME_STARTCOMPOSITION, 0, 0);
    COMPOSITIONFORM form = {};
    ImmGetCompositionWindow(context, &form);
    EXPECT_EQ(form.ptCurrentPos.x, 1) << "nothing focused: not placed";

    ClickInto(field);
    Type(L"ab");
    // After typing, the caret sits behind "ab".
    ui->Post(WM_IME_STARTCOMPOSITION, 0, 0);
    POINT caret = {};
    GetCaretPos(&caret);
    ImmGetCompositionWindow(context, &form);
    EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_FORCE_POSITION));
    // One caret width right of the caret's left edge, e.g. a caret at x 40 with width 1 gives 41.
    EXPECT_EQ(form.ptCurrentPos.x, caret.x + field->GetTextHost()->GetCaretWidth());
    EXPECT_EQ(form.ptCurrentPos.y, caret.y);
    // Releases the context taken by ImmGetContext above.
    ImmReleaseContext(window, context);
    field->SetText(L"");
    ui->TakeNotifications();
}

// ---- Texts given as the window opens ---------------------------------------------------

// Fills fields as a dialog does when its window first lays out.
class WindowInitFiller : public INotifyUI
{
public:
    void Notify(NotifyMsg& msg) override
    {
        // Runs for every notification but acts only on "windowinit"; texts are set in list order,
        // and names with no control are skipped.
        if (msg.type != L"windowinit")
            return;
        for (const auto& [name, text] : texts) {
            if (CControlUI* field = manager->FindControl(name))
                field->SetText(text);
        }
    }

    // Must be set before the window raises "windowinit", since Notify calls through it.
    CWindowManagerUI* manager = nullptr;
    // Pairs of control name and text; the pointed-to strings must live until "windowinit" has been
    // handled.
    std::vector<std::pair<LPCWSTR, LPCWSTR>> texts;
};

TEST(RichEditOpening, TextsSetAsTheWindowOpensArePainted)
{
    // The dialogs' fields: a row of the dialog's layout, the skin's font.
    const std::wstring field = L" multiline=\"false\" autohscroll=\"true\" wanttab=\"false\" wantreturn=\"false\""
                               L" rich=\"false\" font=\"0\" textcolor=\"#FFFFFFFF\" textpadding=\"10,8,10,8\"/>";
    // Three rows of 36 pixels inside a 20-pixel inset; every field shares the attributes above, so
    // only the texts and when they are set differ.
    const std::wstring xml = L"<Window size=\"400,300\"><Font id=\"0\" name=\"微软雅黑\" size=\"14\" default=\"true\"/>"
                             L"<VerticalLayout bkcolor=\"#FF000000\" inset=\"20,20,20,20\">"
                             L"<HorizontalLayout height=\"36\"><RichEdit name=\"short\"" +
                             field + L"</HorizontalLayout><HorizontalLayout height=\"36\"><RichEdit name=\"long\"" +
                             field + L"</HorizontalLayout><HorizontalLayout height=\"36\"><RichEdit name=\"later\"" +
                             field + L"</HorizontalLayout></VerticalLayout></Window>";
    ManagedWindow window;
    SetWindowPos(window.GetWindowHandle(), HWND_TOPMOST, 100, 100, 400, 300, SWP_NOACTIVATE);
    WindowInitFiller filler;
    filler.manager = &window.manager;
    filler.texts = {{L"short", L"D:\\Games"},
                    {L"long", L"D:\\Calverin\\Downloads\\星海征途\\Packages\\Very Long Folder Name Here"}};
    // Registered before the skin is attached, so the filler is in place for the "windowinit" of
    // the first layout.
    window.manager.AddNotifyReceiver(&filler);
    CSkinBuilder builder;
    CControlUI* root = builder.Create(xml.c_str(), nullptr, nullptr, &window.manager);
    ASSERT_NE(root, nullptr);
    // Layered, so the manager paints into off-screen pixels that the test reads.
    window.manager.SetLayered(true);
    window.Attach(root);
    // Waits until the first paint has produced the off-screen buffer.
    ASSERT_TRUE(window.PumpUntil([&] { return window.manager.GetOffscreenPixels() != nullptr; }));
    // Set after the window opened, as the contrast to the two texts set during "windowinit".
    window.manager.FindControl(L"later")->SetText(L"D:\\Games");
    // Sends the repaint timer directly, so the buffer holds a paint that includes this text before
    // it is read.
    window.Send(WM_TIMER, ClickableTestWindow::kRepaintTimer, 0);

    auto lightPixels = [&](LPCWSTR name) {
        const RECT rc = window.manager.FindControl(name)->GetPos();
        const SIZE size = window.manager.GetOffscreenSize();
        const DWORD* pixels = window.manager.GetOffscreenPixels();
        int count = 0;
        for (int y = rc.top; y < rc.bottom; ++y) {
            for (int x = rc.left; x < rc.right; ++x)
                count += (pixels[(size.cy - 1 - y) * size.cx + x] & 0xFF) > 0x80 ? 1 : 0;
        }
        return count;
    };
    EXPECT_GT(lightPixels(L"later"), 20) << "a text set later shows";
    EXPECT_GT(lightPixels(L"short"), 20) << "a text set as the window opens shows";
    EXPECT_GT(lightPixels(L"long"), 20) << "a text wider than its field shows";
}

// ---- Lifetimes -------------------------------------------------------------------------------

TEST_F(RichEdit, AFocusedFieldDestroyedLeavesNoFilterOrTimer)
{
    // The root's Container interface lets a field be added and removed at run time.
    auto* container = static_cast<CContainerUI*>(ui->window.manager.GetRoot()->GetInterface(L"Container"));
    ASSERT_NE(container, nullptr);
    auto* field = new CRichEditUI;
    field->SetFloat(true);
    // Spans y 285 to 299, below every skin field in the left column.
    field->SetFixedXY({10, 285});
    field->SetFixedWidth(100);
    field->SetFixedHeight(14);
    ASSERT_TRUE(container->Add(field));
    ui->Repaint();
    // The text host is expected to exist once the repaint above has laid the new field out.
    ASSERT_NE(field->GetTextHost(), nullptr);
    ui->window.manager.SetFocus(field);
    Type(L"abc");
    // Kept for the check after removal, where it is only passed to the manager.
    IMessageFilterUI* filter = field;
    // KillTimer returns true only for a timer that existed, which shows that focusing started the
    // caret timer; it is set again so that removal must stop it.
    EXPECT_TRUE(ui->window.manager.KillTimer(field, CRichEditUI::kCaretTimer)) << "it had its caret timer";
    ui->window.manager.SetTimer(field, CRichEditUI::kCaretTimer, GetCaretBlinkTime());
    CControlUI* gone = field;
    // From here the field counts as destroyed; gone and filter are only handed to the manager's
    // calls below.
    container->Remove(field);

    // False means the field's message filter was already removed.
    EXPECT_FALSE(ui->window.manager.RemoveMessageFilter(filter));
    EXPECT_FALSE(ui->window.manager.KillTimer(gone, CRichEditUI::kCaretTimer));
    EXPECT_EQ(ui->window.manager.GetFocus(), nullptr);
    // Typing, a click at the field's old place and a composition start must all find no destroyed
    // field to reach.
    Type(L"de");
    ui->MoveTo(50, 290);
    ui->Click(50, 290);
    ui->Post(WM_IME_STARTCOMPOSITION, 0, 0);
    // Two blink periods give a caret timer that stayed time to fire.
    ui->window.PumpUntil([] { return false; }, 2 * GetCaretBlinkTime());
    ui->Repaint();
    ui->TakeNotifications();
}

// A field that the handler of its own "return" removes (a dialog that sends
// its form on Enter) goes only once that handling is over. Meanwhile it takes
// no keys: those typed into a box the handler opens stay out of it.
TEST_F(RichEdit, AFieldRemovedByItsOwnReturnTakesNoKeysWhileItWaitsToGo)
{
    struct Remover
    {
        // Removes the sender on "return", then types and records what the removed field shows and
        // whether it is focused while it waits; OnDestroy counts destructions.
        bool OnNotify(void* param)
        {
            auto* msg = static_cast<NotifyMsg*>(param);
            if (msg->type != L"return")
                return true;
            // Removed from inside its own notification; the test expects destruction to wait until
            // this handling returns.
            container->Remove(msg->sender);
            // Keys typed while the field waits must not change its text.
            Type(L"xy");
            textWhileWaiting = msg->sender->GetText().GetData();
            focusedWhileWaiting = msg->sender->IsFocused();
            return true;
        }
        bool OnDestroy(void*)
        {
            ++destructions;
            return true;
        }
        CContainerUI* container = nullptr;
        std::wstring textWhileWaiting;
        // Starts true, so the check proves that the handler saw the field unfocused.
        bool focusedWhileWaiting = true;
        int destructions = 0;
    } remover;
    remover.container = static_cast<CContainerUI*>(ui->window.manager.GetRoot()->GetInterface(L"Container"));
    ASSERT_NE(remover.container, nullptr);
    auto* field = new CRichEditUI;
    field->SetFloat(true);
    field->SetFixedXY({10, 285});
    field->SetFixedWidth(100);
    field->SetFixedHeight(14);
    // Enter then raises "return" instead of inserting a line break.
    field->SetWantReturn(false);
    ASSERT_TRUE(remover.container->Add(field));
    ui->Repaint();
    // The delegates bind members of remover, which lives on the stack for the whole test.
    field->AddHook(UIHook::Notify, CDelegate<Remover, Remover>(&remover, &Remover::OnNotify));
    field->AddHook(UIHook::Destroy, CDelegate<Remover, Remover>(&remover, &Remover::OnDestroy));
    ui->window.manager.SetFocus(field);
    Type(L"ab");
    ui->Key(VK_RETURN);
    EXPECT_EQ(remover.textWhileWaiting, L"ab");
    EXPECT_FALSE(remover.focusedWhileWaiting);
    // Destruction comes later, from the message loop.
    EXPECT_TRUE(ui->window.PumpUntil([&] { return remover.destructions > 0; }));
    EXPECT_EQ(remover.destructions, 1);
    ui->TakeNotifications();
}

}  // namespace
