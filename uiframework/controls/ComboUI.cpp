/*
 * Implements a drop-down list control: the combo shows its selected row and opens a popup window
 * that lists the same row objects in a scrolling body. Activate builds a CComboWnd, whose Init
 * sizes and places the window, and WM_CREATE then lends the combo's rows to a CComboBodyUI root.
 * Every row edit, the destructor and SelectItem close the popup first. ReturnRows, reached from
 * CloseNow, WM_CLOSE, WM_DESTROY and OnFinalMessage, puts the rows back under the combo. Keys and
 * wheel turns inside the popup are forwarded to the combo's OnEvent, so selection logic lives in
 * one place, and the popup only scrolls to the result.
 */
#include "controls/ComboUI.h"

#include <algorithm>
#include <cwchar>

#include "controls/ListUI.h"
#include "core/ScrollBarUI.h"
#include "controls/TextFormatValues.h"
#include "core/AttributeValues.h"
#include "core/SkinPainter.h"

namespace CalUI {

namespace {

// Extra height added to the default font's line height when no fixed height is set; a 16-pixel
// tmHeight gives an estimated height of 24.
constexpr int kSingleLineAir = 8;
// ORed into text colors that carry no alpha byte, so 0x0000FF00 is stored as 0xFF00FF00.
constexpr DWORD kOpaque = 0xFF000000;

// Exact, case-sensitive match of attribute and interface names.
bool IsNamed(LPCWSTR name, LPCWSTR candidate) { return std::wcscmp(name, candidate) == 0; }

}  // namespace

// ---- Drop body ------------------------------------------------------------------------------

CComboBodyUI::CComboBodyUI(CComboUI* owner) : m_owner(owner) {}

bool CComboBodyUI::OnPaint(HDC hdc, const RECT& paint, CControlUI* stopControl)
{
    // Paints the rows with the combo's own item style, so they look the same in the popup as in a
    // list; without an owner a null style is passed.
    return PaintListRows(*this, m_owner != nullptr ? m_owner->GetItemStyle() : nullptr, hdc, paint, stopControl);
}

// ---- Popup window ---------------------------------------------------------------------------

LPCWSTR CComboWnd::GetWindowClassName() const { return L"ComboWnd"; }

bool CComboWnd::Init(CComboUI* owner)
{
    m_owner = owner;
    m_body = nullptr;
    // Kept so Escape can restore the selection the popup opened with.
    m_oldSelection = owner->GetSelectedIndex();
    m_scrollBarPressed = false;

    const SIZE box = owner->GetDropBoxSize();
    const RECT combo = owner->GetPos();
    // The rectangle starts in the combo's client coordinates, directly under it, as wide as the
    // combo unless the drop box size gives a width.
    RECT popup = {combo.left, combo.bottom, combo.right, combo.bottom + box.cy};
    if (box.cx > 0)
        popup.right = combo.left + box.cx;

    const RECT border = owner->GetDropBorderSize();
    // Height is the drop border plus every visible row's estimate, capped at the drop box height.
    // With borders 1 and 1, three 20-pixel rows and a cap of 150 the popup is 62 high; with ten
    // such rows it is 150.
    int needed = border.top + border.bottom;
    const SIZE available = {popup.right - popup.left, box.cy};
    for (int i = 0; i < owner->GetCount(); ++i) {
        CControlUI* row = owner->GetItemAt(i);
        if (row->IsVisible())
            needed += row->EstimateSize(available).cy;
    }
    const int height = std::min(needed, static_cast<int>(box.cy));
    popup.bottom = popup.top + height;

    // Activate only calls Init when the combo has a manager, so this dereference has a window
    // behind it.
    HWND ownerWindow = owner->GetManager()->GetPaintWindow();
    ::MapWindowPoints(ownerWindow, HWND_DESKTOP, reinterpret_cast<POINT*>(&popup), 2);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(ownerWindow, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // Flips the popup above the combo when it would run past the bottom of the monitor's work
    // area, keeping the same height.
    if (popup.bottom > monitor.rcWork.bottom) {
        popup = {combo.left, combo.top - height, combo.right, combo.top};
        if (box.cx > 0)
            popup.right = combo.left + box.cx;
        ::MapWindowPoints(ownerWindow, HWND_DESKTOP, reinterpret_cast<POINT*>(&popup), 2);
    }

    // While set, a final message arriving during a failed Create leaves the object alive, so
    // Activate can delete it exactly once.
    m_creating = true;
    HWND window = Create(ownerWindow, nullptr, WS_POPUP, WS_EX_TOOLWINDOW, popup);
    m_creating = false;
    if (window == nullptr)
        return false;
    ::ShowWindow(window, SW_SHOW);
    return true;
}

void CComboWnd::CreateBody()
{
    // Default attribute lists are read from the combo's manager because the popup's own manager
    // holds none of the skin's defaults.
    CWindowManagerUI* comboManager = m_owner->GetManager();
    m_body = new CComboBodyUI(m_owner);
    m_body->SetManager(&m_manager, nullptr, true);
    if (LPCWSTR list = comboManager->GetDefaultAttributeList(L"VerticalLayout"))
        m_body->SetAttributeList(list);
    m_body->SetBkColor(m_owner->GetDropBkColor());
    m_body->SetBorderColor(m_owner->GetDropBorderColor());
    m_body->SetBorderSizes(m_owner->GetDropBorderSize());
    // The inset equals the border size, so rows are laid out inside the drawn border.
    m_body->SetInset(m_owner->GetDropBorderSize());
    m_body->SetAutoDestroy(false);  // the rows stay the combo's
    m_body->EnableScrollBar(true, false);
    // Applied after the defaults and the drop colors so the skin's "dropbox" list can override any
    // of them.
    m_body->SetAttributeList(m_owner->GetDropBoxAttributeList());
    for (int i = 0; i < m_owner->GetCount(); ++i)
        m_body->Add(m_owner->GetItemAt(i));
    // The body becomes the popup manager's root, which owns and later destroys it.
    m_manager.AttachRoot(m_body);
    m_manager.AddNotifyReceiver(this);

    // Without "vscrollbar" in the combo's skin the popup has no bar.
    for (LPCWSTR name : {L"vscrollbar", L"hscrollbar", L"vscrollbarstyle", L"hscrollbarstyle"})
        m_body->SetAttribute(name, m_owner->GetScrollBarAttribute(name));
    // Default scroll bar lists from the combo's skin are applied only to bars the body actually
    // created from the attributes above.
    if (CScrollBarUI* bar = m_body->GetVerticalScrollBar()) {
        if (LPCWSTR list = comboManager->GetDefaultAttributeList(L"VScrollBar"))
            bar->SetAttributeList(list);
    }
    if (CScrollBarUI* bar = m_body->GetHorizontalScrollBar()) {
        if (LPCWSTR list = comboManager->GetDefaultAttributeList(L"HScrollBar"))
            bar->SetAttributeList(list);
    }
}

void CComboWnd::ReturnRows()
{
    // Reached from several paths during one close, so the first call does the work and later ones
    // return.
    if (m_rowsReturned || m_owner == nullptr)
        return;
    m_rowsReturned = true;
    if (m_body != nullptr)
        m_body->RemoveAll();
    // Re-applies the combo's own manager and parent after the rows leave the body, and
    // EmptyRowRects then clears the positions they had in the popup.
    m_owner->SetManager(m_owner->GetManager(), m_owner->GetParent(), false);
    m_owner->EmptyRowRects();
}

void CComboWnd::CloseNow()
{
    // Rows are returned before DestroyWindow so they are back with the combo even before any
    // destroy message is handled.
    ReturnRows();
    if (m_hWnd != nullptr)
        ::DestroyWindow(m_hWnd);
}

void CComboWnd::OnFinalMessage(HWND)
{
    ReturnRows();
    // Clears the combo's pointer to this popup and its pushed look.
    m_owner->DropWindowGone();
    if (m_creating)
        return;
    // Destroyed from inside one of its own messages (a handler of the row's
    // "itemselect" changed the rows, which closes the popup at once): that
    // message's handling goes on with this object and its paint manager.
    if (m_handlingDepth > 0) {
        m_deleteWhenHandled = true;
        return;
    }
    delete this;
}

// Returns without scrolling when the combo has no selection, whatever index is passed.
void CComboWnd::EnsureVisible(int index)
{
    if (m_owner->GetSelectedIndex() < 0 || m_body == nullptr)
        return;
    CControlUI* row = m_body->GetItemAt(index);
    if (row == nullptr)
        return;
    const RECT r = row->GetPos();
    // The visible band is the body minus its insets and, when shown, the horizontal bar's height.
    RECT b = m_body->GetPos();
    b.top += m_body->GetInset().top;
    b.bottom -= m_body->GetInset().bottom;
    CScrollBarUI* horizontal = m_body->GetHorizontalScrollBar();
    if (horizontal != nullptr && horizontal->IsVisible())
        b.bottom -= horizontal->GetFixedHeight();
    // A row ending exactly on the band's bottom falls through, gets dy 0 and Scroll does nothing.
    if (r.top >= b.top && r.bottom < b.bottom)
        return;
    int dy = 0;
    // A row above the band scrolls up by the gap, one below scrolls down by its overhang; for a
    // row taller than the band the bottom test wins. Band 10–160 and row 170–190 give dy 30.
    if (r.top < b.top)
        dy = r.top - b.top;
    if (r.bottom > b.bottom)
        dy = r.bottom - b.bottom;
    Scroll(0, dy);
}

void CComboWnd::Scroll(int dx, int dy)
{
    if ((dx == 0 && dy == 0) || m_body == nullptr)
        return;
    const SIZE pos = m_body->GetScrollPos();
    // The offset is relative to the body's current scroll position.
    m_body->SetScrollPos({pos.cx + dx, pos.cy + dy}, true);
}

bool CComboWnd::IsScrollBarAt(POINT point)
{
    CControlUI* control = m_manager.FindControlAt(point);
    // Only a control whose class is exactly "ScrollBar" counts as the bar.
    return control != nullptr && std::wcscmp(control->GetClass(), L"ScrollBar") == 0;
}

void CComboWnd::Notify(NotifyMsg& msg)
{
    if (msg.type == L"windowinit") {
        // On the popup's first layout, brings the current selection into view.
        EnsureVisible(m_owner->GetSelectedIndex());
        return;
    }
    if (msg.type == L"itemclick" || msg.type == L"itemactivate" || msg.type == L"link" || msg.type == L"click") {
        if (CWindowManagerUI* comboManager = m_owner->GetManager())
            comboManager->SendNotify(msg.sender, msg.type, msg.wParam, msg.lParam, true, true);
    }
}

LRESULT CComboWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Counts nested messages so OnFinalMessage can defer deleting this object. For example a click
    // whose "itemselect" handler edits the rows closes the popup mid-message; the delete then runs
    // here once the outermost message returns.
    ++m_handlingDepth;
    const LRESULT result = HandlePopupMessage(message, wParam, lParam);
    if (--m_handlingDepth == 0 && m_deleteWhenHandled)
        delete this;
    return result;
}

LRESULT CComboWnd::HandlePopupMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Signed casts keep negative coordinates negative; the point is only used by the mouse cases.
    const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_CREATE:
        m_manager.SetResourcesShared(true);
        m_manager.Init(m_hWnd);
        // The popup is layered only when the combo's window is.
        if (m_owner->GetManager()->IsLayered())
            m_manager.SetLayered(true);
        CreateBody();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (IsScrollBarAt(point))
            m_scrollBarPressed = true;
        break;
    case WM_LBUTTONUP:
        if (m_scrollBarPressed) {
            m_scrollBarPressed = false;
        } else if (CControlUI* control = m_manager.FindControlAt(point)) {
            // Posted rather than handled now, so the manager below still delivers this click to
            // the row before the popup starts closing.
            if (std::wcscmp(control->GetClass(), L"ScrollBar") != 0)
                PostMessage(WM_KILLFOCUS);
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            PostMessage(WM_KILLFOCUS);
            break;
        }
        if (wParam == VK_ESCAPE) {
            // Restores the opening selection with focus and an "itemselect" notify before closing.
            m_owner->SelectItem(m_oldSelection, true, true);
            EnsureVisible(m_oldSelection);
            PostMessage(WM_KILLFOCUS);
            break;
        }
        {
            // Other keys go to the combo, which steps the selection without closing the popup; the
            // popup then scrolls to the new row.
            UIEvent event;
            event.type = UIEventType::KeyDown;
            event.keyChar = static_cast<WCHAR>(wParam);
            event.timestamp = ::GetTickCount();
            m_owner->OnEvent(event);
            EnsureVisible(m_owner->GetSelectedIndex());
        }
        return 0;
    case WM_MOUSEWHEEL: {
        UIEvent event;
        event.type = UIEventType::ScrollWheel;
        // A negative delta, the wheel turned toward the user, becomes 1, which the combo reads as
        // a step to the next row.
        event.wParam = GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? 1 : 0;
        event.lParam = lParam;
        event.timestamp = ::GetTickCount();
        m_owner->OnEvent(event);
        // With wheel stepping on, the combo already moved the selection; with it off the combo
        // ignores the turn and the body scrolls instead.
        if (m_owner->IsMouseWheelEnabled())
            EnsureVisible(m_owner->GetSelectedIndex());
        else if (m_body != nullptr)
            m_body->OnEvent(event);
        return 0;
    }
    case WM_KILLFOCUS:
        // wParam is the window gaining focus; focus staying on the popup or moving into one of its
        // children keeps it open.
        if (m_hWnd != reinterpret_cast<HWND>(wParam) && !::IsChild(m_hWnd, ::GetFocus())) {
            PostMessage(WM_CLOSE);
            return 0;
        }
        break;
    case WM_CLOSE:
        ReturnRows();
        // Focus goes back to the combo before the default handling destroys the window.
        m_owner->SetFocus();
        break;
    case WM_DESTROY:
        // Also when the combo's window goes first and takes this popup along.
        ReturnRows();
        break;
    default:
        break;
    }
    LRESULT result = 0;
    // Everything not answered above, including the clicks noted, goes to the popup's manager
    // first, then to default window handling.
    if (m_manager.HandleWindowMessage(message, wParam, lParam, result))
        return result;
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

