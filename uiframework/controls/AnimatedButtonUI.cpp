// The animated buttons.

#include "controls/AnimatedButtonUI.h"

#include <cwchar>

#include "controls/LabelEffects.h"
#include "core/AttributeValues.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// Exact, case-sensitive comparison for attribute and interface names.
bool IsNamed(LPCWSTR name, LPCWSTR expected) { return std::wcscmp(name, expected) == 0; }

}  // namespace

template <class Animation>
CAnimatedButtonUI<Animation>::CAnimatedButtonUI()
{
    // Buttons default to centred single-line text, set before any attribute is applied.
    this->m_textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

template <class Animation>
UIControlFlag CAnimatedButtonUI<Animation>::GetControlFlags() const
{
    // Tab stop follows keyboard input and the cursor request follows the enabled state, both read
    // at each query.
    UIControlFlag flags = UIControlFlag::None;
    if (this->IsKeyboardEnabled())
        flags |= UIControlFlag::TabStop;
    if (this->IsEnabled())
        flags |= UIControlFlag::SetCursor;
    return flags;
}

template <class Animation>
bool CAnimatedButtonUI<Animation>::Activate()
{
    // "click" is sent only when the base activation succeeds; Space, Enter and a mouse release all
    // end here.
    if (!CControlUI::Activate())
        return false;
    if (this->m_manager != nullptr)
        this->m_manager->SendNotify(this, L"click");
    return true;
}

template <class Animation>
void CAnimatedButtonUI<Animation>::SetEnabled(bool enable)
{
    // Disabling drops every state bit, a press or capture in progress included, so a later release
    // does not click.
    Animation::SetEnabled(enable);
    if (!this->IsEnabled())
        m_state = UIControlState::None;
}

template <class Animation>
UIControlState CAnimatedButtonUI<Animation>::GetButtonState() const
{
    return m_state;
}

template <class Animation>
bool CAnimatedButtonUI<Animation>::HasState(UIControlState bits) const
{
    return HasAny(m_state, bits);
}

template <class Animation>
bool CAnimatedButtonUI<Animation>::IsInside(POINT pt) const
{
    // Hit test on the whole control rectangle m_pos; PtInRect counts the right and bottom edges as
    // outside.
    return ::PtInRect(&this->m_pos, pt) != FALSE;
}

template <class Animation>
bool CAnimatedButtonUI<Animation>::IsUnderMouse() const
{
    if (this->m_manager == nullptr)
        return false;
    POINT pt;
    // Reads the live cursor position, so it works outside any mouse event; any failure counts as
    // not under the mouse.
    if (!::GetCursorPos(&pt) || !::ScreenToClient(this->m_manager->GetPaintWindow(), &pt))
        return false;
    return IsInside(pt);
}

template <class Animation>
void CAnimatedButtonUI<Animation>::OnEvent(UIEvent& event)
{
    // With mouse input off, mouse events go up to the parent untouched, or to the animation base
    // when there is none.
    if (!this->IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (this->m_parent != nullptr)
            this->m_parent->OnEvent(event);
        else
            Animation::OnEvent(event);
        return;
    }
    const bool captured = HasState(UIControlState::Captured);
    switch (event.type) {
    case UIEventType::KeyDown:
        // Space or Enter clicks only while keyboard input and the control are both enabled, and
        // the key is then not passed on.
        if ((event.keyChar == VK_SPACE || event.keyChar == VK_RETURN) && this->IsKeyboardEnabled() &&
            this->IsEnabled()) {
            Activate();
            return;
        }
        break;
    case UIEventType::ButtonDown:
    case UIEventType::DoubleClick:
        // A double click presses like a button down; a press outside or on a disabled button is
        // swallowed without changing state.
        if (IsInside(event.mousePoint) && this->IsEnabled()) {
            m_state |= UIControlState::Pushed | UIControlState::Captured;
            this->Invalidate();
        }
        return;
    case UIEventType::MouseMove:
        // While captured, dragging off the button lifts Pushed and dragging back sets it again, so
        // the look shows whether release would click.
        if (captured) {
            if (IsInside(event.mousePoint))
                m_state |= UIControlState::Pushed;
            else
                m_state &= ~UIControlState::Pushed;
            this->Invalidate();
        }
        return;
    case UIEventType::ButtonUp:
        if (captured) {
            // The window closing ends a press that the user still holds.
            const bool cancelled = this->m_manager != nullptr && this->m_manager->IsClosing();
            // Clicks only when released inside, still enabled and with the window not closing;
            // press and capture are cleared in every case.
            if (IsInside(event.mousePoint) && this->IsEnabled() && !cancelled)
                Activate();
            m_state &= ~(UIControlState::Pushed | UIControlState::Captured);
            this->Invalidate();
        }
        return;
    case UIEventType::ContextMenu:
        if (this->IsContextMenuUsed() && this->IsEnabled() && this->m_manager != nullptr)
            this->m_manager->SendNotify(this, L"menu", event.wParam, event.lParam);
        return;
    case UIEventType::MouseEnter:
        OnMouseEnter(event);
        break;
    case UIEventType::MouseLeave:
        // A leave whose point is still inside stops here, and the base never sees it.
        if (!OnMouseLeave(event))
            return;
        break;
    case UIEventType::SetCursor:
        ::SetCursor(::LoadCursorW(nullptr, m_cursorName == L"arrow" ? IDC_ARROW : IDC_HAND));
        return;
    default:
        break;
    }
    Animation::OnEvent(event);
}

template <class Animation>
void CAnimatedButtonUI<Animation>::OnMouseEnter(const UIEvent& event)
{
    if (!IsInside(event.mousePoint))
        return;
    // Only an enabled button turns hot, but "mouseenter" is sent whenever the point lies inside.
    if (this->IsEnabled() && !HasState(UIControlState::Hot)) {
        m_state |= UIControlState::Hot;
        this->Invalidate();
    }
    if (this->m_manager != nullptr)
        this->m_manager->SendNotify(this, L"mouseenter");
}

template <class Animation>
bool CAnimatedButtonUI<Animation>::OnMouseLeave(const UIEvent& event)
{
    if (IsInside(event.mousePoint)) {
        // A control over this button took the hover: the real leave comes
        // when the hovered control changes again.
        if (this->m_manager != nullptr)
            this->m_manager->AddMouseLeaveNeeded(this);
        return false;
    }
    // Hot is cleared only for an enabled button; the notification and removal of the pending leave
    // follow either way.
    if (this->IsEnabled() && HasState(UIControlState::Hot)) {
        m_state &= ~UIControlState::Hot;
        this->Invalidate();
    }
    if (this->m_manager != nullptr) {
        this->m_manager->SendNotify(this, L"mouseleave");
        this->m_manager->RemoveMouseLeaveNeeded(this);
    }
    return true;
}

template <class Animation>
void CAnimatedButtonUI<Animation>::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    if (IsNamed(name, L"cursor"))
        SetCursorName(value);
    else if (IsNamed(name, L"hotbkcolor"))
        SetHotBkColor(ParseColorValue(value));
    else if (IsNamed(name, L"hottextcolor"))
        SetHotTextColor(ParseColorValue(value));
    else if (IsNamed(name, L"pushedtextcolor"))
        SetPushedTextColor(ParseColorValue(value));
    else
        Animation::SetAttribute(name, value);
}

