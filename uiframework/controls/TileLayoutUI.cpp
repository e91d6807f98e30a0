// The tile layout's grid.

#include "controls/TileLayoutUI.h"

#include <algorithm>
#include <cwchar>

#include "controls/LayoutArea.h"
#include "core/AttributeValues.h"

namespace CalUI {

namespace {

// The share of `free` room that each of the `count` - 1 gaps between `count`
// cells gets; 0 when there is no gap or no room.
LayoutSum SharedGap(LayoutSum free, LayoutSum count)
{
    // Integer division drops the remainder: free 31 over 4 cells gives 31 / 3 = 10 per gap.
    // Negative free room, where the cells are wider than the space, also gives 0.
    return count < 2 ? 0 : std::max<LayoutSum>(free / (count - 1), 0);
}

}  // namespace

LPCWSTR CTileLayoutUI::GetClass() const { return L"TileLayout"; }

void* CTileLayoutUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, L"TileLayout") == 0)
        return this;
    return CContainerUI::GetInterface(name);
}

// ---- Settings -------------------------------------------------------------------

SIZE CTileLayoutUI::GetItemSize() const { return m_itemSize; }

void CTileLayoutUI::SetItemSize(SIZE size)
{
    // An unchanged size does not ask for another layout pass.
    if (size.cx == m_itemSize.cx && size.cy == m_itemSize.cy)
        return;
    m_itemSize = size;
    RequestUpdate();
}

int CTileLayoutUI::GetColumns() const { return m_columns; }

void CTileLayoutUI::SetColumns(int columns)
{
    // Negative counts are ignored. Zero is accepted: with zero columns, the fill-rows layout works
    // out the column count from the client width.
    if (columns < 0)
        return;
    m_columns = columns;
    RequestUpdate();
}

int CTileLayoutUI::GetRows() const { return m_rows; }

void CTileLayoutUI::SetRows(int rows)
{
    // Zero rows picks the fill-rows layout in SetPos. Any positive count picks the column-major
    // layout with exactly that many rows.
    if (rows < 0)
        return;
    m_rows = rows;
    RequestUpdate();
}

int CTileLayoutUI::GetChildVPadding() const { return m_childVPadding; }

void CTileLayoutUI::SetChildVPadding(int padding)
{
    // Negative vertical padding is stored as 0.
    m_childVPadding = std::max(padding, 0);
    RequestUpdate();
}

int CTileLayoutUI::GetColumnCount() const { return m_columnCount; }
int CTileLayoutUI::GetRowCount() const { return m_rowCount; }

void CTileLayoutUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    // The counts are read with _wtoi, so a non-numeric value sets 0.
    if (std::wcscmp(name, L"itemsize") == 0)
        SetItemSize(ParseSizeValue(value));
    else if (std::wcscmp(name, L"columns") == 0)
        SetColumns(_wtoi(value));
    else if (std::wcscmp(name, L"rows") == 0)
        SetRows(_wtoi(value));
    else if (std::wcscmp(name, L"childvpadding") == 0)
        SetChildVPadding(_wtoi(value));
    else
        CContainerUI::SetAttribute(name, value);
}

// ---- Children -------------------------------------------------------------------

// Also refuses children beyond the cells when "columns" or "rows" shrank the
// grid after it was filled.
bool CTileLayoutUI::IsFull() const
{
    // The product is taken in LayoutSum. If either setting is 0, cells is 0 and the grid never
    // counts as full. Example: 3 columns by 2 rows refuses a seventh child.
    const LayoutSum cells = LayoutSum{m_columns} * m_rows;
    return cells >= 1 && m_items.GetCount() >= cells;
}

bool CTileLayoutUI::AddAt(CControlUI* control, int index)
{
    // Null controls are refused, as is any control once the grid is full.
    if (control == nullptr || IsFull())
        return false;
    return CContainerUI::AddAt(control, index);
}

// ---- Layout ---------------------------------------------------------------------

SIZE CTileLayoutUI::CellSize() const
{
    // A negative item size lays out as a zero-sized cell.
    return SIZE{std::max<LONG>(m_itemSize.cx, 0), std::max<LONG>(m_itemSize.cy, 0)};
}

