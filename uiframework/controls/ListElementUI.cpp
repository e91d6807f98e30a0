/*
 * Three list row controls, each built on the one before. The base element keeps its index, owner,
 * selection, hover and background in a ListRowState member, and hands any event it does not handle
 * to the owning list. The label element adds one text that it measures and paints with the owner's
 * item style. Its size is cached until a setter, a new available size, a style change or (for the
 * text element) a new text or columns width marks it stale. The text element adds column texts, an
 * optional text provider read through the owning list, and link rectangles. PaintItemText records
 * those rectangles and OnEvent hit-tests them, so link hits always follow the last paint.
 */
#include "controls/ListElementUI.h"

#include <algorithm>
#include <cwchar>

#include "core/AttributeValues.h"
#include "core/ControlExtras.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// A single line is as high as its font plus this much air.
constexpr int kSingleLineAir = 8;
// Extent of the box a text is measured in.
constexpr int kMeasureExtent = 9999;

}  // namespace

// ---- Element base -----------------------------------------------------------------

LPCWSTR CListElementUI::GetClass() const { return L"ListElement"; }

void* CListElementUI::GetInterface(LPCWSTR name)
{
    // The list item interface is returned through a cast to IListItemUI, so callers get that
    // base's address and not the element's.
    if (std::wcscmp(name, kListItemInterface) == 0)
        return static_cast<IListItemUI*>(this);
    if (std::wcscmp(name, L"ListElement") == 0)
        return this;
    return CControlUI::GetInterface(name);
}

UIControlFlag CListElementUI::GetControlFlags() const { return UIControlFlag::ListElement; }

// The row state refuses a hidden or disabled row, and otherwise sends "itemactivate".
bool CListElementUI::Activate() { return m_row.Activate(*this); }

void CListElementUI::SetVisible(bool show)
{
    CControlUI::SetVisible(show);
    // This runs after the base has applied the change. A selected row that is now hidden is
    // unselected, and its owner is told.
    m_row.AfterVisibilityChange(*this);
}

void CListElementUI::SetEnabled(bool enable)
{
    CControlUI::SetEnabled(enable);
    // The check reads the resulting state rather than the argument. Clearing hot stops a row that
    // is enabled again from being drawn as hovered.
    if (!IsEnabled())
        m_row.hot = false;
}

void CListElementUI::PassToOwner(UIEvent& event)
{
    // With an owner, keys, wheel and other unhandled events reach the list, which scrolls and
    // selects. Without one, the base control gets them.
    if (m_row.owner != nullptr)
        m_row.owner->OnEvent(event);
    else
        CControlUI::OnEvent(event);
}

void CListElementUI::OnEvent(UIEvent& event)
{
    // A row that ignores the mouse passes mouse events on untouched, even a double click.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        PassToOwner(event);
        return;
    }
    // Only a double click or Return is consumed here. The base element leaves press and hover to
    // its owner.
    if (m_row.HandleActivation(*this, event))
        return;
    PassToOwner(event);
}

void CListElementUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    // The attribute selects with notification on, so the owner learns of the selection and scrolls
    // it into view.
    if (std::wcscmp(name, L"selected") == 0)
        Select(IsTrueValue(value), true);
    else
        CControlUI::SetAttribute(name, value);
}

int CListElementUI::GetIndex() const { return m_row.index; }
void CListElementUI::SetIndex(int index) { m_row.index = index; }
int CListElementUI::GetVisibleRow() const { return m_row.visibleRow; }
void CListElementUI::SetVisibleRow(int row) { m_row.visibleRow = row; }
IListOwnerUI* CListElementUI::GetOwner() const { return m_row.owner; }
void CListElementUI::SetOwner(CControlUI* owner) { m_row.SetOwner(owner); }
bool CListElementUI::IsSelected() const { return m_row.selected; }
bool CListElementUI::Select(bool select, bool notify) { return m_row.Select(*this, select, notify); }
// A plain element never expands. Expand answers false, so CListUI::ExpandItem clears its expanded
// index again.
bool CListElementUI::IsExpanded() const { return false; }
bool CListElementUI::Expand(bool) { return false; }
void CListElementUI::LeaveOwner() { m_row.LeaveOwner(); }

void CListElementUI::DrawItemBk(HDC hdc, const RECT&)
{
    // The row's own background image is offered only when the extras exist. Otherwise the style's
    // images alone decide.
    m_row.DrawItemBk(*this, hdc, m_extras != nullptr ? m_extras->bkImage.Get() : nullptr);
}