template <class Animation>
const CUIString& CAnimatedButtonUI<Animation>::GetCursorName() const
{
    return m_cursorName;
}

template <class Animation>
void CAnimatedButtonUI<Animation>::SetCursorName(LPCWSTR name)
{
    m_cursorName = name;
    // The cursor changes at once only for an enabled button under the mouse; any other name than
    // "arrow" or "hand" waits for the next SetCursor event, which then shows the hand.
    if (!this->IsEnabled() || !IsUnderMouse())
        return;
    if (m_cursorName == L"arrow")
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    else if (m_cursorName == L"hand")
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
}

template <class Animation>
DWORD CAnimatedButtonUI<Animation>::GetHotBkColor() const
{
    return m_hotBkColor;
}
template <class Animation>
void CAnimatedButtonUI<Animation>::SetHotBkColor(DWORD color)
{
    m_hotBkColor = color;
}
template <class Animation>
DWORD CAnimatedButtonUI<Animation>::GetHotTextColor() const
{
    return m_hotTextColor;
}
template <class Animation>
void CAnimatedButtonUI<Animation>::SetHotTextColor(DWORD color)
{
    m_hotTextColor = color;
}
template <class Animation>
DWORD CAnimatedButtonUI<Animation>::GetPushedTextColor() const
{
    return m_pushedTextColor;
}
template <class Animation>
void CAnimatedButtonUI<Animation>::SetPushedTextColor(DWORD color)
{
    m_pushedTextColor = color;
}

