// The vertical layout: placement of its children from skin attributes, and
// the separator drag by posted mouse messages in a real layered window,
// checked through the window's own off-screen pixels.

#include <gtest/gtest.h>

#include <vector>

#include "GeometryText.h"
#include "LayoutTestControls.h"
#include "ManagedWindow.h"
#include "controls/VerticalLayoutUI.h"

using namespace CalUI;

namespace {

// Tests CVerticalLayoutUI two ways: placement rows build a detached layout from XML and compare
// child rectangles, while separator tests attach a root holding "top" over "rest" to one shared
// layered window and drive it with posted mouse messages. Every step that changes state goes
// through Mouse or AttachTopAndRest, both ending in Settle, so positions and off-screen pixels are
// read only after the queued messages and a repaint have run. The window lives for the whole
// suite; each attach hands it a fresh root, and Pixel and CursorAt read back what that root drew
// and chose.
constexpr UINT kRepaintTimer = 0x2000;
constexpr DWORD kTracker = 0xAA000000;  // premultiplied over nothing drawn

// One row of the placement table: the layout built from xml is placed at `at`, and its children
// must come out at `children`, in child order, with `scrollRange` left zero for rows that give
// none.
struct PlacementCase
{
    const char* what;
    LPCWSTR xml;  // one layout and its children
    RECT at;      // where the layout is put
    std::vector<RECT> children;
    SIZE scrollRange = {0, 0};
};

// One layered window for every test here: opening one is cheap, closing one
// costs seconds.
class VerticalLayout : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        window = new ManagedWindow;
        window->manager.SetLayered(true);
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }

    // A root stacking "top", a layout of 100 pixels with the given separator
    // attributes, over "rest", an adjustable control that draws nothing.
    void AttachTopAndRest(LPCWSTR separatorAttributes)
    {
        root = new CVerticalLayoutUI;
        top = new CVerticalLayoutUI;
        top->SetName(L"top");
        top->SetAttributeList(L"height=\"100\" minheight=\"40\" maxheight=\"200\"");
        // The separator attributes come after the size limits, so tests vary only them while top
        // stays 100 high with the bounds 40 and 200 that the drag reaches.
        top->SetAttributeList(separatorAttributes);
        rest = new CControlUI;
        rest->SetName(L"rest");
        root->Add(top);
        root->Add(rest);
        window->Attach(root);
        // Waits for the first paint, so Pixel never reads before an off-screen bitmap exists.
        ASSERT_TRUE(window->PumpUntil([&] { return window->manager.GetOffscreenPixels() != nullptr; }));
        Settle();
    }

    // Runs what was posted, then the paint that lays out and draws.
    void Settle()
    {
        window->Pump();
        // The pump comes first: the messages Mouse posts must be handled before this paint, or the
        // pixels would show the state before the move.
        window->Send(WM_TIMER, kRepaintTimer, 0);
    }

    // The real pointer goes along: a move that the display reports while the
    // window holds the capture (another test's window coming or going under
    // the pointer) then tells the drag the same point, not an earlier one.
    void Mouse(UINT message, int x, int y)
    {
        POINT screen = {x, y};
        ClientToScreen(window->GetWindowHandle(), &screen);
        SetCursorPos(screen.x, screen.y);
        // wParam carries MK_LBUTTON for presses and moves, so moves count as a drag, and nothing
        // for the release, when the button is up.
        PostMessageW(window->GetWindowHandle(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, PointParam(x, y));
        Settle();
    }

    // Client pixel (x, y) of the bottom-up off-screen bitmap.
    DWORD Pixel(int x, int y) const
    {
        const SIZE size = window->manager.GetOffscreenSize();
        // If the bitmap is as tall as the 300-row root, client row 146 sits in row 153; x needs no
        // flip.
        return window->manager.GetOffscreenPixels()[(size.cy - 1 - y) * size.cx + x];
    }

    // The cursor the window sets with the real pointer over client point (x, y).
    HCURSOR CursorAt(int x, int y) const
    {
        POINT screen = {x, y};
        ClientToScreen(window->GetWindowHandle(), &screen);
        SetCursorPos(screen.x, screen.y);
        // Clearing first means a cursor left from an earlier call cannot pass as the one
        // WM_SETCURSOR sets; the message is sent, so the handler has run before GetCursor reads.
        SetCursor(nullptr);
        window->Send(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    }

    static ManagedWindow* window;
    CVerticalLayoutUI* root = nullptr;  // owned by the window once attached
    CVerticalLayoutUI* top = nullptr;
    CControlUI* rest = nullptr;
};

ManagedWindow* VerticalLayout::window = nullptr;

}  // namespace

