// The rich edit's layout, painting and scrolling. The engine owns the text's
// layout and scroll position; the control gives it the client rectangle,
// draws it, and turns every scroll operation into a scroll message.

#include "controls/RichEditUI.h"
#include "core/ScrollBarUI.h"
#include "core/ClipGuard.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

RECT Shrink(RECT rc, const RECT& by)
{
    // No side is checked, so padding larger than the rectangle gives an inverted rectangle.
    rc.left += by.left;
    rc.top += by.top;
    rc.right -= by.right;
    rc.bottom -= by.bottom;
    return rc;
}

bool Meets(const RECT& a, const RECT& b)
{
    RECT common;
    // This is true only when the two rectangles overlap with a non-empty area.
    return ::IntersectRect(&common, &a, &b) != FALSE;
}

// The low bound is tested first, so if low > high the result is low: Clamp(50, 80, 60) gives 80.
int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

// ---- Layout ----------------------------------------------------------------------------------

bool CRichEditUI::NeedsForcedVerticalBar(int width, int height) const
{
    // Both the host and the window must exist; each caller checks this first.
    SIZEL extent = {-1, -1};
    LONG naturalWidth = width;
    LONG naturalHeight = 0;
    // The engine measures the text at the given width, fitted to its content, and reports the
    // height it needs.
    m_host->GetTextServices()->TxGetNaturalSize(DVASPECT_CONTENT, m_manager->GetPaintDC(), nullptr, nullptr,
                                                TXTNS_FITTOCONTENT, &extent, &naturalWidth, &naturalHeight);
    // The bar is needed only when the text is taller than the visible area.
    return naturalHeight > height;
}

void CRichEditUI::SetPos(RECT rc, bool invalidate)
{
    // When the control's width or height changes, the matching bar's range drops to 0 so the old
    // range is not used against the new size.
    if (m_horizontalScrollBar != nullptr && m_horizontalScrollBar->IsVisible() &&
        rc.right - rc.left != m_pos.right - m_pos.left)
        m_horizontalScrollBar->SetScrollRange(0);
    if (m_verticalScrollBar != nullptr && m_verticalScrollBar->IsVisible() &&
        rc.bottom - rc.top != m_pos.bottom - m_pos.top)
        m_verticalScrollBar->SetScrollRange(0);
    CControlUI::SetPos(rc, invalidate);

    // Two rectangles come from the inset area. inner is the whole scrolled content, shifted by the
    // scroll positions and lengthened by the ranges. view is the visible part less the bars. With
    // height 100, vertical position 30 and range 200, inner runs from -30 to 270 while view stays
    // 0 to 100.
    RECT inner = Shrink(m_pos, m_inset);
    RECT view = inner;
    const bool hadVerticalBar = m_verticalScrollBar != nullptr && m_verticalScrollBar->IsVisible();
    if (hadVerticalBar) {
        inner.top -= m_verticalScrollBar->GetScrollPos();
        inner.bottom -= m_verticalScrollBar->GetScrollPos();
        inner.bottom += m_verticalScrollBar->GetScrollRange();
        inner.right -= m_verticalScrollBar->GetFixedWidth();
        view.right -= m_verticalScrollBar->GetFixedWidth();
    }
    if (m_horizontalScrollBar != nullptr && m_horizontalScrollBar->IsVisible()) {
        inner.left -= m_horizontalScrollBar->GetScrollPos();
        inner.right -= m_horizontalScrollBar->GetScrollPos();
        inner.right += m_horizontalScrollBar->GetScrollRange();
        inner.bottom -= m_horizontalScrollBar->GetFixedHeight();
        view.bottom -= m_horizontalScrollBar->GetFixedHeight();
    }
    if (m_host != nullptr && m_manager != nullptr) {
        // The engine gets the visible area less the text padding.
        m_host->SetClientRect(Shrink(view, m_textPadding));
        const RECT text = Shrink(inner, m_textPadding);
        // Visibility is read again after SetClientRect. The check runs only when a bar was showing
        // before, and either it is hidden now or it was forced.
        if (hadVerticalBar && (!m_verticalScrollBar->IsVisible() || m_vscrollForced)) {
            // The bar's width is added back so the text is measured at the width it would have
            // without the bar.
            const int width = text.right - text.left + m_verticalScrollBar->GetFixedWidth();
            if (NeedsForcedVerticalBar(width, text.bottom - text.top)) {
                m_verticalScrollBar->SetVisible(true);
                // A forced bar starts at the top.
                m_verticalScrollBar->SetScrollPos(0, true);
                m_vscrollForced = true;
            } else if (m_vscrollForced) {
                // A bar shown only by force is hidden once the text fits; a bar that is visible
                // and not forced is left alone.
                m_verticalScrollBar->SetVisible(false);
                m_vscrollForced = false;
            }
        }
    }
    if (m_verticalScrollBar != nullptr && m_verticalScrollBar->IsVisible()) {
        // The bars sit just outside view, in the strip taken off it above.
        m_verticalScrollBar->SetPos(
            RECT{view.right, view.top, view.right + m_verticalScrollBar->GetFixedWidth(), view.bottom}, false);
    }
    if (m_horizontalScrollBar != nullptr && m_horizontalScrollBar->IsVisible()) {
        m_horizontalScrollBar->SetPos(
            RECT{view.left, view.bottom, view.right, view.bottom + m_horizontalScrollBar->GetFixedHeight()}, false);
    }
    // Children are laid out in the scrolled content rectangle, so they move with the text.
    LayoutChildren(inner);
}

