/*
 * List rows that are themselves containers of other controls. Row state (index, visible row,
 * owner, selection, hot) lives in m_row, whose methods are handed the element itself. Events first
 * go to m_row's mouse and activation handlers; anything they do not take goes to the owner list,
 * or to the base classes when there is none. Expanding stores the new state and, for expandable
 * rows, asks the owner to expand the item and then sends an "itemexpand" or "itemcollapse"
 * notification. The horizontal-box variant places each visible, non-floating child in one of the
 * owner's columns and draws separator lines between the columns.
 */
#include "controls/ListContainerElementUI.h"

#include <cwchar>

#include "core/AttributeValues.h"
#include "core/ControlExtras.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

// ---- Container element ------------------------------------------------------------

LPCWSTR CListContainerElementUI::GetClass() const { return L"ListContainerElement"; }

void* CListContainerElementUI::GetInterface(LPCWSTR name)
{
    // The list-item name returns the IListItemUI base pointer, so a caller casting the result back
    // to that interface gets the right address under multiple inheritance.
    if (std::wcscmp(name, kListItemInterface) == 0)
        return static_cast<IListItemUI*>(this);
    if (std::wcscmp(name, L"ListContainerElement") == 0)
        return this;
    return CContainerUI::GetInterface(name);
}

UIControlFlag CListContainerElementUI::GetControlFlags() const { return UIControlFlag::ListElement; }

bool CListContainerElementUI::Activate() { return m_row.Activate(*this); }

void CListContainerElementUI::SetVisible(bool show)
{
    CContainerUI::SetVisible(show);
    m_row.AfterVisibilityChange(*this);
}

void CListContainerElementUI::SetEnabled(bool enable)
{
    // The state is read back after the base call rather than taken from `enable`, and a disabled
    // row drops its hot state.
    CContainerUI::SetEnabled(enable);
    if (!IsEnabled())
        m_row.hot = false;
}

void CListContainerElementUI::PassToOwner(UIEvent& event)
{
    // With an owner, the list sees the event. Without one, mouse events go to the container base
    // and all other events skip it for the plain control base.
    if (m_row.owner != nullptr)
        m_row.owner->OnEvent(event);
    else if (IsMouseEvent(event.type))
        CContainerUI::OnEvent(event);
    else
        CControlUI::OnEvent(event);
}

void CListContainerElementUI::OnEvent(UIEvent& event)
{
    // A row that ignores the mouse passes mouse events on without letting m_row handle them.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        PassToOwner(event);
        return;
    }
    if (m_row.HandleMouse(*this, event) || m_row.HandleActivation(*this, event))
        return;
    PassToOwner(event);
}

void CListContainerElementUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    // Setting "selected" from markup selects with notification on.
    if (std::wcscmp(name, L"selected") == 0)
        Select(IsTrueValue(value), true);
    else if (std::wcscmp(name, L"expandable") == 0)
        SetExpandable(IsTrueValue(value));
    else
        CContainerUI::SetAttribute(name, value);
}

SIZE CListContainerElementUI::EstimateSize(SIZE)
{
    // The offered size is ignored. The height is the fixed one, or else the owner style's item
    // height, or 0 when there is no style.
    int height = m_fixedHeight;
    if (height == 0) {
        const ListItemStyle* style = m_row.Style();
        height = style != nullptr ? style->itemHeight : 0;
    }
    return {m_fixedWidth, height};
}

bool CListContainerElementUI::OnPaint(HDC hdc, const RECT& paint, CControlUI* stopControl)
{
    // The row background is drawn before the children, so they paint over it.
    DrawItemBk(hdc, m_pos);
    return CContainerUI::OnPaint(hdc, paint, stopControl);
}

