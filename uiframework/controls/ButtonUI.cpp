// The button.

#include "controls/ButtonUI.h"

#include <cwchar>

#include "core/AttributeValues.h"
#include "core/LoadedImage.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// Colours are ARGB, so any value at or above this one has an alpha byte of 0xFF and is fully
// opaque.
constexpr DWORD kOpaque = 0xFF000000;
// Full weight in the cross-fade. It is also the normal image's weight when no hover fade is under
// way.
constexpr BYTE kFadeOpaque = 255;
constexpr int kFiveStatusFrames = 5;

// An exact, case-sensitive match, so attribute names must be written in lower case as listed
// below.
bool IsNamed(LPCWSTR name, LPCWSTR expected) { return std::wcscmp(name, expected) == 0; }

}  // namespace

// A button's text is centred horizontally and vertically on a single line unless a later attribute
// changes the style.
CButtonUI::CButtonUI() { m_textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE; }

LPCWSTR CButtonUI::GetClass() const { return L"Button"; }

void* CButtonUI::GetInterface(LPCWSTR name)
{
    if (IsNamed(name, L"Button"))
        return this;
    return CLabelUI::GetInterface(name);
}

// The flags are built from scratch rather than taken from the label.
UIControlFlag CButtonUI::GetControlFlags() const
{
    UIControlFlag flags = UIControlFlag::None;
    if (IsKeyboardEnabled())
        flags |= UIControlFlag::TabStop;
    if (IsEnabled())
        flags |= UIControlFlag::SetCursor;
    return flags;
}

bool CButtonUI::Activate()
{
    if (!CLabelUI::Activate())
        return false;
    // The base call has already refused a hidden or disabled button, so "click" is only sent for
    // one that can act.
    if (m_manager != nullptr)
        m_manager->SendNotify(this, L"click");
    return true;
}

void CButtonUI::SetEnabled(bool enable)
{
    CLabelUI::SetEnabled(enable);
    if (IsEnabled())
        return;
    // Clearing the whole word also drops the captured and pushed bits, so a release after
    // disabling clicks nothing. The disabled bit comes back at the next paint through
    // RefreshFocusAndEnabledState.
    m_state = UIControlState::None;
    // The hover goes with the state: a fade left at the hot end would show
    // the hot image in place of the normal one.
    m_fadeAlpha = kFadeOpaque;
    if (m_manager != nullptr)
        m_manager->KillTimer(this, kButtonFadeTimerId);
}

UIControlState CButtonUI::GetButtonState() const { return m_state; }

bool CButtonUI::HasState(UIControlState bits) const { return HasAny(m_state, bits); }

void CButtonUI::SetState(UIControlState bits, bool on)
{
    if (on)
        m_state |= bits;
    else
        m_state &= ~bits;
}

// Called at the start of painting, so these two bits always match the control's flags when the
// state images and text colours are chosen.
void CButtonUI::RefreshFocusAndEnabledState()
{
    SetState(UIControlState::Focused, IsFocused());
    SetState(UIControlState::Disabled, !IsEnabled());
}

// Point and position are both in client coordinates. PtInRect leaves out the right and bottom
// edges.
bool CButtonUI::IsInside(POINT pt) const { return ::PtInRect(&m_pos, pt) != FALSE; }

bool CButtonUI::IsUnderMouse() const
{
    if (m_manager == nullptr)
        return false;
    POINT pt;
    // Without a manager, or if either call fails, the mouse counts as not over the button.
    if (!::GetCursorPos(&pt) || !::ScreenToClient(m_manager->GetPaintWindow(), &pt))
        return false;
    return IsInside(pt);
}

// ---- Events --------------------------------------------------------------------