// ---- Combo: rows ----------------------------------------------------------------------------

CControlUI* CComboUI::OwnRows::GetItemAt(int index) const { return m_combo.CContainerUI::GetItemAt(index); }
// Each call names CContainerUI explicitly to bypass CComboUI's overrides, which close the popup
// and go through m_rows; the row keeper reaches the child list through these without looping back.
int CComboUI::OwnRows::GetItemIndex(CControlUI* c) const { return m_combo.CContainerUI::GetItemIndex(c); }
bool CComboUI::OwnRows::SetItemIndex(CControlUI* c, int i) { return m_combo.CContainerUI::SetItemIndex(c, i); }
bool CComboUI::OwnRows::MoveItems(CControlUI* c, int n, int i) { return m_combo.CContainerUI::MoveItems(c, n, i); }
int CComboUI::OwnRows::GetCount() const { return m_combo.CContainerUI::GetCount(); }
// Add is expressed as an insert at the current count.
bool CComboUI::OwnRows::Add(CControlUI* c) { return m_combo.CContainerUI::AddAt(c, GetCount()); }
bool CComboUI::OwnRows::AddAt(CControlUI* c, int i) { return m_combo.CContainerUI::AddAt(c, i); }
bool CComboUI::OwnRows::Remove(CControlUI* c, bool keep) { return m_combo.CContainerUI::Remove(c, keep); }
bool CComboUI::OwnRows::RemoveAt(int i, bool keep) { return m_combo.CContainerUI::RemoveAt(i, keep); }
void CComboUI::OwnRows::RemoveAll() { m_combo.CContainerUI::RemoveAll(); }

