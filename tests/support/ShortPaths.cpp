/*
 * Gets a path's 8.3 short form from Windows; empty when the call fails or the buffer is too small.
 */
#include "ShortPaths.h"

#include <windows.h>

std::wstring ShortForm(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH * 2] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH * 2);
    return length == 0 || length >= MAX_PATH * 2 ? std::wstring() : std::wstring(buffer, length);
}
