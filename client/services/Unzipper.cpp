#include "services/Unzipper.h"

#include "services/FileUtil.h"
#include "services/HeldFolders.h"
#include "services/SafeNames.h"
#include "services/TextConvert.h"
#include "services/WriteLogFile.h"

#include <unzip.h>
#include <windows.h>
#include <zlib.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwctype>
#include <algorithm>
#include <new>
#include <set>

namespace {

// Large blocks keep the per-call overhead of inflating, writing and reporting
// progress small next to the copying itself.
constexpr unsigned kBlockSize = 256 * 1024;
constexpr uLong kFlagEncrypted = 0x1;
constexpr uLong kFlagUtf8Name = 0x800;

// minizip reaches the archive only through these, so that its path can be wide.
voidpf ZCALLBACK OpenArchive(voidpf, const void* path, int mode)
{
    const wchar_t* openMode = nullptr;
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        openMode = L"rb";
    else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
        openMode = L"r+b";
    else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
        openMode = L"wb";
    if (!path || !openMode)
        return nullptr;
    return _wfopen(static_cast<const wchar_t*>(path), openMode);
}

uLong ZCALLBACK ReadArchive(voidpf, voidpf stream, void* buffer, uLong size)
{
    return static_cast<uLong>(fread(buffer, 1, size, static_cast<FILE*>(stream)));
}

uLong ZCALLBACK WriteArchive(voidpf, voidpf stream, const void* buffer, uLong size)
{
    return static_cast<uLong>(fwrite(buffer, 1, size, static_cast<FILE*>(stream)));
}

ZPOS64_T ZCALLBACK TellArchive(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(_ftelli64(static_cast<FILE*>(stream)));
}

long ZCALLBACK SeekArchive(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    int runtimeOrigin;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        runtimeOrigin = SEEK_SET;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        runtimeOrigin = SEEK_CUR;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        runtimeOrigin = SEEK_END;
        break;
    default:
        return -1;
    }
    return _fseeki64(static_cast<FILE*>(stream), static_cast<__int64>(offset), runtimeOrigin) == 0 ? 0 : -1;
}

int ZCALLBACK CloseArchive(voidpf, voidpf stream) { return fclose(static_cast<FILE*>(stream)); }

int ZCALLBACK ArchiveError(voidpf, voidpf stream) { return ferror(static_cast<FILE*>(stream)); }

// Windows drops trailing dots and blanks of a path step, so "..", ".. " and
// "..." all climb or vanish; a single "." stays where it is.
bool IsParentLikeStep(std::wstring_view step)
{
    return step.size() > 1 && step.find_first_not_of(L". ") == std::wstring_view::npos;
}

zlib_filefunc64_def ArchiveFunctions()
{
    return {OpenArchive, ReadArchive, WriteArchive, TellArchive, SeekArchive, CloseArchive, ArchiveError, nullptr};
}

// The current entry's information and its name, decoded as the entry says;
// minizip's code. fault tells why the name is refused: one that cannot be
// decoded counts as leaving the destination.
int ReadCurrentEntry(unzFile archive, unz_file_info64& info, std::wstring& name, EntryNameFault& fault)
{
    int result = unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        return result;
    std::string rawName(info.size_filename, '\0');
    result = unzGetCurrentFileInfo64(archive, &info, rawName.data(), rawName.size(), nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        return result;
    name = (info.flag & kFlagUtf8Name) ? Utf8ToWide(rawName) : AnsiToWide(rawName);
    fault = name.empty() && !rawName.empty() ? EntryNameFault::kLeavesDestination : EntryNameFaultOf(name);
    return UNZ_OK;
}

// The steps of a name between its "\" and "/" separators, empty ones included.
std::vector<std::wstring> NameSteps(const std::wstring& name)
{
    std::vector<std::wstring> steps;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = name.size();
        steps.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return steps;
}

// The name with "\" separators and without empty or "." steps.
std::wstring NormalName(const std::wstring& name)
{
    std::wstring normal;
    for (const std::wstring& step : NameSteps(name)) {
        if (!step.empty() && step != L".")
            normal += (normal.empty() ? L"" : L"\\") + step;
    }
    return normal;
}

// The folders of a normal name, outermost first, the name itself included.
std::vector<std::wstring> FolderSteps(const std::wstring& folder)
{
    std::vector<std::wstring> steps;
    for (size_t end = folder.find(L'\\'); end != std::wstring::npos; end = folder.find(L'\\', end + 1))
        steps.push_back(folder.substr(0, end));
    if (!folder.empty())
        steps.push_back(folder);
    return steps;
}

// Everything before the last step of a normal name; empty for a top step.
std::wstring FolderOfNormalName(const std::wstring& normal)
{
    const size_t last = normal.find_last_of(L'\\');
    return last == std::wstring::npos ? std::wstring() : normal.substr(0, last);
}

// The file that the handle opened, for the runtime's writing; null, with the
// handle closed, when it cannot be made one.
FILE* WritableFileOf(HANDLE handle)
{
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, "wb");
    if (!file)
        _close(descriptor);
    return file;
}

}  // namespace