// m_ownRows is declared before m_rows, so it is fully built when the row keeper receives it
// together with m_selected.
CComboUI::CComboUI() : m_ownRows(*this), m_rows(*this, m_ownRows, m_selected, nullptr)
{
    // Rows a handler removes while their own event runs must outlive it.
    SetDelayedDestroy(true);
}

// The popup goes first, giving the rows back, so they are destroyed here.
CComboUI::~CComboUI() { CloseDropWindow(); }

void CComboUI::CloseDropWindow()
{
    // CloseNow runs synchronously; its final message clears m_dropWindow and deletes the popup now
    // or once its current message finishes.
    if (m_dropWindow != nullptr)
        m_dropWindow->CloseNow();
}

void CComboUI::DropWindowGone()
{
    m_dropWindow = nullptr;
    // The combo looked pushed for as long as the popup was open.
    Set(ButtonState::Pushed, false);
    Invalidate();
}

void CComboUI::EmptyRowRects()
{
    // Sets each row's rectangle to empty without invalidating.
    for (int i = 0; i < m_items.GetCount(); ++i)
        ChildAt(i)->SetPos({0, 0, 0, 0}, false);
}

bool CComboUI::SetItemIndex(CControlUI* control, int index)
{
    CloseDropWindow();
    // Runs only after the popup has closed; m_rows, which was handed m_selected at construction,
    // performs the change.
    return m_rows.SetItemIndex(control, index);
}

