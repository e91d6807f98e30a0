// The rich edit's settings, attributes, text and life. Input lives in
// RichEditInput.cpp, layout, painting and scrolling in RichEditView.cpp.

#include "controls/RichEditUI.h"

#include <cwchar>
#include <vector>

#include "core/AttributeValues.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// GetClass and GetInterface share this one name, so they cannot drift apart.
constexpr wchar_t kRichEditClass[] = L"RichEdit";

// A colour given without alpha is meant opaque.
DWORD OpaqueUnlessAlpha(DWORD argb) { return argb != 0 && argb < 0x01000000 ? argb | 0xFF000000 : argb; }

}  // namespace

CRichEditUI::CRichEditUI() = default;

CRichEditUI::~CRichEditUI()
{
    // Without a host, OnInit returned before registering any filter or timer, so there is nothing
    // to undo.
    if (m_host == nullptr)
        return;
    // The engine hides its caret and lets go of the capture while it still
    // has its owner to call back.
    if (m_focused)
        TellServices(WM_KILLFOCUS, 0, 0);
    // The host is released before the window forgets the control, and the pointer is nulled so
    // SendTextMessage sees no engine from here on.
    m_host->Release();
    m_host = nullptr;
    // A control that never joined a window has no filters or timers to remove.
    if (m_manager != nullptr) {
        m_manager->RemoveMessageFilter(this);
        m_manager->KillTimers(this);
    }
}

LPCWSTR CRichEditUI::GetClass() const { return kRichEditClass; }

void* CRichEditUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, kRichEditClass) == 0)
        return this;
    // The cast is needed because, with several bases, the IWantTabUI part can sit at a different
    // address from this.
    if (std::wcscmp(name, kWantTabInterface) == 0)
        return static_cast<IWantTabUI*>(this);
    return CContainerUI::GetInterface(name);
}

UIControlFlag CRichEditUI::GetControlFlags() const
{
    // A disabled field is skipped by Tab and does not set the cursor.
    return IsEnabled() ? UIControlFlag::TabStop | UIControlFlag::SetCursor : UIControlFlag::None;
}

CTxtWinHost* CRichEditUI::GetTextHost() const { return m_host; }

// ---- Life ------------------------------------------------------------------------------------

void CRichEditUI::OnInit()
{
    // The flag is set before the host is created, so a failed creation is never retried and the
    // control stays an empty box.
    if (m_initialised)
        return;
    m_initialised = true;
    CREATESTRUCTW create = {};
    create.style = static_cast<LONG>(m_style);
    // The engine starts with whatever style and text were stored before the control joined a
    // window, so SetText and the style setters work before OnInit.
    create.lpszName = m_text.GetData();
    if (!CTxtWinHost::CreateHost(this, &create, &m_host))
        return;
    // SetTransparent only forwards while a host exists, so a value stored earlier is applied here.
    if (m_transparent)
        m_host->SetTransparent(true);
    // An lParam of 0 clears every language option flag of the engine.
    TellServices(EM_SETLANGOPTIONS, 0, 0);
    m_host->Activate(nullptr);
    // Without a window there is nothing to register a filter or timer with; the host still exists.
    if (m_manager == nullptr)
        return;
    m_manager->AddMessageFilter(this);
    // Only a layered window needs the timer, because there the control paints the caret itself
    // (see PaintCaret).
    if (m_manager->IsLayered())
        m_manager->SetTimer(this, kCaretTimer, GetCaretBlinkTime());
    LRESULT mask = 0;
    // If the query fails, the mask stays 0, and the next line then sets ENM_CHANGE alone.
    SendTextMessage(EM_GETEVENTMASK, 0, 0, &mask);
    // The existing mask is kept and only change notifications are added, so the engine reports
    // edits for "textchanged".
    SendTextMessage(EM_SETEVENTMASK, 0, mask | ENM_CHANGE, nullptr);
}

// Keys reach the field through its message filter, not through the focus.
void CRichEditUI::StopTakingInput()
{
    // Leaving the filter is what actually stops keys reaching the field; the container's version
    // alone would not.
    if (m_manager != nullptr)
        m_manager->RemoveMessageFilter(this);
    CContainerUI::StopTakingInput();
}

