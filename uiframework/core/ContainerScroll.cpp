// The container's scroll bars: creating them, sizing them to the room the
// children need, and the scrolling operations their buttons, the keys and
// the mouse wheel call.

#include <cstdlib>

#include "core/ContainerUI.h"
#include "core/ScrollBarUI.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// Pixels one line moves horizontally when the bar sets no unit of its own; vertically it is added
// to the default font's height instead.
constexpr int kDefaultLineStep = 8;

}  // namespace

// ---- The bars -------------------------------------------------------------------

bool CContainerUI::IsBarShown(const CScrollBarUI* bar) const { return bar != nullptr && bar->IsVisible(); }

// Only the key and wheel handlers ask for an enabled bar; positions, ranges and layout go by
// IsBarShown, so a disabled but visible bar still shifts the children.
bool CContainerUI::IsBarActive(const CScrollBarUI* bar) const { return IsBarShown(bar) && bar->IsEnabled(); }

CScrollBarUI* CContainerUI::GetVerticalScrollBar() const { return m_verticalScrollBar; }
CScrollBarUI* CContainerUI::GetHorizontalScrollBar() const { return m_horizontalScrollBar; }

// The new bar starts with range 0. It has this container as owner and the window but no parent.
// The window's default attribute list for "HScrollBar" or "VScrollBar" is applied after the window
// is set; without a window the bar keeps its own defaults. The caller stores and owns the pointer.
CScrollBarUI* CContainerUI::CreateScrollBar(bool horizontal)
{
    auto* bar = new CScrollBarUI;
    bar->SetScrollRange(0);
    if (horizontal)
        bar->SetHorizontal(true);
    bar->SetOwner(this);
    bar->SetManager(m_manager, nullptr, false);
    if (m_manager != nullptr) {
        if (LPCWSTR list = m_manager->GetDefaultAttributeList(horizontal ? L"HScrollBar" : L"VScrollBar"))
            bar->SetAttributeList(list);
    }
    return bar;
}

// Takes the member by reference so it is nulled. A null bar is a no-op, so the destructor can call
// this after EnableScrollBar has already removed a bar.
void CContainerUI::DeleteScrollBar(CScrollBarUI*& bar)
{
    if (bar == nullptr)
        return;
    bar->Delete();
    bar = nullptr;
}

// Only a missing bar is created, so an existing one keeps its range, position and style. A false
// argument deletes that bar. The "vscrollbar" and "hscrollbar" attributes pass the other bar's
// current presence, so setting one leaves the other as it was.
void CContainerUI::EnableScrollBar(bool vertical, bool horizontal)
{
    if (vertical && m_verticalScrollBar == nullptr)
        m_verticalScrollBar = CreateScrollBar(false);
    else if (!vertical)
        DeleteScrollBar(m_verticalScrollBar);
    if (horizontal && m_horizontalScrollBar == nullptr)
        m_horizontalScrollBar = CreateScrollBar(true);
    else if (!horizontal)
        DeleteScrollBar(m_horizontalScrollBar);
    RequestUpdate();
}

// ---- Sizing the bars to the content ------------------------------------------------

bool CContainerUI::ResizeBarRange(CScrollBarUI* bar, int overflow)
{
    // Returns whether the position read back is below the one before. Callers then lay out again,
    // since the children were placed for the old position. A zero range hides the bar and sets
    // position 0: a bar at position 40 then returns true.
    const int before = bar->GetScrollPos();
    bar->SetScrollRange(std::abs(overflow));
    if (bar->GetScrollRange() == 0) {
        bar->SetVisible(false);
        bar->SetScrollPos(0, true);
    }
    return bar->GetScrollPos() < before;
}

// Only the one-bar cases work out the bar's own rectangle, just outside rc at its right or bottom
// edge. The overflow is the needed size minus rc's size: with rc 300 high and 420 needed, the
// vertical bar gets 120.
void CContainerUI::UpdateScrollBars(RECT rc, int neededWidth, int neededHeight)
{
    if (m_verticalScrollBar != nullptr && m_horizontalScrollBar != nullptr) {
        UpdateBothBars(rc, neededWidth, neededHeight);
    } else if (m_verticalScrollBar != nullptr) {
        const int width = m_verticalScrollBar->GetFixedWidth();
        UpdateSingleBar(m_verticalScrollBar, neededHeight - (rc.bottom - rc.top),
                        RECT{rc.right, rc.top, rc.right + width, rc.bottom});
    } else if (m_horizontalScrollBar != nullptr) {
        const int height = m_horizontalScrollBar->GetFixedHeight();
        UpdateSingleBar(m_horizontalScrollBar, neededWidth - (rc.right - rc.left),
                        RECT{rc.left, rc.bottom, rc.right, rc.bottom + height});
    }
}