bool CComboUI::MoveItems(CControlUI* first, int count, int index)
{
    CloseDropWindow();
    return m_rows.MoveItems(first, count, index);
}

bool CComboUI::Add(CControlUI* control)
{
    CloseDropWindow();
    return m_rows.Add(control);
}

bool CComboUI::AddAt(CControlUI* control, int index)
{
    CloseDropWindow();
    return m_rows.AddAt(control, index);
}

bool CComboUI::Remove(CControlUI* control, bool keep)
{
    CloseDropWindow();
    return m_rows.Remove(control, keep);
}

bool CComboUI::RemoveAt(int index, bool keep)
{
    CloseDropWindow();
    return m_rows.RemoveAt(index, keep);
}

void CComboUI::RemoveAll()
{
    CloseDropWindow();
    m_rows.RemoveAll();
}

// ---- Combo: control -------------------------------------------------------------------------

LPCWSTR CComboUI::GetClass() const { return L"Combo"; }

void* CComboUI::GetInterface(LPCWSTR name)
{
    // The cast adjusts the returned pointer to the IListOwnerUI base, so callers casting the void*
    // back to that interface get the right address.
    if (IsNamed(name, kListOwnerInterface))
        return static_cast<IListOwnerUI*>(this);
    if (IsNamed(name, L"Combo"))
        return this;
    return CContainerUI::GetInterface(name);
}

