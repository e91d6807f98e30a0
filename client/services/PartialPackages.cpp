#include "services/PartialPackages.h"

#include "services/FileUtil.h"
#include "services/PathOwners.h"
#include "services/ProfileValue.h"
#include "services/SafeNames.h"
#include "services/SessionData.h"
#include "services/TextConvert.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

// The keys of one record. A reader that knows only the first three sees the
// size the file had when its transfer began.
struct RecordKeys
{
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* size;
    const wchar_t* md5;      // the digest the service named for it
    const wchar_t* growsTo;  // while a transfer is under way: the remote size; null: never
    // While a transfer is under way: the identity of the file it grows. Its
    // size tells nothing then, and a file of the name put there since (the
    // user's, another item's package) is another file.
    const wchar_t* file;
};
constexpr RecordKeys kPartial = {L"partial_folder", L"partial_name",     L"partial_size",
                                 L"partial_md5",    L"partial_grows_to", L"partial_file"};
constexpr RecordKeys kComplete = {L"package_folder", L"package_name", L"package_size",
                                  L"package_md5",    nullptr,         nullptr};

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
    for (const wchar_t* key : {keys.folder, keys.name, keys.size, keys.md5, keys.growsTo, keys.file}) {
        if (key != nullptr)
            WriteValue(section, key, nullptr);
    }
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

// The file's identity as text; empty when the file system cannot tell it,
// or names no volume: an index alone may be another volume's file.
std::wstring IdentityText(const std::wstring& localFile)
{
    FileIdentity identity;
    if (!IdentityOf(localFile, identity) || identity.volume == 0)
        return std::wstring();
    wchar_t text[32];
    swprintf(text, 32, L"%08lX%08lX%08lX", identity.volume, identity.indexHigh, identity.indexLow);
    return text;
}

// 0 for a key that is missing or null.
int64_t RecordedNumber(const std::wstring& section, const wchar_t* key)
{
    return key == nullptr ? 0 : std::wcstoll(ReadValue(section, key).c_str(), nullptr, 10);
}

// The record names the file by the road it is asked by, or the file system
// tells surely that both roads lead to one file. The same road needs no
// identity, which a volume that the system cannot name never makes sure.
bool IsRecordedRoad(const std::wstring& recorded, const std::wstring& localFile)
{
    const std::wstring road = FullPath(recorded);
    return (!road.empty() && SameFileName(road, FullPath(localFile))) ||
           IsSamePlace(PlaceOf(recorded), PlaceOf(localFile), Sameness::kCertain);
}

// The recorded file is the given one and still as large as it was, or no
// larger than the size its transfer grew it toward.
bool MatchesRecord(const std::wstring& section, const RecordKeys& keys, const std::wstring& localFile)
{
    const std::wstring recorded = RecordedFile(section, keys);
    if (recorded.empty() || !IsRecordedRoad(recorded, localFile))
        return false;
    const int64_t actual = GetLocalFileSize(localFile);
    const int64_t growsTo = RecordedNumber(section, keys.growsTo);
    if (growsTo > 0) {
        // Before its identity was written, the transfer had written nothing.
        const std::wstring file = ReadValue(section, keys.file);
        const std::wstring identity = IdentityText(localFile);
        return !identity.empty() && (file.empty() ? actual == 0 : file == identity && actual <= growsTo);
    }
    const int64_t size = RecordedNumber(section, keys.size);
    return size > 0 && actual == size;
}

// The keys of the record that names the file; null when none does.
const RecordKeys* RecordOf(const std::wstring& section, const std::wstring& localFile)
{
    for (const RecordKeys* keys : {&kPartial, &kComplete}) {
        if (MatchesRecord(section, *keys, localFile))
            return keys;
    }
    return nullptr;
}

// The other record goes once this one is written: a file has one record at
// a time, and a kill on the way leaves it named by one of them.
void WriteRecord(const std::wstring& section, const RecordKeys& keys, const std::wstring& folder,
                 const std::wstring& localFile, int64_t size, const std::string& md5, int64_t growsTo)
{
    WriteValue(section, keys.folder, folder.c_str());
    WriteValue(section, keys.name, localFile.substr(folder.size()).c_str());
    WriteValue(section, keys.size, std::to_wstring(size).c_str());
    WriteValue(section, keys.md5, md5.empty() ? nullptr : Utf8ToWide(md5).c_str());
    if (keys.growsTo != nullptr)
        WriteValue(section, keys.growsTo, growsTo > 0 ? std::to_wstring(growsTo).c_str() : nullptr);
    if (keys.file != nullptr)
        WriteValue(section, keys.file, nullptr);
    Forget(section, &keys == &kPartial ? kComplete : kPartial);
}