int CListContainerElementUI::GetIndex() const { return m_row.index; }
void CListContainerElementUI::SetIndex(int index) { m_row.index = index; }
int CListContainerElementUI::GetVisibleRow() const { return m_row.visibleRow; }
void CListContainerElementUI::SetVisibleRow(int row) { m_row.visibleRow = row; }
IListOwnerUI* CListContainerElementUI::GetOwner() const { return m_row.owner; }
void CListContainerElementUI::SetOwner(CControlUI* owner) { m_row.SetOwner(owner); }
bool CListContainerElementUI::IsSelected() const { return m_row.selected; }
bool CListContainerElementUI::Select(bool select, bool notify) { return m_row.Select(*this, select, notify); }
bool CListContainerElementUI::IsExpanded() const { return m_expanded; }
void CListContainerElementUI::PaintItemText(HDC, const RECT&) {}
void CListContainerElementUI::LeaveOwner() { m_row.LeaveOwner(); }
void CListContainerElementUI::SetExpandable(bool expandable) { m_expandable = expandable; }
void CListContainerElementUI::DrawItemBk(HDC hdc, const RECT&)
{
    // The rect argument is unused; m_row draws over the whole row, with the extras' background
    // image when there is one.
    m_row.DrawItemBk(*this, hdc, m_extras != nullptr ? m_extras->bkImage.Get() : nullptr);
}

bool CListContainerElementUI::Expand(bool expand)
{
    // A row with no owner cannot expand. Asking for the current state succeeds without calling the
    // owner or sending a notification.
    if (m_row.owner == nullptr)
        return false;
    if (expand == m_expanded)
        return true;
    // The new state is stored before the owner is asked, so it stays changed even when the owner
    // then refuses and false is returned. A row that is not expandable only records it.
    m_expanded = expand;
    if (!m_expandable)
        return true;
    if (!m_row.owner->ExpandItem(m_row.index, expand))
        return false;
    if (m_manager != nullptr)
        m_manager->SendNotify(this, expand ? L"itemexpand" : L"itemcollapse");
    return true;
}

// ---- Horizontal-box element ---------------------------------------------------------

LPCWSTR CListHBoxElementUI::GetClass() const { return L"ListHBoxElement"; }

void* CListHBoxElementUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, L"ListHBoxElement") == 0)
        return this;
    return CListContainerElementUI::GetInterface(name);
}

void CListHBoxElementUI::SetPos(RECT rc, bool invalidate)
{
    // Without an owner the row lays out like any container; with one, only its own rect is set
    // here and the children follow the owner's columns.
    if (m_row.owner == nullptr) {
        CContainerUI::SetPos(rc, invalidate);
        return;
    }
    CControlUI::SetPos(rc, invalidate);
    const ListItemStyle* style = m_row.Style();
    if (style == nullptr)
        return;
    int column = 0;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* child = ChildAt(i);
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        const RECT pad = child->GetPadding();
        // With no columns, every child fills the whole row less its padding.
        if (style->columnCount == 0) {
            child->SetPos({rc.left + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom}, false);
            continue;
        }
        // Visible children beyond the last column keep their old positions.
        if (column >= style->columnCount)
            continue;
        const RECT& cell = style->columns[column];
        RECT place = {cell.left + pad.left, rc.top + pad.top, cell.right - pad.right, rc.bottom - pad.bottom};
        // Every column but the last gives up vLineSize on its right for the separator, e.g. cell
        // 0..100 with vLineSize 2 and no padding places the child at 0..98.
        if (style->vLineSize > 0 && column < style->columnCount - 1)
            place.right -= style->vLineSize;
        child->SetPos(place, false);
        ++column;
    }
}

bool CListHBoxElementUI::OnPaint(HDC hdc, const RECT& paint, CControlUI* stopControl)
{
    const ListItemStyle* style = m_row.Style();
    // With no owner style the row paints nothing, neither its background nor its children.
    if (style == nullptr)
        return true;
    DrawItemBk(hdc, m_pos);
    if (style->vLineSize > 0) {
        for (int i = 0; i < style->columnCount - 1; ++i) {
            // Each separator is centred on its column's right edge, e.g. right 100 with vLineSize
            // 3 gives x = 100 - 1 = 99.
            const int x = style->columns[i].right - style->vLineSize / 2;
            const RECT line = {x, m_pos.top, x, m_pos.bottom};
            CSkinPainter::DrawLineSegment(hdc, line, style->vLineSize, AdjustColor(style->vLineColor));
        }
    }
    return CContainerUI::OnPaint(hdc, paint, stopControl);
}

}  // namespace CalUI
