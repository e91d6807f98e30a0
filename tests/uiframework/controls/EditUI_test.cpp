// The edit in a real layered window: clicks and keys are posted the way a
// user makes them (clicks to the window, typing to the focused native edit),
// and its looks are read from the window's own off-screen picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClickableTestWindow.h"
#include "FailingCreate.h"
#include "GeometryText.h"
#include "controls/EditUI.h"
#include "core/ContainerUI.h"

using namespace CalUI;

namespace {

// SetUp and StateImageFollowsHoverFocusAndDisabling return the cursor here between steps, so hover
// on an edit does not carry from one test or step into the next.
constexpr POINT kParking = {395, 295};  // over the black container only
// The test window's place on the screen, given once to the shared ClickableTestWindow in
// SetUpTestSuite.
constexpr POINT kScreenPlace = {640, 120};
// This point falls inside the "elsewhere" control at 380,150 to 400,170. Clicking it takes the
// window's focus off any edit, which closes that edit's native window.
constexpr POINT kElsewhere = {390, 160};  // a plain control that takes the focus

// Colours are 0xRRGGBB with no alpha, as ui->Rgb reads them. Each matches an image colour of the
// "images" edits with its 0xFF alpha dropped; for example '#FF00FF00' gives kGreen 0x00FF00.
constexpr DWORD kBlue = 0x0000FF;
constexpr DWORD kGreen = 0x00FF00;
constexpr DWORD kYellow = 0xFFFF00;
constexpr DWORD kGrey = 0x808080;

// Every control floats at a fixed "pos", so tests take click points from GetPos. "tinted" lies
// exactly over a green control, so its half-alpha background has something to blend with.
// "scroller" is 40 high and holds the 30-high edit above a 200-high control, so a scroll of 100
// moves the edit fully out of view.
const wchar_t kSkin[] =
    L"<Edit name=\"plain\" float=\"true\" pos=\"10,10,190,40\" textpadding=\"7,5\" font=\"1\"/>"
    L"<Edit name=\"selall\" float=\"true\" pos=\"200,10,380,40\" autoselall=\"true\" text=\"chosen\"/>"
    L"<Edit name=\"password\" float=\"true\" pos=\"10,50,190,80\" password=\"true\" bkcolor=\"#FFFFFFFF\"/>"
    L"<Edit name=\"stars\" float=\"true\" pos=\"200,50,380,80\" bkcolor=\"#FFFFFFFF\"/>"
    L"<Edit name=\"limited\" float=\"true\" pos=\"10,90,120,115\" maxchar=\"10\"/>"
    L"<Edit name=\"digits\" float=\"true\" pos=\"130,90,240,115\" numberonly=\"true\"/>"
    L"<Edit name=\"fixed\" float=\"true\" pos=\"250,90,360,115\" readonly=\"true\" text=\"fixed\"/>"
    L"<Edit name=\"images\" float=\"true\" pos=\"10,125,120,155\" normalimage=\"color='#FF0000FF'\""
    L" hotimage=\"color='#FF00FF00'\" focusedimage=\"color='#FFFFFF00'\" disabledimage=\"color='#FF808080'\"/>"
    L"<Edit name=\"imagesoff\" float=\"true\" pos=\"130,125,240,155\" enabled=\"false\""
    L" normalimage=\"color='#FF0000FF'\" disabledimage=\"color='#FF808080'\"/>"
    L"<Control name=\"elsewhere\" float=\"true\" pos=\"380,150,400,170\" bkcolor=\"#FF000000\"/>"
    L"<Control float=\"true\" pos=\"10,165,190,195\" bkcolor=\"#FF00FF00\"/>"
    L"<Edit name=\"tinted\" float=\"true\" pos=\"10,165,190,195\" nativebkcolor=\"#80FF0000\" maxchar=\"100000\"/>"
    L"<Edit name=\"filled\" float=\"true\" pos=\"200,165,380,195\" nativebkcolor=\"#FF3366CC\"/>"
    L"<VerticalLayout name=\"scroller\" float=\"true\" pos=\"10,205,190,245\" vscrollbar=\"true\">"
    L"<Edit name=\"scrolled\" height=\"30\"/><Control height=\"200\"/></VerticalLayout>"
    L"<VerticalLayout name=\"box\" float=\"true\" pos=\"200,205,380,245\">"
    L"<Edit name=\"boxed\" height=\"30\"/></VerticalLayout>"
    L"<VerticalLayout name=\"holder\" float=\"true\" pos=\"10,255,190,290\">"
    L"<Edit name=\"doomed\" height=\"30\"/></VerticalLayout>"
    L"<Edit name=\"effected\" float=\"true\" pos=\"200,255,380,285\" enabledeffect=\"true\" font=\"1\" "
    L"textcolor=\"#FFFF0000\"/>";

// Font id 1 is the font that "plain" and "effected" name. The first test checks that the native
// edit gets the same handle from manager.GetFont(1).
constexpr wchar_t kFonts[] = L"<Font id=\"1\" name=\"Arial\" size=\"18\"/>";

// All tests share one window and its controls, built once per suite. Texts that a test sets stay
// for the next test unless it clears them, which is why tests end with SetText(L"").
class Edit : public testing::Test
{
protected:
    static void SetUpTestSuite() { ui = new ClickableTestWindow(kScreenPlace, kSkin, kFonts); }
    static void TearDownTestSuite() { delete ui; }

