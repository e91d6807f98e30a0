// The container's children, settings, layout, hit testing, events and
// painting. Scrolling lives in ContainerScroll.cpp.

#include "core/ContainerUI.h"

#include <algorithm>
#include <cwchar>

#include "core/AttributeValues.h"
#include "core/ClipGuard.h"
#include "core/ControlInterfaces.h"
#include "core/ScrollBarUI.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// Touching edges do not count: the rectangles must share at least one pixel.
bool Meets(const RECT& a, const RECT& b)
{
    RECT common;
    return ::IntersectRect(&common, &a, &b) != FALSE;
}

// Raised to the minimum first, so a maximum below the minimum wins.
int Limit(int value, int minimum, int maximum) { return std::min(std::max(value, minimum), maximum); }

}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI()
{
    // A pending scroll to the bottom is dropped, so the window never calls PostPaint on a
    // destroyed container.
    if (m_manager != nullptr)
        m_manager->RemovePostPaint(this);
    // Cleared so that DestroyChild deletes every child at once instead of handing it to the
    // window's delayed cleanup.
    m_delayedDestroy = false;
    // Nothing left to lay out or repaint: a container going with a long
    // list's rows asks the window for nothing.
    DestroyAllChildren();
    // The bars are deleted after the children and are not part of m_items.
    DeleteScrollBar(m_verticalScrollBar);
    DeleteScrollBar(m_horizontalScrollBar);
}

LPCWSTR CContainerUI::GetClass() const { return L"Container"; }

// The interface name gives the IContainerUI view of this object, "Container" gives the class
// itself, and any other name goes to the base control.
void* CContainerUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, kContainerInterface) == 0)
        return static_cast<IContainerUI*>(this);
    if (std::wcscmp(name, L"Container") == 0)
        return this;
    return CControlUI::GetInterface(name);
}

// ---- Items ----------------------------------------------------------------------

CControlUI* CContainerUI::ChildAt(int index) const { return static_cast<CControlUI*>(m_items.GetAt(index)); }

// Checks the range that ChildAt leaves to its callers.
CControlUI* CContainerUI::GetItemAt(int index) const
{
    if (index < 0 || index >= m_items.GetCount())
        return nullptr;
    return ChildAt(index);
}

// Negative when the control is not a child, as SetItemIndex and Remove test.
int CContainerUI::GetItemIndex(CControlUI* control) const { return m_items.Find(control); }

bool CContainerUI::SetItemIndex(CControlUI* control, int newIndex)
{
    const int index = m_items.Find(control);
    // Checked before the child leaves its place: a failed insertion would
    // drop it from the tree while the container still owned it.
    if (index < 0 || newIndex < 0 || newIndex >= m_items.GetCount())
        return false;
    RequestUpdate();
    m_items.RemoveAt(index);
    // newIndex counts in the list after the removal. With 5 items, moving index 1 to 4 inserts at
    // the end of the 4 left.
    return m_items.InsertAt(newIndex, control);
}

// Moves the run of count children starting at first. Moving first to 1 with count 2 among 6 items
// removes items 1 and 2 and inserts them at 3 and 4, where they end. Both the run and its target
// must lie within the current count. When first is already at newIndex the call succeeds without
// checking count.
bool CContainerUI::MoveItems(CControlUI* first, int count, int newIndex)
{
    if (first == nullptr || count < 0 || newIndex < 0)
        return false;
    const int index = m_items.Find(first);
    if (index < 0)
        return false;
    if (index == newIndex)
        return true;
    if (index + count > m_items.GetCount() || newIndex + count > m_items.GetCount())
        return false;
    // The run is copied out before RemoveAt shifts the later items down.
    CUIPtrArray run(count);
    for (int i = 0; i < count; ++i)
        run.Add(m_items[index + i]);
    m_items.RemoveAt(index, count);
    for (int i = 0; i < count; ++i) {
        if (!m_items.InsertAt(newIndex + i, run[i]))
            return false;
    }
    RequestUpdate();
    return true;
}

