/*
 * Implements the base control that every other control builds on: its name and links to parent and
 * cover, its position and size rules, visibility, input and focus, events, skin attributes,
 * painting, and repaint and layout requests. Settings that few controls use live in a
 * ControlExtras record that Extras() creates on first write; getters read m_extras and fall back
 * to defaults when it is null, so reading never allocates. Setters that only change looks call
 * Invalidate, which marks layout changed up the parent chain and repaints the control's rectangle
 * clipped by its visible ancestors. Setters that change size or place call RequestParentUpdate, so
 * the parent lays its children out again. Paint checks the stop control and the overlap, runs the
 * Paint hook, calls OnPaint, which draws background colour, images, text and border, then paints
 * the cover on top. Delete hands the control to the manager for later cleanup while an event
 * delivery involves it.
 */
#include "core/ControlUI.h"

#include <algorithm>
#include <cwchar>

#include "core/AttributeValues.h"
#include "core/ClipGuard.h"
#include "core/ControlExtras.h"
#include "core/DeliveryScope.h"
#include "core/LoadedImage.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// True for zero or negative width or height; SetPos then repaints only the new rectangle, since an
// unplaced control has no old area on screen.
bool IsRectEmptyOrInverted(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }

// "l,t,r,b" fractions of the parent's size; missing parts read as 0.
FloatPercent ParseFloatPercent(LPCWSTR value)
{
    double parts[4] = {};
    // Each pass reads one number and steps past it and one separator character; at the end of the
    // string wcstod reads 0 and leaves the pointer where it is, so "0.5,0.25" gives {0.5, 0.25, 0,
    // 0}.
    for (double& part : parts) {
        LPWSTR end = nullptr;
        part = std::wcstod(value, &end);
        value = end;
        if (*value != L'\0')
            ++value;
    }
    return FloatPercent{parts[0], parts[1], parts[2], parts[3]};
}

// When low exceeds high, low wins: Clamp(50, 80, 60) gives 80.
int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

bool IsRounded(SIZE round) { return round.cx > 0 || round.cy > 0; }

// FindControl callback that makes each control it visits stop taking input; returning null never
// ends the walk, so every control offered is reached.
CControlUI* StopInputOf(CControlUI* control, void*)
{
    control->StopTakingInput();
    return nullptr;
}

// Whether `control` is `ancestor` or lies inside it.
bool IsWithin(const CControlUI* control, const CControlUI* ancestor)
{
    // Walks up the parent links; a null control gives false.
    for (; control != nullptr; control = control->GetParent()) {
        if (control == ancestor)
            return true;
    }
    return false;
}

// What the getters of a control without extras refer to.
const CUIString& NoText()
{
    // Built once on the first call and kept for the program's life, so getters can return a
    // reference to it when there are no extras.
    static const CUIString empty;
    return empty;
}

}  // namespace

CControlUI::CControlUI() = default;

// Order matters: the cover goes first, the owned custom attribute strings are freed, the Destroy
// hook runs while the rest of the control still exists, and the manager is told to forget it last.
CControlUI::~CControlUI()
{
    if (m_cover != nullptr)
        m_cover->Delete();
    RemoveAllCustomAttributes();
    CallHooks(UIHook::Destroy, this);
    if (m_manager != nullptr)
        m_manager->ForgetControl(this);
}

ControlExtras& CControlUI::Extras()
{
    // Only writers call this; readers test m_extras for null themselves, so a control whose
    // settings are only read never gets a record.
    if (m_extras == nullptr)
        m_extras = std::make_unique<ControlExtras>();
    return *m_extras;
}

void CControlUI::Delete()
{
    // A control that never joined a window has no delivery or manager bookkeeping to respect and
    // is freed at once.
    if (m_manager == nullptr) {
        delete this;
        return;
    }
    // Asked for from a handler of this control's own event (or of a control
    // inside it): the code that delivered the event goes on with it once the
    // handler returns, so it goes only when that delivery is over. Until
    // then the window no longer finds it, focuses it or sends it input.
    if (CDeliveryScope::Involves(this)) {
        m_manager->AddDelayedCleanup(this);
        return;
    }
    // Taken off the manager's mouse-leave list before it is freed.
    m_manager->RemoveMouseLeaveNeeded(this);
    delete this;
}

// ---- Identity and tree --------------------------------------------------------

CUIString CControlUI::GetName() const { return m_name; }

void CControlUI::SetName(LPCWSTR name)
{
    // Same name: no re-indexing and no change.
    if (m_name == name)
        return;
    // The manager re-indexes the control and calls back here to store the
    // name; storing first would make it see no change and keep the old index.
    // A name it refuses (empty, or another control's) is still this
    // control's, so the old one must stop finding it.
    if (m_manager != nullptr && !m_renaming) {
        // RenameControl calls back into SetName; with the flag set that inner call skips this
        // branch and only stores the name.
        m_renaming = true;
        if (!m_manager->RenameControl(this, name))
            m_manager->RemoveFromNameIndex(this);
        m_renaming = false;
    }
    m_name = name;
}

LPCWSTR CControlUI::GetClass() const { return L"Control"; }

void* CControlUI::GetInterface(LPCWSTR name) { return std::wcscmp(name, L"Control") == 0 ? this : nullptr; }

UIControlFlag CControlUI::GetControlFlags() const { return UIControlFlag::None; }

HWND CControlUI::GetNativeWindow() const { return nullptr; }

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