    void SetUp() override
    {
        ui->MoveTo(kParking.x, kParking.y);
        // Any native edit left open by the previous test is closed first. Notifications are
        // drained after this, so messages from the close do not land in the new test's
        // expectations.
        ClickElsewhere();
        ui->TakeNotifications();
    }

    static CEditUI* EditNamed(LPCWSTR name) { return ui->Find<CEditUI>(name, L"Edit"); }

    static void ClickElsewhere()
    {
        ui->Click(kElsewhere.x, kElsewhere.y);
        // Repaints so that pixel reads after the focus change show the new state.
        ui->Repaint();
    }

    // Clicks the middle of the edit and waits for its native window.
    static HWND Open(CEditUI* edit)
    {
        const RECT pos = edit->GetPos();
        // Clicks the centre of the control's rect; for "plain" at 10,10,190,40 that is (100,25).
        ui->Click((pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2);
        // The native window appears only after the posted click has been processed, so the test
        // pumps messages until it exists instead of checking at once.
        EXPECT_TRUE(ui->window.PumpUntil([&] { return edit->GetNativeWindow() != nullptr; }))
            << "no edit window; the edit " << (ui->window.manager.GetFocus() == edit ? "has" : "lacks")
            << " the window's focus (an edit that has it opened and closed: the focus left it)";
        return edit->GetNativeWindow();
    }

    // Typing goes to the focused window, as the keyboard sends it.
    static void Type(const std::wstring& text)
    {
        // Each character is posted as its own WM_CHAR, with a repeat count of 1, to the window
        // that has the keyboard focus: the open native edit. Pump then delivers them in order, so
        // the control sees one change per character.
        for (wchar_t ch : text)
            PostMessageW(GetFocus(), WM_CHAR, ch, 1);
        ui->window.Pump();
    }

    static std::wstring WindowText(HWND hWnd)
    {
        // One extra element holds the terminating null. With an empty text the vector still has
        // one element, so data() reads as "".
        std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(hWnd)) + 1);
        GetWindowTextW(hWnd, text.data(), static_cast<int>(text.size()));
        return text.data();
    }

    // The native child's rect in the window's client coordinates, as the manager reports it.
    static RECT ClientRectOf(HWND child) { return ui->window.manager.GetNativeWindowRect(child); }

    // The picture's raw pixels (premultiplied ARGB) of an area, row by row.
    static std::vector<DWORD> Pixels(const RECT& area)
    {
        ui->Repaint();
        const SIZE size = ui->window.manager.GetOffscreenSize();
        const DWORD* bits = ui->window.manager.GetOffscreenPixels();
        std::vector<DWORD> pixels;
        // The off-screen picture is stored bottom-up: client row y sits at row size.cy - 1 - y.
        // For example, with cy = 300, y = 10 reads row 289. No bounds are checked, so the area
        // must lie inside the picture.
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x)
                pixels.push_back(bits[(size.cy - 1 - y) * size.cx + x]);
        }
        return pixels;
    }

    static int Differences(const std::vector<DWORD>& a, const std::vector<DWORD>& b)
    {
        int count = 0;
        // Compares pixels only up to the shorter length; extra pixels in the longer vector are not
        // counted.
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            count += a[i] != b[i] ? 1 : 0;
        return count;
    }

    static ClickableTestWindow* ui;
};

ClickableTestWindow* Edit::ui = nullptr;

using Notes = std::vector<std::wstring>;