// An archive's names come from whoever made it: accept only names that stay
// below the destination folder once appended to it, and that name files there
// rather than devices, which would take the entry's bytes without a trace.
bool StaysInsideDestination(const std::wstring& name)
{
    if (!name.empty() && IsPathSeparator(name.front()))
        return false;  // rooted or UNC
    if (name.find(L':') != std::wstring::npos)
        return false;  // drive letters and alternate data streams
    for (const std::wstring& step : NameSteps(name)) {
        if (IsParentLikeStep(step) || IsDeviceName(step))
            return false;
    }
    return true;
}

EntryNameFault EntryNameFaultOf(const std::wstring& name)
{
    if (!StaysInsideDestination(name))
        return EntryNameFault::kLeavesDestination;
    if (std::any_of(name.begin(), name.end(), IsRefusedCharacter))
        return EntryNameFault::kRefusedCharacter;
    // The system's own spelling of the name below a root: it drops a single
    // dot that ends a folder ("a./x.txt" is made as "a\x.txt") and the dots
    // and blanks that end the last step, and keeps the rest as written.
    const std::wstring spelled = FullPath(L"C:\\" + NormalName(name));
    const std::vector<std::wstring> steps = NameSteps(spelled.substr(std::min<size_t>(3, spelled.size())));
    if (std::any_of(steps.begin(), steps.end(),
                    [](const std::wstring& step) { return step.size() > kLongestFileName; }))
        return EntryNameFault::kTooLongName;
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        if (!steps[i].empty() && (steps[i].back() == L'.' || steps[i].back() == L' '))
            return EntryNameFault::kTrimmedFolder;
    }
    return EntryNameFault::kNone;
}

CUnzipper::CUnzipper() : m_user(nullptr), m_callback(nullptr), m_bytesWritten(0), m_totalBytes(0) {}

CUnzipper::~CUnzipper() = default;

void CUnzipper::SetOwnFiles(const std::vector<std::wstring>& names) { m_ownFiles.insert(names.begin(), names.end()); }

int CUnzipper::Unzip(const std::wstring& archivePath, const std::wstring& destination, const char* password,
                     UnzipProgressCallback callback, void* user)
{
    m_callback = callback;
    m_user = user;
    m_unpacked = UnpackedEntries();
    m_leftAsTheyAre.clear();
    m_notOwnFile.clear();
    m_unwritableFile.clear();
    m_linkedPath.clear();
    m_refusedEntry.clear();
    m_refusedEntryFault = EntryNameFault::kNone;
    m_planned = UnpackedEntries();
    m_plannedFolders.clear();
    m_archivePath = archivePath;
    m_destination = destination;
    if (!IsAbsoluteFolder(m_destination)) {
        WRITE_LOG_FORMAT(L"unzip refused destination \"%s\"", m_destination.c_str());
        return kBadDestination;
    }
    if (!IsPathSeparator(m_destination.back()))
        m_destination += L'\\';

    zlib_filefunc64_def fileFunctions = ArchiveFunctions();
    unzFile archive = unzOpen2_64(m_archivePath.c_str(), &fileFunctions);
    if (!archive)
        return kCannotOpenArchive;
    m_totalBytes = GetTotalUncompressedSize(archive);
    int result = CheckEntryPlaces(archive);
    // The destination is there before the plan is heard of, so that the
    // plan can be written down inside it.
    if (result == UNZ_OK && m_beforeWriting && (!CreateFolderTree(m_destination) || !m_beforeWriting(m_planned)))
        result = kCannotWrite;
    if (result == UNZ_OK)
        result = ExtractAll(archive, password);
    m_held.reset();
    unzClose(archive);
    return result;
}

