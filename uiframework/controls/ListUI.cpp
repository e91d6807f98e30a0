/*
 * A list made of a vertical layout holding a header at index 0 and a CListBodyUI at index 1. Rows
 * added to the list go through m_rows into the body. The list owns the item style that rows read,
 * copies column rectangles from the header into it after each layout and horizontal scroll, and
 * tracks the selected and expanded indices. It turns keys and the wheel into scrolling or
 * selection. The body stacks rows top to bottom and scrolls by moving them, placing fully only
 * rows that show. PaintListRows paints only rows reaching the painted area, starting from a binary
 * search when every row is stacked.
 */
#include "controls/ListUI.h"

#include <algorithm>
#include <cwchar>

#include "controls/ListHeaderUI.h"
#include "core/ScrollBarUI.h"
#include "core/AttributeValues.h"
#include "core/ClipGuard.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

bool Meets(const RECT& a, const RECT& b)
{
    RECT common;
    // True only when the two rectangles share a non-empty area.
    return ::IntersectRect(&common, &a, &b) != FALSE;
}

// When the minimum exceeds the maximum, the maximum wins.
int Clamp(int value, int minimum, int maximum) { return std::min(std::max(value, minimum), maximum); }

bool IsShown(const CScrollBarUI* bar) { return bar != nullptr && bar->IsVisible(); }

// Draws the separator below a row, inside its bottom padding. With a bottom of 130, padding 2 and
// a size of 3, the box is 132..135 and the line sits at y 133.
void PaintRowLine(CControlUI& body, CControlUI& row, const ListItemStyle& style, HDC hdc, const RECT& paint)
{
    const RECT r = row.GetPos();
    const RECT pad = row.GetPadding();
    const RECT box = {r.left, r.bottom + pad.bottom, r.right, r.bottom + pad.bottom + style.hLineSize};
    if (!Meets(box, paint))
        return;
    const int y = box.top + style.hLineSize / 2;
    const RECT line = {r.left, y, r.right, y};
    CSkinPainter::DrawLineSegment(hdc, line, style.hLineSize, body.AdjustColor(style.hLineColor));
}

}  // namespace

// Returns false once the stop control is met or a child's Paint returns false, so the caller stops
// painting too.
bool PaintListRows(CContainerUI& body, const ListItemStyle* style, HDC hdc, const RECT& paint, CControlUI* stopControl,
                   int firstRow, bool stacked)
{
    RECT visible;
    if (!::IntersectRect(&visible, &paint, &body.GetPos()))
        return true;
    CClipGuard clip;
    CClipGuard::ClipRect(hdc, visible, clip);
    // The body is painted as a plain control: its own override would lead back here, and its
    // children are painted below.
    body.CControlUI::OnPaint(hdc, paint, stopControl);

    const RECT client = body.GetClientPos();
    RECT clientPaint;
    if (body.GetCount() > 0 && ::IntersectRect(&clientPaint, &paint, &client)) {
        CClipGuard rowsClip;
        CClipGuard::ClipRect(hdc, clientPaint, rowsClip);
        // Numbers visible rows for alternating backgrounds. In stacked mode no row is hidden or
        // floating, so firstRow is also the count of visible rows above.
        int visibleRow = firstRow;
        // Rows are stacked top to bottom: past the painted area only float
        // rows can still show (unless a stop control must be met).
        bool belowPaint = false;
        for (int i = firstRow; i < body.GetCount(); ++i) {
            CControlUI* row = body.GetItemAt(i);
            if (row == stopControl)
                return false;
            if (!row->IsVisible() || (belowPaint && !row->IsFloat()))
                continue;
            // A stacked list breaks at the first row below the painted area, since all later rows
            // lie lower still. Otherwise later rows are skipped and only floating ones are still
            // checked.
            if (!row->IsFloat() && stopControl == nullptr && row->GetPos().top >= clientPaint.bottom) {
                if (stacked)
                    break;
                belowPaint = true;
                continue;
            }
            // Rows above the painted area are still numbered, so rows below them keep their
            // alternation.
            if (!row->IsFloat()) {
                if (IListItemUI* item = AsListItem(row))
                    item->SetVisibleRow(visibleRow++);
                if (style != nullptr && style->hLineSize > 0)
                    PaintRowLine(body, *row, *style, hdc, paint);
            }
            if (!Meets(row->GetPos(), paint))
                continue;
            if (row->IsFloat()) {
                if (!Meets(row->GetPos(), body.GetPos()))
                    continue;
                // A floating row is clipped to the body's visible area rather than its client
                // area, then the row clip is restored.
                CClipGuard::SelectOuterClip(hdc, rowsClip);
                const bool goOn = row->Paint(hdc, paint, stopControl);
                CClipGuard::SelectInnerClip(hdc, rowsClip);
                if (!goOn)
                    return false;
            } else if (Meets(row->GetPos(), client) && !row->Paint(hdc, paint, stopControl)) {
                return false;
            }
        }
    } else {
        // With no rows, or no client area painted, only floating rows can show.
        for (int i = 0; i < body.GetCount(); ++i) {
            CControlUI* row = body.GetItemAt(i);
            if (row == stopControl)
                return false;
            if (row->IsVisible() && row->IsFloat() && Meets(row->GetPos(), paint) &&
                Meets(row->GetPos(), body.GetPos()) && !row->Paint(hdc, paint, stopControl))
                return false;
        }
    }
    // Scroll bars are painted last, over the rows.
    for (CScrollBarUI* bar : {body.GetVerticalScrollBar(), body.GetHorizontalScrollBar()}) {
        if (bar == nullptr)
            continue;
        if (bar == stopControl)
            return false;
        if (bar->IsVisible() && Meets(bar->GetPos(), paint) && !bar->Paint(hdc, paint, stopControl))
            return false;
    }
    return true;
}