// Tests each of the three 8-bit channels for a value of at most 8, so 0x000001 counts as
// near-black just as 0 does.
bool IsNearBlack(DWORD rgb) { return (rgb & 0xFF) <= 8 && ((rgb >> 8) & 0xFF) <= 8 && ((rgb >> 16) & 0xFF) <= 8; }

// ---- Opening, typing and closing -------------------------------------------------------

TEST_F(Edit, ClickOpensFocusedEditWindowOverTextAreaInControlsFont)
{
    CEditUI* plain = EditNamed(L"plain");
    plain->SetText(L"abc");
    // Notifications are read right after SetText, before any edit is opened.
    EXPECT_TRUE(ui->TakeNotifications().empty()) << "SetText on a closed edit reports nothing";
    HWND hWnd = Open(plain);
    ASSERT_NE(nullptr, hWnd);

    wchar_t className[32] = {};
    GetClassNameW(hWnd, className, 32);
    EXPECT_STREQ(L"EditWnd", className);
    EXPECT_EQ(hWnd, GetFocus());
    EXPECT_EQ(plain, ui->window.manager.GetFocus());
    // "textpadding" "7,5" reads the two missing sides as 0.
    EXPECT_EQ(RectText(RECT{17, 15, 190, 40}), RectText(ClientRectOf(hWnd)));
    EXPECT_EQ(reinterpret_cast<LRESULT>(ui->window.manager.GetFont(1)), SendMessageW(hWnd, WM_GETFONT, 0, 0));
    EXPECT_EQ(L"abc", WindowText(hWnd));
    DWORD start = 0;
    DWORD end = 0;
    // EM_GETSEL writes the selection's start and end through the two pointers. A value of 3 for
    // both means the caret sits after "abc".
    SendMessageW(hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(3u, start) << "caret at the end";
    EXPECT_EQ(3u, end);

    // Opening a second edit moves the focus, and that closes the first edit's window.
    HWND all = Open(EditNamed(L"selall"));
    ASSERT_NE(nullptr, all);
    EXPECT_FALSE(IsWindow(hWnd)) << "the first edit closed when the focus moved on";
    SendMessageW(all, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // "chosen" has six characters, so a full selection runs from 0 to 6.
    EXPECT_EQ(0u, start) << "autoselall selects everything";
    EXPECT_EQ(6u, end);
}

TEST_F(Edit, TypingReportsEveryChangeAndReturnStaysOpenUntilClickElsewhere)
{
    CEditUI* plain = EditNamed(L"plain");
    plain->SetText(L"");
    HWND hWnd = Open(plain);
    ASSERT_NE(nullptr, hWnd);
    ui->TakeNotifications();

    // Two ASCII letters and one non-ASCII character: three WM_CHAR messages, so three changes are
    // expected.
    Type(L"ab\x4E2D");
    EXPECT_EQ(ui->TakeNotifications(), (Notes{L"textchanged plain", L"textchanged plain", L"textchanged plain"}));
    EXPECT_EQ(L"ab\x4E2D", std::wstring(plain->GetText()));
    EXPECT_EQ(L"ab\x4E2D", WindowText(hWnd));
    // Setting the text it already has is expected to report nothing. A different text set while
    // the edit is open reports once and also updates the native window.
    plain->SetText(L"ab\x4E2D");
    EXPECT_TRUE(ui->TakeNotifications().empty()) << "the same text changes nothing";
    plain->SetText(L"ab\x6587");
    EXPECT_EQ(ui->TakeNotifications(), (Notes{L"textchanged plain"})) << "a new text, set while open";
    EXPECT_EQ(L"ab\x6587", WindowText(hWnd));

    // Return is posted as a raw key-down to the native window. It is reported as "return plain",
    // while the text and the open window stay as they were.
    PostMessageW(hWnd, WM_KEYDOWN, VK_RETURN, 1);
    ui->window.Pump();
    EXPECT_EQ(ui->TakeNotifications(), (Notes{L"return plain"}));
    EXPECT_EQ(L"ab\x6587", WindowText(hWnd)) << "Return inserts nothing";
    EXPECT_EQ(hWnd, plain->GetNativeWindow()) << "and the edit stays open";

    ClickElsewhere();
    EXPECT_EQ(nullptr, plain->GetNativeWindow());
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(L"ab\x6587", std::wstring(plain->GetText()));
    plain->SetText(L"later");
    EXPECT_TRUE(ui->TakeNotifications().empty()) << "SetText on a closed edit reports nothing";
}

TEST_F(Edit, WindowKeepsTheLimitsOfItsControl)
{
    struct Case
    {
        LPCWSTR name;
        LPCWSTR typed;
        LPCWSTR expected;
        size_t changes;
    };
    // The expected change counts equal the accepted characters. Of twelve letters, "limited" keeps
    // ten. Of "1a2b3", "digits" keeps the three digits. "fixed" keeps none.
    const Case cases[] = {
        {L"limited", L"abcdefghijkl", L"abcdefghij", 10},  // "maxchar" 10
        {L"digits", L"1a2b3", L"123", 3},                  // "numberonly"
        {L"fixed", L"xyz", L"fixed", 0},                   // "readonly"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEditUI* edit = EditNamed(c.name);
        ASSERT_NE(nullptr, Open(edit));
        ui->TakeNotifications();
        Type(c.typed);
        EXPECT_EQ(c.expected, std::wstring(edit->GetText()));
        EXPECT_EQ(c.changes, ui->TakeNotifications().size());
        // Closes each edit before the next case, so the next Open creates a fresh native window.
        ClickElsewhere();
    }
}

TEST_F(Edit, LongTextIsTakenWholeAtEachChange)
{
    CEditUI* edit = EditNamed(L"tinted");  // "maxchar" 100000
    HWND hWnd = Open(edit);
    ASSERT_NE(nullptr, hWnd);
    const std::wstring longText(50000, L'x');
    // The long text is put into the native window directly. EM_SETSEL then places the caret at
    // 50000, so the typed "y" is appended at the end.
    SetWindowTextW(hWnd, longText.c_str());
    SendMessageW(hWnd, EM_SETSEL, 50000, 50000);
    Type(L"y");
    EXPECT_EQ(50001, edit->GetText().GetLength());
    EXPECT_TRUE(longText + L"y" == std::wstring(edit->GetText())) << "the whole text, the last character included";
    edit->SetText(L"");
}

// ---- Painting --------------------------------------------------------------------------

TEST_F(Edit, PasswordEditPaintsStarsClosedAndMasksWhenOpen)
{
    CEditUI* password = EditNamed(L"password");
    CEditUI* stars = EditNamed(L"stars");
    password->SetText(L"abcd");
    stars->SetText(L"****");
    const RECT left = password->GetPos();
    const RECT right = stars->GetPos();
    // Both rects are 180 by 30. The closed password edit must paint exactly the pixels of a plain
    // edit showing "****".
    EXPECT_EQ(Pixels(left), Pixels(right)) << "one '*' per character, closed";

    HWND hWnd = Open(password);
    ASSERT_NE(nullptr, hWnd);
    EXPECT_EQ(L'*', SendMessageW(hWnd, EM_GETPASSWORDCHAR, 0, 0));
    const RECT area = ClientRectOf(hWnd);
    const std::vector<DWORD> first = Pixels(area);
    password->SetText(L"wxyz");
    const std::vector<DWORD> second = Pixels(area);
    // The bound is one column of the area's height, which is room for the caret alone.
    EXPECT_LE(Differences(first, second), area.bottom - area.top) << "at most the caret differs";
    EXPECT_EQ(L"wxyz", WindowText(hWnd)) << "the window holds the real text";

    // The same change in a plain edit shows.
    HWND plain = Open(stars);
    ASSERT_NE(nullptr, plain);
    const RECT plainArea = ClientRectOf(plain);
    stars->SetText(L"abcd");
    const std::vector<DWORD> plainFirst = Pixels(plainArea);
    stars->SetText(L"wxyz");
    // In the plain edit, the new text changes more than two full columns of pixels.
    EXPECT_GT(Differences(plainFirst, Pixels(plainArea)), 2 * (plainArea.bottom - plainArea.top));
    password->SetText(L"");
    stars->SetText(L"");
}

TEST_F(Edit, LayeredWindowShowsOpenEditWithOpaqueNearBlackTextAndBlinkingCaret)
{
    CEditUI* plain = EditNamed(L"plain");
    plain->SetText(L"");
    HWND hWnd = Open(plain);
    ASSERT_NE(nullptr, hWnd);
    Type(L"WWW");
    const RECT area = ClientRectOf(hWnd);
    const std::vector<DWORD> pixels = Pixels(area);
    int dark = 0;
    for (DWORD pixel : pixels) {
        // Every pixel of the open edit's area is expected to have an alpha byte of 0xFF.
        EXPECT_EQ(0xFF000000u, pixel & 0xFF000000u) << "every pixel of the edit is opaque";
        dark += IsNearBlack(pixel & 0xFFFFFF) ? 1 : 0;
    }
    EXPECT_GT(dark, 30) << "the typed text shows in the picture";

    // The caret is a column of dark pixels right of the text: all there or gone.
    POINT caret = {};
    ASSERT_TRUE(GetCaretPos(&caret));
    // The column is one pixel wide at the caret's x within the client area, trimmed by 2 pixels at
    // the top and bottom. caretShown also checks that the column is either empty or at least half
    // dark.
    const RECT column = {area.left + caret.x, area.top + 2, area.left + caret.x + 1, area.bottom - 2};
    auto caretShown = [&] {
        ui->Repaint();
        const int count = ui->CountPixels(column, IsNearBlack);
        EXPECT_TRUE(count == 0 || count >= (column.bottom - column.top) / 2) << count;
        return count > 0;
    };
    // Each tick of the blink timer turns it over and repaints its place.
    const bool shownAtFirst = caretShown();
    // Sending the timer message directly stands for one tick of the blink timer.
    SendMessageW(hWnd, WM_TIMER, kEditCaretTimerId, 0);
    EXPECT_NE(shownAtFirst, caretShown());
    SendMessageW(hWnd, WM_TIMER, kEditCaretTimerId, 0);
    EXPECT_EQ(shownAtFirst, caretShown());
    // And the timer ticks by itself.
    EXPECT_TRUE(ui->window.PumpUntil([&] { return caretShown() != shownAtFirst; }));
    plain->SetText(L"");
}

TEST_F(Edit, NativeBackgroundTintsWhatLiesBehindOrFills)
{
    HWND tinted = Open(EditNamed(L"tinted"));
    ASSERT_NE(nullptr, tinted);
    const RECT area = ClientRectOf(tinted);
    ui->Repaint();
    // Half red over the green control behind.
    const DWORD tint = ui->Rgb(area.right - 5, (area.top + area.bottom) / 2);
    EXPECT_NEAR(0x80, static_cast<int>((tint >> 16) & 0xFF), 8);
    EXPECT_NEAR(0x7F, static_cast<int>((tint >> 8) & 0xFF), 8);
    EXPECT_NEAR(0, static_cast<int>(tint & 0xFF), 8);

    HWND filled = Open(EditNamed(L"filled"));
    ASSERT_NE(nullptr, filled);
    const RECT fill = ClientRectOf(filled);
    ui->Repaint();
    // An opaque native background fills the field with exactly its colour.
    EXPECT_EQ(0x3366CCu, ui->Rgb(fill.right - 5, (fill.top + fill.bottom) / 2));

    // Black text in a coloured field is drawn near-black, never as black.
    Type(L"WWW");
    ui->Repaint();
    // At least six pixels must be exactly 0x000001, and none pure 0.
    EXPECT_GT(ui->CountPixels(fill, [](DWORD rgb) { return rgb == 0x000001; }), 5);
    EXPECT_EQ(0, ui->CountPixels(fill, [](DWORD rgb) { return rgb == 0; }));
    EditNamed(L"filled")->SetText(L"");
}

TEST_F(Edit, StateImageFollowsHoverFocusAndDisabling)
{
    CEditUI* images = EditNamed(L"images");
    const RECT pos = images->GetPos();
    const POINT corner = {pos.left + 1, pos.top + 1};  // in the padding, never under the native window
    ui->Repaint();
    // The states are checked in order: normal, hot after the cursor moves inside, focused once the
    // edit is open, and disabled on the other edit.
    EXPECT_EQ(kBlue, ui->Rgb(corner.x, corner.y)) << "normal";
    ui->MoveTo(pos.left + 10, pos.top + 10);
    ui->Repaint();
    EXPECT_EQ(kGreen, ui->Rgb(corner.x, corner.y)) << "hot";
    ASSERT_NE(nullptr, Open(images));
    ui->Repaint();
    EXPECT_EQ(kYellow, ui->Rgb(corner.x, corner.y)) << "focused";
    const RECT off = EditNamed(L"imagesoff")->GetPos();
    EXPECT_EQ(kGrey, ui->Rgb(off.left + 1, off.top + 1)) << "disabled";
    ui->MoveTo(kParking.x, kParking.y);
}

// ---- Clipping and lifetimes ---------------------------------------------------------------

TEST_F(Edit, OpenWindowHidesWhenScrolledAwayOrItsContainerHides)
{
    CEditUI* scrolled = EditNamed(L"scrolled");
    HWND hWnd = Open(scrolled);
    ASSERT_NE(nullptr, hWnd);
    auto* scroller = static_cast<CContainerUI*>(ui->Find(L"scroller"));
    // A scroll of 100 puts the 30-high edit above the scroller's 40-high view. The check then
    // accepts either a destroyed or a hidden native window.
    scroller->SetScrollPos(SIZE{0, 100});
    ui->window.Pump();
    EXPECT_FALSE(IsWindow(hWnd) && IsWindowVisible(hWnd)) << "scrolled out of view";
    // Restores the scroll and closes the edit, so "scroller" is back in place for later tests.
    scroller->SetScrollPos(SIZE{0, 0});
    ClickElsewhere();

    CEditUI* boxed = EditNamed(L"boxed");
    hWnd = Open(boxed);
    ASSERT_NE(nullptr, hWnd);
    // Hiding the container must also clear the control's native window. The container is shown
    // again afterwards so later tests find it visible.
    ui->Find(L"box")->SetVisible(false);
    ui->window.Pump();
    EXPECT_FALSE(IsWindow(hWnd) && IsWindowVisible(hWnd)) << "in a hidden container";
    EXPECT_EQ(nullptr, boxed->GetNativeWindow());
    ui->Find(L"box")->SetVisible(true);
}

// A native edit that fails after WM_NCCREATE has had its last message by the
// time its creation returns: its object must be freed once, not twice.
TEST_F(Edit, WindowThatFailsAfterItsFirstMessageIsFreedOnceAndTheFieldOpensLater)
{
    // Turns heap corruption into a process end, so a double free stops the run instead of passing
    // unseen.
    HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
    CEditUI* edit = EditNamed(L"plain");
    const RECT pos = edit->GetPos();
    {
        FailingCreate failing(L"Edit");
        ASSERT_TRUE(failing.Active());
        ui->Click((pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2);
        // Waits until at least one creation has been refused, then pumps once more so messages
        // still queued from the failed window are handled before the checks.
        ASSERT_TRUE(ui->window.PumpUntil([&] { return failing.Refusals() > 0; }));
        ui->window.Pump();
        EXPECT_EQ(edit->GetNativeWindow(), nullptr);
        EXPECT_TRUE(ProcessHeapsAreWhole());
    }
    // The test first moves the focus away, so the next click gives the edit the focus again. With
    // the failing creation gone, the same field must then open normally.
    ClickElsewhere();
    EXPECT_NE(Open(edit), nullptr);
    EXPECT_TRUE(ProcessHeapsAreWhole());
}

TEST_F(Edit, ControlDestroyedWithOpenWindowTakesTheWindowAlong)
{
    CEditUI* doomed = EditNamed(L"doomed");
    HWND hWnd = Open(doomed);
    ASSERT_NE(nullptr, hWnd);
    auto* holder = static_cast<IContainerUI*>(ui->Find(L"holder")->GetInterface(L"IContainer"));
    // The control is removed through the IContainer interface of "holder".
    ASSERT_TRUE(holder->Remove(doomed, false));
    ui->window.Pump();
    EXPECT_FALSE(IsWindow(hWnd));
    // Later messages, typing and painting reach nothing freed.
    Type(L"zz");
    ClickElsewhere();
    ui->Repaint();
    EXPECT_EQ(nullptr, ui->Find(L"doomed"));
}

}  // namespace

// ---- Texts from outside ------------------------------------------------------------------

// A folder that the user chose or a name from a service is drawn as it is: a
// language token in it pulls in no skin text, with or without effects.
TEST_F(Edit, LiteralTextsDrawTheirLanguageTokensAsTheyAre)
{
    // Registers id 4715 as ".", so a skin text of "%{4715}" is expected to paint exactly like ".".
    CWindowManagerUI::AddLanguageString(4715, L".");
    // Runs once for a plain edit and once for "effected", which has "enabledeffect" on.
    for (LPCWSTR name : {L"plain", L"effected"}) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(name)));
        CEditUI* edit = EditNamed(name);
        const RECT pos = edit->GetPos();
        edit->SetText(L".");
        const std::vector<DWORD> dot = Pixels(pos);
        edit->SetText(L"%{4715}");
        EXPECT_EQ(Differences(Pixels(pos), dot), 0) << "the skin's own token shows its language string";
        // SetLiteralText shows the token's own characters, which must differ from the dot by more
        // than 20 pixels.
        edit->SetLiteralText(L"%{4715}");
        EXPECT_GT(Differences(Pixels(pos), dot), 20) << "the outside text shows the token itself";
        edit->SetText(L"");
    }
}
