#pragma once
// The uninstaller's window built in the test's own process, its controls
// read as the user sees them, and the thread's messages run until a state.

#include "uninstaller/MainWnd.h"

#include "core/TabLayoutUI.h"

#include <windows.h>

#include <string>

inline constexpr UINT_PTR kProgressTimer = 4098;

class ProbedMainWnd : public CMainWnd
{
public:
    using CMainWnd::CMainWnd;
    using CMainWnd::m_manager;

    std::wstring TextOf(LPCWSTR name)
    {
        CalUI::CControlUI* control = m_manager.FindControl(name);
        return control != nullptr ? std::wstring(control->GetText().GetData()) : L"<none>";
    }
    int Page() { return static_cast<CalUI::CTabLayoutUI*>(m_manager.FindControl(L"tabpage"))->GetSelectedIndex(); }
};

// Runs the thread's messages until `done` holds or `limitMs` passed, calling
// afterTick after every tick of the window's progress timer.
template <class Done, class AfterTick>
bool PumpUntil(HWND window, Done done, AfterTick afterTick, DWORD limitMs)
{
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    MSG msg;
    while (!done()) {
        if (GetTickCount64() >= deadline)
            return false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == kProgressTimer)
                afterTick();
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}