// Hidden row: the layout starts at 100,50, the first child takes 50 to 70, the hidden one nothing,
// the float one sits at its pos moved by the layout's corner, and the last starts 10 below the
// first, at 80. Height 10 rises to its minimum 25, the next is capped at 30 high and 100 wide, and
// minwidth 500 reaches past the 400-wide layout.
TEST_F(VerticalLayout, PlacesChildrenByTheirSizesPaddingAndAlignment)
{
    // Worked numbers: 100 less the fixed 20 leaves 80, 40 for each adjustable child; at 101 the
    // division still gives 40 and the last child takes 41. Fixed 80 and 50 already overrun 100, so
    // the third child gets its minimum 5 and ends at 135; with a bar the width drops to 384 and
    // the range is 135 - 100 = 35. Centred: (400 - 100) / 2 = 150; right: 400 - 30 - 100 = 270.
    // Inset 5,6,7,8 gives 5, 6, 400 - 7, 100 - 8.
    const PlacementCase cases[] = {
        {"adjustable children share the rest",
         LR"(<Window><VBox><Control height="20"/><Control/><Control/></VBox></Window>)",
         {0, 0, 400, 100},
         {{0, 0, 400, 20}, {0, 20, 400, 60}, {0, 60, 400, 100}}},
        {"the last adjustable child takes what the division left",
         LR"(<Window><VBox><Control height="20"/><Control/><Control/></VBox></Window>)",
         {0, 0, 400, 101},
         {{0, 0, 400, 20}, {0, 20, 400, 60}, {0, 60, 400, 101}}},
        {"a padded fixed child above an adjustable one that ends at the bottom",
         LR"(<Window><VerticalLayout><Control height="20" padding="0,10,0,0"/><Control/></VerticalLayout></Window>)",
         {0, 0, 400, 100},
         {{0, 10, 400, 30}, {0, 30, 400, 100}}},
        {"too little room: the adjustable child gets its minimum",
         LR"(<Window><VBox><Control height="80"/><Control height="50"/><Control minheight="5"/></VBox></Window>)",
         {0, 0, 400, 100},
         {{0, 0, 400, 80}, {0, 80, 400, 130}, {0, 130, 400, 135}}},
        {"too little room with a bar: the bar takes the overflow",
         LR"(<Window><VBox vscrollbar="true"><Control height="80"/><Control height="50"/><Control minheight="5"/>
            </VBox></Window>)",
         {0, 0, 400, 100},
         {{0, 0, 384, 80}, {0, 80, 384, 130}, {0, 130, 384, 135}},
         {0, 35}},
        {"hidden children take no room and no gap; float children move nobody",
         LR"(<Window><VBox childpadding="10"><Control height="20"/><Control height="30" visible="false"/>
            <Control float="true" pos="10,10,60,30"/><Control height="20"/></VBox></Window>)",
         {100, 50, 500, 150},
         {{100, 50, 500, 70}, {0, 0, 0, 0}, {110, 60, 160, 80}, {100, 80, 500, 100}}},
        {"minimum and maximum sizes",
         LR"(<Window><VBox><Control height="10" minheight="25"/><Control maxheight="30" maxwidth="100"/>
            <Control minwidth="500"/></VBox></Window>)",
         {0, 0, 400, 100},
         {{0, 0, 400, 25}, {0, 25, 100, 55}, {0, 55, 500, 100}}},
        {"left alignment keeps the padding",
         LR"(<Window><VBox><Control width="100" height="20" padding="10,0,30,0"/></VBox></Window>)",
         {0, 0, 400, 100},
         {{10, 0, 110, 20}}},
        {"centred children leave their side padding out",
         LR"(<Window><VBox childalign="center"><Control width="100" height="20" padding="10,0,30,0"/></VBox></Window>)",
         {0, 0, 400, 100},
         {{150, 0, 250, 20}}},
        {"right alignment keeps the right padding",
         LR"(<Window><VBox childalign="right"><Control width="100" height="20" padding="10,0,30,0"/></VBox></Window>)",
         {0, 0, 400, 100},
         {{270, 0, 370, 20}}},
        {"sizes beyond 32 bits stop at the end of the range instead of wrapping",
         LR"(<Window><VBox><Control minheight="2000000000"/><Control minheight="2000000000"/></VBox></Window>)",
         {0, 0, 400, 100},
         {{0, 0, 400, 2000000000}, {0, 2000000000, 400, 2147483647}}},
        {"the inset",
         LR"(<Window><VBox inset="5,6,7,8"><Control/></VBox></Window>)",
         {0, 0, 400, 100},
         {{5, 6, 393, 92}}},
    };
    // Each row's layout is built without a parent, placed, compared, then deleted, since nothing
    // else owns it.
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        CControlUI* layout = BuildDetached(*window, c.xml);
        ASSERT_NE(nullptr, layout);
        ASSERT_STREQ(L"VerticalLayout", layout->GetClass());
        layout->SetPos(c.at, false);
        EXPECT_EQ(c.children, ChildRects(*layout));
        EXPECT_EQ(c.scrollRange, static_cast<CContainerUI*>(layout)->GetScrollRange());
        layout->Delete();
    }
}

