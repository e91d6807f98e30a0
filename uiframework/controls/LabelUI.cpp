// The label.

#include "controls/LabelUI.h"

#include <cwchar>

#include "controls/TextFormatValues.h"
#include "core/AttributeValues.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// A single line is as high as its font plus this much air.
constexpr int kSingleLineAir = 8;
// Unbounded extent of the box a text is measured in.
constexpr int kMeasureExtent = 99999;
// GDI+ draws the same text a little wider than GDI measures it.
constexpr int kEffectWidthPercent = 103;
// SetLuminousFuzzy ignores any factor below this, which keeps the divisor that DrawGlow sizes its
// shrunk bitmap with above zero. An unparsable "luminousfuzzy" attribute reads as 0 and is ignored
// too.
constexpr float kSmallestLuminousFuzzy = 0.0001f;
// The full alpha byte. SetTextColor ORs it into colours that have no alpha, and PaintBkColor
// treats any colour at or above it as fully opaque.
constexpr DWORD kOpaque = 0xFF000000;

// Sets or clears `bit` and leaves the other bits alone, e.g. WithBit(0x25, 0x20, false) gives
// 0x05.
UINT WithBit(UINT style, UINT bit, bool on) { return on ? style | bit : style & ~bit; }

}  // namespace

CLabelUI::CLabelUI() = default;
CLabelUI::~CLabelUI() = default;

LPCWSTR CLabelUI::GetClass() const { return L"Label"; }

void* CLabelUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, L"Label") == 0)
        return this;
    return CControlUI::GetInterface(name);
}

// Changing the text only flags the size as stale; the next EstimateSize measures it again.
void CLabelUI::SetText(LPCWSTR text)
{
    CControlUI::SetText(text);
    NeedMeasure();
}

void CLabelUI::SetFixedWidth(int cx)
{
    NeedMeasure();
    CControlUI::SetFixedWidth(cx);
}

void CLabelUI::SetFixedHeight(int cy)
{
    NeedMeasure();
    CControlUI::SetFixedHeight(cy);
}

// Focus events only update m_focused and are not forwarded; every other event goes to the base
// control.
void CLabelUI::OnEvent(UIEvent& event)
{
    if (event.type == UIEventType::SetFocus) {
        m_focused = true;
        return;
    }
    if (event.type == UIEventType::KillFocus) {
        m_focused = false;
        return;
    }
    CControlUI::OnEvent(event);
}

void CLabelUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    const CUIString n(name);
    if (n == L"align") {
        m_textStyle = ApplyHorizontalAlign(m_textStyle, value);
    } else if (n == L"valign") {
        m_textStyle = ApplyVerticalAlign(m_textStyle, value);
    } else if (n == L"endellipsis") {
        m_textStyle = WithBit(m_textStyle, DT_END_ELLIPSIS, IsTrueValue(value));
    } else if (n == L"font") {
        SetFont(_wtoi(value));
    } else if (n == L"textcolor") {
        SetTextColor(ParseColorValue(value));
    } else if (n == L"disabledtextcolor") {
        SetDisabledTextColor(ParseColorValue(value));
    } else if (n == L"disabledbkcolor") {
        SetDisabledBkColor(ParseColorValue(value));
    } else if (n == L"textpadding") {
        SetTextPadding(ParseRectValue(value));
    } else if (n == L"multiline") {
        SetMultiLine(IsTrueValue(value));
    } else if (n == L"showhtml") {
        SetShowHtml(IsTrueValue(value));
    } else if (n == L"enabledeffect") {
        SetEnabledEffect(IsTrueValue(value));
    } else if (n == L"enabledluminous") {
        SetEnabledLuminous(IsTrueValue(value));
    } else if (n == L"rhaa") {
        SetTextRenderingHint(_wtoi(value));
    } else if (n == L"luminousfuzzy") {
        SetLuminousFuzzy(static_cast<float>(std::wcstod(value, nullptr)));
    } else if (n == L"gradientangle") {
        SetGradientAngle(_wtoi(value));
    } else if (n == L"enabledstroke") {
        SetEnabledStroke(IsTrueValue(value));
    } else if (n == L"enabledshadow") {
        SetEnabledShadow(IsTrueValue(value));
    } else if (n == L"gradientlength") {
        SetGradientLength(_wtoi(value));
    } else if (n == L"shadowoffset") {
        // The value's first number is the shadow's distance and its second is the angle in degrees
        // that SetShadowOffset turns into an x/y offset.
        const SIZE distanceAndAngle = ParseSizeValue(value);
        SetShadowOffset(distanceAndAngle.cx, distanceAndAngle.cy);
    } else if (n == L"textcolor1") {
        SetTextColor1(ParseColorValue(value));
    } else if (n == L"textshadowcolora") {
        SetTextShadowColorA(ParseColorValue(value));
    } else if (n == L"textshadowcolorb") {
        SetTextShadowColorB(ParseColorValue(value));
    } else if (n == L"strokecolor") {
        SetStrokeColor(ParseColorValue(value));
    } else {
        // "autocalwidth" and "autocalheight" are the base control's.
        CControlUI::SetAttribute(name, value);
    }
}