CWindowManagerUI* CControlUI::GetManager() const { return m_manager; }

void CControlUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init)
{
    // The cover is handed the manager with this control as its parent.
    if (m_cover != nullptr)
        m_cover->SetManager(manager, this, init);
    m_manager = manager;
    m_parent = parent;
    // Cleared so that the next RequestUpdate invalidates again under the new manager.
    m_updateInvalidated = false;
    // Init runs only for a control placed under a parent and only when asked.
    if (init && m_parent != nullptr)
        Init();
}

CControlUI* CControlUI::GetParent() const { return m_parent; }

CControlUI* CControlUI::GetCover() const { return m_cover; }

void CControlUI::SetCover(CControlUI* cover)
{
    if (cover == m_cover)
        return;
    // The old cover is removed with Delete, so it may outlive this call while an event delivery
    // involves it.
    if (m_cover != nullptr)
        m_cover->Delete();
    m_cover = cover;
    if (m_cover != nullptr && m_manager != nullptr)
        m_manager->InitControls(m_cover, this);
    // A visible control lays the new cover out; a hidden one only hides the cover, which gets its
    // place when the control shows.
    if (IsVisible())
        RequestUpdate();
    else if (m_cover != nullptr)
        m_cover->SetInternVisible(false);
}

CUIString CControlUI::GetText() const { return m_text; }

void CControlUI::SetText(LPCWSTR text)
{
    if (m_text == text)
        return;
    m_text = text;
    Invalidate();
}

void CControlUI::SetLiteralText(LPCWSTR text)
{
    // Repaints even when the text is unchanged, because the flag alone changes what GetShownText
    // gives.
    if (!m_literalText) {
        m_literalText = true;
        Invalidate();
    }
    SetText(text);
}

LanguageTokens CControlUI::GetTextTokens() const
{
    return m_literalText ? LanguageTokens::Kept : LanguageTokens::Replaced;
}

CUIString CControlUI::GetShownText() const
{
    // Tokens are replaced in a copy; m_text keeps the raw text.
    CUIString shown = m_text;
    if (!m_literalText)
        CWindowManagerUI::ReplaceLanguageTokens(shown);
    return shown;
}

// ---- Position and size rules -------------------------------------------------

const RECT& CControlUI::GetPos() const { return m_pos; }

RECT CControlUI::GetRelativePos() const
{
    RECT rc = {0, 0, 0, 0};
    // A control without a parent has no relative position and gets an empty rectangle.
    if (m_parent == nullptr)
        return rc;
    // Example: position {110,50,160,70} in a parent at left 100, top 40 gives {10,10,60,30}.
    rc = m_pos;
    ::OffsetRect(&rc, -m_parent->GetPos().left, -m_parent->GetPos().top);
    return rc;
}

RECT CControlUI::GetClientPos() const { return m_pos; }

void CControlUI::SetPos(RECT rc, bool invalidate)
{
    // A rectangle with negative width or height is flattened to zero size at its left or top edge.
    rc.right = std::max(rc.right, rc.left);
    rc.bottom = std::max(rc.bottom, rc.top);
    // The old position, when it had an area, so that the repaint below covers both where the
    // control was and where it is now.
    RECT area = IsRectEmptyOrInverted(m_pos) ? rc : m_pos;

    // For a float control rc is relative to the parent and is turned into an absolute position,
    // plus fixed offsets, by PlaceFloatInParent.
    if (m_float) {
        if (m_parent != nullptr)
            PlaceFloatInParent(rc);
    } else {
        m_pos = rc;
    }
    // Without a manager only the position is stored: no hooks, no repaint.
    if (m_manager == nullptr)
        return;

    // The flag stops a Size hook that places the control again from firing the hook a second time.
    if (!m_inSizeEvent) {
        m_inSizeEvent = true;
        CallHooks(UIHook::Size, this);
        m_inSizeEvent = false;
    }
    // The layout has just happened, so the pending update is done and the next RequestUpdate
    // invalidates again.
    m_needsUpdate = false;
    m_updateInvalidated = false;

    if (invalidate && IsVisible()) {
        ::UnionRect(&area, &area, &m_pos);
        InvalidateClipped(area);
    }
    // The cover follows every placement, but only while it is visible.
    if (m_cover != nullptr && m_cover->IsVisible())
        PlaceCover();
}

void CControlUI::PlaceFloatInParent(const RECT& relative)
{
    const RECT& parentPos = m_parent->GetPos();
    const int parentWidth = parentPos.right - parentPos.left;
    const int parentHeight = parentPos.bottom - parentPos.top;
    // Called with the class name so that an override of GetFloatPercent is not used here.
    const FloatPercent percent = CControlUI::GetFloatPercent();
    m_pos = relative;
    ::OffsetRect(&m_pos, parentPos.left, parentPos.top);
    // Stores what is left after the parent-relative percentage. Example: parent width 200, percent
    // left and right 0.5, relative left 110 and right 150: m_fixedXY.cx = 110 - 100 = 10 and
    // m_fixedWidth = 150 - 100 - 10 = 40, which PlaceCover's formula turns back into 110 and 150.
    m_fixedXY.cx = relative.left - static_cast<int>(parentWidth * percent.left);
    m_fixedXY.cy = relative.top - static_cast<int>(parentHeight * percent.top);
    m_fixedWidth = relative.right - static_cast<int>(parentWidth * percent.right) - m_fixedXY.cx;
    m_fixedHeight = relative.bottom - static_cast<int>(parentHeight * percent.bottom) - m_fixedXY.cy;
}