// With one bar only: show it when the children overflow, hide it when they
// fit, else place it at `barPos` and follow the overflow.
void CContainerUI::UpdateSingleBar(CScrollBarUI* bar, int overflow, const RECT& barPos)
{
    // Setting m_scrollRelayout during the relayout keeps any call that comes back here from hiding
    // the bar it just showed. This holds even when the narrower room makes the overflow read as
    // zero (see the check below).
    if (overflow > 0 && !bar->IsVisible()) {
        bar->SetVisible(true);
        bar->SetScrollRange(overflow);
        bar->SetScrollPos(0, true);
        m_scrollRelayout = true;
        Relayout(true);
        m_scrollRelayout = false;
        return;
    }
    // A hidden bar with nothing to scroll needs no work.
    if (!bar->IsVisible())
        return;
    // The children fit: the bar hides with range and position zeroed, and the relayout gives its
    // room back to the children.
    if (overflow < 1 && !m_scrollRelayout) {
        bar->SetVisible(false);
        bar->SetScrollPos(0, true);
        bar->SetScrollRange(0);
        Relayout(true);
        return;
    }
    // A visible bar whose range is unchanged is only moved. A changed range lays out again,
    // without invalidating, only when the bar's position fell.
    bar->SetPos(barPos, false);
    if (bar->GetScrollRange() != overflow && ResizeBarRange(bar, overflow))
        Relayout(false);
}

// The horizontal bar is settled first: whether it shows changes the height
// left for the vertical decision.
void CContainerUI::UpdateBothBars(RECT rc, int neededWidth, int neededHeight)
{
    CScrollBarUI* vertical = m_verticalScrollBar;
    CScrollBarUI* horizontal = m_horizontalScrollBar;
    auto placeHorizontal = [&] {
        horizontal->SetPos(RECT{rc.left, rc.bottom, rc.right, rc.bottom + horizontal->GetFixedHeight()}, false);
    };

    bool changed = false;
    // A newly shown horizontal bar takes its height off rc before the vertical decision. With rc
    // 200 high and a 16-pixel bar, the vertical overflow is measured against 184.
    if (neededWidth > rc.right - rc.left) {
        if (!horizontal->IsVisible()) {
            horizontal->SetVisible(true);
            horizontal->SetScrollPos(0, true);
            rc.bottom -= horizontal->GetFixedHeight();
        }
        placeHorizontal();
        const int overflow = neededWidth - (rc.right - rc.left);
        if (horizontal->GetScrollRange() != overflow) {
            horizontal->SetScrollRange(overflow);
            changed = true;
        }
    } else if (horizontal->IsVisible()) {
        // A bar leaves the layout to its owner: the children, placed for the
        // shown bar, are placed again.
        horizontal->SetVisible(false);
        // The hidden bar's height goes back to rc, so the vertical overflow below is measured
        // against the full height.
        rc.bottom += horizontal->GetFixedHeight();
        changed = true;
    }

    const int overflow = neededHeight - (rc.bottom - rc.top);
    // A newly shown vertical bar narrows rc, so a visible horizontal bar is moved and its range
    // recomputed. Needing 500 wide in 400 gives 100; after a 16-pixel vertical bar it gives 116.
    if (overflow > 0 && !vertical->IsVisible()) {
        vertical->SetVisible(true);
        vertical->SetScrollRange(overflow);
        vertical->SetScrollPos(0, true);
        rc.right -= vertical->GetFixedWidth();
        if (horizontal->IsVisible()) {
            placeHorizontal();
            horizontal->SetScrollRange(neededWidth - (rc.right - rc.left));
        }
        m_scrollRelayout = true;
        Relayout(true);
        m_scrollRelayout = false;
        return;
    }
    // Without a vertical bar, a layout is run only if the horizontal bar changed range or
    // visibility.
    if (!vertical->IsVisible()) {
        if (changed)
            Relayout(true);
        return;
    }
    // Hiding the vertical bar widens rc again and shrinks the horizontal range by the bar's width,
    // the reverse of the case above. It is skipped while m_scrollRelayout is set.
    if (overflow < 1 && !m_scrollRelayout) {
        vertical->SetVisible(false);
        vertical->SetScrollPos(0, true);
        vertical->SetScrollRange(0);
        rc.right += vertical->GetFixedWidth();
        if (horizontal->IsVisible()) {
            placeHorizontal();
            horizontal->SetScrollRange(neededWidth - (rc.right - rc.left));
        }
        Relayout(true);
        return;
    }
    // The bar is placed at rc's right edge. A new range lays out again when the position fell or
    // the horizontal bar changed.
    vertical->SetPos(RECT{rc.right, rc.top, rc.right + vertical->GetFixedWidth(), rc.bottom}, false);
    if (vertical->GetScrollRange() != overflow && (ResizeBarRange(vertical, overflow) || changed))
        Relayout(false);
}

// ---- Scrolling ----------------------------------------------------------------------

SIZE CContainerUI::GetScrollPos() const
{
    // A hidden bar counts as 0 whatever position it still holds.
    SIZE pos = {0, 0};
    if (IsBarShown(m_horizontalScrollBar))
        pos.cx = m_horizontalScrollBar->GetScrollPos();
    if (IsBarShown(m_verticalScrollBar))
        pos.cy = m_verticalScrollBar->GetScrollPos();
    return pos;
}