// ---- Body -------------------------------------------------------------------------------

CListBodyUI::CListBodyUI(CListUI* owner) : m_owner(owner) {}

void CListBodyUI::SetPos(RECT rc, bool invalidate)
{
    // An unchanged rectangle with no forced layout keeps everything as it is.
    if (KeepsLayout(rc, invalidate))
        return;
    CControlUI::SetPos(rc, invalidate);
    RECT client = GetInsetPos();
    if (IsBarShown(m_verticalScrollBar))
        client.right -= m_verticalScrollBar->GetFixedWidth();
    if (IsBarShown(m_horizontalScrollBar))
        client.bottom -= m_horizontalScrollBar->GetFixedHeight();

    // Rows estimate against the full scrolled content width. With columns, the columns' total
    // width is used instead.
    SIZE avail = {client.right - client.left, client.bottom - client.top};
    if (IsBarShown(m_horizontalScrollBar))
        avail.cx += m_horizontalScrollBar->GetScrollRange();
    // The gap between rows includes the line size, so separators fit between them.
    int gap = m_childPadding;
    const ListItemStyle* style = m_owner != nullptr ? m_owner->GetItemStyle() : nullptr;
    if (style != nullptr) {
        gap += style->hLineSize;
        if (style->columnCount > 0)
            avail.cx = style->ColumnsWidth();
    }

    int neededWidth = 0;
    int counted = 0;
    // The first pass finds the widest visible, non-floating row and counts those rows.
    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* row = ChildAt(i);
        if (!row->IsVisible() || row->IsFloat())
            continue;
        SIZE sz = row->EstimateSize(avail);
        sz.cx = Clamp(std::max<LONG>(sz.cx, 0), row->GetMinWidth(), row->GetMaxWidth());
        neededWidth = std::max<int>(neededWidth, sz.cx);
        ++counted;
    }
    CListHeaderUI* header = m_owner != nullptr ? m_owner->GetHeader() : nullptr;
    // A header with items decides the content width instead, so horizontal scrolling follows the
    // columns.
    if (header != nullptr && header->GetCount() > 0)
        neededWidth =
            std::max<int>(0, header->EstimateSize({client.right - client.left, client.bottom - client.top}).cx);

    // The origin is shifted by the scroll positions, so rows scrolled past get offsets above and
    // left of the client area.
    int y = client.top - (IsBarShown(m_verticalScrollBar) ? m_verticalScrollBar->GetScrollPos() : 0);
    const int x = client.left - (IsBarShown(m_horizontalScrollBar) ? m_horizontalScrollBar->GetScrollPos() : 0);
    int remaining = avail.cy;
    int neededHeight = 0;
    // Stays equal to the row count only if no row is hidden or floating. Any such row sets it to
    // 0, which turns off the binary search in OnPaint.
    m_stackedRows = m_items.GetCount();
    bool hiddenRows = false;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* row = ChildAt(i);
        if (!row->IsVisible()) {
            m_stackedRows = 0;
            hiddenRows = true;
            continue;
        }
        if (row->IsFloat()) {
            m_stackedRows = 0;
            SetFloatPos(i);
            continue;
        }
        const RECT pad = row->GetPadding();
        remaining -= pad.top;
        // The limit is what remains below the previous rows, less padding, capped by the row's
        // fixed size or else its maximum.
        SIZE limit = {avail.cx - pad.left - pad.right, remaining};
        limit.cx = std::min<LONG>(limit.cx, row->GetFixedWidth() != 0 ? row->GetFixedWidth() : row->GetMaxWidth());
        limit.cy = std::min<LONG>(limit.cy, row->GetFixedHeight() != 0 ? row->GetFixedHeight() : row->GetMaxHeight());
        SIZE sz = row->EstimateSize(limit);
        sz.cy = Clamp(sz.cy, row->GetMinHeight(), row->GetMaxHeight());
        // Width starts from the maximum width, or the full available width when the maximum is
        // zero. It is then held to the limit and raised to the minimum: a maximum of 200 and an
        // available width of 300 give 200.
        sz.cx = row->GetMaxWidth();
        if (sz.cx == 0)
            sz.cx = avail.cx - pad.left - pad.right;
        sz.cx = std::max<LONG>(std::min<LONG>(std::max<LONG>(sz.cx, 0), limit.cx), row->GetMinWidth());
        const RECT place = {x + pad.left, y + pad.top, x + pad.left + sz.cx, y + pad.top + sz.cy + pad.bottom};
        // A row whose children a scroll left behind is right where it is:
        // put a pixel off, it places them again rather than keep them.
        if (m_rowsAdrift && ::EqualRect(&place, &row->GetPos()))
            row->CControlUI::Move(0, 1, false);
        row->SetPos(place, false);
        y += sz.cy + gap + pad.top + pad.bottom;
        neededHeight += sz.cy + pad.top + pad.bottom;
        remaining -= sz.cy + gap + pad.bottom;
    }
    // Gaps lie only between rows: three rows of 20 with a gap of 2 need 64.
    neededHeight += std::max(counted - 1, 0) * gap;
    // A hidden row may still hold children left behind: it is placed once
    // it shows again.
    m_rowsAdrift = m_rowsAdrift && hiddenRows;
    UpdateScrollBars(client, neededWidth, neededHeight);
    // Records that the layout is done, so KeepsLayout can skip the next call with the same
    // rectangle.
    KeepLayoutUnchanged();
}

