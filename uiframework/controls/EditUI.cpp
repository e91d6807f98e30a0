// The edit control: the closed field's looks, its events and attributes.

#include "controls/EditUI.h"

#include <cwchar>

#include "controls/NativeWindowPlace.h"
#include "core/AttributeValues.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// The text padding in RECT order (left, top, right, bottom); both the painted text and the open
// native window sit inside the position less this padding.
constexpr RECT kEditTextPadding = {4, 3, 4, 3};
// Added to the font's height when no fixed height is set: a 16-pixel font gives a 24-pixel edit.
constexpr int kLineExtraHeight = 8;

bool IsNamed(LPCWSTR name, LPCWSTR expected) { return std::wcscmp(name, expected) == 0; }

// The casts keep the low 16 bits of each coordinate, so a negative x such as -3 travels as 0xFFFD
// and reads back as -3 through the usual signed unpacking.
LPARAM PackPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

}  // namespace

// Set here so a new edit gets its own padding instead of the label's.
CEditUI::CEditUI() { m_textPadding = kEditTextPadding; }

CEditUI::~CEditUI()
{
    if (m_window == nullptr)
        return;
    // The window outlives this object only as a handle: it must neither
    // report to nor clear anything in a control that is gone.
    CEditWnd* window = m_window;
    m_window = nullptr;
    HWND hWnd = window->GetWindowHandle();
    // ForgetOwner must come before DestroyWindow: destruction delivers the kill-focus and final
    // messages at once, and they would otherwise reach this control while it is being torn down.
    window->ForgetOwner();
    // The handle leaves the manager's native windows while it still exists, so the manager does
    // not print a destroyed window into a layered picture.
    if (m_manager != nullptr)
        m_manager->RemoveNativeWindow(hWnd);
    ::DestroyWindow(hWnd);
}

LPCWSTR CEditUI::GetClass() const { return L"Edit"; }

void* CEditUI::GetInterface(LPCWSTR name)
{
    if (IsNamed(name, L"Edit"))
        return this;
    // Any other name goes to the label's lookup.
    return CLabelUI::GetInterface(name);
}

UIControlFlag CEditUI::GetControlFlags() const
{
    return IsEnabled() ? UIControlFlag::TabStop | UIControlFlag::SetCursor : UIControlFlag::None;
}

HWND CEditUI::GetNativeWindow() const { return m_window != nullptr ? m_window->GetWindowHandle() : nullptr; }

void CEditUI::SetText(LPCWSTR text)
{
    // An unchanged text returns before the window is touched, so no change is reported and nothing
    // is re-measured.
    if (m_text == text)
        return;
    // An open window reports the new text as it reports typing, once.
    if (m_window != nullptr)
        ::SetWindowTextW(m_window->GetWindowHandle(), text);
    m_text = text;
    // A new text can change an automatic size, so a measure is requested before the repaint.
    NeedMeasure();
    Invalidate();
}

// ---- Place of the native window ----------------------------------------------------

RECT CEditUI::ComputeEditRect() const { return ClipToAncestors(*this, GetTextRect()); }

