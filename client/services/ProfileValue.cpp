#include "services/ProfileValue.h"

#include <windows.h>

#include <vector>

std::optional<std::wstring> ReadProfileValue(const std::wstring& file, const std::wstring& section,
                                             const std::wstring& key)
{
    // Room for one character more than the limit and the terminating zero:
    // a longer value fills it and shows as too long.
    std::vector<wchar_t> value(kMaxProfileValueChars + 2, L'\0');
    const DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", value.data(),
                                                  static_cast<DWORD>(value.size()), file.c_str());
    if (length > kMaxProfileValueChars)
        return std::nullopt;
    return std::wstring(value.data(), length);
}