UIControlFlag CComboUI::GetControlFlags() const { return UIControlFlag::TabStop; }

void CComboUI::Set(ButtonState bit, bool on)
{
    if (on)
        m_buttonState |= static_cast<unsigned>(bit);
    else
        m_buttonState &= ~static_cast<unsigned>(bit);
}

bool CComboUI::Activate()
{
    if (!CControlUI::Activate())
        return false;
    // An open popup is reused, never doubled.
    if (m_dropWindow != nullptr)
        return true;
    if (m_manager == nullptr)
        return false;
    auto* popup = new CComboWnd;
    // Stored before Init so that, while the popup is built and shown, SetPos already treats the
    // rows as the popup's.
    m_dropWindow = popup;
    if (!popup->Init(this)) {
        // No window, or one that failed while being made: nothing stays
        // open, and the next activation tries again.
        popup->CloseNow();
        // A final message during a failed creation may already have cleared this; clearing it here
        // covers a creation that never produced one.
        m_dropWindow = nullptr;
        delete popup;
        return false;
    }
    // Sent only once the window exists and is shown.
    m_manager->SendNotify(this, L"dropdown");
    Invalidate();
    return true;
}

CUIString CComboUI::GetText() const
{
    CControlUI* row = GetItemAt(m_selected);
    // The selected row's own text; an index that yields no row gives an empty string.
    return row != nullptr ? row->GetText() : CUIString();
}

void CComboUI::SetPos(RECT rc, bool invalidate)
{
    // The rows' rectangles belong to the popup while it shows them.
    if (m_dropWindow == nullptr)
        EmptyRowRects();
    CControlUI::SetPos(rc, invalidate);
}

void CComboUI::Move(int dx, int dy, bool invalidate) { CControlUI::Move(dx, dy, invalidate); }

