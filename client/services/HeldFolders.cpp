#include "services/HeldFolders.h"

#include "services/FileUtil.h"
#include "services/FolderTree.h"
#include "services/SafeNames.h"

#include <winternl.h>

namespace {

// A held folder is only passed through and looked at; what nobody else may
// do meanwhile is delete or rename it, which needs the sharing of deletion.
constexpr ACCESS_MASK kFolderAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ACCESS_MASK kFileAccess = FILE_GENERIC_WRITE | FILE_READ_ATTRIBUTES;
constexpr ULONG kHeldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kAnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr NTSTATUS kNameMissing = static_cast<NTSTATUS>(0xC0000034);  // STATUS_OBJECT_NAME_NOT_FOUND
constexpr NTSTATUS kNameTaken = static_cast<NTSTATUS>(0xC0000035);    // STATUS_OBJECT_NAME_COLLISION

// What a name opened as, told by the handle, never by the name again.
enum class Opened
{
    kFolder,
    kFile,
    kLink,     // a link, or a place elsewhere than the name in its folder
    kUnknown,  // the system cannot tell
};

// Opens the name relative to the folder, a link as itself, with names
// compared as the system compares them; null, with the system's status,
// when it fails.
HANDLE OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG sharing, ULONG disposition,
                    ULONG options, NTSTATUS& result, ULONG_PTR* information = nullptr)
{
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status = {};
    HANDLE handle = nullptr;
    result = NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, sharing,
                          disposition, options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (!NT_SUCCESS(result))
        return nullptr;
    if (information)
        *information = status.Information;
    return handle;
}

// What the handle opened for the name in the folder held by folder, which
// the system resolved as folderPlace. A name that resolves elsewhere went
// through a link that the system followed although asked for the link itself
// (Wine follows every link so). The folder is resolved once more before that
// is said, since the system may have come to spell it another way meanwhile
// (Wine names it by the deepest drive holding it, once it has read the
// drives anew). A path too long for the system to spell is the name's own:
// a link of Windows shows in the tag all the same.
Opened WhatOpened(HANDLE folder, const std::wstring& folderPlace, const std::wstring& name, HANDLE opened)
{
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    if (!GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &tag, sizeof(tag)))
        return Opened::kUnknown;
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Opened::kLink;
    const std::wstring openedPlace = ResolvedPathOf(opened);
    if (!openedPlace.empty() && !SameFileName(openedPlace, WithFinalBackslash(folderPlace) + name)) {
        const std::wstring placeNow = ResolvedPathOf(folder);
        if (placeNow.empty() || !SameFileName(openedPlace, WithFinalBackslash(placeNow) + name))
            return Opened::kLink;
    }
    return (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Opened::kFolder : Opened::kFile;
}

// The same for whatever stands at the name now.
Opened WhatStandsAt(HANDLE folder, const std::wstring& folderPlace, const std::wstring& name)
{
    NTSTATUS result;
    const HANDLE opened = OpenRelative(folder, name, FILE_READ_ATTRIBUTES, kAnySharing, FILE_OPEN, 0, result);
    if (!opened)
        return Opened::kUnknown;
    const Opened what = WhatOpened(folder, folderPlace, name, opened);
    CloseHandle(opened);
    return what;
}

// True when the file has no other name than the one it was opened by:
// emptied in place, it takes nobody else's bytes along.
bool HasOneName(HANDLE file)
{
    FILE_STANDARD_INFO standard = {};
    return GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof(standard)) &&
           standard.NumberOfLinks == 1;
}

// Takes from the file the name it was opened by, and closes it; its other
// names keep it and its bytes.
bool TakeName(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    const bool taken = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition));
    CloseHandle(file);
    return taken;
}

}  // namespace

CHeldFolders::~CHeldFolders() { LetGo(); }