TEST_F(VerticalLayout, SeparatorStripLiesAlongTheEdgeItsSignNames)
{
    struct Case
    {
        LPCWSTR sepheight;
        RECT strip;
    };
    // A positive height puts the strip along the bottom, 120 - 4 = 116 to 120; a negative one
    // along the top, 20 to 24. Zero gives an empty rect at the bottom, 500 is cut to the layout's
    // 100 rows, and text without a number counts as zero.
    const Case cases[] = {
        {L"4", {10, 116, 110, 120}}, {L"-4", {10, 20, 110, 24}},
        {L"0", {10, 120, 110, 120}}, {L"500", {10, 20, 110, 120}},  // never beyond the layout
        {L"x", {10, 120, 110, 120}},                                // no number: no strip
    };
    CVerticalLayoutUI layout;
    layout.SetPos(RECT{10, 20, 110, 120}, false);
    for (const Case& c : cases) {
        layout.SetAttribute(L"sepheight", c.sepheight);
        EXPECT_EQ(c.strip, layout.GetSeparatorRect(false)) << c.sepheight;
        // The SetCursor flag is asked for exactly when there is a strip.
        EXPECT_EQ(layout.GetSepHeight() != 0, HasAny(layout.GetControlFlags(), UIControlFlag::SetCursor));
    }
    layout.SetAttribute(L"sepheight", L"4");
    layout.SetEnabled(false);
    EXPECT_EQ(UIControlFlag::None, layout.GetControlFlags());
}

TEST_F(VerticalLayout, ImmediateDragResizesAtEveryMoveWithinTheLimits)
{
    AttachTopAndRest(L"sepheight=\"4\" sepimm=\"true\"");
    ASSERT_EQ((RECT{0, 0, 400, 100}), top->GetPos());

    // With sepheight 4 the strip of the 100-high layout covers rows 96 to 99; 98 is inside, two
    // rows above the edge.
    Mouse(WM_LBUTTONDOWN, 200, 98);
    ASSERT_TRUE(top->IsDraggingSeparator());
    // The edge keeps the two pixels it had below the mouse, from the first
    // small step on.
    Mouse(WM_MOUSEMOVE, 200, 101);
    EXPECT_EQ((RECT{0, 0, 400, 103}), top->GetPos());
    EXPECT_EQ(103, rest->GetPos().top);
    Mouse(WM_MOUSEMOVE, 200, 128);
    EXPECT_EQ((RECT{0, 0, 400, 130}), top->GetPos());
    EXPECT_EQ((RECT{0, 130, 400, 300}), rest->GetPos());

    // 290 + 2 = 292 is capped at maxheight 200; later 10 + 2 = 12 is raised to minheight 40.
    Mouse(WM_MOUSEMOVE, 200, 290);
    EXPECT_EQ(200, top->GetPos().bottom) << "held at the maximum";
    Mouse(WM_MOUSEMOVE, 200, 295);
    EXPECT_EQ(200, top->GetPos().bottom);
    Mouse(WM_MOUSEMOVE, 200, 10);
    EXPECT_EQ(40, top->GetPos().bottom) << "held at the minimum";
    Mouse(WM_MOUSEMOVE, 200, 5);
    EXPECT_EQ(40, top->GetPos().bottom);

    Mouse(WM_LBUTTONUP, 200, 5);
    EXPECT_FALSE(top->IsDraggingSeparator());
    // The release stores the dragged size as the fixed height, which is why a fresh layout of the
    // parent keeps it.
    EXPECT_EQ(40, top->GetFixedHeight());
    root->SetPos(root->GetPos(), false);
    EXPECT_EQ((RECT{0, 0, 400, 40}), top->GetPos()) << "the parent's next layout keeps the size";
    EXPECT_EQ((RECT{0, 40, 400, 300}), rest->GetPos());

    // A press beside the strip is no drag.
    Mouse(WM_LBUTTONDOWN, 200, 20);
    EXPECT_FALSE(top->IsDraggingSeparator());
    Mouse(WM_MOUSEMOVE, 200, 60);
    Mouse(WM_LBUTTONUP, 200, 60);
    EXPECT_EQ(40, top->GetPos().bottom);
}

