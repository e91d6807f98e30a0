#include "ComboPopupOpener.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

using namespace CalUI;

namespace {

constexpr int kAttempts = 5;
// A bound on a hang: a popup is laid out within a second or two even on a
// machine that is busy many times over.
constexpr DWORD kLayoutHangMs = 60000;

// Where the focus went each time an open popup lost it, while a watch lives.
std::wstring& FocusLosses()
{
    static std::wstring losses;
    return losses;
}

bool IsPopupWindow(HWND window)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    return std::wcscmp(className, L"ComboWnd") == 0;
}

std::wstring Describe(HWND window)
{
    if (window == nullptr)
        return L"no window";
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return std::wstring(L"a \"") + className +
           (process == GetCurrentProcessId() ? L"\" of this program" : L"\" of another program");
}

LRESULT CALLBACK OnSentMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_KILLFOCUS && IsPopupWindow(sent->hwnd)) {
        FocusLosses() += L" the focus went to " + Describe(reinterpret_cast<HWND>(sent->wParam)) +
                         L" (the foreground then: " + Describe(GetForegroundWindow()) + L");";
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// While it lives, notes where the focus went each time a combo popup of
// this thread lost it.
class FocusLossWatch
{
public:
    FocusLossWatch()
    {
        FocusLosses().clear();
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, &OnSentMessage, nullptr, GetCurrentThreadId());
        EXPECT_NE(m_hook, nullptr);
    }
    ~FocusLossWatch()
    {
        if (m_hook != nullptr)
            UnhookWindowsHookEx(m_hook);
    }
    FocusLossWatch(const FocusLossWatch&) = delete;
    FocusLossWatch& operator=(const FocusLossWatch&) = delete;

    bool Seen() const { return !FocusLosses().empty(); }
    const std::wstring& Where() const { return FocusLosses(); }

private:
    HHOOK m_hook = nullptr;
};

bool IsLaidOut(CComboUI* combo, CComboWnd* popup)
{
    return ComboPopupOpener::IsOpen(combo, popup) && popup->GetManager()->GetOffscreenPixels() != nullptr &&
           popup->GetBody()->GetItemAt(0)->GetPos().bottom > 0;
}

// Does what opens the popup and waits for its first layout: the popup, or
// null when it closed or never came, with what was found in `state`.
CComboWnd* OpenOnce(ManagedWindow& window, CComboUI* combo, const std::function<void()>& open, std::wstring& state)
{
    open();
    CComboWnd* popup = combo->GetDropWindow();
    if (popup == nullptr) {
        state = L"no popup after the click";
        return nullptr;
    }
    const bool settled = window.PumpUntil(
        [&] { return IsLaidOut(combo, popup) || !ComboPopupOpener::IsOpen(combo, popup); }, kLayoutHangMs);
    if (!ComboPopupOpener::IsOpen(combo, popup)) {
        state = L"the popup closed before its first layout";
        return nullptr;
    }
    if (!settled) {
        state = L"the popup open but not laid out after " + std::to_wstring(kLayoutHangMs) + L" ms";
        return nullptr;
    }
    return popup;
}

}  // namespace

CComboWnd* ComboPopupOpener::Open(ManagedWindow& window, CComboUI* combo, const std::function<void()>& open)
{
    std::wstring attempts;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // What a lost attempt notified is not what the test asked for.
        const size_t notified = window.notifications.size();
        FocusLossWatch watch;
        std::wstring state;
        CComboWnd* popup = OpenOnce(window, combo, open, state);
        // A popup that lost the focus is about to close, laid out or not.
        if (popup != nullptr && !watch.Seen())
            return popup;
        attempts += L"\n  attempt " + std::to_wstring(attempt) + L": " +
                    (popup != nullptr ? L"laid out, but it had lost the focus" : state) + L";" + watch.Where();
        if (!watch.Seen()) {
            ADD_FAILURE() << "the popup did not open, closed or was never laid out, and never lost the focus:"
                          << testing::PrintToString(attempts);
            return nullptr;
        }
        window.PumpUntil([&] { return combo->GetDropWindow() == nullptr; }, kLayoutHangMs);
        window.notifications.resize(notified);
    }
    ADD_FAILURE() << "each of " << kAttempts
                  << " popups lost the focus while it opened:" << testing::PrintToString(attempts);
    return nullptr;
}

bool ComboPopupOpener::IsOpen(CComboUI* combo, const CComboWnd* popup)
{
    return popup != nullptr && combo->GetDropWindow() == popup;
}
