#include "services/RunningClient.h"

#include "services/ProductInfo.h"
#include "services/SingleInstance.h"

#include <algorithm>

namespace {

// A window property: its presence is the mark.
constexpr wchar_t kEndingProperty[] = L"CalverinEnding";
constexpr char kStartTurnName[] = "Global\\_ONCE_RUN_" CALVERIN_DISPLAY_NAME "_Start_";
// How often a start looks whether an ending client's window is still there.
constexpr DWORD kWindowLookMs = 100;

void BringForward(HWND window)
{
    ShowWindow(window, SW_RESTORE);
    // Topmost and back again raises the window without leaving it topmost.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// A client whose process cannot be waited on has ended, as far as a start
// can tell, once its window is gone.
bool WaitForWindowGone(HWND window, DWORD limitMs)
{
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    while (IsWindow(window)) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(kWindowLookMs, deadline - now)));
    }
    return true;
}

}  // namespace

HWND FindClientWindow(bool ending)
{
    for (HWND window = FindWindowExW(nullptr, nullptr, kClientWindowClass, L"" CALVERIN_DISPLAY_NAME);
         window != nullptr; window = FindWindowExW(nullptr, window, kClientWindowClass, L"" CALVERIN_DISPLAY_NAME)) {
        if (IsClientEnding(window) == ending)
            return window;
    }
    return nullptr;
}

void MarkClientEnding(HWND window) { SetPropW(window, kEndingProperty, reinterpret_cast<HANDLE>(1)); }

bool IsClientEnding(HWND window) { return GetPropW(window, kEndingProperty) != nullptr; }

HANDLE OpenClientProcess(DWORD processId) { return OpenProcess(SYNCHRONIZE, FALSE, processId); }

bool WaitForClientEnd(HWND window, DWORD limitMs, ClientProcessOpener open)
{
    DWORD processId = 0;
    if (GetWindowThreadProcessId(window, &processId) == 0)
        return true;
    const HANDLE process = open(processId);
    if (process == nullptr)
        return WaitForWindowGone(window, limitMs);
    const bool ended = WaitForSingleObject(process, limitMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

CStartTurn::CStartTurn()
{
    COpenToEveryone access;
    m_mutex = CreateMutexA(access.Attributes(), FALSE, kStartTurnName);
    if (m_mutex == nullptr)
        return;
    // An abandoned turn is this start's now: the start that held it is gone.
    const DWORD waited = WaitForSingleObject(m_mutex, kStartTurnWaitMs);
    m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

CStartTurn::~CStartTurn()
{
    Release();
    if (m_mutex != nullptr)
        CloseHandle(m_mutex);
}

void CStartTurn::Release()
{
    if (m_held)
        ReleaseMutex(m_mutex);
    m_held = false;
}

bool BringRunningClientForward(DWORD endingWaitMs, ClientProcessOpener open)
{
    const ULONGLONG deadline = GetTickCount64() + endingWaitMs;
    for (;;) {
        if (const HWND window = FindClientWindow(false)) {
            BringForward(window);
            // One that began to end before it took the calls stays hidden:
            // it is waited for as ending.
            if (!IsClientEnding(window))
                return true;
            continue;
        }
        const HWND ending = FindClientWindow(true);
        if (ending == nullptr)
            return false;
        const ULONGLONG now = GetTickCount64();
        // The user asked for a client: one that does not go in time is left
        // to end beside this one.
        if (now >= deadline)
            return false;
        WaitForClientEnd(ending, static_cast<DWORD>(deadline - now), open);
    }
}
