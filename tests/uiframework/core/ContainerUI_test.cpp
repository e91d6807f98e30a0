// The container in a real window: ownership of children, layout, scroll bars
// driven by keys and the wheel, hit tests and the order of painting.

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "core/ContainerUI.h"
#include "core/ControlInterfaces.h"
#include "DibCanvas.h"
#include "LayoutTestControls.h"
#include "controls/ListContainerElementUI.h"
#include "controls/ListUI.h"
#include "controls/VerticalLayoutUI.h"
#include "ManagedWindow.h"
#include "core/ScrollBarUI.h"
#include "core/TabLayoutUI.h"
#include "builder/SkinBuilder.h"

using namespace CalUI;

namespace {

// Lets the window's next paint run the layout.
void LayOut(ManagedWindow& window)
{
    // Invalidating the whole client area without erasing, then calling UpdateWindow, sends
    // WM_PAINT at once, so the layout has run by the time this returns.
    InvalidateRect(window.GetWindowHandle(), nullptr, FALSE);
    UpdateWindow(window.GetWindowHandle());
}

// Lists the children's names in index order, so a test can compare the whole order with one
// expectation.
std::vector<std::wstring> Names(const CContainerUI& box)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < box.GetCount(); ++i)
        names.push_back(box.GetItemAt(i)->GetName().GetData());
    return names;
}

CountedControl* Named(LPCWSTR name, int width = 0, int height = 0)
{
    // The control is made on the heap because the container it is added to deletes it when it
    // removes or destroys it with auto-destroy on.
    auto* control = new CountedControl(width, height);
    control->SetName(name);
    return control;
}

// A vertical layout of `count` rows of 100 pixels named r0, r1, ... as the
// window's root; the first paint lays it out in 400 x 300.
CVerticalLayoutUI* AttachRows(ManagedWindow& window, int count, LPCWSTR attributes)
{
    auto* rows = new CVerticalLayoutUI;
    // Attributes are set before the rows are added and before attaching, so the first layout
    // already sees the bars they ask for.
    rows->SetAttributeList(attributes);
    for (int i = 0; i < count; ++i)
        rows->Add(Named((L"r" + std::to_wstring(i)).c_str(), 0, 100));
    window.Attach(rows);
    // Pumping delivers the first paint, which lays the rows out; tests that read positions right
    // after this call rely on it.
    window.Pump();
    // Notifications from attaching and the first layout are dropped, so a test sees only those its
    // own actions cause.
    window.notifications.clear();
    return rows;
}

// Fills its whole rectangle with one colour, whatever the clipping allows.
class FillControl : public CControlUI
{
public:
    FillControl(LPCWSTR name, COLORREF color) : m_color(color) { SetName(name); }

    // It paints straight onto its own rectangle, so whatever shows in the DC afterwards is set
    // only by the clip region the container prepared.
    void PaintBkColor(HDC dc) override
    {
        // The brush is made and deleted on each paint, so repeated paints hold no GDI objects.
        HBRUSH brush = CreateSolidBrush(m_color);
        FillRect(dc, &m_pos, brush);
        DeleteObject(brush);
    }

private:
    COLORREF m_color;
};

// Four rows and one of 1000 pixels, with both bars.
CVerticalLayoutUI* AttachWideRows(ManagedWindow& window)
{
    // Content is 500 high and 1000 wide. With 16-pixel bars, the ranges are 1000 - 384 = 616
    // across and 500 - 284 = 216 down.
    CVerticalLayoutUI* rows = AttachRows(window, 4, L"vscrollbar=\"true\" hscrollbar=\"true\"");
    rows->Add(Named(L"wide", 1000, 100));
    // The wide row is added after the first paint, so another layout is needed before its size
    // counts in the ranges.
    LayOut(window);
    return rows;
}

}  // namespace

// ---- Children -------------------------------------------------------------------

TEST(ContainerItems, RefusesNullBadIndexesAndStrangers)
{
    CContainerUI box;
    CountedControl stranger;
    EXPECT_FALSE(box.Add(nullptr));
    auto* child = Named(L"a");
    // The index may be at most the count: 1 is refused on an empty list, and 0 is taken on the
    // next line.
    EXPECT_FALSE(box.AddAt(child, 1));  // past the end of an empty list
    ASSERT_TRUE(box.AddAt(child, 0));
    EXPECT_EQ(nullptr, box.GetItemAt(-1));
    EXPECT_EQ(nullptr, box.GetItemAt(1));
    // A control that was never added has no index. Remove and SetItemIndex refuse it too.
    EXPECT_EQ(-1, box.GetItemIndex(&stranger));
    EXPECT_FALSE(box.Remove(&stranger));
    EXPECT_FALSE(box.Remove(nullptr));
    EXPECT_FALSE(box.RemoveAt(1));
    EXPECT_FALSE(box.SetItemIndex(&stranger, 0));
    EXPECT_FALSE(box.SetItemIndex(child, 1));  // the child stays where it was
    EXPECT_FALSE(box.SetItemIndex(child, -1));
    EXPECT_EQ(child, box.GetItemAt(0));
    EXPECT_EQ(1, box.GetCount());
}