// ---- Label element ----------------------------------------------------------------

LPCWSTR CListLabelElementUI::GetClass() const { return L"ListLabelElement"; }

void* CListLabelElementUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, L"ListLabelElement") == 0)
        return this;
    return CListElementUI::GetInterface(name);
}

void CListLabelElementUI::SetText(LPCWSTR text)
{
    // Each of these setters marks the cached size stale, so the next EstimateSize measures again
    // even if every other key is unchanged.
    m_needsEstimate = true;
    CListElementUI::SetText(text);
}

void CListLabelElementUI::SetFixedWidth(int cx)
{
    m_needsEstimate = true;
    CListElementUI::SetFixedWidth(cx);
}

void CListLabelElementUI::SetFixedHeight(int cy)
{
    m_needsEstimate = true;
    CListElementUI::SetFixedHeight(cy);
}

void CListLabelElementUI::SetOwner(CControlUI* owner)
{
    m_needsEstimate = true;
    CListElementUI::SetOwner(owner);
}

void CListLabelElementUI::OnEvent(UIEvent& event)
{
    // Press, move, release and a leave inside the row are consumed by HandleMouse. Enter, and a
    // leave outside the row, go on to the base handler, which passes them to the owner.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        PassToOwner(event);
        return;
    }
    if (m_row.HandleMouse(*this, event))
        return;
    CListElementUI::OnEvent(event);
}

// Compares the style with the values kept from the previous call, then stores the new ones. A
// change is therefore reported once; a second call with the same style answers false. For that
// reason it must run on every estimate.
bool CListLabelElementUI::StyleChangedSinceEstimate(const ListItemStyle& style)
{
    const RECT& p = style.textPadding;
    const RECT& c = m_cachedPadding;
    const bool changed = m_cachedItemHeight != style.itemHeight || m_cachedFont != style.font ||
                         m_cachedTextStyle != style.textStyle || c.left != p.left || c.top != p.top ||
                         c.right != p.right || c.bottom != p.bottom;
    m_cachedItemHeight = style.itemHeight;
    m_cachedFont = style.font;
    m_cachedTextStyle = style.textStyle;
    m_cachedPadding = style.textPadding;
    return changed;
}

// For a single line with no height yet, the height is the font's tmHeight plus 8 plus the vertical
// padding: tmHeight 16 and padding 2/2 give 28. The width is then measured in a box 9999 wide. For
// wrapped text the width is the given one, or failing that the last available width, and the
// height is measured in a box 9999 tall.
SIZE CListLabelElementUI::MeasureText(LPCWSTR text, SIZE estimate, const ListItemStyle& style)
{
    const RECT& pad = style.textPadding;
    HDC dc = m_manager->GetMeasureDC();
    // Centre and right alignment are removed so the measured rectangle starts at the box's left
    // edge. The format carries DT_CALCRECT, so these draw calls only measure.
    const UINT format = (style.textStyle & ~(DT_CENTER | DT_RIGHT)) | DT_CALCRECT;
    RECT measured;
    if ((style.textStyle & DT_SINGLELINE) != 0) {
        // Zero means neither a fixed height nor the style's item height was set.
        if (estimate.cy == 0) {
            const FontInfo* font = m_manager->GetFontInfo(style.font);
            estimate.cy = font->textMetrics.tmHeight + kSingleLineAir + pad.top + pad.bottom;
        }
        if (estimate.cx == 0) {
            measured = {0, 0, kMeasureExtent, estimate.cy};
            if (style.showHtml) {
                int links = 0;
                CSkinPainter::DrawMarkupText(dc, m_manager, measured, text, 0, nullptr, nullptr, links, style.font,
                                             format, GetTextTokens());
            } else {
                CSkinPainter::DrawPlainText(dc, m_manager, measured, text, 0, style.font, format, GetTextTokens());
            }
            // The text's measured width plus the horizontal padding: 120 px of text with padding
            // 4/4 gives 128.
            estimate.cx = measured.right - measured.left + pad.left + pad.right;
        }
        return estimate;
    }
    // EstimateSize stores the available size before calling here, so this is the current available
    // width.
    if (estimate.cx == 0)
        estimate.cx = m_lastAvailable.cx;
    // The text wraps between the two horizontal paddings.
    measured = {pad.left, 0, estimate.cx - pad.right, kMeasureExtent};
    if (style.showHtml) {
        int links = 0;
        CSkinPainter::DrawMarkupText(dc, m_manager, measured, text, 0, nullptr, nullptr, links, style.font, format,
                                     GetTextTokens());
    } else {
        CSkinPainter::DrawPlainText(dc, m_manager, measured, text, 0, style.font, format, GetTextTokens());
    }
    // The wrapped text's height plus the vertical padding: 45 px measured with padding 2/2 gives
    // 49.
    estimate.cy = measured.bottom - measured.top + pad.top + pad.bottom;
    return estimate;
}

