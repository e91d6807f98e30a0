// The horizontal layout: placement of its children from skin attributes, the
// horizontal scroll bar driven by keys and the wheel, and the separator drag
// along the left edge by posted mouse messages in a real window.

#include <gtest/gtest.h>

#include <vector>

#include "GeometryText.h"
#include "LayoutTestControls.h"
#include "ManagedWindow.h"
#include "controls/HorizontalLayoutUI.h"
#include "core/ControlInterfaces.h"
#include "core/ScrollBarUI.h"
#include "core/UIInterfaces.h"

using namespace CalUI;

namespace {

// One row of the placement table: a skin whose root layout is placed at a given rectangle, then
// checked child by child and for its scroll range.
struct PlacementCase
{
    // Shown by SCOPED_TRACE, so a failing expectation names its row.
    const char* what;
    LPCWSTR xml;  // one layout and its children
    RECT at;      // where the layout is put
    // Expected rectangles in the order of the children in the skin; a hidden child is expected as
    // an all-zero rectangle.
    std::vector<RECT> children;
    // Zero unless the row sets it, so a row without a scroll bar also checks that the layout keeps
    // no range.
    SIZE scrollRange = {0, 0};
};

// One window for every test here: closing one costs seconds.
class HorizontalLayout : public testing::Test
{
protected:
    // Created before the first test and deleted after the last, so every test attaches its own
    // tree to the same window.
    static void SetUpTestSuite() { window = new ManagedWindow; }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }

    // Lets the window's next paint run the layout.
    static void Settle()
    {
        // Pump handles what is queued, such as posted mouse messages; InvalidateRect marks the
        // whole client area without erasing, and UpdateWindow then sends WM_PAINT at once, so the
        // layout has run before Settle returns.
        window->Pump();
        InvalidateRect(window->GetWindowHandle(), nullptr, FALSE);
        UpdateWindow(window->GetWindowHandle());
    }

    // The real pointer goes along: a move that the display reports while the
    // window holds the capture (another test's window coming or going under
    // the pointer) then tells the drag the same point, not an earlier one.
    static void Mouse(UINT message, int x, int y)
    {
        // SetCursorPos takes screen coordinates while the posted message carries client ones, so
        // the point is converted for the cursor only.
        POINT screen = {x, y};
        ClientToScreen(window->GetWindowHandle(), &screen);
        SetCursorPos(screen.x, screen.y);
        // Down and move carry MK_LBUTTON so a move reads as a drag with the button held; the
        // release carries no button.
        PostMessageW(window->GetWindowHandle(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, PointParam(x, y));
        Settle();
    }

    static ManagedWindow* window;
};

ManagedWindow* HorizontalLayout::window = nullptr;

// The returned control is handed to a layout's Add; no test here deletes it itself.
CControlUI* Column(LPCWSTR attributes)
{
    auto* column = new CControlUI;
    column->SetAttributeList(attributes);
    return column;
}

}  // namespace