void CRichEditUI::LayoutChildren(const RECT& rc)
{
    for (int i = 0; i < m_items.GetCount(); ++i) {
        CControlUI* child = ChildAt(i);
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        // Each visible, non-floating child sits at the content's top-left corner. Its size is the
        // content size clamped to the child's own limits.
        const int width = Clamp(rc.right - rc.left, child->GetMinWidth(), child->GetMaxWidth());
        const int height = Clamp(rc.bottom - rc.top, child->GetMinHeight(), child->GetMaxHeight());
        child->SetPos(RECT{rc.left, rc.top, rc.left + width, rc.top + height}, false);
    }
}

void CRichEditUI::Move(int dx, int dy, bool invalidate)
{
    CContainerUI::Move(dx, dy, invalidate);
    if (m_host == nullptr)
        return;
    // The client rectangle is rebuilt without scroll offsets. Taking the padding off before the
    // bars gives the same result as SetPos, because the subtractions commute.
    RECT rc = Shrink(Shrink(m_pos, m_inset), m_textPadding);
    if (m_verticalScrollBar != nullptr && m_verticalScrollBar->IsVisible())
        rc.right -= m_verticalScrollBar->GetFixedWidth();
    if (m_horizontalScrollBar != nullptr && m_horizontalScrollBar->IsVisible())
        rc.bottom -= m_horizontalScrollBar->GetFixedHeight();
    m_host->SetClientRect(rc);
}

// ---- Painting --------------------------------------------------------------------------------

bool CRichEditUI::OnPaint(HDC hdc, const RECT& paint, CControlUI* stopControl)
{
    RECT area;
    // Nothing is drawn when the invalid area misses the control.
    if (!::IntersectRect(&area, &paint, &m_pos))
        return true;
    CClipGuard clip;
    CClipGuard::ClipRect(hdc, area, clip);
    // The base class paints the background, status images and border under the text.
    CControlUI::OnPaint(hdc, paint, stopControl);
    if (m_host != nullptr) {
        const RECT client = m_host->GetClientRect();
        const RECTL bounds = {client.left, client.top, client.right, client.bottom};
        // The update rectangle is a copy, because TxDraw takes a non-const pointer.
        RECT update = paint;
        // The engine draws a scrolled line's part above the text area too.
        CClipGuard textClip;
        CClipGuard::ClipRect(hdc, client, textClip);
        m_host->GetTextServices()->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, hdc, nullptr, &bounds, nullptr,
                                          &update, nullptr, 0, TXTVIEW_ACTIVE);
        if (m_vscrollForced && m_verticalScrollBar != nullptr) {
            const int width = client.right - client.left + m_verticalScrollBar->GetFixedWidth();
            // If the forced bar is no longer needed, an update is requested so the next layout can
            // hide it.
            if (!NeedsForcedVerticalBar(width, client.bottom - client.top))
                RequestUpdate();
        }
        PaintTip(hdc);
    }
    // A child that is the stop control ends painting; the caret and bars are not drawn.
    if (!PaintChildren(hdc, paint, stopControl))
        return false;
    // The caret and then the bars are drawn last so they stay on top of the children.
    PaintCaret(hdc);
    return PaintBars(hdc, paint, stopControl);
}

void CRichEditUI::PaintTip(HDC hdc)
{
    // The tip shows only when there is a tip and the field is empty.
    if (m_tipValue.IsEmpty() || GetTextLength(GTL_DEFAULT) != 0)
        return;
    RECT rc = m_host->GetClientRect();
    // Only a multi-line field takes the padding off the client rectangle for the tip.
    if (IsMultiLine())
        rc = Shrink(rc, m_textPadding);
    CSkinPainter::DrawPlainText(hdc, m_manager, rc, m_tipValue, m_tipColor, m_fontId, DT_VCENTER);
}

void CRichEditUI::PaintCaret(HDC hdc)
{
    // The control draws the caret only in a layered window, while focused, with the caret shown
    // and m_drawCaret set.
    if (m_host == nullptr || !m_host->IsCaretShown() || m_manager == nullptr || !m_manager->IsLayered() ||
        !IsFocused() || !m_drawCaret)
        return;
    POINT caret = {0, 0};
    // The caret's position is compared with m_pos, so no caret is drawn outside the control.
    GetCaretPos(&caret);
    if (!PtInRect(&m_pos, caret))
        return;
    // The caret is drawn as a vertical line of the host's caret height and width, in the text
    // colour.
    CSkinPainter::DrawLineSegment(hdc, RECT{caret.x, caret.y, caret.x, caret.y + m_host->GetCaretHeight()},
                                  m_host->GetCaretWidth(), m_textColor, PS_SOLID);
}