bool CHeldFolders::HoldBase(const std::wstring& base)
{
    LetGo();
    const HANDLE folder = CreateFileW(base.c_str(), kFolderAccess | SYNCHRONIZE, kHeldSharing, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring place = ResolvedPathOf(folder);
    if (place.empty()) {
        CloseHandle(folder);
        return false;
    }
    m_handles.push_back(folder);
    m_places.push_back(place);
    return true;
}

HeldOutcome CHeldFolders::HoldFolder(const std::wstring& relativeFolder, std::vector<std::wstring>& created)
{
    if (m_handles.empty())
        return HeldOutcome::kFailed;
    std::vector<size_t> ends;
    for (size_t end = relativeFolder.find(L'\\'); end != std::wstring::npos; end = relativeFolder.find(L'\\', end + 1))
        ends.push_back(end);
    if (!relativeFolder.empty())
        ends.push_back(relativeFolder.size());
    size_t kept = 0;
    while (kept < m_steps.size() && kept < ends.size() &&
           SameFileName(m_steps[kept], relativeFolder.substr(0, ends[kept])))
        ++kept;
    KeepSteps(kept);
    for (size_t i = kept; i < ends.size(); ++i) {
        const size_t start = i == 0 ? 0 : ends[i - 1] + 1;
        const std::wstring name = relativeFolder.substr(start, ends[i] - start);
        if (!IsSafeFileName(name))
            return HeldOutcome::kFailed;
        NTSTATUS result;
        ULONG_PTR information = 0;
        const HANDLE step = OpenRelative(m_handles.back(), name, kFolderAccess, kHeldSharing, FILE_OPEN_IF,
                                         FILE_DIRECTORY_FILE, result, &information);
        // A file link where a folder goes is a link all the same.
        const Opened what = step ? WhatOpened(m_handles.back(), m_places.back(), name, step)
                                 : WhatStandsAt(m_handles.back(), m_places.back(), name);
        if (what != Opened::kFolder) {
            if (step)
                CloseHandle(step);
            return what == Opened::kLink ? HeldOutcome::kLink : HeldOutcome::kFailed;
        }
        m_handles.push_back(step);
        m_places.push_back(WithFinalBackslash(m_places.back()) + name);
        m_steps.push_back(relativeFolder.substr(0, ends[i]));
        if (information == FILE_CREATED)
            created.push_back(m_steps.back());
    }
    return HeldOutcome::kDone;
}

HeldOutcome CHeldFolders::MakeFile(const std::wstring& name, bool mayReplace, HANDLE& file)
{
    file = nullptr;
    if (m_handles.empty() || !IsSafeFileName(name))
        return HeldOutcome::kFailed;
    const HANDLE folder = m_handles.back();
    const std::wstring& place = m_places.back();
    // The item's own file is opened where it stands and emptied only once it
    // is known to be no link and to have no other name (a hard link to it
    // elsewhere may be a user's file): such a name is taken from it and the
    // file made anew. Anything else is only ever created anew, which never
    // follows a link, a dangling one included.
    NTSTATUS result = kNameMissing;
    HANDLE opened =
        mayReplace ? OpenRelative(folder, name, kFileAccess | DELETE, 0, FILE_OPEN, FILE_NON_DIRECTORY_FILE, result)
                   : nullptr;
    if (opened) {
        const Opened what = WhatOpened(folder, place, name, opened);
        FILE_END_OF_FILE_INFO end = {};
        const bool shared = what == Opened::kFile && !HasOneName(opened);
        const bool emptied = what == Opened::kFile && !shared &&
                             SetFileInformationByHandle(opened, FileEndOfFileInfo, &end, sizeof(end));
        if (shared) {
            if (!TakeName(opened))
                return HeldOutcome::kFailed;
            opened = nullptr;
            result = kNameMissing;
        } else if (!emptied) {
            CloseHandle(opened);
            return what == Opened::kLink ? HeldOutcome::kLink : HeldOutcome::kFailed;
        }
    }
    if (!opened && result == kNameMissing)
        opened = OpenRelative(folder, name, kFileAccess, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, result);
    if (opened) {
        file = opened;
        return HeldOutcome::kDone;
    }
    // A link stops the entry whatever kept it from being made; a file counts
    // as standing there only when it kept the name from being created, not
    // when it is in use or read-only.
    const Opened there = WhatStandsAt(folder, place, name);
    if (there == Opened::kLink)
        return HeldOutcome::kLink;
    return there == Opened::kFile && result == kNameTaken ? HeldOutcome::kExists : HeldOutcome::kFailed;
}

void CHeldFolders::KeepSteps(size_t count)
{
    while (m_steps.size() > count) {
        CloseHandle(m_handles.back());
        m_handles.pop_back();
        m_places.pop_back();
        m_steps.pop_back();
    }
}

void CHeldFolders::LetGo()
{
    KeepSteps(0);
    for (HANDLE handle : m_handles)
        CloseHandle(handle);
    m_handles.clear();
    m_places.clear();
}