// The partial record names the file by its road as one that a transfer
// grows: the transfer under way, or one that ended without a record of its
// end.
bool IsTransferUnderWay(const std::wstring& section, const std::wstring& localFile)
{
    const std::wstring recorded = RecordedFile(section, kPartial);
    return !recorded.empty() && RecordedNumber(section, kPartial.growsTo) > 0 && IsRecordedRoad(recorded, localFile);
}

// The transfer's start made the file and nothing came into it: the record
// names it as growing, by its road and (where the file system told it) by
// its identity, and the file itself says it is empty. A size that cannot be
// read, as while another program holds the file from reading, says nothing.
bool IsEmptyFileOfTransfer(const std::wstring& section, const std::wstring& localFile)
{
    // A name that leads elsewhere names someone else's file: deleting by it
    // would delete that file (Wine follows a file link even then).
    if (!IsTransferUnderWay(section, localFile) || IsLinkedName(localFile))
        return false;
    const std::wstring identity = ReadValue(section, kPartial.file);
    if (!identity.empty() && identity != IdentityText(localFile))
        return false;
    // Reading attributes is never refused for the holders' sharing.
    const HANDLE file =
        CreateFileW(localFile.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    const bool empty = GetFileSizeEx(file, &size) && size.QuadPart == 0;
    CloseHandle(file);
    return empty;
}

bool IsInFolder(const std::wstring& folder, const std::wstring& localFile)
{
    return localFile.size() > folder.size() && localFile.compare(0, folder.size(), folder) == 0;
}

}  // namespace

void NoteTransferStart(const std::wstring& section, const std::wstring& folder, const std::wstring& localFile,
                       int64_t remoteSize, const std::string& md5)
{
    if (remoteSize <= 0 || !IsAbsoluteFolder(folder) || !IsInFolder(folder, localFile))
        return;
    WriteRecord(section, kPartial, folder, localFile, GetLocalFileSize(localFile), md5, remoteSize);
    // The file the transfer will grow, made here as the transfer would make
    // it, so that the record can name it.
    if (!CreateFolderTree(folder))
        return;
    FILE* file = _wfopen(localFile.c_str(), L"ab");
    if (file == nullptr)
        return;
    fclose(file);
    const std::wstring identity = IdentityText(localFile);
    if (!identity.empty())
        WriteValue(section, kPartial.file, identity.c_str());
}

void NoteFetchedPackage(const std::wstring& section, const std::wstring& folder, const std::wstring& localFile,
                        bool complete, const std::string& md5)
{
    const int64_t size = GetLocalFileSize(localFile);
    if (size > 0 && IsInFolder(folder, localFile)) {
        WriteRecord(section, complete ? kComplete : kPartial, folder, localFile, size, md5, 0);
        return;
    }
    // Nothing came (a cancel, the exit or a reset before the first byte):
    // the empty file that the transfer's start made goes with its record, or
    // a file of the package's name would stay that no record names, and no
    // later download could take it. One that will not go keeps the record,
    // and the next download starts it from its beginning; one that is not
    // surely that empty file keeps it too, and goes with it no byte.
    if (IsTransferUnderWay(section, localFile) && FileExists(localFile) &&
        !(IsEmptyFileOfTransfer(section, localFile) && DeleteFileW(localFile.c_str())) && FileExists(localFile))
        return;
    Forget(section, kPartial);
    Forget(section, kComplete);
}

bool IsOwnPackage(const std::wstring& section, const std::wstring& localFile)
{
    return RecordOf(section, localFile) != nullptr;
}

bool IsOtherPackage(const std::wstring& section, const std::wstring& localFile, int64_t remoteSize,
                    const std::string& md5)
{
    const RecordKeys* keys = RecordOf(section, localFile);
    if (keys == nullptr)
        return false;
    const std::wstring recordedMd5 = ReadValue(section, keys->md5);
    if (!recordedMd5.empty() && recordedMd5 != Utf8ToWide(md5))
        return true;
    const int64_t growsTo = RecordedNumber(section, keys->growsTo);
    if (growsTo > 0)
        return growsTo != remoteSize;
    // A partial package of an older record tells only its own size.
    return keys == &kComplete && GetLocalFileSize(localFile) != remoteSize;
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