void CListBodyUI::SetScrollPos(SIZE pos, bool notify)
{
    int dx = 0;
    int dy = 0;
    // Each shown bar clamps the position itself, and the offset is what actually changed: asking
    // for 500 from 100 with a range of 300 moves by 200.
    if (IsBarShown(m_verticalScrollBar)) {
        const int before = m_verticalScrollBar->GetScrollPos();
        m_verticalScrollBar->SetScrollPos(pos.cy, notify);
        dy = m_verticalScrollBar->GetScrollPos() - before;
    }
    if (IsBarShown(m_horizontalScrollBar)) {
        const int before = m_horizontalScrollBar->GetScrollPos();
        m_horizontalScrollBar->SetScrollPos(pos.cx, notify);
        dx = m_horizontalScrollBar->GetScrollPos() - before;
    }
    if (dx == 0 && dy == 0)
        return;
    // Only the rows that show afterwards are placed with all they hold; the
    // others move their own rectangles and leave their children behind
    // until they come into view or the next layout.
    const RECT client = GetClientPos();
    // A row landing in the client area is placed with its children. Any other row moves only its
    // own rectangle, and the body remembers that children were left behind.
    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* row = ChildAt(i);
        if (!row->IsVisible() || row->IsFloat())
            continue;
        RECT place = row->GetPos();
        ::OffsetRect(&place, -dx, -dy);
        if (Meets(place, client)) {
            row->SetPos(place, false);
        } else {
            row->CControlUI::Move(-dx, -dy, false);
            m_rowsAdrift = true;
        }
    }
    // Only the picture changed: marking the layout changed would have the
    // next layout place every row again.
    if (IsVisible())
        InvalidateClipped(m_pos);
    CListHeaderUI* header = m_owner != nullptr ? m_owner->GetHeader() : nullptr;
    // A horizontal scroll moves the visible header items by the same amount and copies their
    // rectangles into the style, so column cells follow the rows.
    if (dx == 0 || header == nullptr)
        return;
    // The owner is known to be set here, because the header came from it.
    ListItemStyle& style = *m_owner->GetItemStyle();
    style.columnCount = std::min(header->GetCount(), ListItemStyle::kMaxColumns);
    for (int i = 0; i < style.columnCount; ++i) {
        CControlUI* item = header->GetItemAt(i);
        if (!item->IsVisible() || item->IsFloat())
            continue;
        item->Move(-dx, 0, false);
        style.columns[i] = item->GetPos();
    }
    header->Invalidate();
}

