#pragma once
// Unpacks a whole ZIP archive from disk into a folder: wide-character paths,
// entry names decoded as UTF-8 when the entry says so and in the ANSI code page
// otherwise, an optional password for traditionally encrypted entries and a
// progress callback that can stop the work.
#include "services/ProgressCallbacks.h"

#include "services/SafeNames.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// False for an entry name that would lead out of the destination folder once
// appended to it: rooted or UNC names, drive letters, alternate data streams,
// steps that climb ("..", and ".. " or "..." as Windows trims them) and steps
// that Windows opens as devices ("nul", "data/aux.h", "com1.txt").
bool StaysInsideDestination(const std::wstring& name);

// Why an entry's name is refused before anything is written by it.
enum class EntryNameFault
{
    kNone,
    kLeavesDestination,  // StaysInsideDestination refuses it
    kRefusedCharacter,   // a character that Windows refuses in names ("a<b.txt", a tab)
    // A folder of the name ends in a blank, or in a dot that the system's
    // spelling of the path keeps ("dir /x.txt", "dir. ./x.txt"): Windows
    // cannot store it as that name. The last step may end so, and a folder
    // in one single dot: they are made as the system drops those.
    kTrimmedFolder,
    kTooLongName,  // a file or folder name of more than kLongestFileName characters
};
EntryNameFault EntryNameFaultOf(const std::wstring& name);

// What an archive puts into its destination, as names relative to it with
// "\" separators and no "." steps.
struct UnpackedEntries
{
    std::vector<std::wstring> files;
    std::vector<std::wstring> folders;
};

class CHeldFolders;
enum class HeldOutcome;

class CUnzipper
{
public:
    // Results of Unzip besides minizip's own negative error codes.
    static constexpr int kSuccess = 0;
    static constexpr int kCannotOpenArchive = 1;
    // An output file or folder could not be written, an entry name leads out of
    // the destination or names a device, or the callback asked to stop.
    static constexpr int kCannotWrite = -1;
    // The destination is empty or relative (minizip's UNZ_PARAMERROR).
    static constexpr int kBadDestination = -102;
    // The copy buffer could not be allocated (minizip's UNZ_INTERNALERROR).
    static constexpr int kNoMemory = -104;
    // A file that is not the item's own stands where an entry goes, with
    // other bytes than the entry's (NotOwnFile names it): nothing was written.
    static constexpr int kNotOwnFile = 2;
    // A step of an entry's path below the destination, or its own file, is
    // a link (junction or symbolic link) as the entry is written: what it
    // names lies elsewhere (LinkedPath names the entry's path). Entries
    // before it stay written. The folders below the destination are made
    // and passed through handles held while entries are written in them
    // (CHeldFolders), so that none can turn into a link meanwhile.
    static constexpr int kThroughLink = 3;

    // Called once, after the entries' places are looked at and before
    // anything is written, with what the unpacking is about to write: the
    // files it will create or write over and the folders it will create, as
    // Unpacked names them. False stops the unpacking there with kCannotWrite.
    using WritePlan = std::function<bool(const UnpackedEntries& planned)>;

    CUnzipper();
    ~CUnzipper();
    CUnzipper(const CUnzipper&) = delete;
    CUnzipper& operator=(const CUnzipper&) = delete;

    // The files already at the destination (names relative to it, as
    // Unpacked gives them) that are the item's own: only these are written
    // over. None unless given.
    void SetOwnFiles(const std::vector<std::wstring>& names);

    // The call that hears of what will be written before the first byte is.
    void SetBeforeWriting(WritePlan plan) { m_beforeWriting = std::move(plan); }

#ifdef CALVERIN_TEST_HOOKS
    // Test builds only: called with an entry's full path once its place is
    // judged and its folders are made, right before its file is created.
    void SetBeforeCreatingFile(std::function<void(const std::wstring& path)> call)
    {
        m_beforeCreatingFile = std::move(call);
    }
#endif