void CControlUI::PlaceCover()
{
    const int width = GetWidth();
    const int height = GetHeight();
    RECT rc;
    // A float cover is placed by its percentages of this control's size plus its fixed offsets and
    // size, the inverse of PlaceFloatInParent.
    if (m_cover->IsFloat()) {
        // Relative to this control, which is the cover's parent.
        const FloatPercent percent = m_cover->GetFloatPercent();
        const SIZE xy = m_cover->GetFixedXY();
        rc.left = static_cast<int>(width * percent.left) + xy.cx;
        rc.top = static_cast<int>(height * percent.top) + xy.cy;
        rc.right = static_cast<int>(width * percent.right) + xy.cx + m_cover->GetFixedWidth();
        rc.bottom = static_cast<int>(height * percent.bottom) + xy.cy + m_cover->GetFixedHeight();
    } else {
        // From the absolute position: a float control's own rectangle was
        // given relative to its parent.
        rc.left = m_pos.left;
        rc.top = m_pos.top;
        // Example: this control 300 wide and a cover with maximum width 100: the cover is 100 wide
        // at this control's left edge.
        rc.right = rc.left + Clamp(width, m_cover->GetMinWidth(), m_cover->GetMaxWidth());
        rc.bottom = rc.top + Clamp(height, m_cover->GetMinHeight(), m_cover->GetMaxHeight());
    }
    // No invalidation of its own: the caller's repaint already covers this control's area.
    m_cover->SetPos(rc, false);
}

void CControlUI::Move(int dx, int dy, bool invalidate)
{
    // Shifts without layout; the repaint covers the union of old and new places.
    RECT area = m_pos;
    ::OffsetRect(&m_pos, dx, dy);
    if (invalidate && IsVisible() && m_manager != nullptr) {
        ::UnionRect(&area, &area, &m_pos);
        InvalidateClipped(area);
    }
    if (m_cover != nullptr && m_cover->IsVisible())
        m_cover->Move(dx, dy, false);
}

int CControlUI::GetWidth() const { return m_pos.right - m_pos.left; }

int CControlUI::GetHeight() const { return m_pos.bottom - m_pos.top; }

int CControlUI::GetX() const { return m_pos.left; }

int CControlUI::GetY() const { return m_pos.top; }

RECT CControlUI::GetPadding() const { return m_padding; }

void CControlUI::SetPadding(RECT padding)
{
    m_padding = padding;
    // Padding changes the parent's arrangement, so the parent lays out again rather than this
    // control alone.
    RequestParentUpdate();
}

SIZE CControlUI::GetFixedXY() const { return m_fixedXY; }

void CControlUI::SetFixedXY(SIZE xy)
{
    m_fixedXY = xy;
    RequestParentUpdate();
}

FloatPercent CControlUI::GetFloatPercent() const
{
    return m_extras != nullptr ? m_extras->floatPercent : FloatPercent{};
}

void CControlUI::SetFloatPercent(FloatPercent percent)
{
    Extras().floatPercent = percent;
    RequestParentUpdate();
}

int CControlUI::GetFixedWidth() const { return m_fixedWidth; }

void CControlUI::SetFixedWidth(int cx)
{
    // A negative size is ignored and the old one stays.
    if (cx < 0)
        return;
    m_fixedWidth = cx;
    RequestParentUpdate();
}

int CControlUI::GetFixedHeight() const { return m_fixedHeight; }

void CControlUI::SetFixedHeight(int cy)
{
    if (cy < 0)
        return;
    m_fixedHeight = cy;
    RequestParentUpdate();
}

void CControlUI::SetSizeLimit(int& limit, int value)
{
    // An unchanged or negative limit is ignored, so it causes no layout.
    if (value == limit || value < 0)
        return;
    limit = value;
    RequestParentUpdate();
}

int CControlUI::GetMinWidth() const { return m_minWidth; }

void CControlUI::SetMinWidth(int cx) { SetSizeLimit(m_minWidth, cx); }

// Never below the minimum: minimum 80 with maximum 50 reads 80.
int CControlUI::GetMaxWidth() const { return std::max(m_maxWidth, m_minWidth); }

void CControlUI::SetMaxWidth(int cx) { SetSizeLimit(m_maxWidth, cx); }

int CControlUI::GetMinHeight() const { return m_minHeight; }

void CControlUI::SetMinHeight(int cy) { SetSizeLimit(m_minHeight, cy); }

int CControlUI::GetMaxHeight() const { return std::max(m_maxHeight, m_minHeight); }

void CControlUI::SetMaxHeight(int cy) { SetSizeLimit(m_maxHeight, cy); }

// ---- Tooltip and plain properties --------------------------------------------

CUIString CControlUI::GetToolTip() const { return m_extras != nullptr ? m_extras->toolTip : CUIString(); }

void CControlUI::SetToolTip(LPCWSTR text)
{
    CUIString& toolTip = Extras().toolTip;
    toolTip = text;
    // "<n>" in the skin text becomes a line break; the tooltip then counts as tokenised text.
    toolTip.Replace(L"<n>", L"\r\n");
    Extras().toolTipLiteral = false;
}

void CControlUI::SetLiteralToolTip(LPCWSTR text)
{
    // Stored verbatim, "<n>" included, and marked literal.
    Extras().toolTip = text;
    Extras().toolTipLiteral = true;
}