void CListBodyUI::OnEvent(UIEvent& event)
{
    // Mouse events are ignored here when the mouse is off, and go to the list.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_owner != nullptr)
            m_owner->OnEvent(event);
        else
            CControlUI::OnEvent(event);
        return;
    }
    if (m_owner == nullptr) {
        CControlUI::OnEvent(event);
        return;
    }
    // A wheel over a shown, enabled horizontal bar scrolls sideways: 0 left, 1 right. Other values
    // are consumed and do nothing.
    if (event.type == UIEventType::ScrollWheel && IsBarShown(m_horizontalScrollBar) &&
        m_horizontalScrollBar->IsEnabled() && ::PtInRect(&m_horizontalScrollBar->GetPos(), event.mousePoint)) {
        if (LOWORD(event.wParam) == 0)
            m_owner->LineLeft();
        else if (LOWORD(event.wParam) == 1)
            m_owner->LineRight();
        return;
    }
    // Everything else, including keys and the vertical wheel, is handled by the list.
    m_owner->OnEvent(event);
}

int CListBodyUI::FirstRowReaching(int top) const
{
    // The rows are stacked in order: the first one starting at or below
    // `top`, and the one before it, whose bottom, padding or line may still
    // reach down past `top`.
    int low = 0;
    int high = m_stackedRows;
    // Searches only the stacked rows, by their top edge. With tops at 0, 30, 60 and 90 and a top
    // of 45, low ends at 2 and row 1 is returned.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (ChildAt(middle)->GetPos().top < top)
            low = middle + 1;
        else
            high = middle;
    }
    return std::max(low - 1, 0);
}

bool CListBodyUI::OnPaint(HDC hdc, const RECT& paint, CControlUI* stopControl)
{
    // The rows above the painted area are skipped unless a stop control
    // must be met among them, or rows came since the last layout.
    const bool stacked = stopControl == nullptr && m_stackedRows == m_items.GetCount();
    // The search starts no higher than the client area's top.
    const int first = stacked ? FirstRowReaching(std::max(paint.top, GetClientPos().top)) : 0;
    return PaintListRows(*this, m_owner != nullptr ? m_owner->GetItemStyle() : nullptr, hdc, paint, stopControl, first,
                         stacked);
}

// ---- List -------------------------------------------------------------------------------

CListUI::CListUI() : m_body(new CListBodyUI(this)), m_rows(*this, *m_body, m_selected, &m_expanded)
{
    // Rows a handler removes while their own event runs must outlive it.
    m_body->SetDelayedDestroy(true);
    // The header is routed by Add like any header control. The body is inserted with the base
    // AddAt, because the list's own AddAt would hand it to the rows.
    Add(new CListHeaderUI);
    CVerticalLayoutUI::AddAt(m_body, 1);
}

LPCWSTR CListUI::GetClass() const { return L"List"; }

void* CListUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, L"List") == 0)
        return this;
    if (std::wcscmp(name, kListInterface) == 0)
        return static_cast<IListUI*>(this);
    if (std::wcscmp(name, kListOwnerInterface) == 0)
        return static_cast<IListOwnerUI*>(this);
    return CVerticalLayoutUI::GetInterface(name);
}

// The list accepts keyboard focus by tab. Rows do not get it through this flag.
UIControlFlag CListUI::GetControlFlags() const { return UIControlFlag::TabStop; }

// ---- Children -------------------------------------------------------------------------

