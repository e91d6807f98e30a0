#pragma once
// What the stand-in installers read from the environment they inherit from
// the test that started their client.

#include <windows.h>

#include <string>
#include <vector>

// The variable's text; empty when it is not set.
inline std::wstring Setting(const wchar_t* name)
{
    std::vector<wchar_t> value(32768);
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    return length > 0 && length < value.size() ? std::wstring(value.data(), length) : std::wstring();
}

// With the variable naming an event, waits until the test sets it (at most a
// minute), as the user of a real installer would still be going through it.
inline void WaitForRelease(const wchar_t* setting)
{
    const std::wstring hold = Setting(setting);
    HANDLE release = hold.empty() ? nullptr : OpenEventW(SYNCHRONIZE, FALSE, hold.c_str());
    if (release == nullptr)
        return;
    WaitForSingleObject(release, 60000);
    CloseHandle(release);
}