// ---- Measuring -----------------------------------------------------------------

SIZE CLabelUI::EstimateSize(SIZE available)
{
    // When both sides are fixed, the text is never measured and m_needsMeasure stays as it was.
    if (m_fixedWidth > 0 && m_fixedHeight > 0)
        return SIZE{m_fixedWidth, m_fixedHeight};
    // One line is measured against a fixed extent: only wrapped text depends
    // on the room the layout offers, which changes between its two passes.
    const bool wraps = (m_textStyle & DT_SINGLELINE) == 0;
    // Wrapped text is remeasured whenever the offered room changes, even when nothing else is
    // stale.
    if (wraps && (available.cx != m_lastAvailable.cx || available.cy != m_lastAvailable.cy))
        m_needsMeasure = true;
    // Without a manager there is no font or DC to measure with, so the fixed sizes are returned
    // and the flag stays set for a later call; otherwise the cached size is reused.
    if (!m_needsMeasure || m_manager == nullptr)
        return m_needsMeasure ? SIZE{m_fixedWidth, m_fixedHeight} : m_measured;
    m_needsMeasure = false;
    m_lastAvailable = available;

    SIZE box;
    if ((m_textStyle & DT_SINGLELINE) != 0) {
        // The single-line height is the font height plus air plus vertical padding, e.g. tmHeight
        // 16 with padding 2 and 2 gives 16 + 8 + 4 = 28.
        const int lineHeight = m_manager->GetFontInfo(m_font)->textMetrics.tmHeight + kSingleLineAir +
                               m_textPadding.top + m_textPadding.bottom;
        m_measured.cy = m_fixedHeight != 0 ? m_fixedHeight : lineHeight;
        if (m_fixedWidth > 0) {
            m_measured.cx = m_fixedWidth;
            return m_measured;
        }
        // The line is measured in an unbounded width at its own height, so the text's natural
        // width comes back.
        box = SIZE{kMeasureExtent, m_measured.cy};
    } else {
        // Wrapped text breaks at the fixed width or else at the width offered, and grows downward
        // without limit unless its height is fixed.
        box.cx = m_fixedWidth > 0 ? m_fixedWidth : available.cx;
        box.cy = m_fixedHeight > 0 ? m_fixedHeight : kMeasureExtent;
    }

    const SIZE text = MeasureText(box);
    m_measured.cx = m_fixedWidth != 0 ? m_fixedWidth : text.cx + m_textPadding.left + m_textPadding.right;
    m_measured.cy = m_fixedHeight != 0 ? m_fixedHeight : text.cy + m_textPadding.top + m_textPadding.bottom;
    // The widening to 103% applies only when the width is not fixed, e.g. 200 becomes 206; the
    // 64-bit product keeps very wide sizes from overflowing before the division.
    if (m_enabledEffect && m_fixedWidth <= 0)
        m_measured.cx = static_cast<int>(static_cast<long long>(m_measured.cx) * kEffectWidthPercent / 100);
    return m_measured;
}