void CButtonUI::OnEvent(UIEvent& event)
{
    // A button that ignores the mouse hands mouse events to its parent, so the container under it
    // still sees them.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_parent != nullptr)
            m_parent->OnEvent(event);
        else
            CLabelUI::OnEvent(event);
        return;
    }
    // Read once before the switch, so ButtonUp tests the capture as it stood when the event
    // arrived.
    const bool captured = HasState(UIControlState::Captured);
    switch (event.type) {
    case UIEventType::SetFocus:
    case UIEventType::KillFocus:
        Invalidate();
        break;
    case UIEventType::KeyDown:
        if ((event.keyChar == VK_SPACE || event.keyChar == VK_RETURN) && IsVisible() && IsKeyboardEnabled() &&
            IsEnabled()) {
            // Returning keeps the label from also seeing the key that clicked.
            Activate();
            return;
        }
        break;
    case UIEventType::ButtonDown:
    // A double click arms the button like a press, so the second click of a quick pair still
    // clicks on release. A press outside or on a disabled button is swallowed without arming.
    case UIEventType::DoubleClick:
        if (IsInside(event.mousePoint) && IsEnabled()) {
            m_state |= UIControlState::Pushed | UIControlState::Captured;
            Invalidate();
        }
        return;
    case UIEventType::MouseMove:
        if (captured) {
            // While the button is held, the pushed look follows the pointer: dragging out shows
            // the button unpushed, and dragging back in shows it pushed again.
            SetState(UIControlState::Pushed, IsInside(event.mousePoint));
            Invalidate();
        }
        return;
    case UIEventType::ButtonUp:
        if (captured) {
            // The window closing ends a press that the user still holds.
            const bool cancelled = m_manager != nullptr && m_manager->IsClosing();
            if (IsInside(event.mousePoint) && IsEnabled() && !cancelled)
                Activate();
            // Both bits are cleared whether or not the release clicked, which ends the capture.
            m_state &= ~(UIControlState::Pushed | UIControlState::Captured);
            Invalidate();
        }
        return;
    case UIEventType::ContextMenu:
        if (IsContextMenuUsed() && IsEnabled() && m_manager != nullptr)
            m_manager->SendNotify(this, L"menu", event.wParam, event.lParam);
        return;
    case UIEventType::MouseEnter:
        OnMouseEnter(event);
        break;
    case UIEventType::MouseLeave:
        // A leave that must wait is consumed here, so the label never treats it as a real leave.
        if (!OnMouseLeave(event))
            return;
        break;
    case UIEventType::SetCursor:
        ApplyCursor();
        return;
    case UIEventType::Timer:
        if (event.wParam == kButtonFadeTimerId) {
            StepFade();
            return;
        }
        break;
    default:
        break;
    }
    // Focus changes, keys other than an activating space or return, mouse enter and leave, and
    // timers other than the fade's reach the label here.
    CLabelUI::OnEvent(event);
}

void CButtonUI::OnMouseEnter(const UIEvent& event)
{
    // An enter reported while the point is outside the button is ignored completely.
    if (!IsInside(event.mousePoint))
        return;
    if (IsEnabled() && !HasState(UIControlState::Hot)) {
        m_state |= UIControlState::Hot;
        Invalidate();
    }
    // The notification and the fade start run even for a disabled button, which never becomes hot.
    if (m_manager != nullptr)
        m_manager->SendNotify(this, L"mouseenter");
    StartFade();
}

bool CButtonUI::OnMouseLeave(const UIEvent& event)
{
    if (IsInside(event.mousePoint)) {
        // The mouse moved onto a control over this button: the real leave
        // comes when the hovered control changes again.
        if (m_manager != nullptr)
            m_manager->AddMouseLeaveNeeded(this);
        return false;
    }
    if (IsEnabled() && HasState(UIControlState::Hot)) {
        m_state &= ~UIControlState::Hot;
        Invalidate();
    }
    if (m_manager != nullptr) {
        m_manager->SendNotify(this, L"mouseleave");
        // Dropped from the waiting list so that a leave held back earlier is not delivered again.
        m_manager->RemoveMouseLeaveNeeded(this);
    }
    StartFade();
    return true;
}

void CButtonUI::StartFade()
{
    // With a delta of 0 there is no cross-fade and no timer. Otherwise the timer ticks every
    // kButtonFadeTimerMs until StepFade reaches an end.
    if (m_fadeDelta != 0 && m_manager != nullptr)
        m_manager->SetTimer(this, kButtonFadeTimerId, kButtonFadeTimerMs);
}