template <class Animation>
void CAnimatedButtonUI<Animation>::PaintBkColor(HDC hdc)
{
    // A hot colour of 0 falls back to the base background; the hot colour passes through
    // AdjustColor.
    if (this->IsEnabled() && HasState(UIControlState::Hot) && m_hotBkColor != 0) {
        CSkinPainter::FillSolidColor(hdc, this->m_paintRect, this->AdjustColor(m_hotBkColor));
        return;
    }
    Animation::PaintBkColor(hdc);
}

template <class Animation>
void CAnimatedButtonUI<Animation>::PaintText(HDC hdc)
{
    // Focus and disabled bits are refreshed on every text paint, before the empty-text check, so a
    // button without text keeps them too.
    if (this->IsFocused())
        m_state |= UIControlState::Focused;
    else
        m_state &= ~UIControlState::Focused;
    if (this->IsEnabled())
        m_state &= ~UIControlState::Disabled;
    else
        m_state |= UIControlState::Disabled;
    this->TakeDefaultTextColors();
    if (this->m_text.IsEmpty())
        return;
    DWORD color = this->IsEnabled() ? this->m_textColor : this->m_disabledTextColor;
    // Pushed wins over hot; a zero pushed colour falls to the hot colour, and a zero hot colour to
    // the normal or disabled one.
    if (HasState(UIControlState::Pushed) && m_pushedTextColor != 0)
        color = m_pushedTextColor;
    else if (HasState(UIControlState::Hot) && m_hotTextColor != 0)
        color = m_hotTextColor;
    if (!this->m_enabledEffect) {
        this->DrawLabelText(hdc, color);
        return;
    }
    // The effect path takes its font from the manager, so without one nothing is drawn.
    if (this->m_manager == nullptr)
        return;
    // Only the rendering hint is copied from the label's effects; every other field keeps
    // TextEffectStyle's defaults.
    TextEffectStyle solid;
    solid.renderingHint = this->m_effects.renderingHint;
    DrawEffectText(hdc, this->m_manager->GetFont(this->m_font), this->GetTextRect(), this->GetShownText(), color,
                   this->m_textStyle, solid);
}

// The template's members are defined only in this file, so these two animations are the only ones
// that link.
template class CAnimatedButtonUI<CGifAnimUI>;
template class CAnimatedButtonUI<CApngAnimUI>;

LPCWSTR CGifButtonUI::GetClass() const { return L"GifButton"; }

void* CGifButtonUI::GetInterface(LPCWSTR name)
{
    // Answers its own class name first, then every name the animated button and its bases answer.
    if (IsNamed(name, L"GifButton"))
        return this;
    return CAnimatedButtonUI<CGifAnimUI>::GetInterface(name);
}

LPCWSTR CApngButtonUI::GetClass() const { return L"ApngButton"; }

void* CApngButtonUI::GetInterface(LPCWSTR name)
{
    if (IsNamed(name, L"ApngButton"))
        return this;
    return CAnimatedButtonUI<CApngAnimUI>::GetInterface(name);
}

}  // namespace CalUI