TEST(ContainerItems, RemoveKeepsOrDestroysAsAsked)
{
    // The count is global to all CountedControl instances, so the test measures against its value
    // at the start.
    const int before = CountedControl::live;
    {
        CContainerUI box;
        auto* kept = Named(L"kept");
        box.Add(kept);
        box.Add(Named(L"dropped"));
        // Passing true keeps the removed child alive even though auto-destroy is on; the count
        // stays two above the start.
        ASSERT_TRUE(box.Remove(kept, true));
        EXPECT_EQ(before + 2, CountedControl::live);
        // Without that flag, auto-destroy deletes the removed child, so one is left alive.
        ASSERT_TRUE(box.RemoveAt(0));
        EXPECT_EQ(before + 1, CountedControl::live);

        // With auto-destroy off, RemoveAll only detaches, so the test must delete the kept child
        // itself.
        box.SetAutoDestroy(false);
        box.Add(kept);
        box.RemoveAll();
        EXPECT_EQ(0, box.GetCount());
        EXPECT_EQ(before + 1, CountedControl::live);
        kept->Delete();

        box.SetAutoDestroy(true);
        box.Add(Named(L"last"));
        // The bars are made before the box leaves scope, so the final check covers destroying a
        // container that holds bars as well as a child.
        box.EnableScrollBar(true, true);
    }
    EXPECT_EQ(before, CountedControl::live);  // children and bars go with the container
}

TEST(ContainerItems, DelayedDestroyWaitsForTheManagersCleanup)
{
    ManagedWindow window;
    auto* box = new CContainerUI;
    auto* child = Named(L"child");
    box->Add(child);
    box->SetDelayedDestroy(true);
    window.Attach(box);
    const int before = CountedControl::live;

    // The child leaves the list at once but is not deleted yet; the live count is unchanged.
    ASSERT_TRUE(box->Remove(child));
    EXPECT_EQ(0, box->GetCount());
    EXPECT_EQ(before, CountedControl::live);
    // The deletion happens only when the window's messages are pumped and the manager's cleanup
    // runs.
    EXPECT_TRUE(window.PumpUntil([&] { return CountedControl::live == before - 1; }));
}

// A removed child that waits for the delayed clean-up (the rows of a list's
// body) is out of the window at once: the focus leaves it, or the control
// inside it that held it, and the keys typed next reach neither.
TEST(ContainerItems, AChildWaitingForTheCleanupTakesNoKeys)
{
    struct Case
    {
        const char* what;
        bool inList;  // the child is a row of a list, the focused field inside it
    };
    // One case removes the focused control itself. The other removes the list row that contains
    // it, so the focus must be taken from a descendant of the removed child.
    for (const Case& k : {Case{"a child of a container", false}, Case{"a field in a list's row", true}}) {
        SCOPED_TRACE(k.what);
        EventLog log;
        ManagedWindow window;
        // The tab-stop flag lets the field take the focus.
        auto* field = new RecordingControl(&log, L"field", {0, 0, 100, 30}, UIControlFlag::TabStop);
        field->SetFloat(true);
        CContainerUI* owner = nullptr;
        CControlUI* child = field;
        // Here the row is removed, not the field, and the list gets no SetDelayedDestroy; the
        // delayed clean-up of its rows is the list's own.
        if (k.inList) {
            auto* list = new CListUI;
            auto* row = new CListContainerElementUI;
            row->SetFixedHeight(40);
            row->Add(field);
            list->Add(row);
            owner = list;
            child = row;
        } else {
            owner = new CContainerUI;
            // A plain container defers deletion only when asked, so the removed field stays alive
            // and could still receive keys.
            owner->SetDelayedDestroy(true);
            owner->Add(field);
        }
        window.Attach(owner);
        window.Pump();
        window.manager.SetFocus(field);
        ASSERT_EQ(window.manager.GetFocus(), field);
        // Only events after the removal are judged.
        log.clear();

        ASSERT_TRUE(owner->Remove(child));
        window.Send(WM_KEYDOWN, 'A', 0);
        window.Send(WM_CHAR, 'a', 0);
        window.Send(WM_KEYUP, 'A', 0);
        std::vector<UIEventType> received;
        for (const ReceivedEvent& e : log)
            received.push_back(e.type);
        // The only event is the focus leaving: the key down, character and key up reach the
        // removed field in neither case.
        EXPECT_EQ(received, std::vector<UIEventType>{UIEventType::KillFocus});
        EXPECT_EQ(window.manager.GetFocus(), nullptr);
        // Pumping lets the delayed clean-up delete the removed child while the window still
        // exists.
        window.Pump();
    }
}