void CComboUI::SetEnabled(bool enable)
{
    CContainerUI::SetEnabled(enable);
    // Drops hot, pushed, captured and the other bits together, so a disabled combo paints only as
    // disabled.
    if (!IsEnabled())
        m_buttonState = 0;
}

SIZE CComboUI::EstimateSize(SIZE available)
{
    if (m_fixedHeight != 0 || m_manager == nullptr)
        return CControlUI::EstimateSize(available);
    // Without a fixed height the width is the fixed width and the height is one default-font line
    // plus the margin.
    return {m_fixedWidth, m_manager->GetDefaultFontInfo()->textMetrics.tmHeight + kSingleLineAir};
}

ListItemStyle* CComboUI::GetItemStyle() { return &m_style; }
int CComboUI::GetSelectedIndex() const { return m_selected; }
bool CComboUI::ExpandItem(int, bool) { return false; }
int CComboUI::GetExpandedItem() const { return -1; }

const CUIString& CComboUI::GetScrollBarAttribute(LPCWSTR name) const
{
    if (IsNamed(name, L"vscrollbar"))
        return m_vScrollBar;
    if (IsNamed(name, L"hscrollbar"))
        return m_hScrollBar;
    if (IsNamed(name, L"vscrollbarstyle"))
        return m_vScrollBarStyle;
    // Any name other than the first three returns the "hscrollbarstyle" value.
    return m_hScrollBarStyle;
}

bool CComboUI::SelectItem(int index, bool takeFocus, bool notify)
{
    // Runs before the same-index check, so picking the current row still closes the popup.
    if (m_closeOnSelect && m_dropWindow != nullptr)
        m_dropWindow->Close(1);
    if (index == m_selected)
        return true;
    const int old = m_selected;
    if (m_selected >= 0) {
        CControlUI* row = GetItemAt(m_selected);
        // If the current row cannot be found the call fails with m_selected unchanged.
        if (row == nullptr)
            return false;
        if (IListItemUI* item = AsListItem(row))
            item->Select(false, notify);
        m_selected = -1;
    }
    // From here on a failure leaves no row selected and sends no "itemselect".
    if (index < 0 || GetCount() == 0)
        return false;
    // An index past the end picks the last row: 9 with five rows selects index 4.
    index = std::min(index, GetCount() - 1);
    CControlUI* row = GetItemAt(index);
    IListItemUI* item = AsListItem(row);
    if (row == nullptr || !row->IsEnabled() || item == nullptr)
        return false;
    m_selected = index;
    // Focus follows the selection whenever the popup is open, even without takeFocus.
    if (m_dropWindow != nullptr || takeFocus)
        row->SetFocus();
    item->Select(true, notify);
    if (notify && m_manager != nullptr)
        m_manager->SendNotify(this, L"itemselect", static_cast<WPARAM>(index), static_cast<LPARAM>(old));
    Invalidate();
    return true;
}

void CComboUI::StepTo(int index)
{
    if (index < 0)
        return;
    // Close-on-select is switched off only for this call and restored, so stepping with keys or
    // the wheel keeps an open popup open.
    const bool closeOnSelect = m_closeOnSelect;
    m_closeOnSelect = false;
    SelectItem(index, false, true);
    m_closeOnSelect = closeOnSelect;
}