SIZE CListLabelElementUI::EstimateSize(SIZE available)
{
    ListItemStyle* style = m_row.Style();
    // Without an owner there is no style, and the row asks for no space.
    if (style == nullptr)
        return {0, 0};
    // A fixed width together with a fixed height or a style item height needs no measuring.
    if (m_fixedWidth > 0) {
        if (m_fixedHeight > 0)
            return {m_fixedWidth, m_fixedHeight};
        if (style->itemHeight != 0)
            return {m_fixedWidth, style->itemHeight};
    }
    // Only wrapped text depends on the available size. A single line measures the same at any
    // width.
    if ((style->textStyle & DT_SINGLELINE) == 0 &&
        (available.cx != m_lastAvailable.cx || available.cy != m_lastAvailable.cy))
        m_needsEstimate = true;
    // Called even when the size is already stale, so the stored style values stay current.
    if (StyleChangedSinceEstimate(*style))
        m_needsEstimate = true;
    if (!m_needsEstimate)
        return m_estimated;

    // Zero fields of this starting size are the ones MeasureText fills in.
    SIZE estimate = {m_fixedWidth, m_fixedHeight != 0 ? m_fixedHeight : style->itemHeight};
    // Without a window there is nothing to measure with: the fixed sizes stand.
    if (m_manager == nullptr)
        return estimate;
    // Available size is stored before measuring because MeasureText reads it for wrapped text.
    m_needsEstimate = false;
    m_lastAvailable = available;
    m_estimated = MeasureText(m_text, estimate, *style);
    return m_estimated;
}

bool CListLabelElementUI::OnPaint(HDC hdc, const RECT&, CControlUI*)
{
    // Both draw into the row's own rectangle rather than the paint rectangle. The answer is always
    // true, so painting goes on.
    DrawItemBk(hdc, m_pos);
    PaintItemText(hdc, m_pos);
    return true;
}

void CListLabelElementUI::PaintItemText(HDC hdc, const RECT& rc)
{
    ListItemStyle* style = m_row.Style();
    if (m_text.IsEmpty() || style == nullptr || m_manager == nullptr)
        return;
    // The colour follows the row's state: disabled wins over selected, and selected over hot.
    const DWORD color = m_row.TextColor(*this, *style);
    RECT text = rc;
    text.left += style->textPadding.left;
    text.top += style->textPadding.top;
    text.right -= style->textPadding.right;
    text.bottom -= style->textPadding.bottom;
    if (style->showHtml) {
        // The label element keeps no link rectangles, so the link count is discarded.
        int links = 0;
        CSkinPainter::DrawMarkupText(hdc, m_manager, text, m_text, color, nullptr, nullptr, links, style->font,
                                     style->textStyle, GetTextTokens());
    } else {
        CSkinPainter::DrawPlainText(hdc, m_manager, text, m_text, color, style->font, style->textStyle,
                                    GetTextTokens());
    }
}

// ---- Text element -----------------------------------------------------------------

CListTextElementUI::~CListTextElementUI()
{
    // Every entry is a CUIString the element owns, deleted here one by one.
    for (int i = 0; i < m_columnTexts.GetCount(); ++i)
        delete static_cast<CUIString*>(m_columnTexts[i]);
}

LPCWSTR CListTextElementUI::GetClass() const { return L"ListTextElement"; }

void* CListTextElementUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, L"ListTextElement") == 0)
        return this;
    return CListLabelElementUI::GetInterface(name);
}

UIControlFlag CListTextElementUI::GetControlFlags() const
{
    // The cursor flag is added only while the element is enabled and the last paint found links.
    if (IsEnabled() && m_linkCount > 0)
        return UIControlFlag::ListElement | UIControlFlag::SetCursor;
    return UIControlFlag::ListElement;
}

