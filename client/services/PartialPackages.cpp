#include "services/PartialPackages.h"

#include "services/FileUtil.h"
#include "services/PathOwners.h"
#include "services/ProfileValue.h"
#include "services/SafeNames.h"
#include "services/SessionData.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>

namespace {

// The keys of one record.
struct RecordKeys
{
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* size;
};
constexpr RecordKeys kPartial = {L"partial_folder", L"partial_name", L"partial_size"};
constexpr RecordKeys kComplete = {L"package_folder", L"package_name", L"package_size"};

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

void Forget(const std::wstring& section, const RecordKeys& keys)
{
    for (const wchar_t* key : {keys.folder, keys.name, keys.size})
        WriteValue(section, key, nullptr);
}

// The recorded file, when its record is whole and names a file of an
// absolute folder; empty otherwise.
std::wstring RecordedFile(const std::wstring& section, const RecordKeys& keys)
{
    const std::wstring folder = ReadValue(section, keys.folder);
    const std::wstring name = ReadValue(section, keys.name);
    if (!IsAbsoluteFolder(folder) || !IsSafeFileName(name))
        return std::wstring();
    return WithFinalBackslash(folder) + name;
}

int64_t RecordedSize(const std::wstring& section, const RecordKeys& keys)
{
    return std::wcstoll(ReadValue(section, keys.size).c_str(), nullptr, 10);
}

// The recorded file is the given one and still as large as it was.
bool MatchesRecord(const std::wstring& section, const RecordKeys& keys, const std::wstring& localFile)
{
    const std::wstring recorded = RecordedFile(section, keys);
    const int64_t size = RecordedSize(section, keys);
    return !recorded.empty() && size > 0 && IsSamePlace(PlaceOf(recorded), PlaceOf(localFile)) &&
           GetLocalFileSize(localFile) == size;
}

}  // namespace

void NoteFetchedPackage(const std::wstring& section, const std::wstring& folder, const std::wstring& localFile,
                        bool complete)
{
    Forget(section, kPartial);
    Forget(section, kComplete);
    const int64_t size = GetLocalFileSize(localFile);
    if (size <= 0 || localFile.compare(0, folder.size(), folder) != 0)
        return;
    const RecordKeys& keys = complete ? kComplete : kPartial;
    WriteValue(section, keys.folder, folder.c_str());
    WriteValue(section, keys.name, localFile.substr(folder.size()).c_str());
    WriteValue(section, keys.size, std::to_wstring(size).c_str());
}

bool IsOwnPackage(const std::wstring& section, const std::wstring& localFile)
{
    return MatchesRecord(section, kPartial, localFile) || MatchesRecord(section, kComplete, localFile);
}

void RemoveLeftPartialPackage(const std::wstring& section, const std::wstring& newFolder)
{
    const std::wstring folder = ReadValue(section, kPartial.folder);
    if (folder.empty() || ReadValue(section, kPartial.name).empty())
        return;
    // In the same folder, by whatever road, the next download resumes it.
    if (IsSamePlace(PlaceOf(folder), PlaceOf(newFolder)))
        return;
    const std::wstring left = RecordedFile(section, kPartial);
    if (!left.empty() && MatchesRecord(section, kPartial, left))
        DeleteFileW(left.c_str());
    Forget(section, kPartial);
}