void CComboUI::OnEvent(UIEvent& event)
{
    // With mouse input off, mouse events go to the parent, or to base handling when there is none.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_parent != nullptr)
            m_parent->OnEvent(event);
        else
            CContainerUI::OnEvent(event);
        return;
    }
    switch (event.type) {
    case UIEventType::SetFocus:
    case UIEventType::KillFocus:
        Invalidate();
        break;
    case UIEventType::ButtonDown:
        if (IsEnabled()) {
            Activate();
            // Pushed stays set after button-up and is cleared only when the popup goes.
            Set(ButtonState::Pushed, true);
            Set(ButtonState::Captured, true);
        }
        return;
    case UIEventType::ButtonUp:
        if (Has(ButtonState::Captured)) {
            Set(ButtonState::Captured, false);
            Invalidate();
        }
        return;
    case UIEventType::MouseMove:
        return;
    case UIEventType::KeyDown:
        if (!IsKeyboardEnabled() || !IsEnabled())
            break;
        switch (event.keyChar) {
        case VK_F4:
            Activate();
            break;
        case VK_UP:
        // Page Up and Page Down move one selectable row, like the arrows.
        case VK_PRIOR:
            StepTo(FindSelectable(m_selected - 1, false));
            break;
        case VK_DOWN:
        case VK_NEXT:
            StepTo(FindSelectable(m_selected + 1, true));
            break;
        case VK_HOME:
            // Home searches forward from the first row, End backward from the last.
            StepTo(FindSelectable(0, true));
            break;
        case VK_END:
            StepTo(FindSelectable(GetCount() - 1, false));
            break;
        default:
            break;
        }
        // Unhandled keys are swallowed while the keyboard is enabled; with it off they reach base
        // handling.
        return;
    case UIEventType::ScrollWheel:
        if (IsEnabled() && m_mouseWheel) {
            // 1 means the next row; the popup sets it for a negative wheel delta.
            if (LOWORD(event.wParam) == 1)
                StepTo(FindSelectable(m_selected + 1, true));
            else
                StepTo(FindSelectable(m_selected - 1, false));
            return;
        }
        break;
    case UIEventType::ContextMenu:
        return;
    case UIEventType::MouseEnter:
        if (::PtInRect(&m_pos, event.mousePoint) && IsEnabled() && !Has(ButtonState::Hot)) {
            Set(ButtonState::Hot, true);
            Invalidate();
        }
        break;
    case UIEventType::MouseLeave:
        // A leave reported while the point still lies inside the combo keeps the hot state and
        // asks the manager for a later leave.
        if (::PtInRect(&m_pos, event.mousePoint)) {
            if (m_manager != nullptr)
                m_manager->AddMouseLeaveNeeded(this);
            return;
        }
        if (IsEnabled() && Has(ButtonState::Hot)) {
            Set(ButtonState::Hot, false);
            Invalidate();
        }
        if (m_manager != nullptr)
            m_manager->RemoveMouseLeaveNeeded(this);
        break;
    default:
        break;
    }
    CControlUI::OnEvent(event);
}

void CComboUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    auto is = [name](LPCWSTR candidate) { return IsNamed(name, candidate); };
    if (is(L"textpadding")) {
        m_textPadding = ParseRectValue(value);
        Invalidate();
    } else if (is(L"align")) {
        m_textStyle = ApplyHorizontalAlign(m_textStyle, value);
    } else if (is(L"font")) {
        m_font = _wtoi(value);
        Invalidate();
    } else if (is(L"textcolor")) {
        DWORD color = ParseColorValue(value);
        // Zero stays zero, which PaintText treats as use the manager's default color.
        if (color != 0 && color < 0x01000000)
            color |= kOpaque;
        m_textColor = color;
        Invalidate();
    } else if (is(L"disabledtextcolor")) {
        // Disabled text colors keep whatever alpha was given.
        m_disabledTextColor = ParseColorValue(value);
        Invalidate();
    } else if (is(L"rhaa")) {
        m_textRenderingHint = _wtoi(value);
        Invalidate();
    } else if (is(L"showtext")) {
        m_showText = IsTrueValue(value);
        Invalidate();
    } else if (is(L"selectedid")) {
        // Selects with an "itemselect" notify, but without taking focus.
        SelectItem(_wtoi(value), false, true);
    } else if (is(L"normalimage")) {
        SetImageRecord(m_normalImage, value);
    } else if (is(L"hotimage")) {
        SetImageRecord(m_hotImage, value);
    } else if (is(L"pushedimage")) {
        SetImageRecord(m_pushedImage, value);
    } else if (is(L"focusedimage")) {
        SetImageRecord(m_focusedImage, value);
    } else if (is(L"disabledimage")) {
        SetImageRecord(m_disabledImage, value);
    } else if (is(L"dropbox")) {
        // Stored here and applied to the popup body each time it opens.
        m_dropBoxAttributes = value;
    } else if (is(L"dropboxsize")) {
        m_dropBoxSize = ParseSizeValue(value);
    } else if (is(L"dropbordercolor")) {
        const DWORD color = ParseColorValue(value);
        if (color != m_dropBorderColor) {
            m_dropBorderColor = color;
            Invalidate();
        }
    } else if (is(L"dropbordersize")) {
        // A comma means the rectangle form; otherwise one number sets all four sides, so "2" gives
        // {2, 2, 2, 2}.
        if (std::wcschr(value, L',') != nullptr) {
            m_dropBorderSize = ParseRectValue(value);
        } else {
            const int size = _wtoi(value);
            m_dropBorderSize = {size, size, size, size};
        }
        Invalidate();
    } else if (is(L"dropbkcolor")) {
        const DWORD color = ParseColorValue(value);
        if (color != m_dropBkColor) {
            m_dropBkColor = color;
            Invalidate();
        }
    } else if (is(L"vscrollbar")) {
        // Scroll bar strings are stored only; CreateBody copies them into each new popup body.
        m_vScrollBar = value;
    } else if (is(L"hscrollbar")) {
        m_hScrollBar = value;
    } else if (is(L"vscrollbarstyle")) {
        m_vScrollBarStyle = value;
    } else if (is(L"hscrollbarstyle")) {
        m_hScrollBarStyle = value;
    } else if (is(L"mousewheel")) {
        m_mouseWheel = IsTrueValue(value);
    } else {
        // Names the item style does not take fall through to the container's attributes.
        switch (ApplyItemStyleAttribute(m_style, ItemStyleOwner::Combo, name, value)) {
        case ItemStyleEffect::NotAccepted:
            CContainerUI::SetAttribute(name, value);
            break;
        case ItemStyleEffect::Relayout:
        case ItemStyleEffect::Repaint:
            Invalidate();
            break;
        case ItemStyleEffect::Stored:
            break;
        }
    }
}

