/*
 * Row behaviour shared by every list row through a ListRowState member. It finds the owner by
 * interface and reads its item style. Selection calls back into the owner with the state already
 * set, so the callback finds nothing left to do. Background and text colour are chosen with the
 * same order of precedence: disabled, then selected, then hot, then plain. InvalidateListItem
 * repaints only the part of a row that its ancestors still show.
 */
#include "controls/ListRowState.h"

#include "controls/ListRowKeeper.h"
#include "core/ContainerUI.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

void InvalidateListItem(CControlUI& row)
{
    // A hidden row has nothing on screen to repaint.
    if (!row.IsVisible())
        return;
    CControlUI* parent = row.GetParent();
    auto* parentContainer =
        parent != nullptr ? static_cast<CContainerUI*>(parent->GetInterface(L"Container")) : nullptr;
    // Without a container parent or a manager, the row's own Invalidate is the fallback.
    if (parentContainer == nullptr || row.GetManager() == nullptr) {
        row.Invalidate();
        return;
    }
    const RECT client = parentContainer->GetClientPos();
    RECT area;
    // With a row spanning 0..400 × 100..130 and a client area of 0..380 × 20..300, the area to
    // repaint becomes 0..380 × 100..130.
    if (!::IntersectRect(&area, &row.GetPos(), &client))
        return;
    for (CControlUI* above = parent->GetParent(); above != nullptr; above = above->GetParent()) {
        // Each further ancestor clips the area again. If nothing is left at any step, nothing is
        // repainted.
        if (!::IntersectRect(&area, &area, &above->GetPos()))
            return;
    }
    row.GetManager()->Invalidate(area);
}

void ListRowState::SetOwner(CControlUI* ownerControl)
{
    // A null control is ignored. A control without the owner interface leaves the row with no
    // owner.
    if (ownerControl != nullptr)
        owner = static_cast<IListOwnerUI*>(ownerControl->GetInterface(kListOwnerInterface));
}

void ListRowState::LeaveOwner()
{
    owner = nullptr;
    // -1 marks a row that has no position in any list.
    index = -1;
}

ListItemStyle* ListRowState::Style() const { return owner != nullptr ? owner->GetItemStyle() : nullptr; }

void ListRowState::AfterVisibilityChange(const CControlUI& row)
{
    // Acts only when a selected row becomes hidden. The flag is cleared first, so the owner's
    // callback finds the row already unselected.
    if (row.IsVisible() || !selected)
        return;
    selected = false;
    if (owner != nullptr)
        owner->SelectItem(-1, false, true);
}

bool ListRowState::Select(CControlUI& row, bool select, bool notify)
{
    // A disabled row neither selects nor unselects.
    if (!row.IsEnabled())
        return false;
    // An unchanged state reports success without a repaint.
    if (select == selected)
        return true;
    selected = select;
    // Only a selection is reported to the owner. The owner then calls Select(true) back, which
    // returns at the equality check above.
    if (select && owner != nullptr)
        owner->SelectItem(index, true, notify);
    InvalidateListItem(row);
    return true;
}

bool ListRowState::Activate(CControlUI& row)
{
    if (!row.IsVisible() || !row.IsEnabled())
        return false;
    if (CWindowManagerUI* manager = row.GetManager())
        manager->SendNotify(&row, L"itemactivate");
    return true;
}

void ListRowState::DrawItemBk(CControlUI& row, HDC hdc, ImageDrawInfo* ownImage)
{
    ListItemStyle* style = Style();
    if (style == nullptr)
        return;
    // With alternation on, odd visible rows start with no colour and later skip the style's
    // background image.
    const bool plainOddRow = style->alternateBk && (visibleRow % 2) != 0;
    DWORD color = plainOddRow ? 0 : style->bkColor;
    if (hot)
        color = style->hotBkColor;
    if (selected)
        color = style->selectedBkColor;
    if (!row.IsEnabled())
        color = style->disabledBkColor;
    // Zero means no colour, so nothing is filled.
    if (color != 0)
        CSkinPainter::FillSolidColor(hdc, row.GetPos(), row.AdjustColor(color));

    // Images are tried from the most specific state down. The first one that draws ends the chain.
    if (!row.IsEnabled() && row.DrawImage(hdc, style->disabledImage))
        return;
    if (selected && row.DrawImage(hdc, style->selectedImage))
        return;
    if (hot && row.DrawImage(hdc, style->hotImage))
        return;
    if (ownImage != nullptr && row.DrawImage(hdc, *ownImage))
        return;
    if (!plainOddRow)
        row.DrawImage(hdc, style->bkImage);
}

DWORD ListRowState::TextColor(const CControlUI& row, const ListItemStyle& style) const
{
    DWORD color = style.textColor;
    if (hot)
        color = style.hotTextColor;
    if (selected)
        color = style.selectedTextColor;
    if (!row.IsEnabled())
        color = style.disabledTextColor;
    return color;
}

// A press on an enabled row sends "itemclick" and selects through the row's own Select. The press
// is consumed even when the row is disabled.
bool ListRowState::HandleMouse(CControlUI& row, UIEvent& event)
{
    CWindowManagerUI* manager = row.GetManager();
    switch (event.type) {
    case UIEventType::ButtonDown:
    case UIEventType::RightButtonDown:
        if (row.IsEnabled()) {
            if (manager != nullptr)
                manager->SendNotify(&row, L"itemclick");
            // Through the row's own Select: a tree node adds to it.
            if (IListItemUI* item = AsListItem(&row))
                item->Select(true, true);
            InvalidateListItem(row);
        }
        return true;
    case UIEventType::MouseMove:
    case UIEventType::ButtonUp:
        return true;
    case UIEventType::MouseEnter:
        // Hover begins only inside the row, only when enabled and only once. The event is not
        // consumed, so the caller passes it on.
        if (::PtInRect(&row.GetPos(), event.mousePoint) && row.IsEnabled() && !hot) {
            hot = true;
            InvalidateListItem(row);
        }
        return false;
    case UIEventType::MouseLeave:
        // The pointer is still within the row, for example over a child, so the manager is asked
        // to keep reporting leaves.
        if (::PtInRect(&row.GetPos(), event.mousePoint)) {
            if (manager != nullptr)
                manager->AddMouseLeaveNeeded(&row);
            return true;
        }
        if (row.IsEnabled() && hot) {
            hot = false;
            InvalidateListItem(row);
        }
        if (manager != nullptr)
            manager->RemoveMouseLeaveNeeded(&row);
        return false;
    default:
        return false;
    }
}

bool ListRowState::HandleActivation(CControlUI& row, UIEvent& event)
{
    const bool doubleClick = event.type == UIEventType::DoubleClick;
    // Return needs the row to accept the keyboard and be enabled. A double click is consumed even
    // on a disabled row, without activating it.
    const bool returnKey =
        event.type == UIEventType::KeyDown && event.keyChar == VK_RETURN && row.IsKeyboardEnabled() && row.IsEnabled();
    if (!doubleClick && !returnKey)
        return false;
    if (row.IsEnabled()) {
        // A virtual call, so a row's own Activate runs.
        row.Activate();
        InvalidateListItem(row);
    }
    return true;
}

}  // namespace CalUI