// The text's extent within `box`, laid out at the origin the way it is drawn
// but without the horizontal alignment, which would only move it.
SIZE CLabelUI::MeasureText(SIZE box)
{
    // The measure DC is used, not a paint DC, and colour 0 is passed because nothing needs to
    // show. The extent is read back from rc, which was passed with DT_CALCRECT.
    const CUIString text = GetShownText();
    RECT rc = {0, 0, box.cx, box.cy};
    const UINT format = (m_textStyle & ~(DT_CENTER | DT_RIGHT)) | DT_CALCRECT;
    HDC dc = m_manager->GetMeasureDC();
    if (m_showHtml) {
        int linkCount = 0;
        CSkinPainter::DrawMarkupText(dc, m_manager, rc, text, 0, nullptr, nullptr, linkCount, m_font, format,
                                     LanguageTokens::Kept);
    } else {
        CSkinPainter::DrawPlainText(dc, m_manager, rc, text, 0, m_font, format, LanguageTokens::Kept);
    }
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// This only sets the flag; EstimateSize clears it when it actually measures.
void CLabelUI::NeedMeasure() { m_needsMeasure = true; }

// ---- Painting ------------------------------------------------------------------

void CLabelUI::PaintBkColor(HDC hdc)
{
    // Enabled labels, and disabled ones without a disabled background colour, paint as a plain
    // control.
    if (IsEnabled() || m_disabledBkColor == 0) {
        CControlUI::PaintBkColor(hdc);
        return;
    }
    const DWORD color = AdjustColor(m_disabledBkColor);
    // A fully opaque disabled colour fills m_paintRect; one with any transparency fills m_pos
    // instead.
    const RECT& area = m_disabledBkColor >= kOpaque ? m_paintRect : m_pos;
    CSkinPainter::FillSolidColor(hdc, area, color);
}

void CLabelUI::PaintText(HDC hdc)
{
    // Colours are filled in before either path. The GDI path switches to the disabled colour,
    // whereas the GDI+ path always passes m_textColor, enabled or not.
    TakeDefaultTextColors();
    if (!m_enabledEffect) {
        DrawLabelText(hdc, IsEnabled() ? m_textColor : m_disabledTextColor);
        return;
    }
    if (m_manager == nullptr)
        return;
    DrawEffectText(hdc, m_manager->GetFont(m_font), GetTextRect(), GetShownText(), m_textColor, m_textStyle, m_effects);
}

void CLabelUI::TakeDefaultTextColors()
{
    // A zero colour counts as unset and is taken from the manager's defaults. Once stored it is
    // nonzero, so the defaults are read only once.
    if (m_manager == nullptr)
        return;
    if (m_textColor == 0)
        m_textColor = m_manager->GetDefaultFontColor();
    if (m_disabledTextColor == 0)
        m_disabledTextColor = m_manager->GetDefaultDisabledColor();
}

RECT CLabelUI::GetTextRect() const
{
    // This is the control's position inset by the padding, e.g. position (0,0,100,30) with padding
    // (4,2,4,2) gives (4,2,96,28).
    return RECT{m_pos.left + m_textPadding.left, m_pos.top + m_textPadding.top, m_pos.right - m_textPadding.right,
                m_pos.bottom - m_textPadding.bottom};
}

void CLabelUI::DrawLabelText(HDC hdc, DWORD color)
{
    // An empty text draws nothing. Markup and plain text go through different painters, but both
    // use the full m_textStyle, alignment included.
    if (m_text.IsEmpty() || m_manager == nullptr)
        return;
    RECT rc = GetTextRect();
    if (m_showHtml) {
        int linkCount = 0;
        CSkinPainter::DrawMarkupText(hdc, m_manager, rc, m_text, color, nullptr, nullptr, linkCount, m_font,
                                     m_textStyle, GetTextTokens());
    } else {
        CSkinPainter::DrawPlainText(hdc, m_manager, rc, m_text, color, m_font, m_textStyle, GetTextTokens());
    }
}

// ---- Text layout ---------------------------------------------------------------

UINT CLabelUI::GetTextStyle() const { return m_textStyle; }

void CLabelUI::SetMultiLine(bool multiLine)
{
    // Going multi-line also turns on DT_WORDBREAK, but going single-line does not turn it off;
    // DT_SINGLELINE takes precedence in DrawText.
    if (multiLine)
        m_textStyle = (m_textStyle & ~DT_SINGLELINE) | DT_WORDBREAK;
    else
        m_textStyle |= DT_SINGLELINE;
    NeedMeasure();
}

bool CLabelUI::IsMultiLine() const { return (m_textStyle & DT_SINGLELINE) == 0; }

int CLabelUI::GetFont() const { return m_font; }

void CLabelUI::SetFont(int fontId)
{
    // The id indexes the manager's font table, as read back through GetFont and GetFontInfo.
    m_font = fontId;
    NeedMeasure();
    Invalidate();
}

RECT CLabelUI::GetTextPadding() const { return m_textPadding; }

void CLabelUI::SetTextPadding(RECT padding)
{
    m_textPadding = padding;
    NeedMeasure();
    Invalidate();
}

bool CLabelUI::IsShowHtml() const { return m_showHtml; }

void CLabelUI::SetShowHtml(bool showHtml)
{
    // An unchanged setting returns early, so it neither remeasures nor repaints.
    if (m_showHtml == showHtml)
        return;
    m_showHtml = showHtml;
    NeedMeasure();
    Invalidate();
}

// ---- Colours -------------------------------------------------------------------

DWORD CLabelUI::GetTextColor() const { return m_textColor; }

void CLabelUI::SetTextColor(DWORD color)
{
    // A colour given without alpha is made opaque, e.g. 0x00FF0000 becomes 0xFFFF0000. Zero is
    // left alone so that it stays "unset" for TakeDefaultTextColors.
    if (color != 0 && color < 0x01000000)
        color |= kOpaque;
    m_textColor = color;
    Invalidate();
}

DWORD CLabelUI::GetDisabledTextColor() const { return m_disabledTextColor; }

void CLabelUI::SetDisabledTextColor(DWORD color)
{
    m_disabledTextColor = color;
    Invalidate();
}

DWORD CLabelUI::GetDisabledBkColor() const { return m_disabledBkColor; }

void CLabelUI::SetDisabledBkColor(DWORD color)
{
    m_disabledBkColor = color;
    Invalidate();
}

// ---- GDI+ text -----------------------------------------------------------------

bool CLabelUI::IsEnabledEffect() const { return m_enabledEffect; }

// The GDI+ text is wider, so the measured size changes with the path.
void CLabelUI::SetEnabledEffect(bool enable)
{
    m_enabledEffect = enable;
    NeedMeasure();
    Invalidate();
}

int CLabelUI::GetTextRenderingHint() const { return m_effects.renderingHint; }

void CLabelUI::SetTextRenderingHint(int hint)
{
    m_effects.renderingHint = hint;
    Invalidate();
}

bool CLabelUI::IsEnabledLuminous() const { return m_effects.luminous; }

void CLabelUI::SetEnabledLuminous(bool enable)
{
    m_effects.luminous = enable;
    Invalidate();
}

float CLabelUI::GetLuminousFuzzy() const { return m_effects.luminousFuzzy; }

void CLabelUI::SetLuminousFuzzy(float fuzzy)
{
    // A rejected factor keeps the previous one, which is 3 by default.
    if (fuzzy < kSmallestLuminousFuzzy)
        return;
    m_effects.luminousFuzzy = fuzzy;
    Invalidate();
}

DWORD CLabelUI::GetTextColor1() const { return m_effects.textColor1; }

void CLabelUI::SetTextColor1(DWORD color)
{
    m_effects.textColor1 = color;
    Invalidate();
}

DWORD CLabelUI::GetTextShadowColorA() const { return m_effects.shadowColorA; }

void CLabelUI::SetTextShadowColorA(DWORD color)
{
    m_effects.shadowColorA = color;
    Invalidate();
}

DWORD CLabelUI::GetTextShadowColorB() const { return m_effects.shadowColorB; }

void CLabelUI::SetTextShadowColorB(DWORD color)
{
    m_effects.shadowColorB = color;
    Invalidate();
}

DWORD CLabelUI::GetStrokeColor() const { return m_effects.strokeColor; }

void CLabelUI::SetStrokeColor(DWORD color)
{
    m_effects.strokeColor = color;
    Invalidate();
}

int CLabelUI::GetGradientAngle() const { return m_effects.gradientAngle; }

void CLabelUI::SetGradientAngle(int angle)
{
    m_effects.gradientAngle = angle;
    Invalidate();
}

int CLabelUI::GetGradientLength() const { return m_effects.gradientLength; }

void CLabelUI::SetGradientLength(int length)
{
    m_effects.gradientLength = length;
    Invalidate();
}

bool CLabelUI::IsEnabledStroke() const { return m_effects.stroke; }

void CLabelUI::SetEnabledStroke(bool enable)
{
    m_effects.stroke = enable;
    Invalidate();
}

bool CLabelUI::IsEnabledShadow() const { return m_effects.shadow; }

void CLabelUI::SetEnabledShadow(bool enable)
{
    m_effects.shadow = enable;
    Invalidate();
}

void CLabelUI::SetShadowOffset(int distance, int angle)
{
    // Angles outside -180..180 are ignored and keep the old offset.
    if (angle > 180 || angle < -180)
        return;
    POINT offset;
    // Non-negative angles shift left and negative ones right, except -180, which has no sideways
    // shift.
    if (angle == -180)
        offset.x = 0;
    else
        offset.x = angle >= 0 ? -distance : distance;
    // Angles from -89 to 90 shift up and the rest shift down, except -90, which has no vertical
    // shift. With distance 3: angle 45 gives (-3,-3), -45 gives (3,-3), 135 gives (-3,3), and -180
    // gives (0,3).
    if (angle == -90)
        offset.y = 0;
    else
        offset.y = angle >= -89 && angle <= 90 ? -distance : distance;
    m_effects.shadowOffset = offset;
    Invalidate();
}

POINT CLabelUI::GetShadowOffset() const { return m_effects.shadowOffset; }

}  // namespace CalUI