void CListTextElementUI::SetOwner(CControlUI* owner)
{
    // A null owner is ignored and the previous owner stays; LeaveOwner is what clears it.
    if (owner == nullptr)
        return;
    m_needsEstimate = true;
    CListElementUI::SetOwner(owner);
    // This is null when the owner does not offer the list interface. EstimateSize then answers
    // zero and nothing is painted.
    m_ownerList = static_cast<IListUI*>(owner->GetInterface(kListInterface));
}

void CListTextElementUI::LeaveOwner()
{
    CListElementUI::LeaveOwner();
    m_ownerList = nullptr;
}

LPCWSTR CListTextElementUI::GetColumnText(int column) const
{
    // An out-of-range column, or a slot holding no string, gives null.
    if (column < 0 || column >= m_columnTexts.GetCount())
        return nullptr;
    const auto* text = static_cast<const CUIString*>(m_columnTexts[column]);
    return text != nullptr ? text->GetData() : nullptr;
}

LPCWSTR CListTextElementUI::TextOfColumn(int column)
{
    if (m_ownerList != nullptr) {
        // The list's provider, when set, supplies the text instead of the stored columns.
        if (IListTextProviderUI* provider = m_ownerList->GetTextProvider())
            return provider->GetItemText(this, m_row.index, column);
    }
    return GetColumnText(column);
}

LPCWSTR CListTextElementUI::SingleText()
{
    if (m_ownerList != nullptr) {
        if (IListTextProviderUI* provider = m_ownerList->GetTextProvider())
            return provider->GetItemText(this, m_row.index, 0);
    }
    // With no column texts the element's own text is used; otherwise column 0 is.
    if (m_columnTexts.IsEmpty())
        return m_text;
    return GetColumnText(0);
}

int CListTextElementUI::LinkAt(POINT point) const
{
    // Checks the rectangles from the last paint in order. The first hit wins; -1 means none.
    for (int i = 0; i < m_linkCount; ++i) {
        if (::PtInRect(&m_linkRects[i], point))
            return i;
    }
    return -1;
}

void CListTextElementUI::OnEvent(UIEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_ownerList != nullptr)
            m_ownerList->OnEvent(event);
        else
            CControlUI::OnEvent(event);
        return;
    }
    // Computed for every event, although only cursor, release, move and leave use it.
    const int link = LinkAt(event.mousePoint);
    switch (event.type) {
    case UIEventType::SetCursor:
        // The hand cursor is shown over a link and the event ends here. Elsewhere the label's
        // handling goes on.
        if (link >= 0) {
            ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
            return;
        }
        break;
    case UIEventType::ButtonUp:
        // A release over a link sends "link" with the link's index as wParam, and goes no further.
        if (IsEnabled() && link >= 0) {
            // A press ended for the user (the window closes) reports nothing.
            if (m_manager != nullptr && !m_manager->IsClosing())
                m_manager->SendNotify(this, L"link", static_cast<WPARAM>(link));
            return;
        }
        break;
    case UIEventType::MouseMove:
        // The row is repainted only when the hovered link changes, for example from -1 to 0 when
        // the pointer enters the first link.
        if (m_linkCount > 0 && link != m_hoveredLink) {
            InvalidateListItem(*this);
            m_hoveredLink = link;
        }
        break;
    case UIEventType::MouseLeave:
        if (m_hoveredLink >= 0 && m_hoveredLink < m_linkCount) {
            // The pointer is still over the hovered link, so leave tracking is kept and the hover
            // state stays.
            if (::PtInRect(&m_linkRects[m_hoveredLink], event.mousePoint)) {
                if (m_manager != nullptr)
                    m_manager->AddMouseLeaveNeeded(this);
                return;
            }
            m_hoveredLink = -1;
            InvalidateListItem(*this);
            if (m_manager != nullptr)
                m_manager->RemoveMouseLeaveNeeded(this);
        }
        break;
    default:
        break;
    }
    CListLabelElementUI::OnEvent(event);
}