int CContainerUI::GetCount() const { return m_items.GetCount(); }

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, m_items.GetCount()); }

// The window initialises the child before it joins the list. A hidden container marks the new
// child internally hidden. The result is InsertAt's, so an index past the end is left to the list.
bool CContainerUI::AddAt(CControlUI* control, int index)
{
    if (control == nullptr)
        return false;
    if (m_manager != nullptr)
        m_manager->InitControls(control, this);
    // Marked while hidden too: shown again at the same place, the container
    // must not keep the layout it had without the new child.
    RequestUpdate();
    if (!IsVisible())
        control->SetInternVisible(false);
    return m_items.InsertAt(index, control);
}

// With keep true the child stays alive and belongs to the caller again.
bool CContainerUI::Remove(CControlUI* control, bool keep)
{
    if (control == nullptr)
        return false;
    const int index = m_items.Find(control);
    if (index < 0)
        return false;
    return DetachItem(index, keep);
}

bool CContainerUI::RemoveAt(int index, bool keep)
{
    if (GetItemAt(index) == nullptr)
        return false;
    return DetachItem(index, keep);
}

bool CContainerUI::DetachItem(int index, bool keep)
{
    CControlUI* child = ChildAt(index);
    RequestUpdate();
    // Out of the list first: a child's destructor must not find itself here.
    const bool removed = m_items.RemoveAt(index);
    // The child is destroyed even when removing it from the list reported failure; it survives
    // only with keep or without auto-destroy.
    if (!keep && m_autoDestroy)
        DestroyChild(child);
    return removed;
}

// Delayed destruction needs a window. Without one the child is deleted immediately.
void CContainerUI::DestroyChild(CControlUI* child)
{
    if (m_delayedDestroy && m_manager != nullptr)
        m_manager->AddDelayedCleanup(child);
    else
        child->Delete();
}

void CContainerUI::DestroyAllChildren()
{
    // The loop runs only with auto-destroy. Otherwise the children are dropped from the list and
    // left to whoever else holds them.
    for (int i = 0; m_autoDestroy && i < m_items.GetCount(); ++i)
        DestroyChild(ChildAt(i));
    m_items.Empty();
}

void CContainerUI::RemoveAll()
{
    DestroyAllChildren();
    RequestUpdate();
}

// ---- Settings -------------------------------------------------------------------

RECT CContainerUI::GetInset() const { return m_inset; }

void CContainerUI::SetInset(RECT inset)
{
    m_inset = inset;
    RequestUpdate();
}

int CContainerUI::GetChildPadding() const { return m_childPadding; }

// A negative padding becomes 0: -4 gives 0.
void CContainerUI::SetChildPadding(int padding)
{
    m_childPadding = std::max(padding, 0);
    RequestUpdate();
}

UIChildAlign CContainerUI::GetChildAlign() const { return m_childAlign; }

void CContainerUI::SetChildAlign(UIChildAlign align)
{
    m_childAlign = align;
    RequestUpdate();
}

UIChildVAlign CContainerUI::GetChildVAlign() const { return m_childVAlign; }

void CContainerUI::SetChildVAlign(UIChildVAlign align)
{
    m_childVAlign = align;
    RequestUpdate();
}

bool CContainerUI::IsAutoDestroy() const { return m_autoDestroy; }
void CContainerUI::SetAutoDestroy(bool autoDestroy) { m_autoDestroy = autoDestroy; }
bool CContainerUI::IsDelayedDestroy() const { return m_delayedDestroy; }
// Read by DestroyChild: children removed while this is set are deleted by the window later rather
// than during the call.
void CContainerUI::SetDelayedDestroy(bool delayed) { m_delayedDestroy = delayed; }
bool CContainerUI::IsMouseChildEnabled() const { return m_mouseChildEnabled; }
// Read by FindControl: when false, hit tests skip the children and the cover and stop at the
// container itself.
void CContainerUI::SetMouseChildEnabled(bool enable) { m_mouseChildEnabled = enable; }