TEST(ContainerItems, MoveItemsMovesARunOrRefuses)
{
    struct Case
    {
        int first;
        int count;
        int newIndex;
        bool moved;
        std::vector<std::wstring> order;
    };
    const std::vector<std::wstring> start = {L"a", L"b", L"c", L"d", L"e"};
    // newIndex is the first moved item's place in the result, and newIndex + count may not pass
    // the count. {1,2,3}: a,d,e remain and b,c go in at 3. {0,2,4} is refused because 4 + 2 > 5.
    const Case cases[] = {
        {1, 2, 3, true, {L"a", L"d", L"e", L"b", L"c"}},
        {3, 2, 0, true, {L"d", L"e", L"a", L"b", L"c"}},
        {2, 3, 2, true, start},  // already there
        {0, 1, 4, true, {L"b", L"c", L"d", L"e", L"a"}},
        {3, 3, 0, false, start},  // the run passes the end
        {0, 2, 4, false, start},  // so would the run at its new place
        {0, -1, 1, false, start},
        {0, 1, -1, false, start},
    };
    for (const Case& c : cases) {
        CContainerUI box;
        for (const std::wstring& name : start)
            box.Add(Named(name.c_str()));
        EXPECT_EQ(c.moved, box.MoveItems(box.GetItemAt(c.first), c.count, c.newIndex))
            << c.first << " " << c.count << " " << c.newIndex;
        EXPECT_EQ(c.order, Names(box)) << c.first << " " << c.count << " " << c.newIndex;
    }
    CContainerUI box;
    CountedControl stranger;
    // On an empty box, a control that is not a child and a null first item are both refused.
    EXPECT_FALSE(box.MoveItems(&stranger, 1, 0));
    EXPECT_FALSE(box.MoveItems(nullptr, 1, 0));
}

namespace {

// A row the list family would select: it answers the list item interface.
class SelectableRow : public CControlUI
{
public:
    // Answering the list item interface with itself is what makes FindSelectable count this row; a
    // plain CControlUI does not.
    void* GetInterface(LPCWSTR name) override
    {
        return std::wcscmp(name, kListItemInterface) == 0 ? this : CControlUI::GetInterface(name);
    }
};

// A container whose items live in an inner container, as a list's rows
// live in its body: only GetCount and GetItemAt show them.
class RowsInside : public CContainerUI
{
public:
    // The inner container is a real child. The overrides below make the items seen through
    // GetCount and GetItemAt differ from the real children.
    RowsInside() { CContainerUI::Add(&inner); }
    // Passing true keeps the container from deleting the inner container, which is a member and
    // not a heap object.
    ~RowsInside() override { CContainerUI::Remove(&inner, true); }
    int GetCount() const override { return inner.GetCount(); }
    CControlUI* GetItemAt(int index) const override { return inner.GetItemAt(index); }

    CContainerUI inner;
};

}  // namespace

// Rows 1 and 3 cannot be chosen (hidden, disabled); row 0 is no list item.
TEST(ContainerItems, FindSelectableWalksTheItemsTheControlShows)
{
    struct Case
    {
        int index;
        bool forward;
        int found;
    };
    // Cases with rows 0..4 = not an item, hidden, ok, disabled, ok. Indexes past either end land
    // on the last or first row (99 or 5 give 4, -7 gives 2). Backward from 1 finds nothing at or
    // before it, yet 2 is returned.
    const Case cases[] = {
        {0, true, 2},  {3, true, 4},  {5, true, 4},  {-7, true, 2},
        {99, true, 4}, {3, false, 2}, {1, false, 2}, {99, false, 4},
    };
    // The five rows are put in the inner container. Finding them therefore shows FindSelectable
    // walks GetCount and GetItemAt, not the real children.
    RowsInside box;
    box.inner.Add(new CControlUI);
    for (int i = 1; i < 5; ++i)
        box.inner.Add(new SelectableRow);
    box.inner.GetItemAt(1)->SetVisible(false);
    box.inner.GetItemAt(3)->SetEnabled(false);
    for (const Case& c : cases)
        EXPECT_EQ(box.FindSelectable(c.index, c.forward), c.found) << c.index << (c.forward ? " forward" : " backward");
    box.inner.GetItemAt(4)->SetEnabled(false);
    // With both 3 and 4 out, a forward search from 3 returns -1 rather than going back to 2.
    EXPECT_EQ(box.FindSelectable(3, true), -1) << "nothing from 3 on";
    RowsInside empty;
    // An empty container yields -1.
    EXPECT_EQ(empty.FindSelectable(0, true), -1);
}

