// Messages taken from the modal loop before they are dispatched: accelerator
// translators, Tab navigation, system keys and Alt shortcuts.

#include "core/WindowManagerUI.h"

#include <cwchar>

#include "core/ControlInterfaces.h"
#include "core/ControlUI.h"
#include "core/DeliveryScope.h"
#include "core/ThreadCheck.h"

namespace CalUI {

namespace {

// Carries one Alt-shortcut search across callback calls: ch holds the pressed key already
// upper-cased, and found stays set once any visible control matched it, so later controls in the
// walk can still be chosen.
struct ShortcutSearch
{
    WCHAR ch = 0;  // upper case
    bool found = false;
};

WCHAR UpperCase(WCHAR ch)
{
    // CharUpperW treats an argument whose high-order word is zero as a single character and
    // returns the converted character in the low word, so the character travels through pointer
    // casts both ways.
    return static_cast<WCHAR>(
        reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(ch)))));
}

bool ClassContains(CControlUI* control, LPCWSTR part)
{
    // A control without a class name never matches, and the part may sit anywhere in the name.
    LPCWSTR className = control->GetClass();
    return className != nullptr && std::wcsstr(className, part) != nullptr;
}

bool KeepsTabKey(CControlUI* control)
{
    // A null, hidden or disabled focus, or one whose class does not mention RichEdit, lets the
    // manager move focus on Tab.
    if (control == nullptr || !control->IsVisible() || !control->IsEnabled() || !ClassContains(control, L"RichEdit"))
        return false;
    auto* wantTab = static_cast<IWantTabUI*>(control->GetInterface(kWantTabInterface));
    return wantTab != nullptr && wantTab->IsWantTab();
}

}  // namespace

bool CWindowManagerUI::AddAcceleratorTranslator(ITranslateAccelerator* translator)
{
    // The loop calls every entry without looking, so an empty one never goes in.
    return translator != nullptr && m_acceleratorTranslators.Add(translator);
}

bool CWindowManagerUI::RemoveAcceleratorTranslator(ITranslateAccelerator* translator)
{
    // Only the first matching entry goes; false when the translator is absent or removal fails.
    int index = m_acceleratorTranslators.Find(translator);
    return index >= 0 && m_acceleratorTranslators.RemoveAt(index);
}

bool CWindowManagerUI::TranslateLoopMessage(MSG* msg)
{
    NoteLoopMessage(*msg);
    CUIPtrArray& managers = Managers();
    // For a child window the managers are tried newest first, and one whose paint window is the
    // child or one of its ancestors gets the message. Only a translator can consume it there: the
    // filter runs, but its answer is dropped.
    if ((GetWindowLongW(msg->hwnd, GWL_STYLE) & WS_CHILD) != 0) {
        HWND parent = GetParent(msg->hwnd);
        for (int i = managers.GetCount() - 1; i >= 0; --i) {
            auto* manager = static_cast<CWindowManagerUI*>(managers[i]);
            // A handler that deleted a window may have changed the list too:
            // the walk ends there, and the message goes on to its window.
            CDeliveryScope handling(nullptr, manager);
            for (HWND ancestor = parent; ancestor != nullptr; ancestor = GetParent(ancestor)) {
                if (manager->m_paintWindow != msg->hwnd && manager->m_paintWindow != ancestor)
                    continue;
                if (manager->TranslateAccelerators(msg))
                    return true;
                if (Gone(manager))
                    return false;
                LRESULT ignored = 0;
                manager->FilterLoopMessage(msg->message, msg->wParam, msg->lParam, ignored);
                if (Gone(manager))
                    return false;
            }
        }
        return false;
    }
    // For a top-level window only the first manager painting that window is asked, and its
    // filter's answer becomes the result.
    for (int i = 0; i < managers.GetCount(); ++i) {
        auto* manager = static_cast<CWindowManagerUI*>(managers[i]);
        if (manager->m_paintWindow != msg->hwnd)
            continue;
        CDeliveryScope handling(nullptr, manager);
        if (manager->TranslateAccelerators(msg))
            return true;
        if (Gone(manager))
            return false;
        LRESULT ignored = 0;
        return manager->FilterLoopMessage(msg->message, msg->wParam, msg->lParam, ignored);
    }
    return false;
}

bool CWindowManagerUI::TranslateAccelerators(MSG* msg)
{
    RequireWindowThread(m_paintWindow, "paint manager accelerators");
    // Translators are asked in the order they were added; the first answering S_OK consumes the
    // message and the rest are not asked.
    for (int i = 0; i < m_acceleratorTranslators.GetCount(); ++i) {
        auto* translator = static_cast<ITranslateAccelerator*>(m_acceleratorTranslators[i]);
        if (translator->TranslateAccelerator(msg) == S_OK)
            return true;
    }
    return false;
}

bool CWindowManagerUI::FilterLoopMessage(UINT message, WPARAM wParam, LPARAM, LRESULT&)
{
    RequireWindowThread(m_paintWindow, "paint manager loop filter");
    switch (message) {
    case WM_KEYDOWN:
        // Shift held (high bit 0x8000 of GetKeyState) makes FocusNextTabStop get false, so focus
        // moves backwards.
        if (wParam != VK_TAB || KeepsTabKey(m_focus))
            return false;
        FocusNextTabStop((GetKeyState(VK_SHIFT) & 0x8000) == 0);
        return true;
    case WM_SYSKEYDOWN:
        if (m_focus != nullptr) {
            UIEvent event = MakeEvent(UIEventType::SysKey, m_focus);
            event.keyChar = static_cast<WCHAR>(wParam);
            m_focus->SendEvent(event);
        }
        // The focus control hears the system key, but the message still goes on to its window.
        return false;
    case WM_SYSCHAR: {
        if (m_root == nullptr)
            return false;
        // For example, Alt+f searches for 'F' among enabled controls, visiting a control before
        // its children and the topmost first.
        ShortcutSearch search{UpperCase(static_cast<WCHAR>(wParam)), false};
        CControlUI* control = m_root->FindControl(ShortcutCallback, &search,
                                                  UIFindFlag::Enabled | UIFindFlag::TopFirst | UIFindFlag::SelfFirst);
        if (control == nullptr)
            return false;
        control->SetFocus();
        // Focus handlers may delete the window, so Activate runs only while the manager lives; the
        // key counts as consumed either way.
        if (!Gone(this))
            control->Activate();
        return true;
    }
    default:
        return false;
    }
}

// A label carrying the shortcut hands it on to the next control after it that
// is not a label; any other control carrying it is the answer at once.
CControlUI* CWindowManagerUI::ShortcutCallback(CControlUI* control, void* data)
{
    auto* search = static_cast<ShortcutSearch*>(data);
    // An invisible control neither matches nor takes a shortcut handed on by a label; the search
    // passes over it with found unchanged.
    if (!control->IsVisible())
        return nullptr;
    if (UpperCase(control->GetShortcut()) == search->ch)
        search->found = true;
    return search->found && !ClassContains(control, L"Label") ? control : nullptr;
}

}  // namespace CalUI