int CTileLayoutUI::CountPlacedChildren() const
{
    int count = 0;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const CControlUI* child = ChildAt(i);
        // Only visible, non-floating children take a cell in the fill-rows layout.
        if (child->IsVisible() && !child->IsFloat())
            ++count;
    }
    return count;
}

void CTileLayoutUI::SetPos(RECT rc, bool invalidate)
{
    if (KeepsLayout(rc, invalidate))
        return;
    ResetBarsForNewSize(rc);
    CControlUI::SetPos(rc, invalidate);
    const LayoutArea area = LayoutAreaOf(*this);
    // With no children, the scroll range collapses to nothing and no cell math is done.
    if (m_items.IsEmpty()) {
        UpdateScrollBars(area.client, 0, 0);
        return;
    }
    // Rows below 1 fill row by row, with the column count fixed or taken from the width. Otherwise
    // cells fill column by column down the fixed rows.
    if (m_rows < 1)
        LayOutFillingRows(area);
    else
        LayOutFillingColumns(area);
    KeepLayoutUnchanged();
}

void CTileLayoutUI::LayOutFillingRows(const LayoutArea& area)
{
    const LayoutSum width = LayoutSum{area.client.right} - area.client.left;
    const SIZE cell = CellSize();
    const LayoutSum hg = m_childPadding;
    const LayoutSum vg = m_childVPadding;
    const LayoutSum placed = CountPlacedChildren();

    LayoutSum columns = m_columns;
    LayoutSum neededWidth = width;
    // Example of automatic columns: width 330, cells 100 wide, padding 10 gives (330 + 10) / 110 =
    // 3 columns. A width below one cell keeps 1 column and asks for the cell's width, so the bar
    // can scroll to it.
    if (m_columns == 0) {
        if (width < cell.cx) {
            columns = 1;
            neededWidth = cell.cx;
        } else {
            // Cells of no width with no padding: as many columns as pixels.
            columns = (width + hg) / std::max<LayoutSum>(cell.cx + hg, 1);
        }
    }
    // At least one column keeps the divisions below from dividing by zero.
    columns = std::max<LayoutSum>(columns, 1);

    LayoutSum gap = 0;
    // Positive padding is the gap as given. Without padding, the leftover width is spread between
    // the columns. Example: width 450 and cells of 100 give 4 columns, with 50 / 3 = 16 pixels
    // between them.
    if (columns >= 2 && hg >= 1) {
        gap = hg;
    } else if (columns >= 2) {
        const LayoutSum cellsWidth = columns * cell.cx;
        // Fixed columns spread over the whole available width when no horizontal bar shows or the
        // cells overflow the client.
        const bool wholeContent = m_columns != 0 && (!IsBarShown(m_horizontalScrollBar) || width < cellsWidth);
        gap = SharedGap((wholeContent ? area.available.cx : width) - cellsWidth, columns);
    }
    if (m_columns != 0) {
        const LayoutSum shown = std::min(placed, columns);
        // With fixed columns, the width asked for covers only the columns in use: 2 placed
        // children in 5 columns need 2 cells and 1 gap. With none placed, the result clamps to 0.
        neededWidth = std::max<LayoutSum>(shown * cell.cx + (shown - 1) * gap, 0);
    }
    // Rows round up: 7 children in 3 columns give 6 / 3 + 1 = 3 rows. With 0 placed, -1 / 3
    // truncates to 0, which still gives 1 row.
    const LayoutSum rows = std::max<LayoutSum>((placed - 1) / columns + 1, 1);
    const LayoutSum neededHeight = rows * cell.cy + (rows - 1) * vg;
    m_columnCount = ToRectRange(columns);
    m_rowCount = ToRectRange(rows);

    // k counts only placed children, so hidden and floating ones leave no hole in the grid.
    LayoutSum k = 0;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* child = ChildAt(i);
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        const LayoutSum row = k / columns;
        const LayoutSum column = k % columns;
        // The scroll position is subtracted so the grid moves under the client rectangle.
        PlaceInCell(child, area.client.left + (cell.cx + gap) * column - area.scrollPos.cx,
                    area.client.top + (cell.cy + vg) * row - area.scrollPos.cy);
        ++k;
    }
    UpdateScrollBars(area.client, ToRectRange(neededWidth), ToRectRange(neededHeight));
}