// Walks the entries as ExtractAll will, up to the first that it would refuse
// or could not read: what lies past it is never written.
int CUnzipper::CheckEntryPlaces(void* archive)
{
    unzGoToFirstFile(archive);
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK)
        return UNZ_OK;
    for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
        unz_file_info64 info;
        std::wstring name;
        EntryNameFault fault = EntryNameFault::kNone;
        if (ReadCurrentEntry(archive, info, name, fault) != UNZ_OK || fault != EntryNameFault::kNone)
            return UNZ_OK;
        const std::wstring relative = NormalName(name);
        const std::wstring path = m_destination + relative;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // A folder where a file goes, or the other way round, cannot be
        // written over: the extraction fails there as it always did.
        const bool isFolder = name.empty() || IsPathSeparator(name.back());
        const bool fileThere =
            !isFolder && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        const std::wstring created = CreatedName(relative);
        if (fileThere && m_ownFiles.count(created) == 0) {
            if (!HoldsEntryBytes(path, info.uncompressed_size, info.crc)) {
                m_notOwnFile = path;
                WRITE_LOG_FORMAT(L"unzip stopped: %s is not the item's own", path.c_str());
                return kNotOwnFile;
            }
            m_leftAsTheyAre.push_back(created);
        } else if (!isFolder) {
            m_planned.files.push_back(created);
        }
        PlanMissingFolders(isFolder ? relative : FolderOfNormalName(relative));
        if (index + 1 < global.number_entry && unzGoToNextFile(archive) != UNZ_OK)
            return UNZ_OK;
    }
    return UNZ_OK;
}

// The same size and the same CRC-32 as the entry's: a file that two items
// (or the user and an item) hold alike.
bool CUnzipper::HoldsEntryBytes(const std::wstring& path, uint64_t size, unsigned long crc)
{
    if (GetLocalFileSize(path) != static_cast<int64_t>(size))
        return false;
    if (!m_block)
        m_block.reset(new (std::nothrow) char[kBlockSize]);
    UniqueCFile file(_wfopen(path.c_str(), L"rb"));
    if (!m_block || !file)
        return false;
    uLong sum = crc32(0L, Z_NULL, 0);
    size_t count;
    while ((count = fread(m_block.get(), 1, kBlockSize, file.get())) > 0)
        sum = crc32(sum, reinterpret_cast<const Bytef*>(m_block.get()), static_cast<uInt>(count));
    return !ferror(file.get()) && sum == crc;
}

uint64_t CUnzipper::GetTotalUncompressedSize(void* archive)
{
    unzGoToFirstFile(archive);
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK)
        return 0;
    uint64_t total = 0;
    for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        total += info.uncompressed_size;
        if (index + 1 < global.number_entry && unzGoToNextFile(archive) != UNZ_OK)
            break;
    }
    return total;
}

int CUnzipper::ExtractAll(void* archive, const char* password)
{
    unzGoToFirstFile(archive);
    unz_global_info64 global;
    int result = unzGetGlobalInfo64(archive, &global);
    if (result != UNZ_OK)
        return result;
    for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
        result = ExtractCurrentFile(archive, password);
        if (result != UNZ_OK)
            return result;
        if (index + 1 < global.number_entry) {
            result = unzGoToNextFile(archive);
            if (result != UNZ_OK)
                return result;
        }
    }
    return UNZ_OK;
}

int CUnzipper::ExtractCurrentFile(void* archive, const char* password)
{
    unz_file_info64 info;
    std::wstring name;
    EntryNameFault fault = EntryNameFault::kNone;
    int result = ReadCurrentEntry(archive, info, name, fault);
    if (result != UNZ_OK)
        return result;
    if (fault != EntryNameFault::kNone) {
        WRITE_LOG_FORMAT(L"unzip refused entry \"%s\" of %s", name.c_str(), m_archivePath.c_str());
        m_refusedEntry = name;
        m_refusedEntryFault = fault;
        return kCannotWrite;
    }
    const std::wstring path = m_destination + name;
    const std::wstring relative = NormalName(name);
    const std::wstring created = CreatedName(relative);
    if (IsPathSeparator(path.back())) {
        const HeldOutcome folder = HoldEntryFolder(created);
        if (folder == HeldOutcome::kLink)
            return StopAtLink(m_destination + relative);
        return folder == HeldOutcome::kDone ? UNZ_OK : kCannotWrite;
    }
    const auto left = std::find_if(m_leftAsTheyAre.begin(), m_leftAsTheyAre.end(),
                                   [&created](const std::wstring& name) { return SameFileName(name, created); });
    if (left != m_leftAsTheyAre.end()) {
        m_bytesWritten += info.uncompressed_size;
        if (m_callback && !m_callback(m_user, &m_bytesWritten, m_totalBytes))
            return kCannotWrite;
        return UNZ_OK;
    }
    // A folder that cannot be made shows up as a file that cannot be created.
    const HeldOutcome folder = HoldEntryFolder(FolderOfNormalName(created));
    if (folder == HeldOutcome::kLink)
        return StopAtLink(m_destination + relative);

    if (!m_block)
        m_block.reset(new (std::nothrow) char[kBlockSize]);
    if (!m_block)
        return kNoMemory;
    result = (info.flag & kFlagEncrypted) ? unzOpenCurrentFilePassword(archive, password) : unzOpenCurrentFile(archive);
    if (result != UNZ_OK)
        return result;
    result = CopyCurrentFile(archive, relative, info.uncompressed_size, folder == HeldOutcome::kDone);
    // Closing compares the CRC once the whole entry was read: a wrong password
    // on a stored entry only shows here.
    const int closeResult = unzCloseCurrentFile(archive);
    return result != UNZ_OK ? result : closeResult;
}