bool CListUI::IsHeaderControl(CControlUI* control) const
{
    // A header control is recognised by its interface. A header item is recognised by any class
    // name containing "ListHeaderItem".
    return control != nullptr && control->GetInterface(L"ListHeader") != nullptr;
}

bool CListUI::IsHeaderItem(CControlUI* control) const
{
    return control != nullptr && std::wcsstr(control->GetClass(), L"ListHeaderItem") != nullptr;
}

bool CListUI::AddHeader(CControlUI* header)
{
    // The current header is replaced only when there is none or it has no items. Either way, the
    // control is inserted at index 0.
    if (header != m_header && (m_header == nullptr || m_header->GetCount() == 0)) {
        if (m_header != nullptr)
            CVerticalLayoutUI::Remove(m_header, false);
        m_header = static_cast<CListHeaderUI*>(header->GetInterface(L"ListHeader"));
        m_style.columnCount = std::min(m_header->GetCount(), ListItemStyle::kMaxColumns);
    }
    return CVerticalLayoutUI::AddAt(header, 0);
}

CControlUI* CListUI::GetItemAt(int index) const { return m_body->GetItemAt(index); }
int CListUI::GetCount() const { return m_body->GetCount(); }

// Indices are reported per container: the list's layout for the header, the header for its items,
// and the body for rows.
int CListUI::GetItemIndex(CControlUI* control) const
{
    if (IsHeaderControl(control))
        return CVerticalLayoutUI::GetItemIndex(control);
    if (IsHeaderItem(control))
        return m_header != nullptr ? m_header->GetItemIndex(control) : -1;
    return m_body->GetItemIndex(control);
}

bool CListUI::SetItemIndex(CControlUI* control, int index)
{
    if (IsHeaderControl(control))
        return CVerticalLayoutUI::SetItemIndex(control, index);
    if (IsHeaderItem(control))
        return m_header != nullptr && m_header->SetItemIndex(control, index);
    return m_rows.SetItemIndex(control, index);
}

bool CListUI::MoveItems(CControlUI* first, int count, int index)
{
    if (IsHeaderControl(first))
        return CVerticalLayoutUI::MoveItems(first, count, index);
    if (IsHeaderItem(first))
        return m_header != nullptr && m_header->MoveItems(first, count, index);
    return m_rows.MoveItems(first, count, index);
}

bool CListUI::Add(CControlUI* control)
{
    // A null control is refused before routing.
    if (control == nullptr)
        return false;
    if (IsHeaderControl(control))
        return AddHeader(control);
    if (IsHeaderItem(control)) {
        if (m_header == nullptr || !m_header->Add(control))
            return false;
        // The column count follows the header's item count, capped at kMaxColumns.
        m_style.columnCount = std::min(m_header->GetCount(), ListItemStyle::kMaxColumns);
        return true;
    }
    return m_rows.Add(control);
}

bool CListUI::AddAt(CControlUI* control, int index)
{
    if (control == nullptr)
        return false;
    if (IsHeaderControl(control))
        return AddHeader(control);
    if (IsHeaderItem(control)) {
        if (m_header == nullptr || !m_header->AddAt(control, index))
            return false;
        m_style.columnCount = std::min(m_header->GetCount(), ListItemStyle::kMaxColumns);
        return true;
    }
    return m_rows.AddAt(control, index);
}

bool CListUI::Remove(CControlUI* control, bool keep)
{
    if (control == nullptr)
        return false;
    if (IsHeaderControl(control)) {
        // The list reads its columns from the header: it must not keep a
        // freed one.
        if (control == m_header) {
            m_header = nullptr;
            m_style.columnCount = 0;
        }
        return CVerticalLayoutUI::Remove(control, keep);
    }
    if (IsHeaderItem(control))
        return m_header != nullptr && m_header->Remove(control, keep);
    return m_rows.Remove(control, keep);
}

// Index-based removal applies to rows only. The header and its items are never removed by index.
bool CListUI::RemoveAt(int index, bool keep) { return m_rows.RemoveAt(index, keep); }
void CListUI::RemoveAll() { m_rows.RemoveAll(); }

// ---- Forwarded to the body --------------------------------------------------------------