// Hot fades the normal image out, not hot fades it back in; the timer stops
// at either end.
void CButtonUI::StepFade()
{
    // Example with a delta of 64 while hot: 255 goes to 191, 127 and 63, then 63 <= 64 snaps to 0
    // and the timer stops. Leaving goes 0, 64, 128, 192, then 192 >= 191 snaps to 255. The end
    // test keeps the BYTE from stepping past 0 or 255.
    const bool atEnd =
        HasState(UIControlState::Hot) ? m_fadeAlpha <= m_fadeDelta : m_fadeAlpha >= kFadeOpaque - m_fadeDelta;
    if (atEnd) {
        m_fadeAlpha = HasState(UIControlState::Hot) ? 0 : kFadeOpaque;
        if (m_manager != nullptr)
            m_manager->KillTimer(this, kButtonFadeTimerId);
    } else if (HasState(UIControlState::Hot)) {
        m_fadeAlpha = static_cast<BYTE>(m_fadeAlpha - m_fadeDelta);
    } else {
        m_fadeAlpha = static_cast<BYTE>(m_fadeAlpha + m_fadeDelta);
    }
    Invalidate();
}

void CButtonUI::ApplyCursor() const
{
    // Every name other than "arrow", including an empty one, gives the hand cursor.
    const bool arrow = m_cursorName == L"arrow";
    ::SetCursor(::LoadCursorW(nullptr, arrow ? IDC_ARROW : IDC_HAND));
}

// ---- Attributes ----------------------------------------------------------------

void CButtonUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    if (IsNamed(name, L"normalimage"))
        SetNormalImage(value);
    else if (IsNamed(name, L"hotimage"))
        SetHotImage(value);
    else if (IsNamed(name, L"pushedimage"))
        SetPushedImage(value);
    else if (IsNamed(name, L"focusedimage"))
        SetFocusedImage(value);
    else if (IsNamed(name, L"disabledimage"))
        SetDisabledImage(value);
    else if (IsNamed(name, L"foreimage"))
        SetForeImage(value);
    else if (IsNamed(name, L"hotforeimage"))
        SetHotForeImage(value);
    else if (IsNamed(name, L"fivestatusimage"))
        SetFiveStatusImage(value);
    else if (IsNamed(name, L"fadedelta"))
        SetFadeDelta(static_cast<BYTE>(_wtoi(value)));
    else if (IsNamed(name, L"hotbkcolor"))
        SetHotBkColor(ParseColorValue(value));
    else if (IsNamed(name, L"hottextcolor"))
        SetHotTextColor(ParseColorValue(value));
    else if (IsNamed(name, L"hotbordercolor"))
        SetHotBorderColor(ParseColorValue(value));
    else if (IsNamed(name, L"pushedtextcolor"))
        SetPushedTextColor(ParseColorValue(value));
    else if (IsNamed(name, L"focusedtextcolor"))
        SetFocusedTextColor(ParseColorValue(value));
    else if (IsNamed(name, L"focusedbkcolor"))
        SetFocusedBkColor(ParseColorValue(value));
    else if (IsNamed(name, L"cursor"))
        SetCursorName(value);
    else
        CLabelUI::SetAttribute(name, value);
}

void CButtonUI::SetNormalImage(LPCWSTR image) { SetImageRecord(m_normalImage, image); }
void CButtonUI::SetHotImage(LPCWSTR image) { SetImageRecord(m_hotImage, image); }
void CButtonUI::SetPushedImage(LPCWSTR image) { SetImageRecord(m_pushedImage, image); }
void CButtonUI::SetFocusedImage(LPCWSTR image) { SetImageRecord(m_focusedImage, image); }
void CButtonUI::SetDisabledImage(LPCWSTR image) { SetImageRecord(m_disabledImage, image); }
void CButtonUI::SetHotForeImage(LPCWSTR image) { SetImageRecord(m_hotForeImage, image); }