TEST_F(VerticalLayout, TrackerDragShowsAStripAndResizesOnRelease)
{
    AttachTopAndRest(L"sepheight=\"4\"");
    Mouse(WM_LBUTTONDOWN, 200, 98);
    Mouse(WM_MOUSEMOVE, 200, 148);
    EXPECT_EQ((RECT{0, 0, 400, 100}), top->GetPos()) << "the layout waits for the release";
    EXPECT_EQ(100, rest->GetPos().top);
    // The tracker keeps the press's offset: mouse 148 puts its bottom at 150, so rows 146 to 149
    // carry it, at x 0 as well as 200, and 145 and 150 do not.
    EXPECT_EQ(kTracker, Pixel(200, 146));
    EXPECT_EQ(kTracker, Pixel(0, 149));
    EXPECT_EQ(0u, Pixel(200, 145));
    EXPECT_EQ(0u, Pixel(200, 150));
    EXPECT_EQ(0u, Pixel(200, 98)) << "the strip at the layout's edge stays undrawn";

    Mouse(WM_MOUSEMOVE, 200, 168);
    EXPECT_EQ(0u, Pixel(200, 146)) << "the old tracker is painted over";
    EXPECT_EQ(kTracker, Pixel(200, 166));

    Mouse(WM_LBUTTONUP, 200, 168);
    EXPECT_EQ((RECT{0, 0, 400, 170}), top->GetPos());
    EXPECT_EQ(170, rest->GetPos().top);
    EXPECT_EQ(0u, Pixel(200, 166)) << "the tracker goes with the release";
    EXPECT_FALSE(window->manager.RemovePostPaint(top)) << "off the post-paint list after the drag";
}

TEST_F(VerticalLayout, SizingCursorOnlyOverTheStrip)
{
    AttachTopAndRest(L"sepheight=\"4\"");
    // Sizing appears over rows 96 to 99 at any x; row 95 is above the strip and row 100 belongs to
    // rest.
    const HCURSOR sizing = LoadCursorW(nullptr, IDC_SIZENS);
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_EQ(sizing, CursorAt(200, 97));
    EXPECT_EQ(sizing, CursorAt(5, 99));
    EXPECT_EQ(arrow, CursorAt(200, 95));
    EXPECT_NE(sizing, CursorAt(200, 100));  // the control below
    top->SetEnabled(false);
    EXPECT_NE(sizing, CursorAt(200, 97));
}

TEST_F(VerticalLayout, ALayoutDestroyedDuringATrackerDragLeavesThePostPaintList)
{
    AttachTopAndRest(L"sepheight=\"4\"");
    Mouse(WM_LBUTTONDOWN, 200, 98);
    Mouse(WM_MOUSEMOVE, 200, 148);
    ASSERT_EQ(kTracker, Pixel(200, 146));

    const CControlUI* gone = top;
    root->Remove(top);
    top = nullptr;
    // Removing the layout mid-drag must also take it off the post-paint list, so the later paint
    // draws no tracker.
    EXPECT_FALSE(window->manager.RemovePostPaint(const_cast<CControlUI*>(gone)));
    Mouse(WM_MOUSEMOVE, 200, 160);
    Mouse(WM_LBUTTONUP, 200, 160);
    // With top gone, rest is the root's only child and fills all 300 rows; the move and release
    // afterwards reach nothing that resizes.
    EXPECT_EQ((RECT{0, 0, 400, 300}), rest->GetPos());
    EXPECT_EQ(0u, Pixel(200, 146)) << "the next paint draws no tracker";
}