LanguageTokens CControlUI::GetToolTipTokens() const
{
    return m_extras != nullptr && m_extras->toolTipLiteral ? LanguageTokens::Kept : LanguageTokens::Replaced;
}

void CControlUI::SetToolTipWidth(int width) { Extras().toolTipWidth = width; }

int CControlUI::GetToolTipWidth() const
{
    return m_extras != nullptr ? m_extras->toolTipWidth : ControlExtras::kDefaultToolTipWidth;
}

WCHAR CControlUI::GetShortcut() const { return m_extras != nullptr ? m_extras->shortcut : 0; }

void CControlUI::SetShortcut(WCHAR ch) { Extras().shortcut = ch; }

bool CControlUI::IsContextMenuUsed() const { return m_contextMenuUsed; }

void CControlUI::SetContextMenuUsed(bool used) { m_contextMenuUsed = used; }

// A control without extras returns the shared empty string, never a temporary.
const CUIString& CControlUI::GetUserData() const { return m_extras != nullptr ? m_extras->userData : NoText(); }

void CControlUI::SetUserData(LPCWSTR text) { Extras().userData = text; }

UINT_PTR CControlUI::GetTag() const { return m_tag; }

void CControlUI::SetTag(UINT_PTR tag) { m_tag = tag; }

// ---- Visibility, input and focus ---------------------------------------------

bool CControlUI::IsVisible() const { return m_visible && m_internVisible; }

void CControlUI::SetVisible(bool show)
{
    if (m_visible == show)
        return;
    const bool wasVisible = IsVisible();
    m_visible = show;
    // Any change of the own flag drops the focused mark, and hiding also gives the window's focus
    // away.
    m_focused = false;
    if (!show)
        ReleaseFocus();
    if (IsVisible() != wasVisible)
        RequestParentUpdate();
    else if (m_parent != nullptr)
        m_parent->MarkLayoutChanged();  // under a hidden ancestor: laid out when that shows
    // The cover follows the effective visibility, own flag and ancestors' together.
    if (m_cover != nullptr)
        m_cover->SetInternVisible(IsVisible());
}

void CControlUI::SetInternVisible(bool show)
{
    // The half of IsVisible that is set from outside; kept apart from m_visible so that hiding
    // from outside does not overwrite the control's own setting.
    m_internVisible = show;
    if (!show)
        ReleaseFocus();
    if (m_cover != nullptr)
        m_cover->SetInternVisible(IsVisible());
}

void CControlUI::ReleaseFocus()
{
    // Only the control that holds the focus gives it up.
    if (m_manager != nullptr && m_manager->GetFocus() == this)
        m_manager->SetFocus(nullptr, true);
}

bool CControlUI::IsEnabled() const { return m_enabled; }

void CControlUI::SetEnabled(bool enable)
{
    if (m_enabled == enable)
        return;
    m_enabled = enable;
    Invalidate();
}

bool CControlUI::IsMouseEnabled() const { return m_mouseEnabled; }

void CControlUI::SetMouseEnabled(bool enable) { m_mouseEnabled = enable; }

// A disabled control never takes keys, whatever its keyboard flag.
bool CControlUI::IsKeyboardEnabled() const { return m_enabled && m_keyboardEnabled; }

void CControlUI::SetKeyboardEnabled(bool enable) { m_keyboardEnabled = enable; }

bool CControlUI::IsFocused() const { return m_focused; }

void CControlUI::SetFocus()
{
    if (m_manager != nullptr)
        m_manager->SetFocus(this, false);
}

bool CControlUI::IsFloat() const { return m_float; }

void CControlUI::SetFloat(bool isFloat)
{
    if (m_float == isFloat)
        return;
    m_float = isFloat;
    RequestParentUpdate();
}

CControlUI* CControlUI::FindControl(FindControlProc proc, void* data, UIFindFlag flags)
{
    // Filters run in order and any failing one ends the search; with HitTest, data must point to a
    // POINT.
    if (HasAny(flags, UIFindFlag::Visible) && !IsVisible())
        return nullptr;
    if (HasAny(flags, UIFindFlag::Enabled) && !IsEnabled())
        return nullptr;
    if (HasAny(flags, UIFindFlag::HitTest) && !::PtInRect(&m_pos, *static_cast<const POINT*>(data)))
        return nullptr;
    // With UpdateTest, a control the callback already answers for is skipped along with its cover.
    if (HasAny(flags, UIFindFlag::UpdateTest) && proc(this, data) != nullptr)
        return nullptr;

    // A hit test never answers with a control that ignores the mouse, but its
    // cover may still be hit.
    const bool offerSelf = !HasAny(flags, UIFindFlag::HitTest) || IsMouseEnabled();
    CControlUI* result = nullptr;
    if (HasAny(flags, UIFindFlag::SelfFirst) && offerSelf)
        result = proc(this, data);
    // Unless SelfFirst is set, the cover is asked before the control, so a cover lying on top wins
    // a hit test.
    if (result == nullptr && m_cover != nullptr)
        result = m_cover->FindControl(proc, data, flags);
    if (result == nullptr && !HasAny(flags, UIFindFlag::SelfFirst) && offerSelf)
        result = proc(this, data);
    return result;
}

// ---- Life and events ---------------------------------------------------------

void CControlUI::Init()
{
    OnInit();
    CallHooks(UIHook::Init, this);
}

void CControlUI::OnInit() {}

