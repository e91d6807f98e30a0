// The progress bar.

#include "controls/ProgressUI.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "core/AttributeValues.h"
#include "core/ControlExtras.h"

namespace CalUI {

CProgressUI::CProgressUI()
{
    // Twelve pixels is only the starting height; a "height" attribute or a later setter can
    // replace it.
    m_fixedHeight = 12;
    // The label's text is drawn on one line and centred vertically over the bar.
    m_textStyle = DT_VCENTER | DT_SINGLELINE;
}

LPCWSTR CProgressUI::GetClass() const { return L"Progress"; }

void* CProgressUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, L"Progress") == 0)
        return this;
    return CLabelUI::GetInterface(name);
}

void CProgressUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    if (std::wcscmp(name, L"foreimage") == 0)
        SetForeImage(value);
    else if (std::wcscmp(name, L"hor") == 0)
        SetHorizontal(IsTrueValue(value));
    else if (std::wcscmp(name, L"min") == 0)
        SetMinValue(_wtoi(value));
    else if (std::wcscmp(name, L"max") == 0)
        SetMaxValue(_wtoi(value));
    else if (std::wcscmp(name, L"value") == 0)
        SetValue(_wtoi(value));
    else
        CLabelUI::SetAttribute(name, value);
}

bool CProgressUI::IsHorizontal() const { return m_horizontal; }

void CProgressUI::SetHorizontal(bool horizontal)
{
    if (m_horizontal == horizontal)
        return;
    m_horizontal = horizontal;
    Invalidate();
}

int CProgressUI::GetMinValue() const { return m_min; }

void CProgressUI::SetMinValue(int minimum)
{
    m_min = minimum;
    Invalidate();
}

int CProgressUI::GetMaxValue() const { return m_max; }

void CProgressUI::SetMaxValue(int maximum)
{
    m_max = maximum;
    Invalidate();
}

int CProgressUI::GetValue() const { return m_value; }

void CProgressUI::SetValue(int value)
{
    // The value is clamped to the range as it stands now, first against the maximum and then the
    // minimum. With min 0 and max 100, 150 becomes 100. If the maximum is below the minimum, every
    // value becomes the minimum. The range setters do not re-clamp; RepairRange does that at paint
    // time.
    m_value = std::max(std::min(value, m_max), m_min);
    Invalidate();
}

void CProgressUI::RepairRange()
{
    // An empty or inverted range becomes one unit wide, so FilledPart never divides by zero. For
    // example, min 5 and max 5 becomes min 5 and max 6.
    if (m_max <= m_min) {
        // Without this step, m_min + 1 would overflow when the minimum is INT_MAX.
        if (m_min == INT_MAX)
            m_min = INT_MAX - 1;
        m_max = m_min + 1;
    }
    // std::clamp needs low <= high, which the step above guarantees.
    m_value = std::clamp(m_value, m_min, m_max);
}

// The sum is done in 64 bits, multiplying first, so the product of a pixel length and a range
// cannot overflow int. It truncates toward zero: width 200, part 30 and whole 100 give 60. The
// caller must keep whole nonzero.
long long CProgressUI::Scale(long long length, long long part, long long whole) { return length * part / whole; }

bool CProgressUI::DrawImageAt(HDC hdc, ImageDrawInfo& image, RECT place)
{
    // Loading parses the image's text, which may carry a destination of its
    // own; the place is set after it so that it wins.
    if (!DrawImage(nullptr, image))
        return false;
    // An empty place draws nothing but still counts as success.
    if (::IsRectEmpty(&place))
        return true;
    image.dest = place;
    return DrawImage(hdc, image);
}

RECT CProgressUI::FilledPart() const
{
    // The span is 64-bit because m_max - m_min can exceed int, as with INT_MIN to INT_MAX.
    const long long span = static_cast<long long>(m_max) - m_min;
    const LONG width = m_pos.right - m_pos.left;
    const LONG height = m_pos.bottom - m_pos.top;
    // The rectangle is relative to the control's top-left corner. Horizontally it fills from the
    // left: width 200, range 0 to 100 and value 25 give right 50.
    if (m_horizontal)
        return RECT{0, 0, static_cast<LONG>(Scale(width, static_cast<long long>(m_value) - m_min, span)), height};
    // Vertically it fills from the bottom up. Height 80, range 0 to 100 and value 25 give top 80 *
    // 75 / 100 = 60, so the rectangle is 0,60 to width,80.
    return RECT{0, static_cast<LONG>(Scale(height, static_cast<long long>(m_max) - m_value, span)), width, height};
}

void CProgressUI::PaintStatusImage(HDC hdc)
{
    // RepairRange must run before FilledPart so the span is positive and the value lies inside it.
    RepairRange();
    // Without a fore image there is nothing to draw over the label's own status image.
    if (m_extras != nullptr && m_extras->foreImage.Get() != nullptr)
        DrawImageAt(hdc, *m_extras->foreImage.Get(), FilledPart());
}

}  // namespace CalUI