int CListUI::GetChildPadding() const { return m_body->GetChildPadding(); }
// Scrolling and child padding belong to the body, which holds the rows.
void CListUI::SetChildPadding(int padding) { m_body->SetChildPadding(padding); }
SIZE CListUI::GetScrollPos() const { return m_body->GetScrollPos(); }
SIZE CListUI::GetScrollRange() const { return m_body->GetScrollRange(); }
void CListUI::SetScrollPos(SIZE pos, bool notify) { m_body->SetScrollPos(pos, notify); }
void CListUI::LineUp() { m_body->LineUp(); }
void CListUI::LineDown() { m_body->LineDown(); }
void CListUI::PageUp() { m_body->PageUp(); }
void CListUI::PageDown() { m_body->PageDown(); }
void CListUI::ScrollToTop() { m_body->ScrollToTop(); }
void CListUI::ScrollToBottom() { m_body->ScrollToBottom(); }
void CListUI::LineLeft() { m_body->LineLeft(); }
void CListUI::LineRight() { m_body->LineRight(); }
void CListUI::PageLeft() { m_body->PageLeft(); }
void CListUI::PageRight() { m_body->PageRight(); }
void CListUI::ScrollToLeft() { m_body->ScrollToLeft(); }
void CListUI::ScrollToRight() { m_body->ScrollToRight(); }
void CListUI::EnableScrollBar(bool vertical, bool horizontal) { m_body->EnableScrollBar(vertical, horizontal); }
CScrollBarUI* CListUI::GetVerticalScrollBar() const { return m_body->GetVerticalScrollBar(); }
CScrollBarUI* CListUI::GetHorizontalScrollBar() const { return m_body->GetHorizontalScrollBar(); }

// ---- Owner face ---------------------------------------------------------------------------

ListItemStyle* CListUI::GetItemStyle() { return &m_style; }
int CListUI::GetSelectedIndex() const { return m_selected; }
int CListUI::GetExpandedItem() const { return m_expanded; }
CListHeaderUI* CListUI::GetHeader() const { return m_header; }
CListBodyUI* CListUI::GetBody() const { return m_body; }
IListTextProviderUI* CListUI::GetTextProvider() const { return m_textProvider; }
void CListUI::SetTextProvider(IListTextProviderUI* provider) { m_textProvider = provider; }

bool CListUI::SelectItem(int index, bool takeFocus, bool notify)
{
    // Selecting the row already selected changes nothing and sends nothing.
    if (index == m_selected)
        return true;
    const int old = m_selected;
    // The old row is unselected and the index cleared before the new row is looked at. A negative
    // index therefore only unselects, and reports false.
    if (m_selected >= 0) {
        if (IListItemUI* item = AsListItem(GetItemAt(m_selected)))
            item->Select(false, notify);
        m_selected = -1;
    }
    if (index < 0)
        return false;
    CControlUI* row = GetItemAt(index);
    IListItemUI* item = AsListItem(row);
    // The target must exist, be visible and enabled, and be a list item. Otherwise the list ends
    // with nothing selected.
    if (row == nullptr || !row->IsVisible() || !row->IsEnabled() || item == nullptr)
        return false;
    // Set before the row's Select, whose callback into this method then returns at the first
    // check.
    m_selected = index;
    if (!item->Select(true, notify)) {
        m_selected = -1;
        return false;
    }
    EnsureVisible(index);
    if (takeFocus)
        row->SetFocus();
    // "itemselect" carries the new index as wParam and the previous one, -1 when none, as lParam.
    if (notify && m_manager != nullptr)
        m_manager->SendNotify(this, L"itemselect", static_cast<WPARAM>(index), static_cast<LPARAM>(old));
    return true;
}

// A row's Expand calls back here: the row already expanded stays so, and
// the index is cleared before the old row collapses, so the two never call
// each other without end.
bool CListUI::ExpandItem(int index, bool expand)
{
    if (expand && index >= 0 && index == m_expanded)
        return true;
    // Without multi-expanding, the previously expanded row collapses even when this call only
    // collapses another index.
    if (m_expanded >= 0 && !m_style.multiExpanding) {
        IListItemUI* item = AsListItem(GetItemAt(m_expanded));
        m_expanded = -1;
        if (item != nullptr)
            item->Expand(false);
    }
    if (expand) {
        CControlUI* row = GetItemAt(index);
        IListItemUI* item = AsListItem(row);
        // Expansion needs a visible list item. Being enabled is not required.
        if (row == nullptr || !row->IsVisible() || item == nullptr)
            return false;
        m_expanded = index;
        if (!item->Expand(true)) {
            m_expanded = -1;
            return false;
        }
    }
    // A layout is asked for after every change, including a plain collapse.
    RequestUpdate();
    return true;
}