// Focus goes first when it is on this control or a control inside it; then every control
// FindControl reaches from here stops taking input.
void CControlUI::StopInputWithin()
{
    // The focus leaves it the usual way, so that a text field hides its
    // caret and stops taking keys while it waits.
    if (m_manager != nullptr && IsWithin(m_manager->GetFocus(), this))
        m_manager->SetFocus(nullptr, false);
    FindControl(StopInputOf, nullptr, UIFindFlag::All);
}

void CControlUI::StopTakingInput()
{
    // The control stays alive; only the manager's record of it goes.
    if (m_manager != nullptr)
        m_manager->ForgetControl(this);
}

void CControlUI::SendEvent(UIEvent& event)
{
    // The scope marks this control as being delivered to until the function returns, which is what
    // Delete checks to defer freeing.
    CDeliveryScope delivery(this);
    // An Event hook returning false keeps the event from OnEvent.
    if (CallHooks(UIHook::Event, &event))
        OnEvent(event);
}

void CControlUI::OnEvent(UIEvent& event)
{
    // Handled cases return; every other event, and a context menu on a control that does not use
    // menus, goes up to the parent's OnEvent.
    switch (event.type) {
    case UIEventType::SetCursor:
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return;
    case UIEventType::SetFocus:
        m_focused = true;
        Invalidate();
        return;
    case UIEventType::KillFocus:
        m_focused = false;
        Invalidate();
        return;
    case UIEventType::Timer:
        if (m_manager != nullptr)
            m_manager->SendNotify(this, L"timer", event.wParam, event.lParam, false, true);
        return;
    case UIEventType::ContextMenu:
        if (IsContextMenuUsed()) {
            if (m_manager != nullptr)
                m_manager->SendNotify(this, L"menu", event.wParam, event.lParam, false, true);
            return;
        }
        break;
    default:
        break;
    }
    if (m_parent != nullptr)
        m_parent->OnEvent(event);
}

// ---- Skin attributes ---------------------------------------------------------

CUIString CControlUI::GetAttribute(LPCWSTR) { return CUIString(); }

void CControlUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    const CUIString n(name);
    // Example: "10,20,110,50" gives offset {10,20}, width 100 and height 30.
    if (n == L"pos") {
        const RECT rc = ParseRectValue(value);
        SetFixedXY(SIZE{rc.left, rc.top});
        SetFixedWidth(rc.right - rc.left);
        SetFixedHeight(rc.bottom - rc.top);
    } else if (n == L"padding") {
        SetPadding(ParseRectValue(value));
    } else if (n == L"bkcolor" || n == L"bkcolor1") {
        SetBkColor(ParseColorValue(value));
    } else if (n == L"bkcolor2") {
        SetBkColor2(ParseColorValue(value));
    } else if (n == L"bkcolor3") {
        SetBkColor3(ParseColorValue(value));
    } else if (n == L"bordercolor") {
        SetBorderColor(ParseColorValue(value));
    } else if (n == L"focusbordercolor") {
        SetFocusBorderColor(ParseColorValue(value));
    } else if (n == L"colorhsl") {
        SetColorHSL(IsTrueValue(value));
    } else if (n == L"bordersize") {
        // A value with a comma sets each side; a single number sets all four.
        if (std::wcschr(value, L',') != nullptr)
            SetBorderSizes(ParseRectValue(value));
        else
            SetBorderSize(_wtoi(value));
    } else if (n == L"borderstyle") {
        SetBorderStyle(_wtoi(value));
    } else if (n == L"borderround") {
        SetBorderRound(ParseSizeValue(value));
    } else if (n == L"bkimage") {
        SetBkImage(value);
    } else if (n == L"foreimage") {
        SetForeImage(value);
    } else if (n == L"width") {
        SetFixedWidth(_wtoi(value));
    } else if (n == L"height") {
        SetFixedHeight(_wtoi(value));
    } else if (n == L"minwidth") {
        SetMinWidth(_wtoi(value));
    } else if (n == L"minheight") {
        SetMinHeight(_wtoi(value));
    } else if (n == L"maxwidth") {
        SetMaxWidth(_wtoi(value));
    } else if (n == L"maxheight") {
        SetMaxHeight(_wtoi(value));
    } else if (n == L"name") {
        SetName(value);
    } else if (n == L"text") {
        SetText(value);
    } else if (n == L"tooltip") {
        SetToolTip(value);
    } else if (n == L"userdata") {
        SetUserData(value);
    } else if (n == L"tag") {
        SetTag(static_cast<UINT_PTR>(std::wcstoul(value, nullptr, 10)));
    } else if (n == L"enabled") {
        SetEnabled(IsTrueValue(value));
    } else if (n == L"mouse") {
        SetMouseEnabled(IsTrueValue(value));
    } else if (n == L"keyboard") {
        SetKeyboardEnabled(IsTrueValue(value));
    } else if (n == L"visible") {
        SetVisible(IsTrueValue(value));
    } else if (n == L"float") {
        // A value with commas holds the four percentages and makes the control float at once.
        if (std::wcschr(value, L',') != nullptr) {
            SetFloatPercent(ParseFloatPercent(value));
            SetFloat(true);
        } else {
            SetFloat(IsTrueValue(value));
        }
    } else if (n == L"shortcut") {
        SetShortcut(value[0]);
    } else if (n == L"menu") {
        SetContextMenuUsed(IsTrueValue(value));
    } else if (n == L"virtualwnd") {
        SetVirtualWnd(value);
    } else if (n.CompareNoCase(L"autocalwidth") == 0) {
        SetAutoCalcWidth(_wcsicmp(value, L"true") == 0);
    } else if (n.CompareNoCase(L"autocalheight") == 0) {
        SetAutoCalcHeight(_wcsicmp(value, L"true") == 0);
    } else {
        // Any other name is kept as a custom attribute.
        AddCustomAttribute(name, value);
    }
}

