// The list, its rows and its header: the row bookkeeping on a list without a
// window, then one real layered window for clicks, keys, scrolling, columns
// and the header's separator drag, with looks read from its off-screen
// pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "ClickableTestWindow.h"
#include "controls/ListContainerElementUI.h"
#include "controls/ListElementUI.h"
#include "controls/ListHeaderUI.h"
#include "controls/ListUI.h"
#include "core/ScrollBarUI.h"

using namespace CalUI;

namespace {

using Notes = std::vector<std::wstring>;

CListLabelElementUI* LabelRow(const std::wstring& text)
{
    auto* row = new CListLabelElementUI;
    row->SetText(text.c_str());
    return row;
}

// Collects each row's own stored index in list order, so a test can compare it with Positions and
// catch a row whose index no longer matches its place.
std::vector<int> Indices(CListUI& list)
{
    std::vector<int> indices;
    for (int i = 0; i < list.GetCount(); ++i)
        indices.push_back(AsListItem(list.GetItemAt(i))->GetIndex());
    return indices;
}

// Returns 0 to count - 1: what Indices must give when every row's index equals its position.
std::vector<int> Positions(int count)
{
    std::vector<int> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(i);
    return positions;
}

}  // namespace

// ---- Bookkeeping without a window ----------------------------------------------------

// Each step changes the rows of a five-row list whose row "c" (2) is
// selected and row "d" (3) expanded; indices must equal positions and both
// marks must stay on their rows (or go with them).
TEST(ListRows, IndicesFollowPositionsAndTheMarksFollowTheirRows)
{
    // The rows vector keeps the five rows in their first order, so a change can name a row by its
    // starting place even after earlier moves.
    struct Case
    {
        const char* step;
        void (*change)(CListUI& list, std::vector<CControlUI*>& rows);
        int selected;  // -1: none
        int expanded;
    };
    // Traces: inserting at 0 pushes c from 2 to 3 and d from 3 to 4. Moving c to 0 gives
    // c,a,b,d,e, so d stays at 3. Moving e to 1 gives a,e,b,c,d, so the marks go to 3 and 4.
    // Moving the two rows from c to 0 gives c,d,a,b,e, so 0 and 1. Removing a gives 1 and 2.
    // Removing d clears the expanded mark.
    const Case cases[] = {
        {"insert at 0", [](CListUI& l, std::vector<CControlUI*>&) { l.AddAt(LabelRow(L"new"), 0); }, 3, 4},
        {"insert after the marks", [](CListUI& l, std::vector<CControlUI*>&) { l.AddAt(LabelRow(L"new"), 4); }, 2, 3},
        {"remove before", [](CListUI& l, std::vector<CControlUI*>& r) { l.Remove(r[0]); }, 1, 2},
        {"remove the expanded", [](CListUI& l, std::vector<CControlUI*>& r) { l.Remove(r[3]); }, 2, -1},
        {"move the selected to 0", [](CListUI& l, std::vector<CControlUI*>& r) { l.SetItemIndex(r[2], 0); }, 0, 3},
        {"move a row across", [](CListUI& l, std::vector<CControlUI*>& r) { l.SetItemIndex(r[4], 1); }, 3, 4},
        {"move two rows to 0", [](CListUI& l, std::vector<CControlUI*>& r) { l.MoveItems(r[2], 2, 0); }, 0, 1},
        {"remove all", [](CListUI& l, std::vector<CControlUI*>&) { l.RemoveAll(); }, -1, -1},
    };
    // Every case builds a fresh list, so no case sees another's changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        CListUI list;
        std::vector<CControlUI*> rows;
        for (const wchar_t* text : {L"a", L"b", L"c", L"d", L"e"}) {
            // Container rows are used because ExpandItem(3) needs a row that can expand.
            auto* row = new CListContainerElementUI;
            row->SetText(text);
            row->SetExpandable(true);
            rows.push_back(row);
            ASSERT_TRUE(list.Add(row));
        }
        // Asserted rather than expected, so no case runs on a list that lacks its starting marks.
        ASSERT_TRUE(list.SelectItem(2));
        ASSERT_TRUE(list.ExpandItem(3));
        c.change(list, rows);
        EXPECT_EQ(Indices(list), Positions(list.GetCount()));
        EXPECT_EQ(list.GetSelectedIndex(), c.selected);
        EXPECT_EQ(list.GetExpandedItem(), c.expanded);
        // The row's own selected flag must agree with the list's selected index.
        if (c.selected >= 0) {
            EXPECT_TRUE(AsListItem(list.GetItemAt(c.selected))->IsSelected());
        }
    }
}

// Removing the selected row selects the nearest selectable row at or before
// its place, else the first; a removed row kept alive forgets its owner.
TEST(ListRows, RemovingTheSelectedRowMovesTheSelectionAndAKeptRowForgetsTheList)
{
    CListUI list;
    std::vector<CListLabelElementUI*> rows;
    for (int i = 0; i < 5; ++i) {
        rows.push_back(LabelRow(std::to_wstring(i)));
        list.Add(rows.back());
    }
    // A disabled row is not selectable.
    rows[4]->SetEnabled(false);
    // With false, the search from the disabled row 4 gives 3, the nearest selectable row before
    // it.
    EXPECT_EQ(list.FindSelectable(4, false), 3) << "the rows are the body's";
    list.SelectItem(3);
    // Passing true keeps the removed row alive (it is deleted by hand below). The rows become 0,
    // 1, 2 and the disabled old row 4, which now sits at place 3, so the selection falls back to
    // 2.
    ASSERT_TRUE(list.Remove(rows[3], true));
    EXPECT_EQ(list.GetSelectedIndex(), 2) << "row 3 is now the disabled one: the nearest before it";
    EXPECT_EQ(rows[3]->GetOwner(), nullptr);
    EXPECT_EQ(rows[3]->GetIndex(), -1);
    // A detached row's own Select must not change the list's selection.
    rows[3]->Select(true);  // reaches no list
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    delete rows[3];

    // The list now holds rows 0, 1, 2 and the disabled old row 4, with 2 selected. After row 0 is
    // hidden, row 1 disabled and row 2 removed, no selectable row is left.
    rows[0]->SetVisible(false);
    rows[1]->SetEnabled(false);
    list.Remove(rows[2]);
    EXPECT_EQ(list.GetSelectedIndex(), -1) << "only the hidden and the disabled rows are left";
    EXPECT_EQ(Indices(list), Positions(3));
}

