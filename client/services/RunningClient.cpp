#include "services/RunningClient.h"

#include "services/ProductInfo.h"

namespace {

// A window property: its presence is the mark.
constexpr wchar_t kEndingProperty[] = L"CalverinEnding";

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

bool WaitForClientEnd(HWND window, DWORD limitMs)
{
    DWORD processId = 0;
    if (GetWindowThreadProcessId(window, &processId) == 0)
        return true;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (process == nullptr)
        return true;
    const bool ended = WaitForSingleObject(process, limitMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}