CUIString CControlUI::GetAttributeList() { return CUIString(); }

void CControlUI::SetAttributeList(LPCWSTR list)
{
    // Reads name="value" pairs split by one space, e.g. width="40" text="Hi"; it stops at the
    // first pair that breaks the pattern, and the pairs before it stay applied.
    LPCWSTR p = list;
    while (*p != L'\0') {
        LPCWSTR equals = std::wcschr(p, L'=');
        if (equals == nullptr || equals[1] != L'"')
            return;
        LPCWSTR valueStart = equals + 2;
        // The value ends at the next quote, so a value cannot contain one.
        LPCWSTR closingQuote = std::wcschr(valueStart, L'"');
        if (closingQuote == nullptr)
            return;
        SetAttribute(CUIString(p, static_cast<int>(equals - p)),
                     CUIString(valueStart, static_cast<int>(closingQuote - valueStart)));
        p = closingQuote + 1;
        if (*p != L' ')
            return;
        ++p;
    }
}

bool CControlUI::IsAutoCalcWidth() const { return m_autoCalcWidth; }

void CControlUI::SetAutoCalcWidth(bool enable)
{
    if (m_autoCalcWidth == enable)
        return;
    m_autoCalcWidth = enable;
    Invalidate();
}

bool CControlUI::IsAutoCalcHeight() const { return m_autoCalcHeight; }

void CControlUI::SetAutoCalcHeight(bool enable)
{
    if (m_autoCalcHeight == enable)
        return;
    m_autoCalcHeight = enable;
    Invalidate();
}

// The base estimate ignores the available size and gives the fixed size.
SIZE CControlUI::EstimateSize(SIZE) { return SIZE{m_fixedWidth, m_fixedHeight}; }

// ---- Painting ----------------------------------------------------------------

bool CControlUI::Paint(HDC hdc, const RECT& paint, CControlUI* stopControl)
{
    // False tells the caller to stop painting; nothing after the stop control is drawn.
    if (stopControl == this)
        return false;
    // Stores the overlap in m_paintRect, which the painting steps draw into; no overlap skips the
    // control but painting goes on.
    if (!::IntersectRect(&m_paintRect, &paint, &m_pos))
        return true;
    if (!CallHooks(UIHook::Paint, this))
        return true;
    if (!OnPaint(hdc, paint, stopControl))
        return false;
    // The cover is painted last, on top, with no stop control.
    if (m_cover != nullptr)
        return m_cover->Paint(hdc, paint, nullptr);
    return true;
}

bool CControlUI::OnPaint(HDC hdc, const RECT&, CControlUI*)
{
    // The guard lives to the end of the function, so the rounded clip covers every step below.
    CClipGuard roundedClip;
    if (IsRounded(m_borderRound))
        CClipGuard::ClipRoundRect(hdc, m_paintRect, m_pos, m_borderRound.cx, m_borderRound.cy, roundedClip);
    PaintBkColor(hdc);
    PaintBkImage(hdc);
    PaintStatusImage(hdc);
    PaintText(hdc);
    PaintBorder(hdc);
    return true;
}

void CControlUI::PaintBkColor(HDC hdc)
{
    // A zero colour paints no background.
    if (m_bkColor == 0)
        return;
    const DWORD first = AdjustColor(m_bkColor);
    if (m_bkColor2 == 0) {
        // A colour at or above 0xFF000000 fills only the part being painted; any other fills the
        // whole position.
        const RECT& area = m_bkColor >= 0xFF000000 ? m_paintRect : m_pos;
        CSkinPainter::FillSolidColor(hdc, area, first);
        return;
    }
    const DWORD second = AdjustColor(m_bkColor2);
    if (m_bkColor3 == 0) {
        CSkinPainter::FillGradient(hdc, m_pos, first, second, true, 16);
        return;
    }
    // Three colours split the control in two halves, first to second above and second to third
    // below; top 0, bottom 101 gives middle 50.
    const LONG middle = (m_pos.top + m_pos.bottom) / 2;
    CSkinPainter::FillGradient(hdc, RECT{m_pos.left, m_pos.top, m_pos.right, middle}, first, second, true, 8);
    CSkinPainter::FillGradient(hdc, RECT{m_pos.left, middle, m_pos.right, m_pos.bottom}, second,
                               AdjustColor(m_bkColor3), true, 8);
}

void CControlUI::PaintBkImage(HDC hdc)
{
    if (m_extras != nullptr)
        DrawImage(hdc, m_extras->bkImage);
}

void CControlUI::PaintStatusImage(HDC hdc)
{
    if (m_extras != nullptr)
        DrawImage(hdc, m_extras->foreImage);
}