TEST(ListRows, RemovingTheHeaderLeavesNoColumnsUntilAnotherComes)
{
    CListUI list;
    auto* header = new CListHeaderUI;
    // A list's header can be replaced when it holds no items.
    ASSERT_TRUE(list.Add(header));
    ASSERT_EQ(list.GetHeader(), header) << "an empty header gives way to the new one";
    // Header items added through the list go into the header and count as columns, not rows.
    list.Add(new CListHeaderItemUI);
    list.Add(new CListHeaderItemUI);
    EXPECT_EQ(list.GetItemStyle()->columnCount, 2);
    EXPECT_EQ(list.GetCount(), 0) << "header items are no rows";

    // Without a header the column count drops to 0.
    ASSERT_TRUE(list.Remove(header));
    EXPECT_EQ(list.GetHeader(), nullptr);
    EXPECT_EQ(list.GetItemStyle()->columnCount, 0);
    list.SetPos({0, 0, 200, 100});
    EXPECT_FALSE(list.Add(new CListHeaderItemUI)) << "no header to join";

    // A header that arrives with its own item is taken as is, and the column count follows it.
    auto* next = new CListHeaderUI;
    next->Add(new CListHeaderItemUI);
    ASSERT_TRUE(list.Add(next));
    EXPECT_EQ(list.GetHeader(), next);
    EXPECT_EQ(list.GetItemStyle()->columnCount, 1);
}

TEST(ListRows, ItemStyleAttributes)
{
    struct Case
    {
        std::vector<std::pair<LPCWSTR, LPCWSTR>> attributes;
        UINT textStyle;
    };
    // A later itemalign replaces an earlier one, so right wins over center. The fourth case puts
    // DT_BOTTOM in place of DT_VCENTER and adds DT_END_ELLIPSIS.
    const Case cases[] = {
        {{{L"itemalign", L"center"}, {L"itemalign", L"right"}}, DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
        {{{L"itemmultiline", L"true"}}, DT_WORDBREAK | DT_VCENTER},
        {{{L"itemmultiline", L"true"}, {L"itemmultiline", L"false"}}, DT_WORDBREAK | DT_VCENTER | DT_SINGLELINE},
        {{{L"itemvalign", L"bottom"}, {L"itemendellipsis", L"true"}}, DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS},
    };
    for (const Case& c : cases) {
        CListUI list;
        for (const auto& [name, value] : c.attributes)
            list.SetAttribute(name, value);
        EXPECT_EQ(list.GetItemStyle()->textStyle, c.textStyle);
    }
    CListUI list;
    // Both the 0x and the # forms must parse to the same ARGB value.
    list.SetAttribute(L"itemselectedbkcolor", L"0x80FFFFFF");
    list.SetAttribute(L"itemhotbkcolor", L"#80FFFFFF");
    EXPECT_EQ(list.GetItemStyle()->selectedBkColor, 0x80FFFFFFu);
    EXPECT_EQ(list.GetItemStyle()->hotBkColor, 0x80FFFFFFu);
    list.SetAttribute(L"itemtextpadding", L"10,2");  // short: the rest is 0
    const RECT pad = list.GetItemStyle()->textPadding;
    EXPECT_EQ((std::vector<LONG>{pad.left, pad.top, pad.right, pad.bottom}), (std::vector<LONG>{10, 2, 0, 0}));
    list.SetAttribute(L"multiexpanding", L"true");
    EXPECT_TRUE(list.GetItemStyle()->multiExpanding);
}

TEST(ListRows, ALabelRowWithoutAWindowAnswersItsFixedSizes)
{
    CListUI list;
    CListLabelElementUI* row = LabelRow(L"text");
    list.Add(row);
    // The item height set after the row is added still sets the row's height.
    list.SetAttribute(L"itemheight", L"30");
    row->SetFixedWidth(100);
    EXPECT_EQ(row->EstimateSize({500, 500}).cx, 100);
    EXPECT_EQ(row->EstimateSize({500, 500}).cy, 30);
    // With the fixed width cleared and no window to measure text, the height still comes from the
    // item height.
    row->SetFixedWidth(0);
    EXPECT_EQ(row->EstimateSize({500, 500}).cy, 30) << "nothing to measure with, and no crash";
}

TEST(ListRows, ExpandingKeepsOneRowOpenUnlessMultiExpanding)
{
    // The same steps run once in single and once in multi-expanding mode, and only the expected
    // marks differ.
    for (bool multi : {false, true}) {
        CListUI list;
        list.SetAttribute(L"multiexpanding", multi ? L"true" : L"false");
        std::vector<CListContainerElementUI*> rows;
        for (int i = 0; i < 4; ++i) {
            rows.push_back(new CListContainerElementUI);
            // Row 2 cannot expand.
            rows.back()->SetExpandable(i != 2);
            list.Add(rows.back());
        }
        // In single mode, expanding row 3 collapses row 1.
        ASSERT_TRUE(rows[1]->Expand(true));
        ASSERT_TRUE(rows[3]->Expand(true));
        EXPECT_EQ(rows[1]->IsExpanded(), multi) << (multi ? "multi" : "single");
        EXPECT_TRUE(rows[3]->IsExpanded());
        EXPECT_EQ(list.GetExpandedItem(), 3);
        // Expand on a row that cannot expand returns true, but the list's expanded item stays 3.
        EXPECT_TRUE(rows[2]->Expand(true)) << "a row that cannot expand only keeps the flag";
        EXPECT_EQ(list.GetExpandedItem(), 3);
        // Index -1 with false collapses the current row in single mode. In multi mode the list
        // still reports row 3.
        EXPECT_TRUE(list.ExpandItem(-1, false)) << "collapses without an index";
        EXPECT_EQ(list.GetExpandedItem(), multi ? 3 : -1);
        // A row with no list cannot expand.
        auto* loose = new CListContainerElementUI;
        EXPECT_FALSE(loose->Expand(true)) << "no owner";
        delete loose;
    }
}

TEST(ListRows, HeaderItemAttributesAndSeparatorStrips)
{
    struct Case
    {
        LPCWSTR name;
        LPCWSTR value;
        DWORD textColor;
        RECT strip;  // for an item at (100, 0, 200, 30)
        UIControlFlag flags;
    };
    // For the item at 100..200, the default strip is the 4 pixels at the right edge (196..200). A
    // negative sepwidth moves the strip to the left edge (100..104). A sepwidth of 0 leaves an
    // empty strip and drops the cursor flag, as does a disabled item. A six-digit colour comes
    // back with an alpha of FF.
    const Case cases[] = {
        {L"textcolor", L"FF0000", 0xFFFF0000, {196, 0, 200, 30}, UIControlFlag::SetCursor},
        {L"textcolor", L"#80112233", 0x80112233, {196, 0, 200, 30}, UIControlFlag::SetCursor},
        {L"sepwidth", L"-4", 0, {100, 0, 104, 30}, UIControlFlag::SetCursor},
        {L"sepwidth", L"0", 0, {200, 0, 200, 30}, UIControlFlag::None},
        {L"enabled", L"false", 0, {196, 0, 200, 30}, UIControlFlag::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name) + L"=" + c.value));
        CListHeaderItemUI item;
        item.SetPos({100, 0, 200, 30});
        item.SetAttribute(c.name, c.value);
        EXPECT_EQ(item.GetTextColor(), c.textColor);
        const RECT strip = item.GetSeparatorRect();
        EXPECT_EQ((std::vector<LONG>{strip.left, strip.top, strip.right, strip.bottom}),
                  (std::vector<LONG>{c.strip.left, c.strip.top, c.strip.right, c.strip.bottom}));
        EXPECT_EQ(item.GetControlFlags(), c.flags);
    }
    CListHeaderItemUI item;
    item.SetAttribute(L"multiline", L"true");
    item.SetAttribute(L"align", L"right");
    // With multiline, the style has DT_WORDBREAK and no DT_SINGLELINE.
    EXPECT_EQ(item.GetTextStyle(), static_cast<UINT>(DT_RIGHT | DT_VCENTER | DT_WORDBREAK));
    EXPECT_EQ(item.GetMinWidth(), 16);
}