bool CComboUI::OnPaint(HDC hdc, const RECT& paint, CControlUI* stopControl)
{
    // Calls CControlUI, not CContainerUI, so the combo paints only its own layers and never its
    // child rows in place.
    return CControlUI::OnPaint(hdc, paint, stopControl);
}

void CComboUI::PaintStatusImage(HDC hdc)
{
    // Focused and Disabled are refreshed from the control's state on every paint; the other bits
    // come from events.
    Set(ButtonState::Focused, IsFocused());
    Set(ButtonState::Disabled, !IsEnabled());
    bool drawn = false;
    // Priority is disabled, pushed, hot, focused; when the chosen image does not draw, the normal
    // image is used.
    if (Has(ButtonState::Disabled))
        drawn = DrawImage(hdc, m_disabledImage);
    else if (Has(ButtonState::Pushed))
        drawn = DrawImage(hdc, m_pushedImage);
    else if (Has(ButtonState::Hot))
        drawn = DrawImage(hdc, m_hotImage);
    else if (Has(ButtonState::Focused))
        drawn = DrawImage(hdc, m_focusedImage);
    if (!drawn)
        DrawImage(hdc, m_normalImage);
}

void CComboUI::PaintText(HDC hdc)
{
    if (!m_showText || m_selected < 0 || m_manager == nullptr)
        return;
    CControlUI* row = GetItemAt(m_selected);
    if (row == nullptr)
        return;
    // Text goes into the combo's rectangle shrunk by the text padding.
    RECT rc = {m_pos.left + m_textPadding.left, m_pos.top + m_textPadding.top, m_pos.right - m_textPadding.right,
               m_pos.bottom - m_textPadding.bottom};
    if (AsListItem(row) != nullptr) {
        DWORD color = IsEnabled() ? m_textColor : m_disabledTextColor;
        // A zero color falls back to the manager's default for the enabled or disabled state.
        if (color == 0)
            color = IsEnabled() ? m_manager->GetDefaultFontColor() : m_manager->GetDefaultDisabledColor();
        CSkinPainter::DrawPlainText(hdc, m_manager, rc, row->GetText(), color, m_font, m_textStyle,
                                    row->GetTextTokens());
        return;
    }
    // Any other kind of row paints itself into the text rectangle, then gets its previous position
    // back, which stays empty while the row is at home.
    const RECT old = row->GetPos();
    row->SetPos(rc, false);
    row->Paint(hdc, rc, nullptr);
    row->SetPos(old, false);
}

}  // namespace CalUI