SIZE CContainerUI::GetScrollRange() const
{
    SIZE range = {0, 0};
    if (IsBarShown(m_horizontalScrollBar))
        range.cx = m_horizontalScrollBar->GetScrollRange();
    if (IsBarShown(m_verticalScrollBar))
        range.cy = m_verticalScrollBar->GetScrollRange();
    return range;
}

// The shift is the difference between the positions read back from each bar, not the request.
// Children therefore move exactly as far as the bar did, and stay put when neither bar moved.
// Float children and hidden children are not shifted: scrolling down 20 moves each other child up
// 20.
void CContainerUI::SetScrollPos(SIZE pos, bool notify)
{
    int dx = 0;
    int dy = 0;
    if (IsBarShown(m_verticalScrollBar)) {
        const int old = m_verticalScrollBar->GetScrollPos();
        m_verticalScrollBar->SetScrollPos(pos.cy, notify);
        dy = m_verticalScrollBar->GetScrollPos() - old;
    }
    if (IsBarShown(m_horizontalScrollBar)) {
        const int old = m_horizontalScrollBar->GetScrollPos();
        m_horizontalScrollBar->SetScrollPos(pos.cx, notify);
        dx = m_horizontalScrollBar->GetScrollPos() - old;
    }
    if (dx == 0 && dy == 0)
        return;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* child = ChildAt(i);
        if (child->IsVisible() && !child->IsFloat())
            child->Move(-dx, -dy, false);
    }
    Invalidate();
}

// The default font's height plus 8: a 16-pixel font gives 24. Any bar unit above 1 replaces the
// whole sum.
int CContainerUI::VerticalLineStep() const
{
    int step = kDefaultLineStep;
    if (m_manager != nullptr)
        step += m_manager->GetDefaultFontInfo()->textMetrics.tmHeight;
    if (m_verticalScrollBar != nullptr && m_verticalScrollBar->GetScrollUnit() > 1)
        step = m_verticalScrollBar->GetScrollUnit();
    return step;
}

int CContainerUI::HorizontalLineStep() const
{
    if (m_horizontalScrollBar != nullptr && m_horizontalScrollBar->GetScrollUnit() > 1)
        return m_horizontalScrollBar->GetScrollUnit();
    return kDefaultLineStep;
}

// One page is the height inside the insets less a shown horizontal bar: 300 high with insets 10
// and 10 and a 16-pixel bar gives 264.
int CContainerUI::VerticalPage() const
{
    int page = GetHeight() - m_inset.top - m_inset.bottom;
    if (IsBarShown(m_horizontalScrollBar))
        page -= m_horizontalScrollBar->GetFixedHeight();
    return page;
}

int CContainerUI::HorizontalPage() const
{
    int page = GetWidth() - m_inset.left - m_inset.right;
    if (IsBarShown(m_verticalScrollBar))
        page -= m_verticalScrollBar->GetFixedWidth();
    return page;
}

void CContainerUI::LineUp()
{
    // The position may be asked below zero; SetScrollPos moves the children only by what the bar
    // keeps.
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx, pos.cy - VerticalLineStep()}, true);
}

void CContainerUI::LineDown()
{
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx, pos.cy + VerticalLineStep()}, true);
}

void CContainerUI::PageUp()
{
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx, pos.cy - VerticalPage()}, true);
}

void CContainerUI::PageDown()
{
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx, pos.cy + VerticalPage()}, true);
}

void CContainerUI::ScrollToTop() { SetScrollPos(SIZE{GetScrollPos().cx, 0}, true); }

// Unlike ScrollToRight, this waits for PostPaint, which applies the range then.
void CContainerUI::ScrollToBottom()
{
    // The range is known only after the layout that the next paint runs.
    if (m_manager == nullptr || m_scrollToBottomPending)
        return;
    // The flag keeps the container registered once however often this is called; PostPaint clears
    // it.
    m_scrollToBottomPending = true;
    m_manager->AddPostPaint(this);
}

void CContainerUI::LineLeft()
{
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx - HorizontalLineStep(), pos.cy}, true);
}

void CContainerUI::LineRight()
{
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx + HorizontalLineStep(), pos.cy}, true);
}

void CContainerUI::PageLeft()
{
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx - HorizontalPage(), pos.cy}, true);
}

void CContainerUI::PageRight()
{
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx + HorizontalPage(), pos.cy}, true);
}

void CContainerUI::ScrollToLeft() { SetScrollPos(SIZE{0, GetScrollPos().cy}, true); }

// The horizontal range is read now, so this scrolls to the end of the current layout without
// waiting for a paint.
void CContainerUI::ScrollToRight() { SetScrollPos(SIZE{GetScrollRange().cx, GetScrollPos().cy}, true); }

}  // namespace CalUI