// A drag steps the item's width; a step that would leave it at or below the
// minimum is ignored, and a strip on the left edge moves the left edge.
TEST(ListRows, SeparatorDragsStopAtTheMinimumWidth)
{
    struct Case
    {
        int sepWidth;
        std::vector<int> moves;  // x of each move after a press at the strip
        int width;
    };
    // Each case presses at the middle of the strip (198, or 102 for the left strip), and each move
    // steps the width by its distance from the previous point. Case 1: 198 to 218 is +20 (120),
    // then 238 is +20 more (140). Case 3: 118 gives 20, then 100 would give 2, so that step is
    // ignored. Case 4: 102 to 80 moves the left edge 22 to the left, giving 122.
    const Case cases[] = {
        {4, {218, 238}, 140},
        {4, {110}, 100},      // 12 wide would be under the minimum
        {4, {118, 100}, 20},  // the second step would leave 2
        {-4, {80}, 122},      // the left edge goes 22 to the left
    };
    for (const Case& c : cases) {
        CListHeaderItemUI item;
        item.SetSepWidth(c.sepWidth);
        item.SetPos({100, 0, 200, 30});
        const RECT strip = item.GetSeparatorRect();
        UIEvent press;
        press.type = UIEventType::ButtonDown;
        press.mousePoint = {(strip.left + strip.right) / 2, 10};
        item.OnEvent(press);
        for (int x : c.moves) {
            UIEvent move;
            move.type = UIEventType::MouseMove;
            move.mousePoint = {x, 10};
            item.OnEvent(move);
        }
        // An item never resized keeps fixed width 0, so its laid-out width of 100 is expected in
        // that case.
        EXPECT_EQ(item.GetFixedWidth() == 0 ? 100 : item.GetFixedWidth(), c.width) << c.sepWidth;
    }
}

// ---- In a window ---------------------------------------------------------------------------

namespace {

// The window is created at kScreenPlace. kParking is a client point right and below the list
// (which ends at 270, 250), so no row starts a test hot.
constexpr POINT kScreenPlace = {1150, 640};
constexpr POINT kParking = {395, 295};
// These are the skin's item colours without their alpha byte, compared against pixels read back
// from the window.
constexpr DWORD kRowColour = 0x202020;
constexpr DWORD kHotColour = 0x0000FF;
constexpr DWORD kSelectedColour = 0x00FF00;
constexpr DWORD kLineColour = 0xFF0000;

// A list at (10, 10) 260 x 240: a header of 30 above rows of 20 apart by a
// 1-pixel red line (21 per row), so rows 0 to 9 show in the body of 210.
const std::wstring kSkin =
    L"<List name=\"list\" float=\"true\" pos=\"10,10,270,250\" itemheight=\"20\" itembkcolor=\"#FF202020\""
    L" itemhotbkcolor=\"#FF0000FF\" itemselectedbkcolor=\"#FF00FF00\" itemhlinesize=\"1\""
    L" itemhlinecolor=\"#FFFF0000\" vscrollbar=\"true\">"
    L"<ListHeader name=\"header\" height=\"30\">"
    L"<ListHeaderItem name=\"h0\" width=\"50\" text=\"A\"/><ListHeaderItem name=\"h1\" width=\"60\"/>"
    L"<ListHeaderItem name=\"h2\" width=\"70\"/><ListHeaderItem name=\"h3\" width=\"80\"/>"
    L"</ListHeader></List>";

// One window is shared by the whole suite. Each test gets the list reset to 40 fresh rows, and
// tests that change shared attributes set them back at their end.
class ListWindow : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ui = new ClickableTestWindow(kScreenPlace, kSkin,
                                     L"<Font id=\"0\" name=\"微软雅黑\" size=\"14\" default=\"true\"/>");
        list = ui->Find<CListUI>(L"list", L"List");
        ASSERT_NE(list, nullptr);
    }
    static void TearDownTestSuite() { delete ui; }

    // Forty rows of 21 overflow the 210-pixel body, so there is always something to scroll.
    // Showing the header undoes the test that hides it. Pumping and then draining the
    // notifications leaves each test only its own notifications.
    void SetUp() override
    {
        ui->MoveTo(kParking.x, kParking.y);
        list->RemoveAll();
        for (int i = 0; i < 40; ++i)
            list->Add(LabelRow(L"第 " + std::to_wstring(i) + L" 行 不限区服"));
        list->GetHeader()->SetVisible(true);
        list->SetScrollPos({0, 0}, false);
        ui->Repaint();
        ui->window.Pump();
        ui->TakeNotifications();
    }

    // Row rectangles are in window client coordinates: row 0 starts at 40, the list's top at 10
    // plus the 30-pixel header.
    static RECT RowRect(int index) { return list->GetItemAt(index)->GetPos(); }
    static int RowMiddle(int index) { return (RowRect(index).top + RowRect(index).bottom) / 2; }
    // Repainting before the read lets a change made just before show in the pixels.
    static DWORD Shown(int x, int y)
    {
        ui->Repaint();
        return ui->Rgb(x, y);
    }
    // Returns each column's left and right edge, less the list's left at 10. With the skin's
    // widths of 50, 60, 70 and 80 this gives 0,50,50,110,110,180,180,260.
    static std::vector<LONG> Columns()
    {
        std::vector<LONG> edges;
        const ListItemStyle& style = *list->GetItemStyle();
        for (int i = 0; i < style.columnCount; ++i) {
            edges.push_back(style.columns[i].left - 10);
            edges.push_back(style.columns[i].right - 10);
        }
        return edges;
    }

    static ClickableTestWindow* ui;
    static CListUI* list;
};