// Through GetCount and GetItemAt, so a control whose rows live in an inner
// container (the list in its body) finds them there.
int CContainerUI::FindSelectable(int index, bool forward) const
{
    const int count = GetCount();
    if (count == 0)
        return -1;
    // An index past either end is pulled in: with 5 items, 9 becomes 4. A selectable row
    // implements the list-item interface and is visible and enabled.
    index = Limit(index, 0, count - 1);
    auto selectable = [this](int i) {
        CControlUI* child = GetItemAt(i);
        return child != nullptr && child->GetInterface(kListItemInterface) != nullptr && child->IsVisible() &&
               child->IsEnabled();
    };
    if (forward) {
        for (int i = index; i < count; ++i) {
            if (selectable(i))
                return i;
        }
        return -1;
    }
    for (int i = index; i >= 0; --i) {
        if (selectable(i))
            return i;
    }
    // Nothing selectable at or before index: the search starts over forwards from 0. With rows 0
    // to 2 disabled and row 3 enabled, a backward search from 1 returns 3, and -1 only when no row
    // at all qualifies.
    return FindSelectable(0, true);
}

// ---- Tree overrides -------------------------------------------------------------

void CContainerUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init)
{
    // Children and bars receive the window with this container as parent before the container
    // itself does.
    for (int i = 0; i < m_items.GetCount(); ++i)
        ChildAt(i)->SetManager(manager, this, init);
    if (m_verticalScrollBar != nullptr)
        m_verticalScrollBar->SetManager(manager, this, init);
    if (m_horizontalScrollBar != nullptr)
        m_horizontalScrollBar->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

RECT CContainerUI::GetInsetPos() const
{
    RECT rc = m_pos;
    rc.left += m_inset.left;
    rc.top += m_inset.top;
    rc.right -= m_inset.right;
    rc.bottom -= m_inset.bottom;
    return rc;
}

// The inset area less the shown bars: a 200-wide container with insets 5 and a 16-pixel vertical
// bar ends at 179.
RECT CContainerUI::GetClientPos() const
{
    RECT rc = GetInsetPos();
    if (IsBarShown(m_verticalScrollBar))
        rc.right -= m_verticalScrollBar->GetFixedWidth();
    if (IsBarShown(m_horizontalScrollBar))
        rc.bottom -= m_horizontalScrollBar->GetFixedHeight();
    return rc;
}

void CContainerUI::SetVisible(bool show)
{
    // Nothing is passed down when the visibility does not change; otherwise each child gets the
    // container's resulting visibility.
    if (m_visible == show)
        return;
    CControlUI::SetVisible(show);
    for (int i = 0; i < m_items.GetCount(); ++i)
        ChildAt(i)->SetInternVisible(IsVisible());
}

// Unlike SetVisible this always passes down, so every child follows a change in an ancestor.
void CContainerUI::SetInternVisible(bool show)
{
    CControlUI::SetInternVisible(show);
    for (int i = 0; i < m_items.GetCount(); ++i)
        ChildAt(i)->SetInternVisible(IsVisible());
}

// The bars follow the container, so disabling its mouse also disables their dragging and clicks.
void CContainerUI::SetMouseEnabled(bool enable)
{
    if (m_verticalScrollBar != nullptr)
        m_verticalScrollBar->SetMouseEnabled(enable);
    if (m_horizontalScrollBar != nullptr)
        m_horizontalScrollBar->SetMouseEnabled(enable);
    CControlUI::SetMouseEnabled(enable);
}

// Unlike scrolling, this moves float children as well; hidden children and hidden bars are left
// where they are.
void CContainerUI::Move(int dx, int dy, bool invalidate)
{
    CControlUI::Move(dx, dy, invalidate);
    if (IsBarShown(m_verticalScrollBar))
        m_verticalScrollBar->Move(dx, dy, false);
    if (IsBarShown(m_horizontalScrollBar))
        m_horizontalScrollBar->Move(dx, dy, false);
    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* child = ChildAt(i);
        if (child->IsVisible())
            child->Move(dx, dy, false);
    }
}