int CUnzipper::CopyCurrentFile(void* archive, const std::wstring& relative, uint64_t expectedSize, bool folderHeld)
{
    const std::wstring path = m_destination + relative;
    const std::wstring created = CreatedName(relative);
#ifdef CALVERIN_TEST_HOOKS
    if (m_beforeCreatingFile)
        m_beforeCreatingFile(path);
#endif
    HANDLE handle = nullptr;
    const HeldOutcome outcome = folderHeld
                                    ? m_held->MakeFile(GetFileNamePart(created), m_ownFiles.count(created) != 0, handle)
                                    : HeldOutcome::kFailed;
    if (outcome == HeldOutcome::kLink)
        return StopAtLink(path);
    if (outcome == HeldOutcome::kExists) {
        // Came after the places were looked at: someone else's all the same.
        m_notOwnFile = path;
        WRITE_LOG_FORMAT(L"unzip stopped: %s is not the item's own", path.c_str());
        return kNotOwnFile;
    }
    UniqueCFile file(outcome == HeldOutcome::kDone ? WritableFileOf(handle) : nullptr);
    if (!file) {
        m_unwritableFile = path;
        WRITE_LOG_FORMAT(L"unzip cannot create %s", path.c_str());
        return kCannotWrite;
    }
    m_unpacked.files.push_back(created);
    // A name the archive holds twice is written over by its later entry.
    m_ownFiles.insert(created);
    uint64_t entryBytes = 0;
    for (;;) {
        const int count = unzReadCurrentFile(archive, m_block.get(), kBlockSize);
        if (count < 0)
            return count;
        if (count == 0)
            break;
        if (fwrite(m_block.get(), static_cast<size_t>(count), 1, file.get()) != 1)
            return kCannotWrite;
        entryBytes += static_cast<unsigned>(count);
        m_bytesWritten += static_cast<unsigned>(count);
        if (m_callback && !m_callback(m_user, &m_bytesWritten, m_totalBytes))
            return kCannotWrite;
    }
    // minizip ends an entry quietly when its compressed data runs out early and
    // then skips the CRC check: only the size shows the cut.
    if (entryBytes != expectedSize)
        return UNZ_BADZIPFILE;
    return CloseWrittenFile(file.release()) ? UNZ_OK : kCannotWrite;
}

HeldOutcome CUnzipper::HoldEntryFolder(const std::wstring& createdFolder)
{
    if (!m_held) {
        // The destination is reached by its name: whatever leads there is the
        // road its chooser took. Below it, every step is held.
        auto held = std::make_unique<CHeldFolders>();
        if (!CreateFolderTree(m_destination) || !held->HoldBase(m_destination))
            return HeldOutcome::kFailed;
        m_held = std::move(held);
    }
    std::vector<std::wstring> made;
    const HeldOutcome outcome = m_held->HoldFolder(createdFolder, made);
    m_unpacked.folders.insert(m_unpacked.folders.end(), made.begin(), made.end());
    return outcome;
}

void CUnzipper::PlanMissingFolders(const std::wstring& relativeFolder)
{
    for (const std::wstring& folder : FolderSteps(relativeFolder)) {
        if (GetFileAttributesW((m_destination + folder).c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        const std::wstring created = CreatedName(folder);
        if (m_plannedFolders.insert(created).second)
            m_planned.folders.push_back(created);
    }
}

// Writing by a name that passes a link would reach where the link leads: the
// user's documents, another program's folder.
int CUnzipper::StopAtLink(const std::wstring& path)
{
    m_linkedPath = path;
    WRITE_LOG_FORMAT(L"unzip stopped: %s lies behind a link", path.c_str());
    return kThroughLink;
}

// Windows drops trailing dots and spaces of a name ("readme." is created as
// "readme"): its own reading of the path says which name it made.
std::wstring CUnzipper::CreatedName(const std::wstring& relative) const
{
    const std::wstring base = WithFinalBackslash(FullPath(m_destination));
    const std::wstring full = FullPath(m_destination + relative);
    if (full.size() <= base.size() || !SameFileName(full.substr(0, base.size()), base))
        return relative;
    return full.substr(base.size());
}