ClickableTestWindow* ListWindow::ui = nullptr;
CListUI* ListWindow::list = nullptr;

TEST_F(ListWindow, RowsStackUnderTheHeaderWithTheGridLineInTheGap)
{
    // 21 = a row of 20 plus the 1-pixel line. A row's bottom is exclusive, so the pixel at the
    // bottom row lies in the gap and shows the line. x = 240 lies in the last column, clear of the
    // row's text.
    EXPECT_EQ(RowRect(0).top, 40);
    EXPECT_EQ(RowRect(1).top - RowRect(0).top, 21);
    EXPECT_EQ(Shown(240, RowRect(0).bottom), kLineColour);
    EXPECT_EQ(Shown(240, RowMiddle(0)), kRowColour);
}

TEST_F(ListWindow, AClickReportsTheRowThenTheSelectionAndPaintsItSelected)
{
    // Row 1 is selected first without notification, so the click has a selection to move away
    // from.
    list->SelectItem(1, false, false);
    ui->TakeNotifications();
    ui->Click(30, RowMiddle(2));
    const Notes notes = ui->TakeNotifications();
    const Notes expected = {L"itemclick ", L"itemselect list"};
    // Only notifications whose names start with item are compared. The row has no name, hence
    // "itemclick " with nothing after it.
    Notes relevant;
    for (const std::wstring& n : notes) {
        if (n.rfind(L"item", 0) == 0)
            relevant.push_back(n);
    }
    EXPECT_EQ(relevant, expected);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_EQ(Shown(240, RowMiddle(2)), kSelectedColour);
    EXPECT_EQ(Shown(240, RowMiddle(1)), kRowColour);

    // Moving the pointer over row 4 makes it hot.
    ui->MoveTo(30, RowMiddle(4));
    EXPECT_EQ(Shown(240, RowMiddle(4)), kHotColour);

    list->GetItemAt(5)->SetEnabled(false);
    ui->Click(30, RowMiddle(5));
    EXPECT_EQ(list->GetSelectedIndex(), 2) << "a disabled row takes no click";
}

// A window that removes the clicked row while the row is still handling its
// click: the row finishes on live memory and is destroyed afterwards.
struct RemoveOnClick
{
    CListUI* list;
    int clicks = 0;
    bool Remove(void* param)
    {
        auto* msg = static_cast<NotifyMsg*>(param);
        if (msg->type == L"itemclick") {
            ++clicks;
            list->Remove(msg->sender);
        }
        return true;
    }
};

TEST_F(ListWindow, ARowRemovedByTheHandlerOfItsOwnClickIsDestroyedAfterIt)
{
    RemoveOnClick remover{list};
    CControlUI* row = list->GetItemAt(3);
    // The hook is set on the row itself, so the notification arrives while the row is still
    // handling the click.
    row->AddHook(UIHook::Notify, CDelegate<RemoveOnClick, RemoveOnClick>(&remover, &RemoveOnClick::Remove));
    ui->Click(240, RowMiddle(3));
    // The pump runs the work queued behind the click before the checks.
    ui->window.Pump();
    EXPECT_EQ(remover.clicks, 1);
    EXPECT_EQ(list->GetCount(), 39);
    // The click's selection never reached the list, because the row had already left it.
    EXPECT_EQ(list->GetSelectedIndex(), -1) << "the removed row reached no list";
    EXPECT_EQ(Indices(*list), Positions(39));
}

TEST_F(ListWindow, KeysSkipHiddenAndDisabledRowsAndStopWhereNothingIsAhead)
{
    // Row 0 is disabled, row 2 hidden and row 39 disabled. Down from 1 skips 2 and lands on 3. Up
    // from 1 finds only the disabled row 0 and stays. End stops at 38, and Home stops at 1.
    list->GetItemAt(0)->SetEnabled(false);
    list->GetItemAt(2)->SetVisible(false);
    list->GetItemAt(39)->SetEnabled(false);
    list->SelectItem(1, true, false);
    ui->Repaint();
    struct Step
    {
        WPARAM key;
        int selected;
    };
    const Step steps[] = {{VK_DOWN, 3}, {VK_UP, 1}, {VK_UP, 1}, {VK_END, 38}, {VK_DOWN, 38}, {VK_HOME, 1}};
    for (const Step& step : steps) {
        ui->Key(step.key);
        EXPECT_EQ(list->GetSelectedIndex(), step.selected) << "key " << step.key;
    }
}