// ---- Layout ---------------------------------------------------------------------

TEST(ContainerLayout, PlacesChildrenOverTheInsetAreaWithinTheirLimits)
{
    ManagedWindow window;
    auto* box = new CContainerUI;
    // The inset is left, top, right, bottom. In the 400 x 300 window this leaves the client area
    // 10,20 to 370,260 shown on the last line.
    box->SetAttribute(L"inset", L"10,20,30,40");
    auto* narrow = Named(L"narrow");
    narrow->SetMaxWidth(100);
    auto* tall = Named(L"tall");
    tall->SetMinHeight(500);
    auto* floating = Named(L"floating");
    floating->SetAttribute(L"float", L"0.5,0.5,0.5,0.5");
    // The float anchors are fractions of the container's whole 400 x 300 rectangle, not of the
    // inset area. Its centre 200,150 plus this pos gives 190,145 to 210,155.
    floating->SetAttribute(L"pos", L"-10,-5,10,5");
    auto* hidden = Named(L"hidden");
    hidden->SetVisible(false);
    for (CControlUI* child : {static_cast<CControlUI*>(narrow), static_cast<CControlUI*>(tall),
                              static_cast<CControlUI*>(floating), static_cast<CControlUI*>(hidden)})
        box->Add(child);
    window.Attach(box);

    // The width is capped at its maximum of 100, while the height fills the client area's 240.
    EXPECT_EQ((RECT{10, 20, 110, 260}), narrow->GetPos());
    // The minimum height of 500 wins over the 240-pixel client area, so the child runs past the
    // bottom.
    EXPECT_EQ((RECT{10, 20, 370, 520}), tall->GetPos());
    EXPECT_EQ((RECT{190, 145, 210, 155}), floating->GetPos());  // centred on 200,150
    // A hidden child is given no place.
    EXPECT_EQ((RECT{0, 0, 0, 0}), hidden->GetPos());
    EXPECT_EQ((RECT{10, 20, 370, 260}), box->GetClientPos());
}

// ---- Scrolling ------------------------------------------------------------------

TEST(ContainerScroll, OverflowShowsTheBarAtTheTopAndShrinkingHidesIt)
{
    ManagedWindow window;
    CVerticalLayoutUI* rows = AttachRows(window, 5, L"vscrollbar=\"true\"");
    CScrollBarUI* bar = rows->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->IsVisible());
    // Five rows of 100 in a 300-high box give a range of 500 - 300 = 200.
    EXPECT_EQ(200, bar->GetScrollRange());
    EXPECT_EQ(0, bar->GetScrollPos());
    // The bar takes the right 16 pixels, so the rows are 384 wide.
    EXPECT_EQ((RECT{384, 0, 400, 300}), bar->GetPos());
    EXPECT_EQ((RECT{0, 0, 384, 100}), rows->GetItemAt(0)->GetPos());

    // Removing from the end keeps the lower indexes valid between calls.
    rows->RemoveAt(4);
    rows->RemoveAt(3);
    rows->RemoveAt(2);
    LayOut(window);
    // Two rows fill only 200 of 300 pixels, so the bar is hidden and the rows get the full 400
    // width back.
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(0, bar->GetScrollPos());
    EXPECT_EQ((RECT{0, 0, 400, 100}), rows->GetItemAt(0)->GetPos());
}

TEST(ContainerScroll, AHeightChangeStartsTheBarAgainFromTheTop)
{
    ManagedWindow window;
    CVerticalLayoutUI* rows = AttachRows(window, 5, L"vscrollbar=\"true\"");
    // Scrolling by 150 shifts every child up by 150.
    rows->SetScrollPos(SIZE{0, 150});
    ASSERT_EQ(150, rows->GetScrollPos().cy);
    EXPECT_EQ(-150, rows->GetItemAt(0)->GetPos().top);

    // The new height of 250 gives a range of 500 - 250 = 250, and the position restarts at 0.
    rows->SetPos(RECT{0, 0, 400, 250});
    EXPECT_EQ(0, rows->GetScrollPos().cy);
    EXPECT_EQ(250, rows->GetScrollRange().cy);
    EXPECT_EQ(0, rows->GetItemAt(0)->GetPos().top);
}

