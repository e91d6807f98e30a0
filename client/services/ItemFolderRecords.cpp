#include "services/ItemFolderRecords.h"

#include "services/FileUtil.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>

namespace {

constexpr const wchar_t* kItemSectionPrefixes[] = {L"game_", L"plugin_"};
constexpr const wchar_t* kFolderKeys[] = {L"path", L"install_path"};
// The profile functions report a text cut to the buffer by a length of the
// buffer less one (less two for lists of names): a larger buffer is tried then.
constexpr DWORD kFirstBufferLength = 1024;
constexpr DWORD kLongestBufferLength = 1 << 20;

std::wstring LocalAppDataFolder()
{
    PWSTR known = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known)
        folder = known;
    CoTaskMemFree(known);
    if (!folder.empty())
        return folder;
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    return std::wstring(profile ? profile : L"") + L"\\AppData\\Local";
}

// The profile text, whole; reserve is what the function keeps back of a full
// buffer (1 for a value, 2 for a list of names). Empty when it cannot be read whole.
template <typename Read>
std::wstring ReadWhole(DWORD reserve, Read read)
{
    for (DWORD length = kFirstBufferLength; length <= kLongestBufferLength; length *= 2) {
        std::wstring buffer(length, L'\0');
        const DWORD got = read(buffer.data(), length);
        if (got + reserve < length) {
            buffer.resize(got);
            return buffer;
        }
    }
    return std::wstring();
}

bool IsItemSection(const std::wstring& section)
{
    for (const wchar_t* prefix : kItemSectionPrefixes) {
        const size_t length = wcslen(prefix);
        if (section.size() > length && _wcsnicmp(section.c_str(), prefix, length) == 0)
            return true;
    }
    return false;
}

}  // namespace

std::wstring ConfigIniPath() { return LocalAppDataFolder() + L"\\calverinapp\\config.ini"; }

std::vector<std::wstring> RecordedItemFolders(const std::wstring& configIni)
{
    const std::wstring names = ReadWhole(2, [&](wchar_t* buffer, DWORD length) {
        return GetPrivateProfileSectionNamesW(buffer, length, configIni.c_str());
    });
    std::vector<std::wstring> folders;
    for (size_t start = 0; start < names.size();) {
        const size_t end = std::min(names.find(L'\0', start), names.size());
        const std::wstring section = names.substr(start, end - start);
        start = end + 1;
        if (!IsItemSection(section))
            continue;
        for (const wchar_t* key : kFolderKeys) {
            const std::wstring folder = ReadWhole(1, [&](wchar_t* buffer, DWORD length) {
                return GetPrivateProfileStringW(section.c_str(), key, L"", buffer, length, configIni.c_str());
            });
            if (IsAbsoluteFolder(folder))
                folders.push_back(folder);
        }
    }
    return folders;
}