TEST_F(HorizontalLayout, PlacesChildrenByTheirSizesPaddingAndAlignment)
{
    // Worked rows: at 100 wide, the 80 left after the fixed 20 splits 40 and 40; at 101 the 81
    // splits 40 and 41. Fixed 80 + 50 leaves nothing, so the minimum 5 ends at 135; a bar then
    // takes 16 of the height (50 - 34), with a range of 135 - 100 = 35. Centred: (50 - 20) / 2 + 4
    // - 2 = 17; bottom: 50 - 2 - 20 = 28. Two minimums of 2000000000 would pass 2147483647, so the
    // second stops there. Inset 5,6,7,8 in 100 x 50 gives 5,6,93,42.
    const PlacementCase cases[] = {
        {"adjustable children share the rest",
         LR"(<Window><HBox><Control width="20"/><Control/><Control/></HBox></Window>)",
         {0, 0, 100, 50},
         {{0, 0, 20, 50}, {20, 0, 60, 50}, {60, 0, 100, 50}}},
        {"the last adjustable child takes what the division left",
         LR"(<Window><HBox><Control width="20"/><Control/><Control/></HBox></Window>)",
         {0, 0, 101, 50},
         {{0, 0, 20, 50}, {20, 0, 60, 50}, {60, 0, 101, 50}}},
        {"a padded fixed child before an adjustable one that ends at the right",
         LR"(<Window><HorizontalLayout><Control width="20" padding="10,0,0,0"/><Control/></HorizontalLayout></Window>)",
         {0, 0, 100, 50},
         {{10, 0, 30, 50}, {30, 0, 100, 50}}},
        {"too little room: the adjustable child gets its minimum",
         LR"(<Window><HBox><Control width="80"/><Control width="50"/><Control minwidth="5"/></HBox></Window>)",
         {0, 0, 100, 50},
         {{0, 0, 80, 50}, {80, 0, 130, 50}, {130, 0, 135, 50}}},
        {"too little room with a bar: the bar takes the overflow",
         LR"(<Window><HBox hscrollbar="true"><Control width="80"/><Control width="50"/><Control minwidth="5"/>
            </HBox></Window>)",
         {0, 0, 100, 50},
         {{0, 0, 80, 34}, {80, 0, 130, 34}, {130, 0, 135, 34}},
         {35, 0}},
        {"hidden children take no room and no gap; float children move nobody",
         LR"(<Window><HBox childpadding="10"><Control width="20"/><Control width="30" visible="false"/>
            <Control float="true" pos="10,10,60,30"/><Control width="20"/></HBox></Window>)",
         {100, 50, 200, 100},
         {{100, 50, 120, 100}, {0, 0, 0, 0}, {110, 60, 160, 80}, {130, 50, 150, 100}}},
        {"minimum and maximum sizes",
         LR"(<Window><HBox><Control width="10" minwidth="25"/><Control maxwidth="30" maxheight="20"/>
            <Control minheight="60"/></HBox></Window>)",
         {0, 0, 100, 50},
         {{0, 0, 25, 50}, {25, 0, 55, 20}, {55, 0, 100, 60}}},
        {"top alignment keeps the top padding",
         LR"(<Window><HBox><Control width="20" height="20" padding="0,4,0,2"/></HBox></Window>)",
         {0, 0, 100, 50},
         {{0, 4, 20, 24}}},
        {"centred children move by their top padding less their bottom padding",
         LR"(<Window><HBox childvalign="vcenter"><Control width="20" height="20" padding="0,4,0,2"/></HBox></Window>)",
         {0, 0, 100, 50},
         {{0, 17, 20, 37}}},
        {"bottom alignment keeps the bottom padding",
         LR"(<Window><HBox childvalign="bottom"><Control width="20" height="20" padding="0,4,0,2"/></HBox></Window>)",
         {0, 0, 100, 50},
         {{0, 28, 20, 48}}},
        {"sizes beyond 32 bits stop at the end of the range instead of wrapping",
         LR"(<Window><HBox><Control minwidth="2000000000"/><Control minwidth="2000000000"/></HBox></Window>)",
         {0, 0, 100, 50},
         {{0, 0, 2000000000, 50}, {2000000000, 0, 2147483647, 50}}},
        {"the inset",
         LR"(<Window><HBox inset="5,6,7,8"><Control/></HBox></Window>)",
         {0, 0, 100, 50},
         {{5, 6, 93, 42}}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The tree is built without being attached, so each row starts from a fresh layout.
        CControlUI* layout = BuildDetached(*window, c.xml);
        ASSERT_NE(nullptr, layout);
        ASSERT_STREQ(L"HorizontalLayout", layout->GetClass());
        layout->SetPos(c.at, false);
        EXPECT_EQ(c.children, ChildRects(*layout));
        // GetScrollRange belongs to the container, reached by casting the built root.
        EXPECT_EQ(c.scrollRange, static_cast<CContainerUI*>(layout)->GetScrollRange());
        // Freed on every pass so one row's tree cannot affect the next.
        layout->Delete();
    }
}

