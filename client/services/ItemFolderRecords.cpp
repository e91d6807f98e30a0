#include "services/ItemFolderRecords.h"

#include "services/FileUtil.h"

#include <knownfolders.h>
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
    const std::wstring folder = KnownFolderPath(FOLDERID_LocalAppData);
    if (!folder.empty())
        return folder;
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    return std::wstring(profile ? profile : L"") + L"\\AppData\\Local";
}

// The profile text, whole; reserve is what the function keeps back of a full
// buffer (1 for a value, 2 for a list of names). False when it cannot be read whole.
template <typename Read>
bool ReadWhole(DWORD reserve, Read read, std::wstring& text)
{
    for (DWORD length = kFirstBufferLength; length <= kLongestBufferLength; length *= 2) {
        std::wstring buffer(length, L'\0');
        const DWORD got = read(buffer.data(), length);
        if (got + reserve < length) {
            text.assign(buffer.data(), got);
            return true;
        }
    }
    return false;
}

// False when the file is there but cannot be opened for reading: the profile
// functions would read it as empty.
bool CanOpenOrIsMissing(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool IsNamedIn(const std::wstring& section, const std::vector<std::wstring>& sections)
{
    for (const std::wstring& named : sections) {
        if (_wcsicmp(named.c_str(), section.c_str()) == 0)
            return true;
    }
    return false;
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

RecordedFolders RecordedItemFolders(const std::wstring& configIni, const std::vector<std::wstring>& except)
{
    RecordedFolders recorded;
    std::wstring names;
    if (!CanOpenOrIsMissing(configIni) || !ReadWhole(
                                              2,
                                              [&](wchar_t* buffer, DWORD length) {
                                                  return GetPrivateProfileSectionNamesW(buffer, length,
                                                                                        configIni.c_str());
                                              },
                                              names))
        return RecordedFolders{false, {}};
    for (size_t start = 0; start < names.size();) {
        const size_t end = std::min(names.find(L'\0', start), names.size());
        const std::wstring section = names.substr(start, end - start);
        start = end + 1;
        if (!IsItemSection(section) || IsNamedIn(section, except))
            continue;
        for (const wchar_t* key : kFolderKeys) {
            std::wstring folder;
            if (!ReadWhole(
                    1,
                    [&](wchar_t* buffer, DWORD length) {
                        return GetPrivateProfileStringW(section.c_str(), key, L"", buffer, length, configIni.c_str());
                    },
                    folder))
                return RecordedFolders{false, {}};
            if (IsAbsoluteFolder(folder))
                recorded.folders.push_back(folder);
        }
    }
    // Held open without sharing while it was read: what it records was not seen.
    if (!CanOpenOrIsMissing(configIni))
        return RecordedFolders{false, {}};
    return recorded;
}
