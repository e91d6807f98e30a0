#include "services/ProfileValue.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <vector>

namespace {

std::atomic<unsigned> g_profileWrites{0};

// The names that the profile call lists, each ended by a zero, the list by a
// second one; the call says it ran out of room by filling all but two
// characters.
template <typename ListNames>
std::vector<std::wstring> NamesListed(ListNames list)
{
    std::vector<wchar_t> buffer(4096);
    while (list(buffer.data(), static_cast<DWORD>(buffer.size())) + 2 >= buffer.size())
        buffer.assign(buffer.size() * 2, L'\0');
    std::vector<std::wstring> names;
    for (const wchar_t* name = buffer.data(); *name != L'\0'; name += std::wcslen(name) + 1)
        names.emplace_back(name);
    return names;
}

}  // namespace

std::wstring ConfigSection(const wchar_t* prefix, const std::wstring& id)
{
    return prefix + std::to_wstring(_wtoi(id.c_str()));
}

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

std::vector<std::wstring> ProfileSectionNames(const std::wstring& file)
{
    return NamesListed(
        [&](wchar_t* buffer, DWORD length) { return GetPrivateProfileSectionNamesW(buffer, length, file.c_str()); });
}

std::vector<std::wstring> ProfileKeyNames(const std::wstring& file, const std::wstring& section)
{
    return NamesListed([&](wchar_t* buffer, DWORD length) {
        return GetPrivateProfileStringW(section.c_str(), nullptr, L"", buffer, length, file.c_str());
    });
}

bool WriteProfileValue(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                       const std::wstring& value)
{
    const bool written = WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
    // Counted once it is in: a reading that began before still sees it as new.
    ++g_profileWrites;
    return written;
}

unsigned ProfileWrites() { return g_profileWrites; }