// ---- Settings --------------------------------------------------------------------------------

bool CRichEditUI::IsWantTab() const { return m_wantTab; }
void CRichEditUI::SetWantTab(bool want) { m_wantTab = want; }
bool CRichEditUI::IsWantReturn() const { return m_wantReturn; }
void CRichEditUI::SetWantReturn(bool want) { m_wantReturn = want; }
bool CRichEditUI::IsWantCtrlReturn() const { return m_wantCtrlReturn; }
void CRichEditUI::SetWantCtrlReturn(bool want) { m_wantCtrlReturn = want; }
bool CRichEditUI::IsTransparent() const { return m_transparent; }

void CRichEditUI::SetTransparent(bool transparent)
{
    // The value is stored even without a host so OnInit can apply it.
    m_transparent = transparent;
    if (m_host != nullptr)
        m_host->SetTransparent(transparent);
}

bool CRichEditUI::IsRich() const { return m_rich; }

void CRichEditUI::SetRich(bool rich)
{
    m_rich = rich;
    if (m_host != nullptr)
        m_host->SetRichText(rich);
}

bool CRichEditUI::IsReadOnly() const { return m_readOnly; }
int CRichEditUI::GetFont() const { return m_fontId; }

void CRichEditUI::SetFont(int fontId)
{
    m_fontId = fontId;
    // A font id only means something through the window, so without a window the id is stored and
    // nothing is applied.
    if (m_host != nullptr && m_manager != nullptr)
        m_host->SetFont(m_manager->GetFont(fontId));
}

DWORD CRichEditUI::GetTextColor() const { return m_textColor; }

void CRichEditUI::SetTextColor(DWORD argb)
{
    // Normalising comes before the comparison, so 0x00FF0000 and 0xFFFF0000 count as the same
    // colour and do not resend. Zero stays zero.
    argb = OpaqueUnlessAlpha(argb);
    if (argb == m_textColor)
        return;
    m_textColor = argb;
    if (m_host != nullptr)
        m_host->SetColor(argb);
}

int CRichEditUI::GetLimitText() const { return m_limitText; }

void CRichEditUI::SetLimitText(int limit)
{
    m_limitText = limit;
    if (m_host != nullptr)
        m_host->SetMaxLength(limit);
}

DWORD CRichEditUI::GetWinStyle() const { return m_style; }

// Only the cached style changes here; each caller tells the host separately.
void CRichEditUI::UpdateStyleBit(DWORD bit, bool on)
{
    if (on)
        m_style |= bit;
    else
        m_style &= ~bit;
}

bool CRichEditUI::IsPassword() const { return (m_style & ES_PASSWORD) != 0; }

void CRichEditUI::SetPassword(bool password)
{
    UpdateStyleBit(ES_PASSWORD, password);
    if (m_host == nullptr)
        return;
    // The host answers the masking character from the style, so the style
    // goes first and the engine, told of the change, asks for it anew.
    m_host->SetStyle(m_style);
    m_host->SetPasswordMode(password);
    // The mask changes how every character is drawn, so the whole control repaints.
    Invalidate();
}

bool CRichEditUI::IsMultiLine() const { return (m_style & ES_MULTILINE) != 0; }

void CRichEditUI::SetMultiLine(bool multiLine)
{
    UpdateStyleBit(ES_MULTILINE, multiLine);
    if (m_host != nullptr)
        m_host->SetMultiLine(multiLine);
}

void CRichEditUI::SetVScroll(bool on)
{
    UpdateStyleBit(WS_VSCROLL, on);
    // ES_DISABLENOSCROLL stays set while either bar is on. SetVScroll(false) with WS_HSCROLL set
    // keeps it.
    UpdateStyleBit(ES_DISABLENOSCROLL, on || (m_style & WS_HSCROLL) != 0);
    if (m_host != nullptr)
        m_host->SetVScroll(on);
}