bool CRichEditUI::PaintBars(HDC hdc, const RECT& paint, CControlUI* stopControl)
{
    // The vertical bar is checked first. Reaching the stop control ends the walk with false, as
    // PaintChildren does.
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

void CRichEditUI::PaintStatusImage(HDC hdc)
{
    if (IsFocused()) {
        // A focused image that fails to draw falls through to the disabled check.
        if (DrawImage(hdc, m_focusedImage))
            return;
    }
    if (!IsEnabled())
        DrawImage(hdc, m_disabledImage);
}

// ---- Scrolling -------------------------------------------------------------------------------

void CRichEditUI::SendScroll(UINT message, WORD code, WORD position)
{
    LRESULT ignored = 0;
    // The scroll code goes in the low word and the position in the high word, so positions above
    // 65535 cannot be expressed.
    SendTextMessage(message, MAKEWPARAM(code, position), 0, &ignored);
}

void CRichEditUI::SetScrollPos(SIZE pos, bool notify)
{
    int dx = 0;
    int dy = 0;
    // dx and dy are the moves the bars actually made after clamping, not the requested ones.
    if (m_verticalScrollBar != nullptr && m_verticalScrollBar->IsVisible()) {
        const int old = m_verticalScrollBar->GetScrollPos();
        m_verticalScrollBar->SetScrollPos(pos.cy, notify);
        dy = m_verticalScrollBar->GetScrollPos() - old;
    }
    if (m_horizontalScrollBar != nullptr && m_horizontalScrollBar->IsVisible()) {
        const int old = m_horizontalScrollBar->GetScrollPos();
        m_horizontalScrollBar->SetScrollPos(pos.cx, notify);
        dx = m_horizontalScrollBar->GetScrollPos() - old;
    }
    // Only axes that moved are sent to the engine.
    if (dy != 0) {
        // The engine may stop short of the bar's end in plain text; the bar
        // then stays where the user put it instead of jumping back.
        const bool keepBar = !m_rich && m_host != nullptr && m_verticalScrollBar->IsVisible();
        const int kept = keepBar ? m_verticalScrollBar->GetScrollPos() : 0;
        SendScroll(WM_VSCROLL, SB_THUMBPOSITION, static_cast<WORD>(m_verticalScrollBar->GetScrollPos()));
        // Example: the user drags from 100 to 190, but the engine stops the bar at 180. Because
        // 180 <= 190, the bar is put back to 190.
        if (keepBar && dy > 0 && m_verticalScrollBar->GetScrollPos() <= kept)
            m_verticalScrollBar->SetScrollPos(kept, notify);
    }
    if (dx != 0)
        SendScroll(WM_HSCROLL, SB_THUMBPOSITION, static_cast<WORD>(m_horizontalScrollBar->GetScrollPos()));
}

void CRichEditUI::LineUp() { SendScroll(WM_VSCROLL, SB_LINEUP); }

void CRichEditUI::LineDown()
{
    const bool watchBar =
        !m_rich && m_host != nullptr && m_verticalScrollBar != nullptr && m_verticalScrollBar->IsVisible();
    const int before = watchBar ? m_verticalScrollBar->GetScrollPos() : 0;
    SendScroll(WM_VSCROLL, SB_LINEDOWN);
    // If a line down left the bar where it was, the plain-text engine has stopped short of the
    // end, so the bar jumps to its range end. For example, position 180 of 200 becomes 200.
    if (watchBar && m_verticalScrollBar->GetScrollPos() <= before)
        m_verticalScrollBar->SetScrollPos(m_verticalScrollBar->GetScrollRange(), true);
}

void CRichEditUI::PageUp() { SendScroll(WM_VSCROLL, SB_PAGEUP); }
void CRichEditUI::PageDown() { SendScroll(WM_VSCROLL, SB_PAGEDOWN); }
void CRichEditUI::ScrollToTop() { SendScroll(WM_VSCROLL, SB_TOP); }
void CRichEditUI::ScrollToBottom() { SendScroll(WM_VSCROLL, SB_BOTTOM); }
void CRichEditUI::LineLeft() { SendScroll(WM_HSCROLL, SB_LINELEFT); }
void CRichEditUI::LineRight() { SendScroll(WM_HSCROLL, SB_LINERIGHT); }
void CRichEditUI::PageLeft() { SendScroll(WM_HSCROLL, SB_PAGELEFT); }
void CRichEditUI::PageRight() { SendScroll(WM_HSCROLL, SB_PAGERIGHT); }
void CRichEditUI::ScrollToLeft() { SendScroll(WM_HSCROLL, SB_LEFT); }
void CRichEditUI::ScrollToRight() { SendScroll(WM_HSCROLL, SB_RIGHT); }

}  // namespace CalUI