void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC hdc)
{
    const RECT& widths = m_borderSize;
    // No border without a positive width, or without either colour.
    if (widths.left <= 0 && widths.top <= 0 && widths.right <= 0 && widths.bottom <= 0)
        return;
    if (m_borderColor == 0 && m_focusBorderColor == 0)
        return;
    // The focus colour is used only while focused and when set.
    const DWORD color = AdjustColor(IsFocused() && m_focusBorderColor != 0 ? m_focusBorderColor : m_borderColor);
    // A rounded border takes its width from the left side alone.
    if (IsRounded(m_borderRound))
        CSkinPainter::DrawRoundRectFrame(hdc, m_pos, widths.left, m_borderRound.cx, m_borderRound.cy, color,
                                         m_borderStyle);
    else if (widths.left == widths.top && widths.left == widths.right && widths.left == widths.bottom)
        CSkinPainter::DrawRectFrame(hdc, m_pos, widths.left, color, m_borderStyle);
    else
        PaintBorderSides(hdc, color);
}

// One line per side, centred on the band that side's width takes inside pos.
void CControlUI::PaintBorderSides(HDC hdc, DWORD color)
{
    const RECT& widths = m_borderSize;
    const RECT& p = m_pos;
    if (widths.left > 0) {
        // Example: left width 3 at left 0 gives x = 1, a 3-pixel line over columns 0 to 2.
        const LONG x = p.left + widths.left / 2;
        CSkinPainter::DrawLineSegment(hdc, RECT{x, p.top, x, p.bottom}, widths.left, color, m_borderStyle);
    }
    if (widths.top > 0) {
        const LONG y = p.top + widths.top / 2;
        // Top and bottom lines run between the left and right bands, so corners are not drawn
        // twice.
        CSkinPainter::DrawLineSegment(hdc, RECT{p.left + widths.left, y, p.right - widths.right, y}, widths.top, color,
                                      m_borderStyle);
    }
    if (widths.right > 0) {
        // Subtracting the remainder keeps odd widths inside: right width 3 at right 100 gives x =
        // 98, columns 97 to 99.
        const LONG x = p.right - widths.right / 2 - widths.right % 2;
        CSkinPainter::DrawLineSegment(hdc, RECT{x, p.top, x, p.bottom}, widths.right, color, m_borderStyle);
    }
    if (widths.bottom > 0) {
        const LONG y = p.bottom - widths.bottom / 2 - widths.bottom % 2;
        CSkinPainter::DrawLineSegment(hdc, RECT{p.left + widths.left, y, p.right - widths.right, y}, widths.bottom,
                                      color, m_borderStyle);
    }
}

void CControlUI::PostPaint(HDC) { CallHooks(UIHook::PostPaint, this); }

// ---- Colours, border and images ----------------------------------------------

void CControlUI::SetColor(DWORD& field, DWORD color)
{
    // An unchanged colour causes no repaint.
    if (field == color)
        return;
    field = color;
    Invalidate();
}

void CControlUI::SetBkColor(DWORD color) { SetColor(m_bkColor, color); }

void CControlUI::SetBkColor2(DWORD color) { SetColor(m_bkColor2, color); }

void CControlUI::SetBkColor3(DWORD color) { SetColor(m_bkColor3, color); }

void CControlUI::SetBorderColor(DWORD color) { SetColor(m_borderColor, color); }

void CControlUI::SetFocusBorderColor(DWORD color) { SetColor(m_focusBorderColor, color); }

void CControlUI::SetColorHSL(bool colorHsl)
{
    if (m_colorHsl == colorHsl)
        return;
    m_colorHsl = colorHsl;
    Invalidate();
}

void CControlUI::SetBorderSize(int width)
{
    m_borderSize = RECT{width, width, width, width};
    Invalidate();
}

void CControlUI::SetBorderSizes(RECT widths)
{
    m_borderSize = widths;
    Invalidate();
}

void CControlUI::SetBorderRound(SIZE round)
{
    m_borderRound = round;
    Invalidate();
}

void CControlUI::SetBorderStyle(int style)
{
    m_borderStyle = style;
    Invalidate();
}

const CUIString& CControlUI::GetBkImage() const
{
    const ImageDrawInfo* record = m_extras != nullptr ? m_extras->bkImage.Get() : nullptr;
    return record != nullptr ? record->attributeText : NoText();
}

void CControlUI::SetBkImage(LPCWSTR image)
{
    ImageSlot& slot = Extras().bkImage;
    if (!slot.Takes(image) || !slot.Make().TakeAttributeText(image))
        return;
    ImageDrawInfo& record = *slot.Get();
    // Only a float control without a size needs the picture now, to take its
    // size; every other one decodes it when it is first drawn, so a page that
    // is never shown holds no pixels.
    if (m_float && m_fixedWidth == 0 && m_fixedHeight == 0) {
        // Drawn without a device context only to load the picture and learn its size.
        DrawImage(nullptr, record);
        if (record.image != nullptr) {
            SetFixedWidth(record.image->width);
            SetFixedHeight(record.image->height);
        }
    }
    Invalidate();
}

void CControlUI::SetImageRecord(ImageDrawInfo& record, LPCWSTR text)
{
    if (record.TakeAttributeText(text))
        Invalidate();
}

void CControlUI::SetImageRecord(ImageSlot& slot, LPCWSTR text)
{
    if (slot.Takes(text))
        SetImageRecord(slot.Make(), text);
}

const CUIString& CControlUI::GetForeImage() const
{
    const ImageDrawInfo* record = m_extras != nullptr ? m_extras->foreImage.Get() : nullptr;
    return record != nullptr ? record->attributeText : NoText();
}

void CControlUI::SetForeImage(LPCWSTR image) { SetImageRecord(Extras().foreImage, image); }