void CListUI::EnsureVisible(int index)
{
    // Nothing happens while no row is selected, whatever index is given.
    if (m_selected < 0)
        return;
    CControlUI* row = GetItemAt(index);
    if (row == nullptr)
        return;
    const RECT r = row->GetPos();
    RECT b = m_body->GetPos();
    const RECT inset = m_body->GetInset();
    b.left += inset.left;
    b.top += inset.top;
    b.right -= inset.right;
    b.bottom -= inset.bottom;
    // The view is the body's inset rectangle, less a shown horizontal scroll bar.
    if (IsShown(m_body->GetHorizontalScrollBar()))
        b.bottom -= m_body->GetHorizontalScrollBar()->GetFixedHeight();
    if (r.top >= b.top && r.bottom < b.bottom)
        return;
    int dy = 0;
    if (r.top < b.top)
        dy = r.top - b.top;
    // The bottom test comes last, so a row taller than the view ends up aligned to the bottom. A
    // row spanning 250..280 with a view bottom of 260 scrolls by 20.
    if (r.bottom > b.bottom)
        dy = r.bottom - b.bottom;
    Scroll(0, dy);
}

void CListUI::Scroll(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    const SIZE pos = m_body->GetScrollPos();
    // Relative to the current position, and notified. The body clamps it to the range.
    m_body->SetScrollPos({pos.cx + dx, pos.cy + dy}, true);
}

// ---- Layout ---------------------------------------------------------------------------------

void CListUI::SetHeaderItemsInternVisible(bool visible)
{
    // Only the header's items change their internal visibility.
    for (int i = m_header->GetCount() - 1; i >= 0; --i)
        m_header->GetItemAt(i)->SetInternVisible(visible);
}

void CListUI::ReadColumns()
{
    // Without a header there are no columns.
    if (m_header == nullptr) {
        m_style.columnCount = 0;
        return;
    }
    m_style.columnCount = std::min(m_header->GetCount(), ListItemStyle::kMaxColumns);
    const int x = m_body->GetScrollPos().cx;
    for (int i = 0; i < m_style.columnCount; ++i) {
        CControlUI* item = m_header->GetItemAt(i);
        // A hidden or floating item keeps its column's previous rectangle.
        if (!item->IsVisible() || item->IsFloat())
            continue;
        // Items are shifted left by the horizontal scroll, so the columns line up with the
        // scrolled rows.
        if (x > 0) {
            RECT shifted = item->GetPos();
            ::OffsetRect(&shifted, -x, 0);
            item->SetPos(shifted, false);
        }
        m_style.columns[i] = item->GetPos();
    }
}

void CListUI::SetPos(RECT rc, bool invalidate)
{
    // Nothing changed: the columns read last time are still the header's.
    if (KeepsLayout(rc, invalidate))
        return;
    // A new size starts that axis of the body from the beginning.
    SIZE pos = m_body->GetScrollPos();
    const bool newWidth = rc.right - rc.left != m_pos.right - m_pos.left;
    const bool newHeight = rc.bottom - rc.top != m_pos.bottom - m_pos.top;
    if (newWidth)
        pos.cx = 0;
    if (newHeight)
        pos.cy = 0;
    if (newWidth || newHeight)
        m_body->SetScrollPos(pos, false);

    // The columns the body lays its rows out in; a hidden header is placed
    // all the same, so its items still give the columns.
    auto placeHeaderForColumns = [this](int left, int right) {
        if (m_header == nullptr)
            return;
        const bool hidden = !m_header->IsVisible();
        if (hidden)
            SetHeaderItemsInternVisible(true);
        // Only the horizontal span matters for the columns, so the height is zero.
        m_header->SetPos({left, 0, right, 0}, false);
        ReadColumns();
        // Only the items: the header's own flag stays its parent's business.
        if (hidden)
            SetHeaderItemsInternVisible(false);
    };
    // Done before the base layout, because laying out the body reads the columns' total width from
    // the style.
    placeHeaderForColumns(rc.left + m_inset.left, rc.right - m_inset.right);

    CVerticalLayoutUI::SetPos(rc, invalidate);
    const RECT inner = GetInsetPos();

    // A visible header was placed again by the layout, so its columns are read again. A hidden one
    // is placed over the final inner span.
    if (m_header != nullptr && m_header->IsVisible())
        ReadColumns();
    else
        placeHeaderForColumns(inner.left, inner.right);
}