TEST(ContainerScroll, SkinScrollUnitIsTheWheelAndArrowStep)
{
    ManagedWindow window;
    CVerticalLayoutUI* rows = AttachRows(window, 5, L"vscrollbar=\"true\"");
    // The bar already exists after AttachRows, so the style's unit takes effect; see
    // BarStyleAppliesOnlyOnceTheBarExists.
    rows->SetAttribute(L"vscrollbarstyle", L"scrollunit=\"64\"");
    // The window itself must hold the Win32 focus, or the key messages below would not reach it.
    window.manager.SetFocus(rows, true);
    ASSERT_EQ(window.GetWindowHandle(), GetFocus());

    POINT screen = {100, 100};
    ClientToScreen(window.GetWindowHandle(), &screen);
    // One notch down (-WHEEL_DELTA) moves one unit, 0 to 64; the arrow key below moves another, to
    // 128.
    window.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(64, rows->GetScrollPos().cy);
    window.Send(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(128, rows->GetScrollPos().cy);
    EXPECT_EQ(-128, rows->GetItemAt(0)->GetPos().top);

    // The burst reaches the window once, with the last move.
    window.Pump();
    const std::vector<ReceivedNotify> scrolls = NotificationsOfType(window, L"scroll");
    // Two moves, yet a single scroll notification, carrying 128 and 64.
    ASSERT_EQ(1u, scrolls.size());
    EXPECT_EQ(128u, scrolls[0].wParam);
    EXPECT_EQ(64, scrolls[0].lParam);

    window.Send(WM_KEYDOWN, VK_HOME);
    EXPECT_EQ(0, rows->GetScrollPos().cy);
}

TEST(ContainerScroll, KeysGoToTheVerticalBarWhileItIsVisibleAndEnabled)
{
    ManagedWindow window;
    CVerticalLayoutUI* rows = AttachWideRows(window);
    ASSERT_TRUE(rows->GetVerticalScrollBar()->IsVisible());
    ASSERT_TRUE(rows->GetHorizontalScrollBar()->IsVisible());
    // The ranges are traced in AttachWideRows.
    EXPECT_EQ((SIZE{616, 216}), rows->GetScrollRange());
    window.manager.SetFocus(rows, true);

    // Page Down asks for 284, but the range caps the position at 216.
    window.Send(WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ((SIZE{0, 216}), rows->GetScrollPos());  // a page is 300 less the bottom bar

    rows->SetScrollPos(SIZE{100, 216});
    // With the vertical bar hidden, the keys act on the horizontal bar instead.
    rows->GetVerticalScrollBar()->SetVisible(false);
    window.Send(WM_KEYDOWN, VK_HOME);
    EXPECT_EQ(0, rows->GetScrollPos().cx) << "with only the horizontal bar visible, Home scrolls it";
    window.Send(WM_KEYDOWN, VK_NEXT);
    // The page across is 400 here and the range is 616, so 400 is not capped.
    EXPECT_EQ(400, rows->GetScrollPos().cx) << "and Page Down pages it";

    rows->GetVerticalScrollBar()->SetVisible(true);
    rows->GetVerticalScrollBar()->SetEnabled(false);
    window.Send(WM_KEYDOWN, VK_HOME);
    EXPECT_EQ(0, rows->GetScrollPos().cx) << "a disabled vertical bar leaves the keys to the horizontal one";
    rows->GetVerticalScrollBar()->SetEnabled(true);

    // Removing the vertical bar widens the view to 400, so the range across becomes 1000 - 400 =
    // 600, and End reaches it.
    rows->EnableScrollBar(false, true);
    LayOut(window);
    ASSERT_EQ(600, rows->GetScrollRange().cx);
    window.Send(WM_KEYDOWN, VK_HOME);
    EXPECT_EQ(0, rows->GetScrollPos().cx);
    window.Send(WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ(400, rows->GetScrollPos().cx);
    window.Send(WM_KEYDOWN, VK_END);
    EXPECT_EQ(600, rows->GetScrollPos().cx);
}

TEST(ContainerScroll, WheelOverTheHorizontalBarScrollsSideways)
{
    ManagedWindow window;
    CVerticalLayoutUI* rows = AttachWideRows(window);
    SetFocus(window.GetWindowHandle());

    // The first point, y = 292, lies in the bottom bar (284..300) and scrolls across; the second,
    // over the rows, scrolls down.
    for (POINT client : {POINT{100, 292}, POINT{100, 100}}) {
        POINT screen = client;
        ClientToScreen(window.GetWindowHandle(), &screen);
        window.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    }
    // One notch over the horizontal bar moved it 8 pixels, and the wide row (index 4) moved left
    // by the same 8.
    EXPECT_EQ(8, rows->GetScrollPos().cx);
    EXPECT_GT(rows->GetScrollPos().cy, 0);
    EXPECT_EQ(-8, rows->GetItemAt(4)->GetPos().left);
}

TEST(ContainerScroll, ScrollToBottomWaitsForThePostPaint)
{
    ManagedWindow window;
    CVerticalLayoutUI* rows = AttachRows(window, 5, L"vscrollbar=\"true\"");
    // The request is only recorded; the position changes at the next PostPaint.
    rows->ScrollToBottom();
    EXPECT_EQ(0, rows->GetScrollPos().cy);
    rows->PostPaint(nullptr);
    // PostPaint carries it out: the bottom of a range of 200.
    EXPECT_EQ(200, rows->GetScrollPos().cy);
    rows->SetScrollPos(SIZE{0, 0});
    // The request is consumed, so a second PostPaint leaves the position the test set.
    rows->PostPaint(nullptr);  // carried out once only
    EXPECT_EQ(0, rows->GetScrollPos().cy);
}

TEST(ContainerScroll, BarStyleAppliesOnlyOnceTheBarExists)
{
    CContainerUI box;
    // A style given before the bar exists is dropped, not kept for later: the unit stays 1.
    box.SetAttribute(L"vscrollbarstyle", L"scrollunit=\"64\"");
    box.SetAttribute(L"vscrollbar", L"true");
    ASSERT_NE(nullptr, box.GetVerticalScrollBar());
    EXPECT_EQ(1, box.GetVerticalScrollBar()->GetScrollUnit());
    // Given again once the bar exists, the style applies.
    box.SetAttribute(L"vscrollbarstyle", L"scrollunit=\"64\"");
    EXPECT_EQ(64, box.GetVerticalScrollBar()->GetScrollUnit());
    // Turning the bar off destroys it, so its pointer becomes null.
    box.SetAttribute(L"vscrollbar", L"false");
    EXPECT_EQ(nullptr, box.GetVerticalScrollBar());
}

// ---- Hit tests and painting -------------------------------------------------------

TEST(ContainerHitTest, ChildrenAreHitOnlyInsideTheClientArea)
{
    ManagedWindow window;
    auto* box = new CContainerUI;
    box->SetName(L"box");
    // The client area becomes 20,20 to 380,280.
    box->SetAttribute(L"inset", L"20,20,20,20");
    auto* wide = Named(L"wide");
    // At 500 wide the child runs to x = 520, beyond the client area's right edge at 380.
    wide->SetMinWidth(500);
    auto* corner = Named(L"corner");
    corner->SetAttribute(L"float", L"true");
    corner->SetAttribute(L"pos", L"2,2,18,18");
    box->Add(wide);
    box->Add(corner);
    window.Attach(box);

    struct Case
    {
        POINT pt;
        LPCWSTR found;
    };
    const Case cases[] = {
        {{200, 100}, L"wide"},
        {{390, 100}, L"box"},   // over the child, but in the inset
        {{10, 10}, L"corner"},  // a float child is hit outside the client area
    };
    for (const Case& c : cases) {
        CControlUI* found = window.manager.FindControlAt(c.pt);
        ASSERT_NE(nullptr, found);
        EXPECT_STREQ(c.found, found->GetName().GetData()) << c.pt.x << "," << c.pt.y;
    }
    // With mouse children off, the point over the child finds the container itself.
    box->SetAttribute(L"mousechild", L"false");
    EXPECT_EQ(box, window.manager.FindControlAt(POINT{200, 100}));
}

TEST(ContainerPaint, PaintsWhatShowsInTheClientAreaAndStopsAtTheStopControl)
{
    ManagedWindow window;
    CVerticalLayoutUI* rows = AttachRows(window, 5, L"vscrollbar=\"true\"");
    auto* badge = Named(L"badge");
    badge->SetAttribute(L"float", L"true");
    // The bar spans x 384..400, so the badge overlaps it.
    badge->SetAttribute(L"pos", L"350,0,400,20");  // over the scroll bar
    rows->Add(badge);
    LayOut(window);
    // Scrolled by 200, rows r0 and r1 sit entirely above the client area and are not painted.
    rows->SetScrollPos(SIZE{0, 200});
    PaintRecorder recorder;
    for (int i = 0; i < rows->GetCount(); ++i)
        recorder.Watch(rows->GetItemAt(i));

    HDC dc = CreateCompatibleDC(nullptr);
    const RECT all = {0, 0, 400, 300};
    // True means painting went through to the end, with no stop control reached.
    EXPECT_TRUE(rows->Paint(dc, all, nullptr));
    EXPECT_EQ((std::vector<std::wstring>{L"r2", L"r3", L"r4", L"badge"}), recorder.painted);

    recorder.painted.clear();
    // Painting stops before the stop control r3 and returns false, so only r2 was painted.
    EXPECT_FALSE(rows->Paint(dc, all, rows->GetItemAt(3)));
    EXPECT_EQ((std::vector<std::wstring>{L"r2"}), recorder.painted);
    DeleteDC(dc);
}

TEST(ContainerPaint, ChildrenAreClippedToTheClientAreaAndFloatChildrenToTheContainer)
{
    ManagedWindow window;
    auto* box = new CContainerUI;
    box->SetAttribute(L"inset", L"20,20,20,20");
    auto* wide = new FillControl(L"wide", RGB(255, 0, 0));
    wide->SetMinWidth(500);
    auto* corner = new FillControl(L"corner", RGB(0, 0, 255));
    corner->SetAttribute(L"float", L"true");
    corner->SetAttribute(L"pos", L"2,2,18,18");
    box->Add(wide);
    box->Add(corner);
    window.Attach(box);
    // The child extends to x = 520, past the client area's right edge at 380.
    ASSERT_EQ((RECT{20, 20, 520, 280}), wide->GetPos());

    DibCanvas canvas(400, 300);
    EXPECT_TRUE(box->Paint(canvas.dc(), RECT{0, 0, 400, 300}, nullptr));
    // Red covers exactly the client area's 360 x 260 pixels.
    EXPECT_EQ(360 * 260, canvas.Count(RECT{20, 20, 380, 280}, 0xFF0000));
    EXPECT_EQ(0, canvas.Count(RECT{380, 0, 400, 300}, 0xFF0000));  // the inset stays clear
    // The float child fills its whole 16 x 16 square, though it lies in the inset.
    EXPECT_EQ(16 * 16, canvas.Count(RECT{2, 2, 18, 18}, 0x0000FF));

    // Only the asked part is painted, and the clipping found is given back.
    canvas.Fill(0x00FFFFFF);
    // Only x 0..200 is asked for. The changed pixels run from the float corner at 2,2 to the asked
    // edge at 200 and the client bottom at 280.
    EXPECT_TRUE(box->Paint(canvas.dc(), RECT{0, 0, 200, 300}, nullptr));
    EXPECT_EQ((RECT{2, 2, 200, 280}), canvas.BoundsOfOther(0xFFFFFF));
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 0 when the DC has no clip region, so painting has not left its clipping
    // behind.
    EXPECT_EQ(0, GetClipRgn(canvas.dc(), region));
    DeleteObject(region);
}

// ---- Changes while hidden ---------------------------------------------------------

namespace {

// What the changes below work on: the "holder", between the two texts of a
// case, with four children of which the last is hidden.
struct HolderXml
{
    LPCWSTR open;
    LPCWSTR close;
};

CControlUI* BuildHolder(ManagedWindow& window, const HolderXml& holder)
{
    // A 20-high control sits above the holder, so the holder starts 20 pixels down. The holder
    // holds c0..c3, and c3 starts hidden.
    const std::wstring xml = std::wstring(L"<Window><VerticalLayout><Control height=\"20\"/>") + holder.open +
                             L"<Control name=\"c0\" width=\"40\" height=\"30\"/>"
                             L"<Control name=\"c1\" width=\"50\" height=\"20\"/>"
                             L"<Control name=\"c2\" width=\"30\" height=\"40\"/>"
                             L"<Control name=\"c3\" width=\"40\" height=\"30\" visible=\"false\"/>" +
                             holder.close + L"</VerticalLayout></Window>";
    CSkinBuilder builder;
    // The builder is given the window's manager, so the tree belongs to that window once attached.
    return builder.Create(xml.c_str(), nullptr, nullptr, &window.manager);
}

CControlUI* NamedIn(CControlUI* root, LPCWSTR name)
{
    // UIFindFlag::All also finds hidden controls, which matters while the holder is hidden.
    return root->FindControl(
        [](CControlUI* control, void* data) {
            return control->GetName() == static_cast<LPCWSTR>(data) ? control : nullptr;
        },
        const_cast<LPWSTR>(name), UIFindFlag::All);
}

// Every control that shows, with its place, in search order.
std::vector<std::string> ShownPlaces(CControlUI* root)
{
    std::vector<std::string> places;
    root->FindControl(
        [](CControlUI* control, void* data) -> CControlUI* {
            const std::wstring name = std::wstring(control->GetClass()) + L" " + control->GetName().GetData();
            // Each wide character is copied into a char to make a narrow string that gtest can
            // print.
            static_cast<std::vector<std::string>*>(data)->push_back(std::string(name.begin(), name.end()) + " " +
                                                                    RectText(control->GetPos()));
            return nullptr;
        },
        &places, UIFindFlag::Visible);
    return places;
}

void ShowHolder(CControlUI* root, bool show) { NamedIn(root, L"holder")->SetVisible(show); }

void SelectHoldersPage(CControlUI* root, bool show)
{
    // Page 1 holds the holder, and the XML starts with it selected; page 0, the empty control,
    // hides it.
    static_cast<CTabLayoutUI*>(NamedIn(root, L"tabs")->GetInterface(L"TabLayout"))->SelectItem(show ? 1 : 0);
}

}  // namespace

// A container hidden and shown again at the same place keeps the layout it
// had only when nothing changed in it meanwhile: what was added, removed,
// hidden, shown or resized while it was hidden is where a fresh layout of the
// same tree puts it.
TEST(ContainerLayout, WhatChangedWhileHiddenIsLaidOutWhenItShows)
{
    struct Holder
    {
        const char* what;
        HolderXml xml;
        void (*show)(CControlUI* root, bool show);
    };
    const Holder holders[] = {
        {"container", {L"<Container name=\"holder\" inset=\"4,4,4,4\">", L"</Container>"}, ShowHolder},
        {"vertical layout", {L"<VerticalLayout name=\"holder\" childpadding=\"3\">", L"</VerticalLayout>"}, ShowHolder},
        {"horizontal layout",
         {L"<HorizontalLayout name=\"holder\" childpadding=\"3\">", L"</HorizontalLayout>"},
         ShowHolder},
        {"tile layout", {L"<TileLayout name=\"holder\" itemsize=\"60,50\">", L"</TileLayout>"}, ShowHolder},
        {"list's rows", {L"<List name=\"holder\">", L"</List>"}, ShowHolder},
        {"tab page",
         {L"<TabLayout name=\"tabs\" selectedid=\"1\"><Control/><Container><VerticalLayout name=\"holder\">",
          L"</VerticalLayout></Container></TabLayout>"},
         SelectHoldersPage},
    };
    struct Change
    {
        const char* what;
        void (*apply)(IContainerUI& holder);
    };
    const Change changes[] = {
        {"a child added", [](IContainerUI& holder) { holder.Add(Named(L"added", 40, 30)); }},
        {"a child inserted first", [](IContainerUI& holder) { holder.AddAt(Named(L"added", 40, 30), 0); }},
        {"a child removed", [](IContainerUI& holder) { holder.RemoveAt(1); }},
        {"a child hidden", [](IContainerUI& holder) { holder.GetItemAt(1)->SetVisible(false); }},
        {"a hidden child shown", [](IContainerUI& holder) { holder.GetItemAt(3)->SetVisible(true); }},
        {"a child resized",
         [](IContainerUI& holder) {
             holder.GetItemAt(0)->SetFixedWidth(70);
             holder.GetItemAt(0)->SetFixedHeight(45);
         }},
    };
    // Changes go through the container interface, so they reach the items the holder shows, which
    // for a list are the rows in its body.
    auto itemsOf = [](CControlUI* root) {
        return static_cast<IContainerUI*>(NamedIn(root, L"holder")->GetInterface(kContainerInterface));
    };
    for (const Holder& holder : holders) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(holder.what) + ", " + change.what);
            ManagedWindow shown;
            CControlUI* root = BuildHolder(shown, holder.xml);
            ASSERT_NE(nullptr, root);
            shown.Attach(root);
            // The holder is hidden before the change and laid out once hidden, so the change
            // happens while it is hidden.
            holder.show(root, false);
            LayOut(shown);
            change.apply(*itemsOf(root));
            LayOut(shown);  // the window lays out what shows; the holder waits
            holder.show(root, true);
            LayOut(shown);

            ManagedWindow fresh;
            CControlUI* freshRoot = BuildHolder(fresh, holder.xml);
            ASSERT_NE(nullptr, freshRoot);
            // In the fresh tree the change comes before attaching, so the first layout already
            // includes it.
            change.apply(*itemsOf(freshRoot));
            fresh.Attach(freshRoot);
            // Every shown control must be at the same place in both trees.
            EXPECT_EQ(ShownPlaces(freshRoot), ShownPlaces(root));
        }
    }
}