void CEditUI::PlaceWindow()
{
    if (m_window == nullptr)
        return;
    HWND hWnd = m_window->GetWindowHandle();
    // For a position of (10,10,110,40) and the default padding this is (14,13,106,37), unless an
    // ancestor cuts it.
    const RECT rc = ComputeEditRect();
    // Hiding a focused window moves the focus away, which closes the window:
    // nothing here may use it afterwards.
    if (::IsRectEmpty(&rc))
        ::ShowWindow(hWnd, SW_HIDE);
    else
        ::SetWindowPos(hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                       SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
}

void CEditUI::SetPos(RECT rc, bool invalidate)
{
    // The base stores the new position first; ComputeEditRect reads it.
    CLabelUI::SetPos(rc, invalidate);
    PlaceWindow();
}

void CEditUI::Move(int dx, int dy, bool invalidate)
{
    CLabelUI::Move(dx, dy, invalidate);
    PlaceWindow();
}

void CEditUI::CloseWindowIfHidden()
{
    // Taking the manager's focus away is how the window closes: it closes itself when it loses the
    // keyboard focus.
    if (!IsVisible() && m_window != nullptr && m_manager != nullptr)
        m_manager->SetFocus(nullptr);
}

void CEditUI::SetVisible(bool show)
{
    CLabelUI::SetVisible(show);
    // Runs after the base call so IsVisible already reflects the new state; SetInternVisible
    // covers a hidden ancestor the same way.
    CloseWindowIfHidden();
}

void CEditUI::SetInternVisible(bool show)
{
    CLabelUI::SetInternVisible(show);
    CloseWindowIfHidden();
}

void CEditUI::SetEnabled(bool enable)
{
    CLabelUI::SetEnabled(enable);
    // Every state bit, Hot included, is dropped on disabling; enabling leaves the state as it is.
    if (!IsEnabled())
        m_state = UIControlState::None;
}

// ---- Events ------------------------------------------------------------------------

void CEditUI::OpenWindow()
{
    m_window = new CEditWnd;
    // Init creates the window, gives it the focus and places the caret; the repaint then shows the
    // closed look with the new state.
    m_window->Init(this);
    Invalidate();
}

void CEditUI::PassClickToWindow(const UIEvent& event)
{
    HWND hWnd = m_window->GetWindowHandle();
    // The click goes into the window's client coordinates, whose origin is the position plus the
    // padding: a click at (60,20) on a control at (10,10) with padding (4,3) becomes (46,7).
    const int x = event.mousePoint.x - m_pos.left - m_textPadding.left;
    const int y = event.mousePoint.y - m_pos.top - m_textPadding.top;
    ::SendMessageW(hWnd, EM_SETSEL, 0, 0);
    ::SendMessageW(hWnd, WM_LBUTTONDOWN, event.wParam, PackPoint(x, y));
}

// False while the mouse is still inside: the real leave comes later.
bool CEditUI::OnMouseLeave(const UIEvent& event)
{
    if (::PtInRect(&m_pos, event.mousePoint)) {
        if (m_manager != nullptr)
            m_manager->AddMouseLeaveNeeded(this);
        return false;
    }
    // A disabled control keeps its state bits untouched; the repaint happens only when Hot was
    // set.
    if (IsEnabled() && HasAny(m_state, UIControlState::Hot)) {
        m_state &= ~UIControlState::Hot;
        Invalidate();
    }
    if (m_manager != nullptr)
        m_manager->RemoveMouseLeaveNeeded(this);
    return true;
}

void CEditUI::OnEvent(UIEvent& event)
{
    // With the mouse disabled the control is transparent to mouse events: the parent gets them,
    // and only a parentless control handles them as a label.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_parent != nullptr)
            m_parent->OnEvent(event);
        else
            CLabelUI::OnEvent(event);
        return;
    }
    switch (event.type) {
    case UIEventType::SetCursor:
        // A disabled control falls through to the label's cursor handling.
        if (IsEnabled()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
            return;
        }
        break;
    case UIEventType::WindowSize:
        // After the host window is resized an open window asks the manager to give this control
        // the focus again.
        if (m_window != nullptr && m_manager != nullptr)
            m_manager->SetFocusNeeded(this);
        break;
    case UIEventType::ScrollWheel:
        // While open the wheel is swallowed; a closed edit lets the label handle it.
        if (m_window != nullptr)
            return;
        break;
    case UIEventType::SetFocus:
        if (IsEnabled()) {
            // A repeated SetFocus on an open edit returns at once; the first one opens the window
            // and then also goes to the label.
            if (m_window != nullptr)
                return;
            OpenWindow();
        }
        break;
    case UIEventType::KillFocus:
        if (IsEnabled())
            Invalidate();
        break;
    case UIEventType::ButtonDown:
    case UIEventType::DoubleClick:
    case UIEventType::RightButtonDown:
        if (!IsEnabled())
            return;
        if (m_manager != nullptr)
            m_manager->ReleaseCapture();
        // A click on an unfocused control opens nothing here; the window opens when the focus
        // arrives.
        if (IsFocused() && m_window == nullptr)
            OpenWindow();
        // With select-all the click is not passed on, so the whole text opened as selected stays
        // selected; none of these presses reach the label.
        if (m_window != nullptr && !m_autoSelAll)
            PassClickToWindow(event);
        return;
    case UIEventType::MouseMove:
    case UIEventType::ButtonUp:
    case UIEventType::ContextMenu:
        return;
    case UIEventType::MouseEnter:
        // Hot is set only for a point inside an enabled control, and the repaint happens only on
        // that change.
        if (::PtInRect(&m_pos, event.mousePoint) && IsEnabled() && !HasAny(m_state, UIControlState::Hot)) {
            m_state |= UIControlState::Hot;
            Invalidate();
        }
        return;
    case UIEventType::MouseLeave:
        OnMouseLeave(event);
        return;
    default:
        break;
    }
    CLabelUI::OnEvent(event);
}