// A layout at the place it already has does no work unless something at or
// below it changed: a text that measures wider, and a size changed two levels
// down, still reach it.
TEST_F(HorizontalLayout, ALayoutAtTheSamePlaceFollowsChangesBelowIt)
{
    CControlUI* layout = BuildDetached(*window, LR"(<Window><HBox><Label text="ab" autocalwidth="true"/><Control/>
        <HBox width="100"><Control width="20"/><Control/></HBox></HBox></Window>)");
    ASSERT_NE(nullptr, layout);
    auto* items = static_cast<IContainerUI*>(layout->GetInterface(kContainerInterface));
    auto* inner = static_cast<IContainerUI*>(items->GetItemAt(2)->GetInterface(kContainerInterface));
    const RECT at = {0, 0, 400, 40};
    // Placing the layout twice at the same rectangle must leave every child where it was.
    layout->SetPos(at, false);
    const std::vector<RECT> before = ChildRects(*layout);
    layout->SetPos(at, false);
    EXPECT_EQ(before, ChildRects(*layout));

    // Only the text changes, and the layout goes to the same rectangle: the label must widen, and
    // the adjustable control must start at its new right edge.
    items->GetItemAt(0)->SetText(L"a text much wider than the one before");
    layout->SetPos(at, false);
    const RECT label = items->GetItemAt(0)->GetPos();
    EXPECT_GT(label.right, before[0].right);
    EXPECT_EQ(items->GetItemAt(1)->GetPos().left, label.right);

    // Two levels down: the nested layout's first child becomes 50 wide, so its second child starts
    // 50 pixels after the nested layout's left.
    inner->GetItemAt(0)->SetFixedWidth(50);
    layout->SetPos(at, false);
    EXPECT_EQ(inner->GetItemAt(1)->GetPos().left, items->GetItemAt(2)->GetPos().left + 50);
    layout->Delete();
}

// A layout whose item count tells of items held elsewhere (as a list's tells
// of its body's rows) places the children it holds itself all the same.
TEST_F(HorizontalLayout, PlacesItsOwnChildrenWhateverItsItemCountTells)
{
    struct ItemsElsewhere : CHorizontalLayoutUI
    {
        // A count of 0 tells of no items, yet the three added children must still be placed.
        int GetCount() const override { return 0; }
    };
    CHorizontalLayoutUI plain;
    ItemsElsewhere elsewhere;
    for (CHorizontalLayoutUI* layout : {&plain, static_cast<CHorizontalLayoutUI*>(&elsewhere)}) {
        layout->Add(Column(L"width=\"30\""));
        layout->Add(Column(L""));
        layout->Add(Column(L"width=\"50\" padding=\"5,0,0,0\""));
        layout->SetPos(RECT{0, 0, 200, 40}, false);
    }
    // 200 wide: the fixed 30, then the last column's 50 plus its left padding of 5; the adjustable
    // one gets 200 - 30 - 55 = 115, ending at 145.
    EXPECT_EQ(ChildRects(plain), (std::vector<RECT>{{0, 0, 30, 40}, {30, 0, 145, 40}, {150, 0, 200, 40}}));
    std::vector<RECT> own;
    for (int i = 0; i < 3; ++i)
        own.push_back(elsewhere.GetItemAt(i)->GetPos());
    EXPECT_EQ(own, ChildRects(plain));
}

