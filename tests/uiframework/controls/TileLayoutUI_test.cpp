// The tile layout: the grid it makes of its children for the cell sizes,
// gaps, counts and modes of its skin attributes, and the children a full
// grid refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "GeometryText.h"
#include "LayoutTestControls.h"
#include "ManagedWindow.h"
#include "controls/TileLayoutUI.h"

using namespace CalUI;

namespace {

// A skin document of one tile layout with `count` children; the children
// listed in `hidden` are invisible.
std::wstring Tiles(const std::wstring& attributes, int count, std::vector<int> hidden = {},
                   const std::wstring& childAttributes = L"")
{
    // The attributes are pasted into the TileLayout tag as they stand, so callers pass them
    // already quoted, for example itemsize=\"80,80\".
    std::wstring xml = L"<Window><TileLayout " + attributes + L">";
    for (int i = 0; i < count; ++i) {
        // A child is hidden when its index appears anywhere in `hidden`, so an index listed twice
        // hides it just once.
        const bool invisible = std::find(hidden.begin(), hidden.end(), i) != hidden.end();
        xml += L"<Control " + childAttributes + (invisible ? L" visible=\"false\"" : L"") + L"/>";
    }
    return xml + L"</TileLayout></Window>";
}

// One row of the layout table: the skin, the rectangle the layout is given, and the grid it must
// produce.
struct TileCase
{
    const char* what;
    std::wstring xml;
    RECT at;
    // Only the children listed here are checked, so a case names just the cells that show its
    // point.
    std::vector<std::pair<int, RECT>> cells;  // child index and its rectangle
    int columns;
    int rows;
    // Stays zero for cases without a scroll bar. In the first case, 13 tiles in 6 columns make 3
    // rows: 3*251 + 2*33 = 819 pixels of content in a 600-pixel layout, which leaves 219 to
    // scroll.
    SIZE scrollRange = {0, 0};
};

class TileLayout : public testing::Test
{
protected:
    // One window serves the whole suite; every layout is built detached from it, and each test
    // deletes what it builds.
    static void SetUpTestSuite() { window = new ManagedWindow; }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }

    // Returns null when the skin does not build or its root is not a tile layout, so callers
    // assert before use.
    static CTileLayoutUI* Build(const std::wstring& xml)
    {
        CControlUI* built = BuildDetached(*window, xml.c_str());
        return built != nullptr ? static_cast<CTileLayoutUI*>(built->GetInterface(L"TileLayout")) : nullptr;
    }

    static ManagedWindow* window;
};

ManagedWindow* TileLayout::window = nullptr;

}  // namespace

TEST_F(TileLayout, ArrangesChildrenInAGridOfCells)
{
    // In the second case, 5 columns of 80 fit in 430 with 30 pixels over; these are split among
    // the 4 gaps at 7 each (rounded down), so child 1 starts at 87, child 4 at 348, and 2 pixels
    // stay empty at the right. In the fixed-columns case, 400 - 3*80 = 160 is split between 2
    // gaps, so child 1 starts at 160.
    const TileCase cases[] = {
        {"the all-games page: six columns, 13 tiles need 819 pixels",
         Tiles(L"itemsize=\"139,251\" childpadding=\"40\" childvpadding=\"33\" vscrollbar=\"true\"", 13),
         {0, 0, 1056, 600},
         {{0, {0, 0, 139, 251}}, {5, {895, 0, 1034, 251}}, {6, {0, 284, 139, 535}}, {12, {0, 568, 139, 819}}},
         6,
         3,
         {0, 219}},
        {"without child padding the free width is shared between the columns",
         Tiles(L"itemsize=\"80,80\"", 5),
         {0, 0, 430, 100},
         {{1, {87, 0, 167, 80}}, {4, {348, 0, 428, 80}}},
         5,
         1},
        {"a layout narrower than a cell has one column as wide as the cell",
         Tiles(L"itemsize=\"80,80\" hscrollbar=\"true\"", 2),
         {0, 0, 50, 200},
         {{0, {0, 0, 80, 80}}, {1, {0, 80, 80, 160}}},
         1,
         2,
         {30, 0}},
        {"fixed columns share the room left",
         Tiles(L"itemsize=\"80,80\" columns=\"3\"", 4),
         {0, 0, 400, 300},
         {{1, {160, 0, 240, 80}}, {3, {0, 80, 80, 160}}},
         3,
         2},
        {"filling rows, later children move up into a hidden child's cell",
         Tiles(L"itemsize=\"80,80\" childpadding=\"10\" childvpadding=\"10\"", 4, {1}),
         {0, 0, 400, 300},
         {{0, {0, 0, 80, 80}}, {3, {180, 0, 260, 80}}},
         4,
         1},
        {"filling columns, a hidden child keeps its cell empty",
         Tiles(L"itemsize=\"80,80\" childpadding=\"10\" childvpadding=\"10\" rows=\"2\"", 4, {1}),
         {0, 0, 400, 300},
         {{0, {0, 0, 80, 80}}, {2, {90, 0, 170, 80}}, {3, {90, 90, 170, 170}}},
         2,
         2},
        {"alignment and padding inside the cell",
         L"<Window><TileLayout itemsize=\"80,80\" childalign=\"center\" childvalign=\"vcenter\">"
         L"<Control maxwidth=\"40\" maxheight=\"20\"/><Control padding=\"5,5,5,5\"/></TileLayout></Window>",
         {0, 0, 400, 300},
         {{0, {20, 30, 60, 50}}, {1, {90, 10, 150, 70}}},
         5,
         1},
        {"cells of no size without padding",
         Tiles(L"itemsize=\"0,0\"", 3),
         {0, 0, 400, 300},
         {{2, {2, 0, 2, 0}}},
         400,
         1},
        {"a single number leaves the height 0",
         Tiles(L"itemsize=\"80\"", 3),
         {0, 0, 400, 300},
         {{1, {80, 0, 160, 0}}},
         5,
         1},
        {"a negative width counts as 0",
         Tiles(L"itemsize=\"-50,80\"", 3),
         {0, 0, 400, 300},
         {{2, {2, 0, 2, 80}}},
         400,
         1},
        {"no room and cells of no size keep one column",
         Tiles(L"itemsize=\"0\"", 3),
         {0, 0, 0, 300},
         {{2, {0, 0, 0, 0}}},
         1,
         3},
    };
    // SCOPED_TRACE puts the case's description on every failure, because the loop runs all the
    // cases in one test.
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTileLayoutUI* tiles = Build(c.xml);
        ASSERT_NE(nullptr, tiles);
        // Giving the layout a rectangle is what places its children, so the cells can be read back
        // at once.
        tiles->SetPos(c.at, false);
        for (const auto& [index, rect] : c.cells)
            EXPECT_EQ(rect, tiles->GetItemAt(index)->GetPos()) << "child " << index;
        EXPECT_EQ(c.columns, tiles->GetColumnCount());
        EXPECT_EQ(c.rows, tiles->GetRowCount());
        EXPECT_EQ(c.scrollRange, tiles->GetScrollRange());
        // Deleting each layout before the next case means no case sees children or sizes left by
        // an earlier one.
        tiles->Delete();
    }
}