void CRichEditUI::SetHScroll(bool on)
{
    UpdateStyleBit(WS_HSCROLL, on);
    // This mirrors SetVScroll: the flag is cleared only when both bars are off.
    UpdateStyleBit(ES_DISABLENOSCROLL, on || (m_style & WS_VSCROLL) != 0);
    if (m_host != nullptr)
        m_host->SetHScroll(on);
}

void CRichEditUI::SetAutoVScroll(bool on)
{
    UpdateStyleBit(ES_AUTOVSCROLL, on);
    if (m_host != nullptr)
        m_host->SetAutoVScroll(on);
}

void CRichEditUI::SetAutoHScroll(bool on)
{
    UpdateStyleBit(ES_AUTOHSCROLL, on);
    if (m_host != nullptr)
        m_host->SetAutoHScroll(on);
}

RECT CRichEditUI::GetTextPadding() const { return m_textPadding; }

void CRichEditUI::SetTextPadding(RECT padding)
{
    m_textPadding = padding;
    Invalidate();
}

CUIString CRichEditUI::GetTipValue() const { return m_tipValue; }

void CRichEditUI::SetTipValue(LPCWSTR text)
{
    // Setting the same tip again skips the repaint.
    if (m_tipValue == text)
        return;
    m_tipValue = text;
    Invalidate();
}

DWORD CRichEditUI::GetTipValueColor() const { return m_tipColor; }

void CRichEditUI::SetTipValueColor(DWORD argb)
{
    argb = OpaqueUnlessAlpha(argb);
    if (argb == m_tipColor)
        return;
    m_tipColor = argb;
    Invalidate();
}

void CRichEditUI::SetFocusedImage(LPCWSTR image) { SetImageRecord(m_focusedImage, image); }
void CRichEditUI::SetDisabledImage(LPCWSTR image) { SetImageRecord(m_disabledImage, image); }
bool CRichEditUI::IsShowCaret() const { return m_showCaret; }

void CRichEditUI::SetShowCaret(bool show)
{
    if (show == m_showCaret)
        return;
    m_showCaret = show;
    if (m_host != nullptr)
        m_host->TxShowCaret(show);
    Invalidate();
}

void CRichEditUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    const std::wstring n = name;
    // One reading of the value serves every boolean attribute below.
    const bool on = IsTrueValue(value);
    if (n == L"vscrollbar") {
        SetVScroll(on);
        // Scroll bar attributes are also handed to the container's own handling after the style is
        // updated.
        CContainerUI::SetAttribute(name, value);
    } else if (n == L"autovscroll") {
        SetAutoVScroll(on);
        CContainerUI::SetAttribute(name, value);
    } else if (n == L"hscrollbar") {
        SetHScroll(on);
        CContainerUI::SetAttribute(name, value);
    } else if (n == L"autohscroll") {
        // Unlike autovscroll, autohscroll is not passed on to the container.
        SetAutoHScroll(on);
    } else if (n == L"wanttab") {
        SetWantTab(on);
    } else if (n == L"wantreturn") {
        SetWantReturn(on);
    } else if (n == L"wantctrlreturn") {
        SetWantCtrlReturn(on);
    } else if (n == L"transparent") {
        SetTransparent(on);
    } else if (n == L"rich") {
        SetRich(on);
    } else if (n == L"multiline") {
        // Any value other than exactly "false" turns multi-line on; this differs from the
        // IsTrueValue test the other flags use.
        SetMultiLine(std::wcscmp(value, L"false") != 0);
    } else if (n == L"readonly") {
        // "readonly" can only switch read-only on: a false value leaves the style and flag as they
        // were. The host is not told here.
        if (on) {
            m_style |= ES_READONLY;
            m_readOnly = true;
        }
    } else if (n == L"password") {
        SetPassword(on);
    } else if (n == L"align") {
        // Each word met overrides the ones before, so "center right" ends right.
        if (std::wcsstr(value, L"left") != nullptr)
            m_style &= ~(ES_CENTER | ES_RIGHT);
        // Alignment only edits the cached style, so it reaches the engine through the creation
        // style in OnInit.
        if (std::wcsstr(value, L"center") != nullptr) {
            m_style &= ~ES_RIGHT;
            m_style |= ES_CENTER;
        }
        if (std::wcsstr(value, L"right") != nullptr) {
            m_style &= ~ES_CENTER;
            m_style |= ES_RIGHT;
        }
    } else if (n == L"font") {
        SetFont(_wtoi(value));
    } else if (n == L"textcolor") {
        SetTextColor(ParseColorValue(value));
    } else if (n == L"textpadding") {
        SetTextPadding(ParseRectValue(value));
    } else if (n == L"maxchar") {
        SetLimitText(_wtoi(value));
    } else if (n == L"focusedimage") {
        SetFocusedImage(value);
    } else if (n == L"disabledimage") {
        SetDisabledImage(value);
    } else if (n == L"showcaret") {
        SetShowCaret(on);
    } else if (n == L"tipvalue") {
        SetTipValue(value);
    } else if (n == L"tipcolor") {
        SetTipValueColor(ParseColorValue(value));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

// The control's own estimate is used rather than the container's, so children do not affect the
// field's size.
SIZE CRichEditUI::EstimateSize(SIZE available) { return CControlUI::EstimateSize(available); }

// ---- Text ------------------------------------------------------------------------------------

long CRichEditUI::GetTextLength(DWORD flags) const
{
    // The length is asked in the same code page that GetText reads, so the buffer size matches.
    GETTEXTLENGTHEX query = {flags, 1200};
    LRESULT length = 0;
    // Any failure, including S_FALSE when there is no engine, reads as an empty text.
    if (SendTextMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0, &length) != S_OK)
        return 0;
    return static_cast<long>(length);
}

