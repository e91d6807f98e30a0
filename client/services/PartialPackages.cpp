#include "services/PartialPackages.h"

#include "services/FileUtil.h"
#include "services/ProfileValue.h"
#include "services/SafeNames.h"
#include "services/SessionData.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>

namespace {

constexpr wchar_t kFolderKey[] = L"partial_folder";
constexpr wchar_t kNameKey[] = L"partial_name";
constexpr wchar_t kSizeKey[] = L"partial_size";

// Empty also for a value too long to read whole: a cut folder could name its
// parent.
std::wstring ReadValue(const std::wstring& section, const wchar_t* key)
{
    return ReadProfileValue(g_sessionData.GetConfigIniPath(), section, key).value_or(std::wstring());
}

// A null value removes the key.
void WriteValue(const std::wstring& section, const wchar_t* key, const wchar_t* value)
{
    WritePrivateProfileStringW(section.c_str(), key, value, g_sessionData.GetConfigIniPath().c_str());
}

void Forget(const std::wstring& section)
{
    for (const wchar_t* key : {kFolderKey, kNameKey, kSizeKey})
        WriteValue(section, key, nullptr);
}

}  // namespace

void NoteFetchedPackage(const std::wstring& section, const std::wstring& folder, const std::wstring& localFile,
                        bool complete)
{
    const int64_t size = complete ? 0 : GetLocalFileSize(localFile);
    if (size <= 0 || localFile.compare(0, folder.size(), folder) != 0)
        return Forget(section);
    WriteValue(section, kFolderKey, folder.c_str());
    WriteValue(section, kNameKey, localFile.substr(folder.size()).c_str());
    WriteValue(section, kSizeKey, std::to_wstring(size).c_str());
}

void RemoveLeftPartialPackage(const std::wstring& section, const std::wstring& newFolder)
{
    const std::wstring folder = ReadValue(section, kFolderKey);
    const std::wstring name = ReadValue(section, kNameKey);
    if (folder.empty() || name.empty())
        return;
    // In the same folder the next download resumes it.
    if (SameFileName(LongFullPath(WithFinalBackslash(folder)), LongFullPath(newFolder)))
        return;
    const std::wstring left = WithFinalBackslash(folder) + name;
    const int64_t recordedSize = std::wcstoll(ReadValue(section, kSizeKey).c_str(), nullptr, 10);
    if (IsAbsoluteFolder(folder) && IsSafeFileName(name) && recordedSize > 0 && GetLocalFileSize(left) == recordedSize)
        DeleteFileW(left.c_str());
    Forget(section);
}