TEST_F(TileLayout, ItemSizeReadsMissingNumbersAsZero)
{
    const std::pair<LPCWSTR, SIZE> cases[] = {
        {L"139,251", {139, 251}}, {L"80", {80, 0}}, {L"", {0, 0}}, {L"-50,80", {-50, 80}}, {L"7,", {7, 0}},
    };
    // A single layout is reused on purpose: each value replaces the whole size. So "80" after
    // "139,251" yields 80,0, not 80,251.
    CTileLayoutUI tiles;
    for (const auto& [value, size] : cases) {
        tiles.SetAttribute(L"itemsize", value);
        EXPECT_EQ(size, tiles.GetItemSize()) << value;
    }
}

TEST_F(TileLayout, AFullGridRefusesChildren)
{
    CTileLayoutUI* grid = Build(Tiles(L"columns=\"3\" rows=\"2\"", 6));
    ASSERT_NE(nullptr, grid);
    // A refused child stays with the test; the same object is offered again once a slot is free.
    auto* extra = new CControlUI;
    EXPECT_FALSE(grid->Add(extra)) << "a seventh child";
    EXPECT_FALSE(grid->AddAt(extra, 0));
    EXPECT_FALSE(grid->Add(nullptr));
    // Removing the sixth child leaves five, which frees one of the 3*2 slots, so the insert at the
    // front then succeeds.
    grid->RemoveAt(5);
    EXPECT_TRUE(grid->AddAt(extra, 0));
    grid->Delete();

    // The skin applies the counts after the children: the grid holds seven
    // and takes no more.
    CTileLayoutUI* over = Build(Tiles(L"columns=\"3\" rows=\"2\"", 7));
    ASSERT_NE(nullptr, over);
    ASSERT_EQ(7, over->GetCount());
    auto* another = new CControlUI;
    EXPECT_FALSE(over->Add(another));
    // A negative count is ignored, so the limit stays at 3 columns by 2 rows and the grid is still
    // full.
    over->SetColumns(-1);
    EXPECT_EQ(3, over->GetColumns()) << "negative counts are ignored";
    // With no row count the grid has no capacity limit, so the child refused just above is now
    // taken.
    over->SetRows(0);
    EXPECT_TRUE(over->Add(another)) << "without rows there is no limit";
    over->Delete();
}

// A layout whose item count tells of items held elsewhere (as a list's tells
// of its body's rows) places the children it holds itself all the same.
TEST_F(TileLayout, PlacesItsOwnChildrenWhateverItsItemCountTells)
{
    // Reports no items, so a layout that counted its children through GetCount would place none of
    // them.
    struct ItemsElsewhere : CTileLayoutUI
    {
        int GetCount() const override { return 0; }
    };
    CTileLayoutUI plain;
    ItemsElsewhere elsewhere;
    for (CTileLayoutUI* layout : {&plain, static_cast<CTileLayoutUI*>(&elsewhere)}) {
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(layout->Add(new CControlUI));
        layout->SetAttribute(L"itemsize", L"30,30");
        layout->SetPos(RECT{0, 0, 100, 100}, false);
    }
    // In 100 pixels, 3 cells of 30 fit with 10 to spare, which gives 5 between each pair: x = 0,
    // 35 and 70. The fourth child wraps to y = 30 because there is no vertical gap.
    const std::vector<RECT> expected = {
        {0, 0, 30, 30}, {35, 0, 65, 30}, {70, 0, 100, 30}, {0, 30, 30, 60}, {35, 30, 65, 60}};
    EXPECT_EQ(ChildRects(plain), expected);
    std::vector<RECT> own;
    // The positions are read child by child through GetItemAt, since this layout's own count
    // claims it has none.
    for (int i = 0; i < 5; ++i)
        own.push_back(elsewhere.GetItemAt(i)->GetPos());
    EXPECT_EQ(own, expected);
}