SIZE CListTextElementUI::EstimateSize(SIZE available)
{
    ListItemStyle* style = m_row.Style();
    if (m_ownerList == nullptr || style == nullptr)
        return {0, 0};
    // A change in the total columns width marks the cached size stale, even when the text is the
    // same.
    const int columnsWidth = style->ColumnsWidth();
    if (columnsWidth != m_lastColumnsWidth) {
        m_lastColumnsWidth = columnsWidth;
        m_needsEstimate = true;
    }
    // With columns and no fixed width, the row is as wide as all columns together: columns
    // totalling 300 and an item height of 24 give {300, 24} without measuring.
    const int fixedWidth = m_fixedWidth == 0 && style->columnCount > 0 ? columnsWidth : m_fixedWidth;
    if (fixedWidth > 0) {
        if (m_fixedHeight > 0)
            return {fixedWidth, m_fixedHeight};
        if (style->itemHeight != 0)
            return {fixedWidth, style->itemHeight};
    }
    const LPCWSTR text = SingleText();
    // A null text is treated as empty. Any change from the stored copy forces measuring.
    if (m_lastText != (text != nullptr ? text : L"")) {
        m_lastText = text != nullptr ? text : L"";
        m_needsEstimate = true;
    }
    if ((style->textStyle & DT_SINGLELINE) == 0 &&
        (available.cx != m_lastAvailable.cx || available.cy != m_lastAvailable.cy))
        m_needsEstimate = true;
    if (StyleChangedSinceEstimate(*style))
        m_needsEstimate = true;
    if (!m_needsEstimate)
        return m_estimated;
    SIZE estimate = {fixedWidth, m_fixedHeight != 0 ? m_fixedHeight : style->itemHeight};
    if (m_manager == nullptr)
        return estimate;
    m_needsEstimate = false;
    m_lastAvailable = available;
    // The stored copy is measured, which is the same text SingleText gave.
    m_estimated = MeasureText(m_lastText, estimate, *style);
    return m_estimated;
}

void CListTextElementUI::PaintItemText(HDC hdc, const RECT& rc)
{
    ListItemStyle* style = m_row.Style();
    if (m_ownerList == nullptr || style == nullptr || m_manager == nullptr)
        return;
    const DWORD color = m_row.TextColor(*this, *style);
    const RECT& pad = style->textPadding;
    int linkCount = 0;
    // Pads the cell and draws one text. For markup, the remaining link slots are offered and the
    // count found is added to the total.
    auto drawText = [&](LPCWSTR text, RECT box) {
        if (text == nullptr || *text == L'\0')
            return;
        box.left += pad.left;
        box.top += pad.top;
        box.right -= pad.right;
        box.bottom -= pad.bottom;
        if (!style->showHtml) {
            CSkinPainter::DrawPlainText(hdc, m_manager, box, text, color, style->font, style->textStyle);
            return;
        }
        // On input this is the number of free slots; after the call it holds the number of links
        // found in this text.
        int links = kMaxLinks - linkCount;
        CSkinPainter::DrawMarkupText(hdc, m_manager, box, text, color, &m_linkRects[linkCount], &m_linkTexts[linkCount],
                                     links, style->font, style->textStyle);
        // A negative count adds nothing, and the total never passes kMaxLinks.
        linkCount = std::min(kMaxLinks, linkCount + std::max(links, 0));
    };

    // Without columns, the single text fills the whole given rectangle.
    if (style->columnCount <= 0) {
        drawText(SingleText(), rc);
    } else {
        for (int i = 0; i < style->columnCount; ++i) {
            // The cell takes its horizontal span from the column rectangles read from the header,
            // and its vertical span from the row.
            RECT cell = {style->columns[i].left, m_pos.top, style->columns[i].right, m_pos.bottom};
            // A separator follows every column but the last. With a size of 2 and a column right
            // edge of 100, the line sits at x 99 and the text ends at 98.
            if (style->vLineSize > 0 && i < style->columnCount - 1) {
                const int x = cell.right - style->vLineSize / 2;
                const RECT line = {x, m_pos.top, x, m_pos.bottom};
                CSkinPainter::DrawLineSegment(hdc, line, style->vLineSize, AdjustColor(style->vLineColor));
                cell.right -= style->vLineSize;
            }
            drawText(TextOfColumn(i), cell);
        }
    }
    // Slots past the links found are cleared, so links from an earlier paint cannot be hit.
    for (int i = linkCount; i < kMaxLinks; ++i) {
        m_linkRects[i] = {0, 0, 0, 0};
        m_linkTexts[i].Empty();
    }
    m_linkCount = linkCount;
}

}  // namespace CalUI