// ---- Layout ---------------------------------------------------------------------

void CContainerUI::ResetBarsForNewSize(const RECT& rc)
{
    // Compared with the current size before the base SetPos applies rc. A width change zeroes the
    // horizontal range and a height change the vertical one, so the update that follows sees a new
    // range.
    if (rc.right - rc.left != GetWidth() && IsBarShown(m_horizontalScrollBar))
        m_horizontalScrollBar->SetScrollRange(0);
    if (rc.bottom - rc.top != GetHeight() && IsBarShown(m_verticalScrollBar))
        m_verticalScrollBar->SetScrollRange(0);
}

// With a shown vertical bar at position 40 and range 120, an inset area from 10 to 310 becomes -30
// to 390. Every non-float child gets that rectangle from its top-left corner, cut to its own
// minimum and maximum, so the children lie over one another. Float children go through
// SetFloatPos.
void CContainerUI::SetPos(RECT rc, bool invalidate)
{
    if (KeepsLayout(rc, invalidate))
        return;
    ResetBarsForNewSize(rc);
    CControlUI::SetPos(rc, invalidate);
    if (m_items.IsEmpty())
        return;

    RECT layout = GetInsetPos();
    if (IsBarShown(m_verticalScrollBar)) {
        layout.top -= m_verticalScrollBar->GetScrollPos();
        layout.bottom -= m_verticalScrollBar->GetScrollPos();
        layout.bottom += m_verticalScrollBar->GetScrollRange();
        layout.right -= m_verticalScrollBar->GetFixedWidth();
    }
    if (IsBarShown(m_horizontalScrollBar)) {
        layout.left -= m_horizontalScrollBar->GetScrollPos();
        layout.right -= m_horizontalScrollBar->GetScrollPos();
        layout.right += m_horizontalScrollBar->GetScrollRange();
        layout.bottom -= m_horizontalScrollBar->GetFixedHeight();
    }

    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* child = ChildAt(i);
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        const int width = Limit(layout.right - layout.left, child->GetMinWidth(), child->GetMaxWidth());
        const int height = Limit(layout.bottom - layout.top, child->GetMinHeight(), child->GetMaxHeight());
        child->SetPos(RECT{layout.left, layout.top, layout.left + width, layout.top + height}, false);
    }
    KeepLayoutUnchanged();
}

// Each edge is a fraction of the container's size plus the fixed offset; right and bottom also add
// the fixed size. At width 400 with left and right fractions of 0.5, offset 10 and fixed width
// 100, the child spans 210 to 310.
void CContainerUI::SetFloatPos(int index)
{
    CControlUI* child = GetItemAt(index);
    if (child == nullptr || !child->IsVisible() || !child->IsFloat())
        return;
    const int width = GetWidth();
    const int height = GetHeight();
    const SIZE xy = child->GetFixedXY();
    const FloatPercent percent = child->GetFloatPercent();
    RECT rc;
    rc.left = static_cast<int>(width * percent.left) + xy.cx;
    rc.top = static_cast<int>(height * percent.top) + xy.cy;
    rc.right = static_cast<int>(width * percent.right) + xy.cx + child->GetFixedWidth();
    rc.bottom = static_cast<int>(height * percent.bottom) + xy.cy + child->GetFixedHeight();
    child->SetPos(rc, false);
}

void CContainerUI::Relayout(bool invalidate)
{
    // The bars changed the room the children have.
    m_layoutChanged = true;
    // A float container is laid out again at its relative position rather than the absolute one.
    SetPos(IsFloat() ? GetRelativePos() : GetPos(), invalidate);
}