TEST_F(HorizontalLayout, OverflowShowsTheBarKeysAndWheelScrollAndFittingHidesIt)
{
    auto* row = new CHorizontalLayoutUI;
    row->SetAttribute(L"hscrollbar", L"true");
    for (int i = 0; i < 5; ++i)
        row->Add(Column(L"width=\"100\""));
    window->Attach(row);
    Settle();
    CScrollBarUI* bar = row->GetHorizontalScrollBar();
    ASSERT_TRUE(bar->IsVisible());
    // Five columns of 100 in the 400-wide client make 500, so the range is 500 - 400 = 100.
    EXPECT_EQ(100, bar->GetScrollRange());
    // The bar takes the bottom 16 pixels, so the columns end at 284.
    EXPECT_EQ((RECT{0, 284, 400, 300}), bar->GetPos());
    EXPECT_EQ((RECT{0, 0, 100, 284}), row->GetItemAt(0)->GetPos());

    window->manager.SetFocus(row, true);
    // Page-down reaches the end of the range, shifting every column left by 100.
    window->Send(WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ(100, row->GetScrollPos().cx);
    EXPECT_EQ(-100, row->GetItemAt(0)->GetPos().left);
    window->Send(WM_KEYDOWN, VK_HOME);
    EXPECT_EQ(0, row->GetScrollPos().cx);
    POINT screen = {200, 100};
    ClientToScreen(window->GetWindowHandle(), &screen);
    // WM_MOUSEWHEEL carries screen coordinates, hence the conversion; one notch down moves 8, so
    // the last column starts at 400 - 8 = 392.
    window->Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(8, row->GetScrollPos().cx);
    EXPECT_EQ((RECT{392, 0, 492, 284}), row->GetItemAt(4)->GetPos());
    row->SetPos(row->GetPos(), false);
    EXPECT_EQ(8, row->GetScrollPos().cx) << "a layout at the same size keeps the position";
    EXPECT_EQ(-8, row->GetItemAt(0)->GetPos().left);

    // Removing from the back keeps index 3 valid for the second call; 300 of columns then fit in
    // 400, and the columns get the bar's 16 pixels back.
    row->RemoveAt(4);
    row->RemoveAt(3);
    Settle();
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ((RECT{0, 0, 100, 300}), row->GetItemAt(0)->GetPos());
}

TEST_F(HorizontalLayout, DragOfALeftEdgeStripResizesWithinTheLimits)
{
    auto* root = new CHorizontalLayoutUI;
    auto* rest = Column(L"name=\"rest\"");
    auto* panel = new CHorizontalLayoutUI;
    // A negative separator width puts a 4-pixel strip on the left edge; sepimm makes the layout
    // resize during the drag, as the moves below check.
    panel->SetAttributeList(L"width=\"100\" minwidth=\"50\" maxwidth=\"150\" sepwidth=\"-4\" sepimm=\"true\"");
    root->Add(rest);
    root->Add(panel);
    window->Attach(root);
    Settle();
    ASSERT_EQ((RECT{300, 0, 400, 300}), panel->GetPos());
    EXPECT_EQ((RECT{300, 0, 304, 300}), panel->GetSeparatorRect(false));

    POINT screen = {302, 150};
    ClientToScreen(window->GetWindowHandle(), &screen);
    SetCursorPos(screen.x, screen.y);
    // The cursor is already in the strip at x 302, so the window's cursor handling must pick the
    // west-east sizing cursor.
    window->Send(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(LoadCursorW(nullptr, IDC_SIZEWE), GetCursor());

    Mouse(WM_LBUTTONDOWN, 302, 150);
    // The drag starts at 302 with width 100: moving to 272 gives 100 + 30 = 130, and the rest
    // shrinks to 270.
    Mouse(WM_MOUSEMOVE, 272, 150);
    EXPECT_EQ((RECT{270, 0, 400, 300}), panel->GetPos());
    EXPECT_EQ((RECT{0, 0, 270, 300}), rest->GetPos());
    // 100 + 202 would pass maxwidth 150, so the panel starts at 400 - 150.
    Mouse(WM_MOUSEMOVE, 100, 150);
    EXPECT_EQ((RECT{250, 0, 400, 300}), panel->GetPos()) << "held at the maximum";
    // 100 - 88 = 12 is under minwidth 50, so the panel keeps 50.
    Mouse(WM_MOUSEMOVE, 390, 150);
    EXPECT_EQ((RECT{350, 0, 400, 300}), panel->GetPos()) << "held at the minimum";
    Mouse(WM_LBUTTONUP, 390, 150);
    // The release leaves the dragged width as the panel's fixed width, which the re-layout below
    // keeps.
    EXPECT_EQ(50, panel->GetFixedWidth());
    root->SetPos(root->GetPos(), false);
    EXPECT_EQ((RECT{350, 0, 400, 300}), panel->GetPos()) << "the parent's next layout keeps the size";
}