void CButtonUI::SetFiveStatusImage(LPCWSTR image)
{
    // The order here matches the strip from left to right: normal, pushed, hot, focused, disabled.
    ImageSlot* frames[kFiveStatusFrames] = {&m_normalImage, &m_pushedImage, &m_hotImage, &m_focusedImage,
                                            &m_disabledImage};
    for (int i = 0; i < kFiveStatusFrames; ++i) {
        ImageDrawInfo& frame = frames[i]->Make();
        frame.Clear();
        frame.attributeText = image;
        // With a null DC the call only loads the image. A text that fails to load leaves the
        // record with the text and no source rectangle.
        DrawImage(nullptr, frame);
        if (frame.image == nullptr)
            continue;
        // Integer division: a strip 250 wide gives frames 50 wide, so the hot frame (i = 2) takes
        // columns 100 to 150. A strip 252 wide still gives 50, and its last two columns are never
        // shown.
        const LONG width = frame.image->width / kFiveStatusFrames;
        frame.source = RECT{i * width, 0, (i + 1) * width, frame.image->height};
    }
    // Make() above created the normal record, so Get() returns a record here even when its image
    // is null.
    const LoadedImage* normal = m_normalImage.Get()->image;
    if (normal != nullptr && m_float && m_fixedWidth == 0 && m_fixedHeight == 0) {
        SetFixedWidth(normal->width / kFiveStatusFrames);
        SetFixedHeight(normal->height);
    }
    Invalidate();
}

DWORD CButtonUI::GetHotBkColor() const { return m_hotBkColor; }
void CButtonUI::SetHotBkColor(DWORD color) { m_hotBkColor = color; }
DWORD CButtonUI::GetHotBorderColor() const { return m_hotBorderColor; }
void CButtonUI::SetHotBorderColor(DWORD color) { m_hotBorderColor = color; }
DWORD CButtonUI::GetHotTextColor() const { return m_hotTextColor; }
void CButtonUI::SetHotTextColor(DWORD color) { m_hotTextColor = color; }
DWORD CButtonUI::GetPushedTextColor() const { return m_pushedTextColor; }
void CButtonUI::SetPushedTextColor(DWORD color) { m_pushedTextColor = color; }
DWORD CButtonUI::GetFocusedTextColor() const { return m_focusedTextColor; }
void CButtonUI::SetFocusedTextColor(DWORD color) { m_focusedTextColor = color; }
DWORD CButtonUI::GetFocusedBkColor() const { return m_focusedBkColor; }
void CButtonUI::SetFocusedBkColor(DWORD color) { m_focusedBkColor = color; }

BYTE CButtonUI::GetFadeDelta() const { return m_fadeDelta; }
void CButtonUI::SetFadeDelta(BYTE step) { m_fadeDelta = step; }

const CUIString& CButtonUI::GetCursorName() const { return m_cursorName; }

void CButtonUI::SetCursorName(LPCWSTR name)
{
    m_cursorName = name;
    if (!IsEnabled() || !IsUnderMouse())
        return;
    if (m_cursorName == L"arrow")
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    else if (m_cursorName == L"hand")
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
}

// ---- Painting ------------------------------------------------------------------

void CButtonUI::FillStateBkColor(HDC hdc, DWORD color)
{
    const RECT& area = color >= kOpaque ? m_paintRect : m_pos;
    CSkinPainter::FillSolidColor(hdc, area, AdjustColor(color));
}

bool CButtonUI::PaintFocusedOrHotBkColor(HDC hdc)
{
    if (!IsEnabled())
        return false;
    if (IsFocused() && m_focusedBkColor != 0) {
        FillStateBkColor(hdc, m_focusedBkColor);
        return true;
    }
    if (HasState(UIControlState::Hot) && m_hotBkColor != 0) {
        FillStateBkColor(hdc, m_hotBkColor);
        return true;
    }
    return false;
}

void CButtonUI::PaintBkColor(HDC hdc)
{
    if (!PaintFocusedOrHotBkColor(hdc))
        CLabelUI::PaintBkColor(hdc);
}

bool CButtonUI::DrawImageFaded(HDC hdc, const ImageSlot& slot, BYTE fade)
{
    if (!DrawImage(nullptr, slot))
        return false;
    slot.Get()->fade = fade;
    return DrawImage(hdc, slot);
}

void CButtonUI::PaintNormalImage(HDC hdc)
{
    // A delta of 0 draws the record with whatever fade its own attribute text gives. Otherwise the
    // normal image's weight comes from the fade alpha.
    if (m_fadeDelta == 0) {
        DrawImage(hdc, m_normalImage);
    } else if (m_fadeAlpha == kFadeOpaque) {
        DrawImageFaded(hdc, m_normalImage, kFadeOpaque);
    } else {
        // Mid-fade the hot image goes underneath and the normal image on top. At alpha 191 that is
        // hot at 64 and normal at 191, and the two weights always add up to 255.
        DrawImageFaded(hdc, m_hotImage, static_cast<BYTE>(kFadeOpaque - m_fadeAlpha));
        DrawImageFaded(hdc, m_normalImage, m_fadeAlpha);
    }
}