TEST_F(ListWindow, SelectingARowBelowScrollsItsBottomOntoTheBodysEdgeWithAQueuedScroll)
{
    list->SelectItem(0, false, false);
    ui->TakeNotifications();
    // With the last argument true the list scrolls to the row. Row 30's top is 40 + 30*21 = 670
    // and its bottom 690. The body ends at 250, so the scroll becomes 440.
    ASSERT_TRUE(list->SelectItem(30, false, true));
    EXPECT_EQ(RowRect(30).bottom, list->GetBody()->GetPos().bottom);
    Notes notes = ui->TakeNotifications();
    EXPECT_EQ(notes, (Notes{L"itemselect list"})) << "the scroll is queued";
    // Only the selection arrives at once. The scroll notification comes later through the message
    // loop, so the test pumps until a scroll notification is received.
    EXPECT_EQ(ui->window.notifications.size(), 0u);
    EXPECT_TRUE(ui->window.PumpUntil([] {
        for (const ReceivedNotify& n : ui->window.notifications) {
            if (n.type == L"scroll")
                return true;
        }
        return false;
    }));
    const int scrolled = list->GetScrollPos().cy;
    // Row 29 already shows in full, so the scroll position stays the same.
    list->SelectItem(29, false, false);
    EXPECT_EQ(list->GetScrollPos().cy, scrolled) << "a row in view does not scroll";
}

// A list scrolled by Page Down or by its position, some with a row changed
// above the view while scrolled: the rows stay stacked from the body's top
// less the scroll, one grid line apart, the rows in view are painted in their
// alternate colours, and a click hits the row that shows under it.
TEST_F(ListWindow, ScrolledRowsStayStackedPaintedAndHitWhereTheyShow)
{
    struct Case
    {
        const char* step;
        void (*change)(CListUI& list);  // null: none
        int scroll;                     // -1: Page Down
        int topRow;                     // the row whose top meets the body's
    };
    // Page Down scrolls by the body height of 210, which is 10 rows of 21, so row 10 meets the
    // body's top. A scroll of 105 is 5 rows. With a row added or removed at 3, the stack below
    // keeps its pitch, so index 5 still meets the top. Hiding row 2 takes one 21-pixel row out of
    // the stack, so index 6 takes its place.
    const Case cases[] = {
        {"page down", nullptr, -1, 10},
        {"scrolled by five rows", nullptr, 105, 5},
        {"a row added above", [](CListUI& l) { l.AddAt(LabelRow(L"新"), 3); }, 105, 5},
        {"a row removed above", [](CListUI& l) { l.RemoveAt(3); }, 105, 5},
        {"a row hidden above", [](CListUI& l) { l.GetItemAt(2)->SetVisible(false); }, 105, 6},
    };
    constexpr int kBodyTop = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The cases share one test, so each calls SetUp itself to start from a fresh list.
        SetUp();
        list->SetAttribute(L"itemaltbk", L"true");
        if (c.scroll < 0) {
            list->SetFocus();
            ui->Key(VK_NEXT);
        } else {
            list->SetScrollPos({0, c.scroll}, false);
        }
        if (c.change != nullptr)
            c.change(*list);
        ui->Repaint();
        const int scroll = list->GetScrollPos().cy;
        EXPECT_EQ(scroll, c.scroll < 0 ? list->GetBody()->GetHeight() : c.scroll);

        // The expected stack: the first shown row starts at the body's top less the scroll, and
        // each shown row after it starts one pixel below the previous shown row's bottom.
        int top = kBodyTop - scroll;
        std::vector<int> shownBefore;  // the alternate colours count shown rows only
        for (int i = 0; i < list->GetCount(); ++i) {
            // shownBefore[i] counts the visible rows before i. The alternate fill follows this
            // count, not the index. For example, with row 2 hidden, row 6 has 5 shown before it,
            // so it is left unfilled.
            shownBefore.push_back(i == 0 ? 0 : shownBefore.back() + (list->GetItemAt(i - 1)->IsVisible() ? 1 : 0));
            if (!list->GetItemAt(i)->IsVisible())
                continue;
            EXPECT_EQ(RowRect(i).top, top) << "row " << i;
            top = RowRect(i).bottom + 1;
        }
        EXPECT_EQ(RowRect(c.topRow).top, kBodyTop);
        for (int i = c.topRow; i < c.topRow + 3; ++i) {
            const DWORD filled = shownBefore[i] % 2 == 0 ? kRowColour : 0x000000u;
            EXPECT_EQ(Shown(240, RowMiddle(i)), filled) << "row " << i;
        }
        // The row under the top one shows whole, so selecting it must not scroll.
        const int hit = c.topRow + 1;
        ui->Click(30, RowMiddle(hit));
        EXPECT_EQ(list->GetSelectedIndex(), hit);
        EXPECT_EQ(list->GetScrollPos().cy, scroll) << "the clicked row showed whole";
        EXPECT_EQ(Shown(240, RowMiddle(hit)), kSelectedColour);
        list->SetAttribute(L"itemaltbk", L"false");
    }
}