CUIString CRichEditUI::GetText() const
{
    const long length = GetTextLength(GTL_DEFAULT);
    // The host is checked as well, because 0 is also what a missing engine reports.
    if (m_host == nullptr || length <= 0)
        return CUIString();
    // The extra element holds the terminator.
    std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1, L'\0');
    GETTEXTEX request = {};
    // cb counts bytes, not characters.
    request.cb = static_cast<DWORD>(buffer.size() * sizeof(WCHAR));
    request.flags = GT_DEFAULT;
    request.codepage = 1200;
    LRESULT ignored = 0;
    SendTextMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request), reinterpret_cast<LPARAM>(buffer.data()),
                    &ignored);
    // The terminator is forced even if the engine filled the whole buffer.
    buffer.back() = L'\0';
    return CUIString(buffer.data());
}

void CRichEditUI::SetText(LPCWSTR text)
{
    // A null text is treated as empty.
    if (text == nullptr)
        text = L"";
    // The comparison uses the stored copy before it is overwritten.
    const bool changed = !(m_text == text);
    m_text = text;
    // Without the engine the text is only stored; OnInit gives it to the engine at creation.
    if (m_host == nullptr)
        return;
    // Selecting 0 to -1 selects everything, so the replace swaps the whole text. Passing false
    // means the swap is not undoable.
    SetSel(0, -1);
    ReplaceSel(text, false);
    // Only a real change notifies, and only when a window can receive it.
    if (changed && m_manager != nullptr)
        m_manager->SendNotify(this, L"textchanged");
}

LRESULT CRichEditUI::SetSel(long start, long end)
{
    CHARRANGE range = {start, end};
    LRESULT result = 0;
    // The result stays 0 when nothing was sent.
    SendTextMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range), &result);
    return result;
}

void CRichEditUI::ReplaceSel(LPCWSTR text, bool canUndo)
{
    LRESULT ignored = 0;
    SendTextMessage(EM_REPLACESEL, canUndo ? TRUE : FALSE, reinterpret_cast<LPARAM>(text), &ignored);
}

void CRichEditUI::Copy()
{
    LRESULT ignored = 0;
    SendTextMessage(WM_COPY, 0, 0, &ignored);
}

void CRichEditUI::Paste()
{
    LRESULT ignored = 0;
    SendTextMessage(WM_PASTE, 0, 0, &ignored);
}

}  // namespace CalUI