    // Extracts every entry of the archive below the destination, which must be
    // an absolute folder path and is created when missing. The password (null
    // or narrow text) opens encrypted entries. The callback gets the bytes
    // written so far over the whole archive and the archive's total after each
    // block. Files written before a failure or a stop stay where they are.
    // Before anything is written, every file entry's place is looked at: a
    // file there that is not the item's own stays as it is when it holds the
    // entry's bytes (LeftAsTheyAre), and stops the unpacking with kNotOwnFile
    // otherwise.
    int Unzip(const std::wstring& archivePath, const std::wstring& destination, const char* password,
              UnzipProgressCallback callback, void* user);

    // What the last Unzip put there, also when it failed or was stopped: every
    // file that it created or overwrote, and every folder that did not exist
    // before it, named as the file system created them ("readme." becomes
    // "readme").
    const UnpackedEntries& Unpacked() const { return m_unpacked; }

    // The full path of the file that stopped the last Unzip with kNotOwnFile.
    const std::wstring& NotOwnFile() const { return m_notOwnFile; }
    // The full path of the file that the last Unzip could not create or
    // replace (held open by a running program, read-only, a folder in its
    // way): it stopped there with kCannotWrite. Empty for any other stop.
    const std::wstring& UnwritableFile() const { return m_unwritableFile; }
    // The full path of the entry that the last Unzip would have written
    // through a link: it stopped there with kThroughLink.
    const std::wstring& LinkedPath() const { return m_linkedPath; }

    // The entry's name, as the archive gives it, that stopped the last Unzip
    // with kCannotWrite because EntryNameFaultOf refused it, and why.
    const std::wstring& RefusedEntry() const { return m_refusedEntry; }
    EntryNameFault RefusedEntryFault() const { return m_refusedEntryFault; }

    // The files that the last Unzip found at their place with the entry's
    // bytes and left as they were, not its own: named as Unpacked names them.
    const std::vector<std::wstring>& LeftAsTheyAre() const { return m_leftAsTheyAre; }

private:
    // The archive handle is minizip's unzFile.
    uint64_t GetTotalUncompressedSize(void* archive);
    // kNotOwnFile, or UNZ_OK when no entry would write over a file that is
    // not the item's own.
    int CheckEntryPlaces(void* archive);
    bool HoldsEntryBytes(const std::wstring& path, uint64_t size, unsigned long crc);
    int ExtractAll(void* archive, const char* password);
    int ExtractCurrentFile(void* archive, const char* password);
    // relative: the entry's normal name below the destination; folderHeld:
    // whether its folder is held, for the file to be made in.
    int CopyCurrentFile(void* archive, const std::wstring& relative, uint64_t expectedSize, bool folderHeld);
    // Holds the destination and the folders of the name (as created) below
    // it, making and noting those that are missing.
    HeldOutcome HoldEntryFolder(const std::wstring& createdFolder);
    // Adds the folders of the relative path that do not exist yet, and have
    // not been planned already, to the plan.
    void PlanMissingFolders(const std::wstring& relativeFolder);
    // kThroughLink, noting the entry's path.
    int StopAtLink(const std::wstring& path);
    // The relative name as the file system takes it below the destination.
    std::wstring CreatedName(const std::wstring& relative) const;

    std::wstring m_archivePath;
    std::wstring m_destination;
    void* m_user;
    UnzipProgressCallback m_callback;
    uint64_t m_bytesWritten;
    uint64_t m_totalBytes;
    std::unique_ptr<char[]> m_block;
    std::unique_ptr<CHeldFolders> m_held;  // while entries are written
    UnpackedEntries m_unpacked;
    UnpackedEntries m_planned;
    std::set<std::wstring, FileNameLess> m_plannedFolders;
    WritePlan m_beforeWriting;
    std::set<std::wstring, FileNameLess> m_ownFiles;
    std::vector<std::wstring> m_leftAsTheyAre;
    std::wstring m_notOwnFile;
    std::wstring m_unwritableFile;
    std::wstring m_linkedPath;
    std::wstring m_refusedEntry;
    EntryNameFault m_refusedEntryFault = EntryNameFault::kNone;
#ifdef CALVERIN_TEST_HOOKS
    std::function<void(const std::wstring& path)> m_beforeCreatingFile;
#endif
};
