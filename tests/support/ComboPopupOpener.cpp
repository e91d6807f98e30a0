#include "ComboPopupOpener.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace CalUI;

namespace {

constexpr int kAttempts = 5;

bool& FocusLostToAnotherProgram()
{
    static bool lost = false;
    return lost;
}

bool IsPopupWindow(HWND window)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    return std::wcscmp(className, L"ComboWnd") == 0;
}

bool IsOfAnotherProgram(HWND window)
{
    if (window == nullptr)
        return true;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process != GetCurrentProcessId();
}

LRESULT CALLBACK OnSentMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_KILLFOCUS && IsPopupWindow(sent->hwnd) &&
        IsOfAnotherProgram(reinterpret_cast<HWND>(sent->wParam)))
        FocusLostToAnotherProgram() = true;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// While it lives, notes whether a combo popup of this thread lost the focus
// to a window of another program (or to no window of this one).
class ForeignFocusLossWatch
{
public:
    ForeignFocusLossWatch()
    {
        FocusLostToAnotherProgram() = false;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, &OnSentMessage, nullptr, GetCurrentThreadId());
        EXPECT_NE(m_hook, nullptr);
    }
    ~ForeignFocusLossWatch()
    {
        if (m_hook != nullptr)
            UnhookWindowsHookEx(m_hook);
    }
    ForeignFocusLossWatch(const ForeignFocusLossWatch&) = delete;
    ForeignFocusLossWatch& operator=(const ForeignFocusLossWatch&) = delete;

    bool Seen() const { return FocusLostToAnotherProgram(); }

private:
    HHOOK m_hook = nullptr;
};

bool IsLaidOut(CComboUI* combo, CComboWnd* popup)
{
    return ComboPopupOpener::IsOpen(combo, popup) && popup->GetManager()->GetOffscreenPixels() != nullptr &&
           popup->GetBody()->GetItemAt(0)->GetPos().bottom > 0;
}

// Does what opens the popup and waits for its first layout: the popup, or
// null when it closed or never came.
CComboWnd* OpenOnce(ManagedWindow& window, CComboUI* combo, const std::function<void()>& open)
{
    open();
    CComboWnd* popup = combo->GetDropWindow();
    if (popup == nullptr)
        return nullptr;
    const bool settled =
        window.PumpUntil([&] { return IsLaidOut(combo, popup) || !ComboPopupOpener::IsOpen(combo, popup); });
    return settled && ComboPopupOpener::IsOpen(combo, popup) ? popup : nullptr;
}

}  // namespace

CComboWnd* ComboPopupOpener::Open(ManagedWindow& window, CComboUI* combo, const std::function<void()>& open)
{
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // What a lost attempt notified is not what the test asked for.
        const size_t notified = window.notifications.size();
        ForeignFocusLossWatch watch;
        CComboWnd* popup = OpenOnce(window, combo, open);
        // A popup that lost the focus is about to close, laid out or not.
        if (popup != nullptr && !watch.Seen())
            return popup;
        if (!watch.Seen()) {
            ADD_FAILURE() << "the popup did not open, closed or was never laid out, with the focus in this program";
            return nullptr;
        }
        window.PumpUntil([&] { return combo->GetDropWindow() == nullptr; });
        window.notifications.resize(notified);
    }
    ADD_FAILURE() << "another program took the focus from each of " << kAttempts << " popups";
    return nullptr;
}

bool ComboPopupOpener::IsOpen(CComboUI* combo, const CComboWnd* popup)
{
    return popup != nullptr && combo->GetDropWindow() == popup;
}