// Rows holding a badge 100 pixels in: a scroll may leave the badges of rows
// out of view behind, but each step that follows must leave every row that
// shows with its badge on it, found under the pointer. The taller list starts
// its scroll over while the rows it newly shows keep their rectangles.
TEST_F(ListWindow, TheChildrenOfEveryRowThatShowsFollowItThroughScrollsAndLayouts)
{
    list->RemoveAll();
    std::vector<CControlUI*> badges;
    for (int i = 0; i < 40; ++i) {
        auto* row = new CListContainerElementUI;
        // Height 20 keeps the 21-pixel pitch used by the other tests.
        row->SetFixedHeight(20);
        auto* badge = new CControlUI;
        badge->SetFloat(true);
        // The badge floats, so this position is relative to its row: 40 x 16 at (100, 2).
        badge->SetAttribute(L"pos", L"100,2,140,18");
        row->Add(badge);
        badges.push_back(badge);
        list->Add(row);
    }
    ui->Repaint();
    struct Step
    {
        const char* step;
        void (*change)(CListUI& list);
    };
    const Step steps[] = {
        {"page down", [](CListUI& l) { l.PageDown(); }},
        {"page down again", [](CListUI& l) { l.PageDown(); }},
        {"back to the top",
         [](CListUI& l) {
             l.SetScrollPos({0, 0});
         }},
        {"scrolled by five rows",
         [](CListUI& l) {
             l.SetScrollPos({0, 105});
         }},
        {"a row hidden and shown again",
         [](CListUI& l) {
             l.GetItemAt(8)->SetVisible(false);
             // The repaint between hide and show makes one layout run with the row hidden.
             ui->Repaint();
             l.GetItemAt(8)->SetVisible(true);
         }},
        {"a taller list", [](CListUI& l) { l.SetAttribute(L"pos", L"10,10,270,280"); }},
        {"a row added at the top", [](CListUI& l) { l.AddAt(new CListContainerElementUI, 0); }},
        {"as tall as before", [](CListUI& l) { l.SetAttribute(L"pos", L"10,10,270,250"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.step);
        step.change(*list);
        ui->Repaint();
        // Only rows that overlap the body's client area are checked. The badges of rows out of
        // view may lag behind.
        const RECT client = list->GetBody()->GetClientPos();
        for (CControlUI* badge : badges) {
            const RECT row = badge->GetParent()->GetPos();
            RECT common;
            if (!::IntersectRect(&common, &row, &client))
                continue;
            const RECT expected = {row.left + 100, row.top + 2, row.left + 140, row.top + 18};
            EXPECT_TRUE(::EqualRect(&badge->GetPos(), &expected)) << "row at " << row.top;
            // The middle of the badge must be found under the pointer only when that point lies
            // inside the body's client area.
            const POINT middle = {expected.left + 20, expected.top + 8};
            if (::PtInRect(&client, middle)) {
                EXPECT_EQ(ui->window.manager.FindControlAt(middle), badge) << "row at " << row.top;
            }
        }
    }
}

// Texts a window supplies for its text rows, one per row and column.
class ColumnTexts : public IListTextProviderUI
{
public:
    LPCWSTR GetItemText(CControlUI*, int index, int column) override
    {
        // std::list never moves its elements, so each returned pointer stays valid while more
        // texts are added.
        texts.push_back(L"WWWWWWWWWWWWWWWW" + std::to_wstring(index) + L"/" + std::to_wstring(column));
        return texts.back().c_str();
    }
    std::list<std::wstring> texts;
};

// Markup with links in the first column, nothing in the others.
class MarkupTexts : public IListTextProviderUI
{
public:
    // Every row gets the same markup in column 0 and an empty string in the other columns.
    LPCWSTR GetItemText(CControlUI*, int, int column) override { return column == 0 ? markup.c_str() : L""; }
    std::wstring markup;
};

TEST_F(ListWindow, TextRowsDrawTheProvidersTextsClearOfTheGridAndBoxRowsFillTheColumns)
{
    constexpr DWORD kGrid = 0xFF00FF;
    ColumnTexts provider;
    list->RemoveAll();
    list->SetTextProvider(&provider);
    list->SetAttribute(L"itemvlinesize", L"2");
    list->SetAttribute(L"itemvlinecolor", L"#FFFF00FF");
    list->SetAttribute(L"itemtextcolor", L"#FFFFFFFF");
    // Three text rows, then a box row with five cells for the four columns.
    for (int i = 0; i < 3; ++i)
        list->Add(new CListTextElementUI);
    auto* box = new CListHBoxElementUI;
    for (int i = 0; i < 5; ++i)
        box->Add(new CControlUI);
    list->Add(box);
    ui->Repaint();
    ui->Repaint();

    // The provider was asked for the third text row's last column, so text rows request every
    // column.
    EXPECT_NE(std::find(provider.texts.begin(), provider.texts.end(), L"WWWWWWWWWWWWWWWW2/3"), provider.texts.end());
    const ListItemStyle& style = *list->GetItemStyle();
    for (int column = 0; column < 3; ++column) {
        // The 2-pixel vertical line ends on the last pixel of each column.
        const int x = style.columns[column].right - 1;
        EXPECT_EQ(ui->Rgb(x, RowMiddle(0)), kGrid) << "line at the end of column " << column;
    }
    std::vector<LONG> cells;
    for (int i = 0; i < 4; ++i)
        cells.push_back(box->GetItemAt(i)->GetPos().left - 10);
    // Cells start at the column lefts. Cell 0 ends at 48, the column's 50 less the 2-pixel line.
    EXPECT_EQ(cells, (std::vector<LONG>{0, 50, 110, 180}));
    EXPECT_EQ(box->GetItemAt(0)->GetPos().right - 10, 48) << "short of the grid line";
    // The fifth cell has no column, so its rectangle stays empty.
    EXPECT_EQ(box->GetItemAt(4)->GetPos().right, 0) << "beyond the columns: not placed";

    list->SetTextProvider(nullptr);
    list->SetAttribute(L"itemvlinesize", L"0");
}

// Label rows measure their text unless a fixed size or the item height
// answers; a text row with markup keeps at most eight links and reports a
// click on one as "link" with its number.
TEST_F(ListWindow, RowsMeasureThemselvesAndTextRowsKeepEightLinks)
{
    list->RemoveAll();
    list->SetAttribute(L"itemheight", L"0");
    // Padding is left 6, top 2, right 4, bottom 3. An item height of 0 makes label rows measure
    // themselves.
    list->SetAttribute(L"itemtextpadding", L"6,2,4,3");
    CListLabelElementUI* measured = LabelRow(L"MMMM");
    CListLabelElementUI* fixed = LabelRow(L"MMMM");
    fixed->SetFixedWidth(100);
    fixed->SetFixedHeight(30);
    list->Add(measured);
    list->Add(fixed);
    const int fontHeight = ui->window.manager.GetDefaultFontInfo()->textMetrics.tmHeight;
    const SIZE size = measured->EstimateSize({500, 500});
    // The expected height is the font height + 8 + the top and bottom padding of 2 and 3.
    EXPECT_EQ(size.cy, fontHeight + 8 + 2 + 3);
    // 10 is the left and right padding (6 + 4). 4 * 5 is a lower bound for the four letters.
    EXPECT_GT(size.cx, 10 + 4 * 5) << "four wide letters and the padding";
    measured->SetText(L"MMMMMMMM");
    EXPECT_GT(measured->EstimateSize({500, 500}).cx, size.cx) << "a new text is measured again";
    EXPECT_EQ(fixed->EstimateSize({500, 500}).cx, 100);
    EXPECT_EQ(fixed->EstimateSize({500, 500}).cy, 30);

    list->RemoveAll();
    list->SetAttribute(L"itemheight", L"20");
    list->SetAttribute(L"itemtextpadding", L"0,0,0,0");
    list->SetAttribute(L"itemshowhtml", L"true");
    auto* links = new CListTextElementUI;
    ASSERT_TRUE(list->Add(links));
    // A row without a provider has no column text. A negative column also gives null.
    EXPECT_EQ(links->GetColumnText(0), nullptr) << "no column texts";
    EXPECT_EQ(links->GetColumnText(-1), nullptr);
    // The first column is wide enough for all ten links.
    auto* first = ui->Find<CListHeaderItemUI>(L"h0", L"ListHeaderItem");
    first->SetFixedWidth(230);
    MarkupTexts provider;
    // Ten links, t0 to t9. The row keeps eight of them.
    for (int i = 0; i < 10; ++i)
        provider.markup += L"{a t" + std::to_wstring(i) + L"}L" + std::to_wstring(i) + L"{/a} ";
    list->SetTextProvider(&provider);
    ui->Repaint();
    ui->Repaint();
    ASSERT_EQ(links->GetLinkCount(), 8);
    const RECT third = links->GetLinkRect(2);
    // Clicking the third link must report "link" with wParam 2, its zero-based number.
    ui->Click((third.left + third.right) / 2, (third.top + third.bottom) / 2);
    bool reported = false;
    for (const ReceivedNotify& n : ui->window.notifications)
        reported = reported || (n.type == L"link" && n.wParam == 2);
    EXPECT_TRUE(reported);
    list->SetTextProvider(nullptr);
    first->SetFixedWidth(50);
    list->SetAttribute(L"itemshowhtml", L"false");
}

// A window that closes under a press on a row's link ends the press with a
// release that is no click of the user's: no "link".
TEST(ListRowLinksClosing, AWindowClosingUnderAPressOnARowsLinkReportsNoLink)
{
    // Uses its own window, since the window is closed inside this test.
    ClickableTestWindow window({1150, 300}, kSkin, L"<Font id=\"0\" name=\"微软雅黑\" size=\"14\" default=\"true\"/>");
    auto* list = window.Find<CListUI>(L"list", L"List");
    ASSERT_NE(list, nullptr);
    list->SetAttribute(L"itemshowhtml", L"true");
    MarkupTexts provider;
    provider.markup = L"{a t0}L0{/a} {a t1}L1{/a}";
    list->SetTextProvider(&provider);
    auto* row = new CListTextElementUI;
    ASSERT_TRUE(list->Add(row));
    // Repaints until the row has laid out both of its links, and fails if that never happens.
    ASSERT_TRUE(window.window.PumpUntil([&] {
        window.Repaint();
        return row->GetLinkCount() == 2;
    }));
    const RECT link = row->GetLinkRect(1);
    // The press has no release. WM_CLOSE comes while the button is still down.
    window.Press((link.left + link.right) / 2, (link.top + link.bottom) / 2);
    window.TakeNotifications();
    window.window.Send(WM_CLOSE);
    for (const std::wstring& note : window.TakeNotifications())
        EXPECT_EQ(note.rfind(L"link", 0), std::wstring::npos) << testing::PrintToString(note);
    list->SetTextProvider(nullptr);
}

TEST_F(ListWindow, DoubleClickAndReturnActivateAndTheWheelCanSelect)
{
    // The first click selects row 1. Draining afterwards leaves only the double click and Return
    // to count.
    ui->Click(240, RowMiddle(1));
    ui->TakeNotifications();
    ui->Post(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(240, RowMiddle(1)));
    ui->Post(WM_LBUTTONUP, 0, MAKELPARAM(240, RowMiddle(1)));
    ui->Key(VK_RETURN);
    Notes activations;
    for (const std::wstring& n : ui->TakeNotifications()) {
        if (n.rfind(L"itemactivate", 0) == 0)
            activations.push_back(n);
    }
    EXPECT_EQ(activations.size(), 2u);

    list->SetAttribute(L"scrollselect", L"true");
    const POINT overRow = ui->ToScreen(240, RowMiddle(1));
    // One notch down is -WHEEL_DELTA in the high word. WM_MOUSEWHEEL carries screen coordinates,
    // hence ToScreen.
    ui->Post(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(overRow.x, overRow.y));
    EXPECT_EQ(list->GetSelectedIndex(), 2) << "a notch down selects the next row";
    list->SetAttribute(L"scrollselect", L"false");
    const int before = list->GetScrollPos().cy;
    ui->Post(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(overRow.x, overRow.y));
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_GT(list->GetScrollPos().cy, before) << "without it the notch scrolls";
}

TEST_F(ListWindow, HeaderItemsGiveTheColumnsAlsoScrolledAndHidden)
{
    // The widths 50, 60, 70 and 80 give these edges.
    EXPECT_EQ(Columns(), (std::vector<LONG>{0, 50, 50, 110, 110, 180, 180, 260}));

    // A last column wider than the body gives the horizontal bar room for 30.
    auto* h3 = ui->Find<CListHeaderItemUI>(L"h3", L"ListHeaderItem");
    ASSERT_NE(h3, nullptr);
    h3->SetFixedWidth(120);
    list->EnableScrollBar(true, true);
    ui->Repaint();
    list->SetScrollPos({30, 0}, false);
    // With a scroll of 30, every edge moves 30 to the left. The last column is now 150..270, 120
    // wide.
    const std::vector<LONG> scrolled = {-30, 20, 20, 80, 80, 150, 150, 270};
    EXPECT_EQ(Columns(), scrolled) << "the scroll moves every column";
    EXPECT_EQ(ui->Find(L"h0")->GetPos().left, 10 - 30) << "and the header's items with them";
    // A layout at the same rectangle must keep the horizontal shift.
    list->SetPos(list->GetPos(), false);
    EXPECT_EQ(Columns(), scrolled) << "a layout at the same size keeps the shift";
    // Restores the scroll, the bar and the width for the tests that follow.
    list->SetScrollPos({0, 0}, false);
    list->EnableScrollBar(true, false);
    h3->SetFixedWidth(80);

    // With the header hidden, its items still give the columns.
    list->GetHeader()->SetVisible(false);
    ui->Repaint();
    EXPECT_EQ(Columns(), (std::vector<LONG>{0, 50, 50, 110, 110, 180, 180, 260}));
    EXPECT_EQ(RowRect(0).top, 10) << "the rows take the hidden header's place";
}

TEST_F(ListWindow, AlternateRowsLeaveEveryOtherRowUnfilled)
{
    list->SetAttribute(L"itemaltbk", L"true");
    EXPECT_EQ(Shown(240, RowMiddle(0)), kRowColour);
    // Row 1 is an odd row and gets no fill.
    EXPECT_EQ(Shown(240, RowMiddle(1)), 0x000000u) << "the window's black shows through";
    EXPECT_EQ(Shown(240, RowMiddle(2)), kRowColour);
    list->SelectItem(1, false, false);
    EXPECT_EQ(Shown(240, RowMiddle(1)), kSelectedColour) << "selected still fills an odd row";
    list->SetAttribute(L"itemaltbk", L"false");
    // Clears the selection and the alternate fill for the other tests.
    list->SelectItem(-1, false, false);
    EXPECT_EQ(Shown(240, RowMiddle(1)), kRowColour);
}

TEST_F(ListWindow, ExpandingAndCollapsingARowAreReported)
{
    // The row is named so the notifications carry "opening".
    auto* row = new CListContainerElementUI;
    row->SetName(L"opening");
    row->SetExpandable(true);
    list->Add(row);
    ui->TakeNotifications();
    ASSERT_TRUE(row->Expand(true));
    ASSERT_TRUE(row->Expand(false));
    Notes relevant;
    for (const std::wstring& n : ui->TakeNotifications()) {
        if (n.rfind(L"item", 0) == 0)
            relevant.push_back(n);
    }
    EXPECT_EQ(relevant, (Notes{L"itemexpand opening", L"itemcollapse opening"}));
}

TEST_F(ListWindow, DraggingASeparatorWidensItsColumnWithoutAHeaderClick)
{
    auto* h1 = ui->Find<CListHeaderItemUI>(L"h1", L"ListHeaderItem");
    ASSERT_NE(h1, nullptr);
    const int y = 25;
    // h1 covers 50..110 relative to the list, so its strip is 106..110, or 116..120 in the client
    // area. y = 25 lies in the header, which spans 10..40.
    ui->Press(10 + 108, y);  // inside h1's 4-pixel strip at 106..110
    ui->MoveTo(10 + 128, y, MK_LBUTTON);
    ui->Release(10 + 128, y);
    ui->Repaint();
    // Dragging 20 to the right widens h1 from 60 to 80. The columns after it move 20 to the right.
    EXPECT_EQ(h1->GetFixedWidth(), 80);
    EXPECT_EQ(Columns(), (std::vector<LONG>{0, 50, 50, 130, 130, 200, 200, 280}));
    Notes notes = ui->TakeNotifications();
    for (const std::wstring& n : notes)
        EXPECT_NE(n.rfind(L"headerclick", 0), 0u) << "a drag is no click";

    // A press and release inside h0 with no drag is reported as a header click.
    ui->Click(10 + 20, y);
    notes = ui->TakeNotifications();
    EXPECT_NE(std::find(notes.begin(), notes.end(), L"headerclick h0"), notes.end());
    // Restores h1's width for the other tests.
    h1->SetFixedWidth(60);
}

// ---- The list's own layout ------------------------------------------------------------

// The list stacks its header and its body as a vertical layout: the
// header's padding and the body's fixed height, padding, minimum and maximum
// all count. Rectangles are relative to the list's top-left corner.
struct ListLayoutCase
{
    const wchar_t* name;
    const wchar_t* listAttributes;
    const wchar_t* headerAttributes;
    const wchar_t* bodyAttributes;
    // Given relative to the list's top-left corner.
    RECT header;  // unused when the header is hidden
    RECT body;
};

TEST(ListLayout, HeaderAndBodyTakeTheirPaddingsAndHeights)
{
    // Padded header: padding 4,6,4,2 puts the header at 4..256 and 6..36, and the body starts 2
    // below at 38. Fixed body: 5 below the header, 100 tall, so 35..135. The maximum caps the body
    // at 150, so 30..180. With a 220 header, only 20 is left, but the minimum of 50 carries the
    // body to 270, past the list's bottom at 240. Hidden header: the body starts at its padding of
    // 5.
    const ListLayoutCase cases[] = {
        {L"padded header", L"", L"height=\"30\" padding=\"4,6,4,2\"", L"", {4, 6, 256, 36}, {0, 38, 260, 240}},
        {L"fixed-height body",
         L"",
         L"height=\"30\"",
         L"height=\"100\" padding=\"0,5,0,0\"",
         {0, 0, 260, 30},
         {0, 35, 260, 135}},
        {L"body with a maximum", L"", L"height=\"30\"", L"maxheight=\"150\"", {0, 0, 260, 30}, {0, 30, 260, 180}},
        {L"body with a minimum", L"", L"height=\"220\"", L"minheight=\"50\"", {0, 0, 260, 220}, {0, 220, 260, 270}},
        {L"hidden header", L"header=\"hidden\"", L"height=\"30\"", L"padding=\"0,5,0,0\"", {}, {0, 5, 260, 240}},
    };
    for (const ListLayoutCase& c : cases) {
        // Each case builds its own window. The header holds one 50-wide item, so every case has
        // one column, 50 wide.
        const std::wstring skin = std::wstring(L"<List name=\"list\" float=\"true\" pos=\"10,10,270,250\" ") +
                                  c.listAttributes + L"><ListHeader name=\"header\" " + c.headerAttributes +
                                  L"><ListHeaderItem width=\"50\"/></ListHeader></List>";
        ClickableTestWindow ui(kScreenPlace, skin);
        auto* list = ui.Find<CListUI>(L"list", L"List");
        ASSERT_NE(list, nullptr) << c.name;
        // The body's attributes are set after the skin loads, and the repaint lays the body out
        // again.
        list->GetBody()->SetAttributeList(c.bodyAttributes);
        ui.Repaint();
        auto edges = [](RECT r) { return std::vector<LONG>{r.left, r.top, r.right, r.bottom}; };
        // Offsets the rectangle by the list's origin at (10, 10).
        auto relative = [&edges](RECT r) {
            ::OffsetRect(&r, -10, -10);
            return edges(r);
        };
        EXPECT_EQ(relative(list->GetBody()->GetPos()), edges(c.body)) << c.name;
        if (list->GetHeader()->IsVisible()) {
            EXPECT_EQ(relative(list->GetHeader()->GetPos()), edges(c.header)) << c.name;
        }
        EXPECT_EQ(list->GetItemStyle()->columnCount, 1) << c.name;
        EXPECT_EQ(list->GetItemStyle()->columns[0].right - list->GetItemStyle()->columns[0].left, 50) << c.name;
    }
}

}  // namespace
