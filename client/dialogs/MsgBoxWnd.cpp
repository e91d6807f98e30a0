// The message box.

#include "dialogs/MsgBoxWnd.h"

#include "controls/LabelEffects.h"
#include "controls/LabelUI.h"

#include <algorithm>

using namespace CalUI;

namespace {

// What the grown panel leaves of the mask above and below it, what a grown
// text area leaves above and below its text, and the panel's inset.
constexpr int kPanelMargin = 48;
constexpr int kTextAir = 8;
constexpr int kDialogInset = 24;

std::wstring TextOrEmpty(LPCWSTR text) { return text != nullptr ? text : L""; }

// The height that the text needs at the control's width, as far as most. A
// label with effects is measured as GDI+ draws it: GDI's measure keeps a word
// longer than the line (a folder's path) on one line that GDI+ wraps.
int NeededHeight(CControlUI& text, int most)
{
    auto* label = static_cast<CLabelUI*>(text.GetInterface(L"Label"));
    if (label != nullptr && label->IsEnabledEffect() && text.GetManager() != nullptr) {
        CWindowManagerUI& manager = *text.GetManager();
        const RECT padding = label->GetTextPadding();
        return EffectTextHeight(manager.GetMeasureDC(), manager.GetFont(label->GetFont()),
                                text.GetFixedWidth() - padding.left - padding.right, text.GetText().GetData(),
                                label->GetTextStyle(), most) +
               padding.top + padding.bottom;
    }
    const int shown = text.GetFixedHeight();
    text.SetFixedHeight(0);
    const int needed = text.EstimateSize(SIZE{text.GetFixedWidth(), 0}).cy;
    text.SetFixedHeight(shown);
    return needed;
}

}  // namespace

CMsgBoxWnd::CMsgBoxWnd(LPCWSTR title, LPCWSTR text, MsgBoxButtons buttons, LPCWSTR okCaption, LPCWSTR cancelCaption)
    : CDialogWnd(L"msgbox.xml", CaptionClickables::ButtonsOnly),
      m_title(TextOrEmpty(title)),
      m_text(TextOrEmpty(text)),
      m_buttons(buttons),
      m_okCaption(TextOrEmpty(okCaption)),
      m_cancelCaption(TextOrEmpty(cancelCaption))
{}

LPCWSTR CMsgBoxWnd::GetWindowClassName() const { return L"CMsgBoxWnd"; }
UINT CMsgBoxWnd::GetClassStyle() const { return CS_DBLCLKS; }

void CMsgBoxWnd::OnWindowInit()
{
    SetTextOf(L"msgbox_title", m_title);
    SetTextOf(L"msgbox_text", m_text);
    FitPanelToText();
    ShowButton(L"msgbox_ok", m_buttons == MsgBoxButtons::Ok || m_buttons == MsgBoxButtons::OkCancel, m_okCaption);
    ShowButton(L"msgbox_cancel", m_buttons == MsgBoxButtons::OkCancel, m_cancelCaption);
}

void CMsgBoxWnd::OnNotify(NotifyMsg& msg)
{
    if (msg.type != L"click")
        return;
    if (IsNotifyFrom(msg, L"close_btn"))
        Close(static_cast<int>(MsgBoxResult::Closed));
    else if (IsNotifyFrom(msg, L"msgbox_ok"))
        Close(static_cast<int>(MsgBoxResult::Ok));
    else if (IsNotifyFrom(msg, L"msgbox_cancel"))
        Close(static_cast<int>(MsgBoxResult::Cancel));
}

bool CMsgBoxWnd::OnKeyDown(WPARAM key)
{
    if (key == VK_ESCAPE)
        Close(static_cast<int>(MsgBoxResult::Closed));
    return true;
}

// A text longer than the skin's text area (notes of several items, long
// paths) would run over the title and under the buttons. Such a text reads
// as paragraphs: from the title's left across the panel's inner width, not
// centred line by line; and the text area and its panel grow by what it
// needs, upwards only and as far as the mask leaves a margin above it
// (beyond that it is cut), so that its buttons stay where the skin puts
// them, where a user, or a program driving the client, finds them.
void CMsgBoxWnd::FitPanelToText()
{
    CControlUI* text = FindControl(L"msgbox_text");
    CControlUI* panel = text != nullptr ? text->GetParent() : nullptr;
    if (panel == nullptr || !panel->IsFloat())
        return;
    const int shown = text->GetFixedHeight();
    const int most = static_cast<int>(m_manager.GetInitSize().cy);
    if (NeededHeight(*text, most) <= shown)
        return;
    RECT padding = text->GetPadding();
    padding.left = kDialogInset;
    text->SetPadding(padding);
    text->SetFixedWidth(panel->GetFixedWidth() - 2 * kDialogInset);
    text->SetAttribute(L"align", L"left");
    const SIZE at = panel->GetFixedXY();
    const int roomAbove = std::max(0, static_cast<int>(at.cy) - kPanelMargin);
    const int grow = std::max(0, std::min(NeededHeight(*text, most) + 2 * kTextAir - shown, roomAbove));
    text->SetFixedHeight(shown + grow);
    panel->SetFixedXY(SIZE{at.cx, at.cy - grow});
    panel->SetFixedHeight(panel->GetFixedHeight() + grow);
}

// A control missing from the skin leaves the others working.
void CMsgBoxWnd::ShowButton(LPCWSTR name, bool show, const std::wstring& caption)
{
    CControlUI* button = FindControl(name);
    if (button == nullptr)
        return;
    if (show)
        button->SetText(caption.c_str());
    button->SetVisible(show);
}

MsgBoxResult ShowMsgBox(HWND owner, LPCWSTR title, LPCWSTR text, MsgBoxButtons buttons, LPCWSTR okCaption,
                        LPCWSTR cancelCaption)
{
    CMsgBoxWnd box(title, text, buttons, okCaption, cancelCaption);
    if (box.CreateOver(owner, DialogCreation::HiddenUntilShowModal) == nullptr)
        return MsgBoxResult::Closed;
    return static_cast<MsgBoxResult>(box.ShowModal(true, false));
}