void CListUI::Move(int dx, int dy, bool invalidate)
{
    CVerticalLayoutUI::Move(dx, dy, invalidate);
    // A hidden header is moved along with the list, so the item positions that give the columns
    // follow it.
    if (m_header != nullptr && !m_header->IsVisible())
        m_header->Move(dx, dy, false);
}

// ---- Events and attributes ------------------------------------------------------------------

void CListUI::SelectFound(int index)
{
    // Nothing selectable ahead: the selection stays where it is.
    if (index >= 0)
        SelectItem(index, true, true);
}

void CListUI::OnEvent(UIEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        // When the list ignores the mouse, mouse events go to its parent.
        if (m_parent != nullptr)
            m_parent->OnEvent(event);
        else
            CVerticalLayoutUI::OnEvent(event);
        return;
    }
    switch (event.type) {
    // Focus changes only set the flag and go no further.
    case UIEventType::SetFocus:
        m_focused = true;
        return;
    case UIEventType::KillFocus:
        m_focused = false;
        return;
    case UIEventType::KeyDown:
        // A list that is disabled, or that ignores the keyboard, hands keys to the base.
        if (!IsKeyboardEnabled() || !IsEnabled())
            break;
        switch (event.keyChar) {
        case VK_RETURN:
            // Return activates the selected row through its own Activate.
            if (m_selected >= 0) {
                if (CControlUI* row = GetItemAt(m_selected))
                    row->Activate();
            }
            return;
        case VK_PRIOR:
            PageUp();
            return;
        case VK_NEXT:
            PageDown();
            return;
        case VK_HOME:
            // Home searches forward from the first row, End backward from the last, and the arrows
            // from the neighbour of the selection. With nothing selected the index is -1, so Down
            // starts its search at 0.
            SelectFound(FindSelectable(0, true));
            return;
        case VK_END:
            SelectFound(FindSelectable(GetCount() - 1, false));
            return;
        case VK_UP:
            SelectFound(FindSelectable(m_selected - 1, false));
            return;
        case VK_DOWN:
            SelectFound(FindSelectable(m_selected + 1, true));
            return;
        // Any other key is consumed with no effect.
        default:
            return;
        }
    case UIEventType::ScrollWheel:
        if (!IsEnabled())
            break;
        // Wheel value 0 is up and 1 is down. With scrollselect on, the selection moves instead of
        // the view. Other values go to the base.
        if (LOWORD(event.wParam) == 0) {
            if (m_scrollSelect)
                SelectFound(FindSelectable(m_selected - 1, false));
            else
                LineUp();
            return;
        }
        if (LOWORD(event.wParam) == 1) {
            if (m_scrollSelect)
                SelectFound(FindSelectable(m_selected + 1, true));
            else
                LineDown();
            return;
        }
        break;
    default:
        break;
    }
    CVerticalLayoutUI::OnEvent(event);
}

void CListUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    const auto is = [name](LPCWSTR candidate) { return std::wcscmp(name, candidate) == 0; };
    if (is(L"header")) {
        // The header is shown unless the value is "false" or "hidden".
        if (m_header != nullptr)
            m_header->SetVisible(std::wcscmp(value, L"false") != 0 && std::wcscmp(value, L"hidden") != 0);
        return;
    }
    if (is(L"headerbkimage")) {
        if (m_header != nullptr)
            m_header->SetBkImage(value);
        return;
    }
    if (is(L"scrollselect")) {
        SetScrollSelect(IsTrueValue(value));
        return;
    }
    // The style reports whether it took the attribute, and whether the change needs a layout, a
    // repaint or nothing.
    switch (ApplyItemStyleAttribute(m_style, ItemStyleOwner::List, name, value)) {
    case ItemStyleEffect::NotAccepted:
        CVerticalLayoutUI::SetAttribute(name, value);
        return;
    case ItemStyleEffect::Relayout:
        RequestUpdate();
        return;
    case ItemStyleEffect::Repaint:
        Invalidate();
        return;
    case ItemStyleEffect::Stored:
        return;
    }
}

}  // namespace CalUI