// The shortcut applies only when nothing is flagged for layout, a window exists, the container is
// not float and the rectangle is the same. The base SetPos still runs so invalidation happens.
bool CContainerUI::KeepsLayout(const RECT& rc, bool invalidate)
{
    if (m_layoutChanged || m_needsUpdate || m_manager == nullptr || m_float || !::EqualRect(&rc, &m_pos))
        return false;
    CControlUI::SetPos(rc, invalidate);
    KeepLayoutUnchanged();
    return true;
}

// ---- Hit testing ----------------------------------------------------------------

CControlUI* CContainerUI::FindControl(FindControlProc proc, void* data, UIFindFlag flags)
{
    // Visibility and enabled filters reject the whole subtree. A hit test also needs data to point
    // to a POINT inside the container. For an update test, a container the callback accepts hides
    // everything under it.
    if (HasAny(flags, UIFindFlag::Visible) && !IsVisible())
        return nullptr;
    if (HasAny(flags, UIFindFlag::Enabled) && !IsEnabled())
        return nullptr;
    const bool hitTest = HasAny(flags, UIFindFlag::HitTest);
    if (hitTest && !::PtInRect(&m_pos, *static_cast<const POINT*>(data)))
        return nullptr;
    if (HasAny(flags, UIFindFlag::UpdateTest) && proc(this, data) != nullptr)
        return nullptr;

    // In a hit test a container with its mouse disabled offers neither itself nor its bars, and
    // one without mouse children offers neither the cover nor the children; other searches offer
    // everything.
    const bool offerSelf = !hitTest || IsMouseEnabled();
    const bool offerChildren = !hitTest || m_mouseChildEnabled;
    CControlUI* result = nullptr;
    // The search order is: the container if SelfFirst is set, the cover, the vertical bar, the
    // horizontal bar, the children (last first with TopFirst), then the container if SelfFirst is
    // not set.
    if (HasAny(flags, UIFindFlag::SelfFirst) && offerSelf)
        result = proc(this, data);
    if (result == nullptr && m_cover != nullptr && offerChildren)
        result = m_cover->FindControl(proc, data, flags);
    if (result == nullptr && m_verticalScrollBar != nullptr && offerSelf)
        result = m_verticalScrollBar->FindControl(proc, data, flags);
    if (result == nullptr && m_horizontalScrollBar != nullptr && offerSelf)
        result = m_horizontalScrollBar->FindControl(proc, data, flags);
    if (result != nullptr)
        return result;

    if (offerChildren) {
        const RECT client = GetClientPos();
        const int count = m_items.GetCount();
        const bool topFirst = HasAny(flags, UIFindFlag::TopFirst);
        for (int n = 0; n < count; ++n) {
            CControlUI* found = ChildAt(topFirst ? count - 1 - n : n)->FindControl(proc, data, flags);
            if (found == nullptr)
                continue;
            // A non-float child found by a hit test counts only if the point is inside the client
            // area, so a child scrolled under a bar or an inset is not hit.
            if (!hitTest || found->IsFloat() || ::PtInRect(&client, *static_cast<const POINT*>(data)))
                return found;
        }
    }
    if (!HasAny(flags, UIFindFlag::SelfFirst) && offerSelf)
        return proc(this, data);
    return nullptr;
}

// ---- Events ---------------------------------------------------------------------

void CContainerUI::OnEvent(UIEvent& event)
{
    // A container that ignores the mouse passes mouse events to its parent, or to the base
    // handling at the top of the tree.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_parent != nullptr)
            m_parent->OnEvent(event);
        else
            CControlUI::OnEvent(event);
        return;
    }
    switch (event.type) {
    // Focus changes only set the flag and do not reach the base handling.
    case UIEventType::SetFocus:
        m_focused = true;
        return;
    case UIEventType::KillFocus:
        m_focused = false;
        return;
    case UIEventType::KeyDown:
        // Keys are taken only while the container accepts the keyboard and is enabled. Keys not
        // handled fall through to the base control.
        if (IsKeyboardEnabled() && IsEnabled() && HandleScrollKey(static_cast<UINT>(event.wParam)))
            return;
        break;
    case UIEventType::ScrollWheel:
        if (HandleWheel(event))
            return;
        break;
    default:
        break;
    }
    CControlUI::OnEvent(event);
}