// True when the hot fore image was drawn, which ends the status images.
bool CButtonUI::PaintHotImage(HDC hdc)
{
    if (m_fadeDelta == 0) {
        if (!DrawImage(hdc, m_hotImage))
            DrawImage(hdc, m_normalImage);
    } else if (m_fadeAlpha == 0) {
        DrawImageFaded(hdc, m_hotImage, kFadeOpaque);
    } else {
        // The same pair as in PaintNormalImage but in reverse order, so the image that is fading
        // in lies on top.
        DrawImageFaded(hdc, m_normalImage, m_fadeAlpha);
        DrawImageFaded(hdc, m_hotImage, static_cast<BYTE>(kFadeOpaque - m_fadeAlpha));
    }
    return DrawImage(hdc, m_hotForeImage);
}

void CButtonUI::PaintStatusImage(HDC hdc)
{
    RefreshFocusAndEnabledState();
    // The checks run in priority order: disabled, pushed, hot, focused, normal. Only a disabled
    // button without its own image falls back to the cross-faded normal painting. A pushed button
    // falls back to the plain normal image.
    if (HasState(UIControlState::Disabled)) {
        if (!DrawImage(hdc, m_disabledImage))
            PaintNormalImage(hdc);
    } else if (HasState(UIControlState::Pushed)) {
        if (!DrawImage(hdc, m_pushedImage))
            DrawImage(hdc, m_normalImage);
    } else if (HasState(UIControlState::Hot)) {
        // A drawn hot fore image returns early, which skips the base status image.
        if (PaintHotImage(hdc))
            return;
    } else if (!HasState(UIControlState::Focused) || !DrawImage(hdc, m_focusedImage)) {
        PaintNormalImage(hdc);
    }
    CControlUI::PaintStatusImage(hdc);
}

void CButtonUI::DrawStateText(HDC hdc, DWORD color)
{
    if (!m_enabledEffect) {
        DrawLabelText(hdc, color);
        return;
    }
    // On the effect path an empty text, or a button outside any window, draws nothing.
    if (m_manager == nullptr || m_text.IsEmpty())
        return;
    // Only the rendering hint is carried over from the configured effects, so the text gets one
    // solid brush.
    TextEffectStyle solid;
    solid.renderingHint = m_effects.renderingHint;
    DrawEffectText(hdc, m_manager->GetFont(m_font), GetTextRect(), GetShownText(), color, m_textStyle, solid);
}

void CButtonUI::PaintText(HDC hdc)
{
    RefreshFocusAndEnabledState();
    // Default colours are taken before m_textColor is read.
    TakeDefaultTextColors();
    DWORD color = IsEnabled() ? m_textColor : m_disabledTextColor;
    // The first set colour wins in the order pushed, hot, focused. A colour of 0 counts as unset
    // and falls through to the next.
    if (HasState(UIControlState::Pushed) && m_pushedTextColor != 0)
        color = m_pushedTextColor;
    else if (HasState(UIControlState::Hot) && m_hotTextColor != 0)
        color = m_hotTextColor;
    else if (HasState(UIControlState::Focused) && m_focusedTextColor != 0)
        color = m_focusedTextColor;
    DrawStateText(hdc, color);
}

void CButtonUI::PaintBorder(HDC hdc)
{
    // A focus border colour on a focused button takes precedence over the hot one.
    const bool focusColorWins = IsFocused() && m_focusBorderColor != 0;
    if (focusColorWins || !HasState(UIControlState::Hot) || m_hotBorderColor == 0) {
        CLabelUI::PaintBorder(hdc);
        return;
    }
    // The base draws the border colour: the hot one stands in for this paint.
    const DWORD borderColor = m_borderColor;
    m_borderColor = m_hotBorderColor;
    CLabelUI::PaintBorder(hdc);
    // Restored straight after the base paint, so the stored border colour is unchanged for getters
    // and later paints.
    m_borderColor = borderColor;
}

}  // namespace CalUI