// ---- Attributes and settings ---------------------------------------------------------

void CEditUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    if (IsNamed(name, L"readonly"))
        SetReadOnly(IsTrueValue(value));
    else if (IsNamed(name, L"numberonly"))
        SetNumberOnly(IsTrueValue(value));
    else if (IsNamed(name, L"password"))
        SetPasswordMode(IsTrueValue(value));
    else if (IsNamed(name, L"autoselall"))
        SetAutoSelAll(IsTrueValue(value));
    else if (IsNamed(name, L"maxchar"))
        SetMaxChar(_wtoi(value));
    else if (IsNamed(name, L"normalimage"))
        SetNormalImage(value);
    else if (IsNamed(name, L"hotimage"))
        SetHotImage(value);
    else if (IsNamed(name, L"focusedimage"))
        SetFocusedImage(value);
    else if (IsNamed(name, L"disabledimage"))
        SetDisabledImage(value);
    else if (IsNamed(name, L"nativebkcolor"))
        SetNativeEditBkColor(ParseColorValue(value));
    else
        CLabelUI::SetAttribute(name, value);
}

int CEditUI::GetMaxChar() const { return m_maxChar; }

void CEditUI::SetMaxChar(int maxChars)
{
    m_maxChar = maxChars;
    if (m_window != nullptr)
        ::SendMessageW(m_window->GetWindowHandle(), EM_LIMITTEXT, static_cast<WPARAM>(m_maxChar), 0);
}

bool CEditUI::IsReadOnly() const { return m_readOnly; }

void CEditUI::SetReadOnly(bool readOnly)
{
    // An unchanged flag sends no message and causes no repaint.
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    if (m_window != nullptr)
        ::SendMessageW(m_window->GetWindowHandle(), EM_SETREADONLY, m_readOnly, 0);
    Invalidate();
}

bool CEditUI::IsNumberOnly() const { return (m_windowStyle & ES_NUMBER) != 0; }

void CEditUI::SetNumberOnly(bool numberOnly)
{
    if (numberOnly)
        m_windowStyle |= ES_NUMBER;
    else
        m_windowStyle &= ~static_cast<DWORD>(ES_NUMBER);
}

bool CEditUI::IsPasswordMode() const { return m_passwordMode; }

void CEditUI::SetPasswordMode(bool password)
{
    if (m_passwordMode == password)
        return;
    m_passwordMode = password;
    // Only the closed look and the next window change.
    Invalidate();
}

WCHAR CEditUI::GetPasswordChar() const { return m_passwordChar; }

bool CEditUI::IsAutoSelAll() const { return m_autoSelAll; }
void CEditUI::SetAutoSelAll(bool selectAll) { m_autoSelAll = selectAll; }
DWORD CEditUI::GetNativeEditBkColor() const { return m_nativeBkColor; }
void CEditUI::SetNativeEditBkColor(DWORD color) { m_nativeBkColor = color; }
DWORD CEditUI::GetWindowStyles() const { return m_windowStyle; }