// An active vertical bar claims the scroll keys; any other key returns false without trying the
// horizontal bar. With only a horizontal bar, Up and Down scroll left and right.
bool CContainerUI::HandleScrollKey(UINT key)
{
    if (IsBarActive(m_verticalScrollBar)) {
        switch (key) {
        case VK_PRIOR:
            PageUp();
            return true;
        case VK_NEXT:
            PageDown();
            return true;
        case VK_END:
            ScrollToBottom();
            return true;
        case VK_HOME:
            ScrollToTop();
            return true;
        case VK_UP:
            LineUp();
            return true;
        case VK_DOWN:
            LineDown();
            return true;
        default:
            return false;
        }
    }
    // A vertical bar that is hidden or disabled leaves the keys to the horizontal one.
    if (IsBarActive(m_horizontalScrollBar)) {
        switch (key) {
        case VK_PRIOR:
            PageLeft();
            return true;
        case VK_NEXT:
            PageRight();
            return true;
        case VK_END:
            ScrollToRight();
            return true;
        case VK_HOME:
            ScrollToLeft();
            return true;
        case VK_UP:
            LineLeft();
            return true;
        case VK_DOWN:
            LineRight();
            return true;
        default:
            return false;
        }
    }
    return false;
}

bool CContainerUI::HandleWheel(const UIEvent& event)
{
    // wParam 1 scrolls down or right and any other value scrolls up or left. Over an active
    // horizontal bar the wheel scrolls sideways even when a vertical bar is active.
    const bool towardsUser = event.wParam == 1;
    const bool overHorizontalBar =
        IsBarActive(m_horizontalScrollBar) && ::PtInRect(&m_horizontalScrollBar->GetPos(), event.mousePoint);
    if (!overHorizontalBar && IsBarActive(m_verticalScrollBar)) {
        towardsUser ? LineDown() : LineUp();
        return true;
    }
    if (IsBarActive(m_horizontalScrollBar)) {
        towardsUser ? LineRight() : LineLeft();
        return true;
    }
    return false;
}

// ---- Attributes -----------------------------------------------------------------

void CContainerUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    // Unknown align values leave the setting as it was. Unlike the setters, the two align
    // attributes request no update. A non-numeric padding reads as 0.
    const CUIString n(name);
    const CUIString v(value);
    if (n == L"inset") {
        SetInset(ParseRectValue(value));
    } else if (n == L"mousechild") {
        SetMouseChildEnabled(IsTrueValue(value));
    } else if (n == L"vscrollbar") {
        EnableScrollBar(IsTrueValue(value), m_horizontalScrollBar != nullptr);
    } else if (n == L"vscrollbarstyle") {
        if (m_verticalScrollBar != nullptr)
            m_verticalScrollBar->SetAttributeList(value);
    } else if (n == L"hscrollbar") {
        EnableScrollBar(m_verticalScrollBar != nullptr, IsTrueValue(value));
    } else if (n == L"hscrollbarstyle") {
        if (m_horizontalScrollBar != nullptr)
            m_horizontalScrollBar->SetAttributeList(value);
    } else if (n == L"childpadding") {
        SetChildPadding(_wtoi(value));
    } else if (n == L"childalign") {
        if (v == L"left")
            m_childAlign = UIChildAlign::Left;
        else if (v == L"center")
            m_childAlign = UIChildAlign::Center;
        else if (v == L"right")
            m_childAlign = UIChildAlign::Right;
    } else if (n == L"childvalign") {
        if (v == L"top")
            m_childVAlign = UIChildVAlign::Top;
        else if (v == L"vcenter")
            m_childVAlign = UIChildVAlign::Center;
        else if (v == L"bottom")
            m_childVAlign = UIChildVAlign::Bottom;
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

// ---- Painting -------------------------------------------------------------------

bool CContainerUI::OnPaint(HDC hdc, const RECT& paint, CControlUI* stopControl)
{
    // A paint that misses the container lets the caller go on. The clip is narrowed to the overlap
    // while the guard lives.
    RECT area;
    if (!::IntersectRect(&area, &paint, &m_pos))
        return true;
    CClipGuard clip;
    CClipGuard::ClipRect(hdc, area, clip);
    CControlUI::OnPaint(hdc, paint, stopControl);
    // False means stopControl was reached, and every caller up the tree stops painting too.
    if (!PaintChildren(hdc, paint, stopControl))
        return false;
    // Bars are painted after the children so they lie on top. Reaching one that is stopControl
    // stops before it is painted.
    for (CScrollBarUI* bar : {m_verticalScrollBar, m_horizontalScrollBar}) {
        if (bar == nullptr)
            continue;
        if (bar == stopControl)
            return false;
        if (bar->IsVisible() && Meets(paint, bar->GetPos()) && !bar->Paint(hdc, paint, stopControl))
            return false;
    }
    return true;
}

// Non-float children show only inside the client area; float children
// anywhere over the container, under the container's own clip.
bool CContainerUI::PaintChildren(HDC hdc, const RECT& paint, CControlUI* stopControl)
{
    if (m_items.IsEmpty())
        return true;
    const RECT client = GetClientPos();
    RECT clientPaint;
    // A paint outside the client area can still reach float children, which are not held to it.
    if (!::IntersectRect(&clientPaint, &client, &paint))
        return PaintFloatChildren(hdc, paint, stopControl);

    CClipGuard clip;
    CClipGuard::ClipRect(hdc, clientPaint, clip);
    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* child = ChildAt(i);
        // stopControl is checked before visibility, so a hidden stopControl still ends the paint.
        if (child == stopControl)
            return false;
        if (!child->IsVisible() || !Meets(paint, child->GetPos()))
            continue;
        if (child->IsFloat()) {
            if (!Meets(child->GetPos(), m_pos))
                continue;
            // The float child paints under the container's outer clip. The client clip is restored
            // before the next child.
            CClipGuard::SelectOuterClip(hdc, clip);
            const bool goOn = child->Paint(hdc, paint, stopControl);
            CClipGuard::SelectInnerClip(hdc, clip);
            if (!goOn)
                return false;
        } else if (Meets(child->GetPos(), client) && !child->Paint(hdc, paint, stopControl)) {
            return false;
        }
    }
    return true;
}

// The same checks as for float children in PaintChildren, with no client clip in force.
bool CContainerUI::PaintFloatChildren(HDC hdc, const RECT& paint, CControlUI* stopControl)
{
    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* child = ChildAt(i);
        if (!child->IsFloat())
            continue;
        if (child == stopControl)
            return false;
        if (child->IsVisible() && Meets(paint, child->GetPos()) && Meets(child->GetPos(), m_pos) &&
            !child->Paint(hdc, paint, stopControl))
            return false;
    }
    return true;
}

void CContainerUI::PostPaint(HDC hdc)
{
    if (m_scrollToBottomPending) {
        // By now the paint's layout has set the vertical range, which is used as the position. The
        // container then leaves the window's post-paint list until ScrollToBottom adds it again.
        SetScrollPos(SIZE{GetScrollPos().cx, GetScrollRange().cy}, true);
        m_scrollToBottomPending = false;
        if (m_manager != nullptr)
            m_manager->RemovePostPaint(this);
    }
    CControlUI::PostPaint(hdc);
}

}  // namespace CalUI