bool CControlUI::DrawImage(HDC hdc, ImageDrawInfo& image)
{
    return CSkinPainter::DrawImageAttr(hdc, m_manager, m_pos, m_paintRect, image);
}

bool CControlUI::DrawImage(HDC hdc, const ImageSlot& slot)
{
    return slot.Get() != nullptr && DrawImage(hdc, *slot.Get());
}

DWORD CControlUI::AdjustColor(DWORD color) const
{
    // With HSL off the colour is used as set; with it on, every colour is shifted by the
    // window-wide hue, saturation and lightness.
    if (!m_colorHsl)
        return color;
    short hue = 0;
    short saturation = 0;
    short lightness = 0;
    CWindowManagerUI::GetHsl(&hue, &saturation, &lightness);
    return CSkinPainter::AdjustColorHsl(color, hue, saturation, lightness);
}

// ---- Invalidation and layout requests ----------------------------------------

void CControlUI::MarkLayoutChanged()
{
    // All the way up: a parent may have been laid out while this control,
    // hidden at the time, kept its mark.
    for (CControlUI* control = this; control != nullptr; control = control->m_parent)
        control->m_layoutChanged = true;
}

void CControlUI::Invalidate()
{
    // What changes a control's looks may change its size too (a text).
    MarkLayoutChanged();
    if (IsVisible())
        InvalidateClipped(m_pos);
}

void CControlUI::InvalidateClipped(RECT area)
{
    // Each ancestor trims the area to its own position; a hidden ancestor, or one the area misses,
    // means nothing to repaint. Example: area {0,0,200,50} under a parent at {0,0,100,100} becomes
    // {0,0,100,50}.
    for (CControlUI* ancestor = m_parent; ancestor != nullptr; ancestor = ancestor->GetParent()) {
        if (!ancestor->IsVisible() || !::IntersectRect(&area, &area, &ancestor->GetPos()))
            return;
    }
    if (m_manager != nullptr)
        m_manager->Invalidate(area);
}

void CControlUI::RequestUpdate()
{
    MarkLayoutChanged();
    if (!IsVisible())
        return;
    // A control whose place the window already repaints for its coming
    // layout needs no second invalidation: the rows added one by one to a
    // long list ask the window for nothing more each time.
    if (!m_updateInvalidated) {
        Invalidate();
        // Set only with a manager and a non-empty position, so an unplaced control keeps
        // invalidating; SetPos and SetManager clear it.
        m_updateInvalidated = m_manager != nullptr && !::IsRectEmpty(&m_pos);
    }
    m_needsUpdate = true;
    if (m_manager != nullptr)
        m_manager->SetUpdateNeeded();
}

void CControlUI::RequestParentUpdate()
{
    // The parent lays its children out again and repaints; a control without a parent asks for its
    // own update.
    if (m_parent != nullptr) {
        m_parent->RequestUpdate();
        m_parent->Invalidate();
    } else {
        RequestUpdate();
    }
    if (m_manager != nullptr)
        m_manager->SetUpdateNeeded();
}

// ---- Virtual window and custom attributes ------------------------------------

void CControlUI::SetVirtualWnd(LPCWSTR name)
{
    Extras().virtualWnd = name;
    if (m_manager != nullptr)
        m_manager->SetUsesVirtualWindows(true);
}

CUIString CControlUI::GetVirtualWnd() const
{
    // An own non-empty name wins; otherwise the nearest ancestor's is used, or an empty string at
    // the root.
    if (m_extras != nullptr && !m_extras->virtualWnd.IsEmpty())
        return m_extras->virtualWnd;
    if (m_parent != nullptr)
        return m_parent->GetVirtualWnd();
    return CUIString();
}

void CControlUI::AddCustomAttribute(LPCWSTR name, LPCWSTR value)
{
    // Empty names and values are not kept.
    if (name == nullptr || name[0] == L'\0' || value == nullptr || value[0] == L'\0')
        return;
    CUIStringMap& attributes = Extras().customAttributes;
    // The first value for a name wins; later ones are ignored.
    if (attributes.Find(name) != nullptr)
        return;
    // The map holds this copy; RemoveAllCustomAttributes frees it, and a failed insert frees it
    // here.
    CUIString* copy = new CUIString(value);
    if (!attributes.Insert(name, copy))
        delete copy;
}

LPCWSTR CControlUI::GetCustomAttribute(LPCWSTR name)
{
    if (m_extras == nullptr)
        return nullptr;
    const CUIString* value = static_cast<const CUIString*>(m_extras->customAttributes.Find(name));
    return value != nullptr ? value->GetData() : nullptr;
}

void CControlUI::RemoveAllCustomAttributes()
{
    if (m_extras == nullptr)
        return;
    CUIStringMap& attributes = m_extras->customAttributes;
    // Every stored value is freed before the map is sized back to its default bucket count.
    for (int i = 0; LPCWSTR key = attributes.GetKeyAt(i); ++i)
        delete static_cast<CUIString*>(attributes.Find(key, false));
    attributes.Resize(CUIStringMap::kDefaultBucketCount);
}

// ---- Hooks -------------------------------------------------------------------

void CControlUI::AddHook(UIHook hook, const CDelegateBase& delegate) { Extras().Hook(hook).Add(delegate); }

// Without extras there are no hooks, so the caller goes on as if every hook agreed.
bool CControlUI::CallHooks(UIHook hook, void* param) { return m_extras == nullptr || m_extras->CallHook(hook, param); }

}  // namespace CalUI