void CTileLayoutUI::LayOutFillingColumns(const LayoutArea& area)
{
    const LayoutSum width = LayoutSum{area.client.right} - area.client.left;
    const LayoutSum height = LayoutSum{area.client.bottom} - area.client.top;
    const SIZE cell = CellSize();
    const LayoutSum hg = m_childPadding;
    const LayoutSum vg = m_childVPadding;
    const LayoutSum rows = m_rows;

    LayoutSum rowGap = 0;
    // Row gaps follow the same rule as the fill-rows column gaps. Here the bar test applies
    // whatever the column setting.
    if (rows >= 2 && vg >= 1) {
        rowGap = vg;
    } else if (rows >= 2) {
        const LayoutSum cellsHeight = rows * cell.cy;
        const bool wholeContent = !IsBarShown(m_verticalScrollBar) || height < cellsHeight;
        rowGap = SharedGap((wholeContent ? area.available.cy : height) - cellsHeight, rows);
    }
    // Hidden children keep their cells, so every child counts.
    const LayoutSum columns =
        std::max<LayoutSum>(m_columns != 0 ? m_columns : (m_items.GetCount() - 1 + rows) / rows, 1);
    // Automatic columns round up: 7 children in 3 rows give (7 - 1 + 3) / 3 = 3 columns. The width
    // asked for always counts the padding, never a spread gap.
    const LayoutSum neededWidth = columns * cell.cx + (columns - 1) * hg;
    LayoutSum gap = 0;
    // Free width is spread between columns only when every column fits. Otherwise the cells touch.
    if (columns >= 2 && hg >= 1)
        gap = hg;
    else if (columns >= 2 && width >= columns * cell.cx)
        gap = SharedGap(width - columns * cell.cx, columns);
    m_columnCount = ToRectRange(columns);
    m_rowCount = ToRectRange(rows);

    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* child = ChildAt(i);
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        // Position comes from the child's index, not from a count of placed children. Hidden and
        // floating children therefore still occupy their cell. Example: with 3 rows, child 4 sits
        // in column 1, row 1.
        PlaceInCell(child, area.client.left + (cell.cx + gap) * (i / rows) - area.scrollPos.cx,
                    area.client.top + (cell.cy + rowGap) * (i % rows) - area.scrollPos.cy);
    }
    // The grid never needs more height than it has.
    UpdateScrollBars(area.client, ToRectRange(neededWidth), ToRectRange(height));
}

// The child's padding narrows the cell and then, once more, its rectangle.
void CTileLayoutUI::PlaceInCell(CControlUI* child, LayoutSum cellLeft, LayoutSum cellTop) const
{
    const SIZE cell = CellSize();
    const RECT pad = child->GetPadding();
    // The width is limited by the child's maximum and never drops below 0.
    const LayoutSum width =
        std::max<LayoutSum>(std::min<LayoutSum>(LayoutSum{cell.cx} - pad.left - pad.right, child->GetMaxWidth()), 0);
    const LayoutSum height =
        std::max<LayoutSum>(std::min<LayoutSum>(LayoutSum{cell.cy} - pad.top - pad.bottom, child->GetMaxHeight()), 0);
    LayoutSum offsetX = 0;
    // Alignment offsets are measured against the full cell, not the padded width.
    if (m_childAlign == UIChildAlign::Center)
        offsetX = (cell.cx - width) / 2;
    else if (m_childAlign == UIChildAlign::Right)
        offsetX = cell.cx - width;
    LayoutSum offsetY = 0;
    if (m_childVAlign == UIChildVAlign::Center)
        offsetY = (cell.cy - height) / 2;
    else if (m_childVAlign == UIChildVAlign::Bottom)
        offsetY = cell.cy - height;
    const LayoutSum left = cellLeft + offsetX;
    const LayoutSum top = cellTop + offsetY;
    // Example: a 100-wide cell with padding 5 on each side gives width 90. Centring adds (100 -
    // 90) / 2 = 5, so the rectangle runs from cellLeft + 10 to cellLeft + 90, which is 80 pixels.
    child->SetPos(RectInRange(left + pad.left, top + pad.top, left + width - pad.right, top + height - pad.bottom),
                  false);
}

}  // namespace CalUI