void CEditUI::SetNormalImage(LPCWSTR image) { SetImageRecord(m_normalImage, image); }
void CEditUI::SetHotImage(LPCWSTR image) { SetImageRecord(m_hotImage, image); }
void CEditUI::SetFocusedImage(LPCWSTR image) { SetImageRecord(m_focusedImage, image); }
void CEditUI::SetDisabledImage(LPCWSTR image) { SetImageRecord(m_disabledImage, image); }

UIControlState CEditUI::GetEditState() const { return m_state; }

// ---- Size and painting -----------------------------------------------------------------

SIZE CEditUI::EstimateSize(SIZE)
{
    // A nonzero fixed height returns the fixed size as it is; without a manager there is no font
    // to measure.
    if (m_fixedHeight != 0 || m_manager == nullptr)
        return SIZE{m_fixedWidth, m_fixedHeight};
    const FontInfo* font = m_manager->GetFontInfo(m_font);
    // Without font information the height is only the extra 8.
    const int textHeight = font != nullptr ? font->textMetrics.tmHeight : 0;
    return SIZE{m_fixedWidth, textHeight + kLineExtraHeight};
}

void CEditUI::PaintStatusImage(HDC hdc)
{
    // Focused and Disabled are derived anew on every paint; Hot comes from the mouse events and is
    // kept.
    if (IsFocused())
        m_state |= UIControlState::Focused;
    else
        m_state &= ~UIControlState::Focused;
    if (IsEnabled())
        m_state &= ~UIControlState::Disabled;
    else
        m_state |= UIControlState::Disabled;

    bool drawn = false;
    // The first matching state wins: disabled over focused over hot.
    if (HasAny(m_state, UIControlState::Disabled))
        drawn = DrawImage(hdc, m_disabledImage);
    else if (HasAny(m_state, UIControlState::Focused))
        drawn = DrawImage(hdc, m_focusedImage);
    else if (HasAny(m_state, UIControlState::Hot))
        drawn = DrawImage(hdc, m_hotImage);
    // The normal image is drawn when no state image applies or the chosen one did not draw.
    if (!drawn)
        DrawImage(hdc, m_normalImage);
}

void CEditUI::PaintText(HDC hdc)
{
    TakeDefaultTextColors();
    // An empty text or a missing manager draws no text at all.
    if (m_text.IsEmpty() || m_manager == nullptr)
        return;
    CUIString shown = m_text;
    if (m_passwordMode) {
        shown.Empty();
        // One password character per UTF-16 unit: "abc" shows as "***".
        for (int i = 0; i < m_text.GetLength(); ++i)
            shown += m_passwordChar;
    }
    const DWORD color = IsEnabled() ? m_textColor : m_disabledTextColor;
    RECT rc = GetTextRect();
    // A folder or name that the user or a service gave is shown as it is.
    const LanguageTokens tokens = m_passwordMode ? LanguageTokens::Kept : GetTextTokens();
    // The plain path gets the tokens and replaces them itself; the effect path has no tokens
    // argument, so the replacement is done here first.
    if (!m_enabledEffect) {
        CSkinPainter::DrawPlainText(hdc, m_manager, rc, shown, color, m_font, m_textStyle | DT_SINGLELINE, tokens);
        return;
    }
    if (tokens == LanguageTokens::Replaced)
        CWindowManagerUI::ReplaceLanguageTokens(shown);
    TextEffectStyle solid;
    // Of the control's effects only the rendering hint is used; the rest of the style stays at its
    // defaults.
    solid.renderingHint = m_effects.renderingHint;
    DrawEffectText(hdc, m_manager->GetFont(m_font), rc, shown, color, m_textStyle | DT_SINGLELINE, solid);
}

}  // namespace CalUI
