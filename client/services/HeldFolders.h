#pragma once
// Writing below a folder so that no link inside it can steer a write out of
// it, not even one made between a check and the write: every folder from the
// base down is opened relative to the folder above it, as itself (a link is
// opened as the link and seen as one, not followed), and held open without
// sharing deletion, so that while files are made in it nobody can rename or
// delete it, nor put a link in its place; a file is created relative to its
// held folder. Every name is made as it is given, without the trimming of
// the ordinary road: a name that that road could not reach again (trailing
// dots or spaces, refused characters, devices; IsSafeFileName) is refused.
// One object serves one thread.

#include <windows.h>

#include <string>
#include <vector>

// What became of a folder step or a file.
enum class HeldOutcome
{
    kDone,    // the folder is held, or the file is open for writing
    kLink,    // a folder step or the file is a link, or leads elsewhere than its name
    kExists,  // a file stands at the name and may not be replaced (files only)
    kFailed,  // cannot be opened or created: a file in a folder's way, in use, read-only
};

class CHeldFolders
{
public:
    CHeldFolders() = default;
    ~CHeldFolders();
    CHeldFolders(const CHeldFolders&) = delete;
    CHeldFolders& operator=(const CHeldFolders&) = delete;

    // Opens and holds the base folder, which must exist; links in its own
    // path are followed, since whoever named it chose them. False when it
    // cannot be opened.
    bool HoldBase(const std::wstring& base);

    // Holds every folder of the relative name below the base (names as the
    // file system creates them, "\" separators; empty for the base itself),
    // creating the missing ones, and lets go of those held before that it no
    // longer passes. created gets the relative names of the folders it made,
    // outermost first. Stops at the first step that is a link (kLink) or
    // cannot be opened or made (kFailed); the steps above it stay held.
    HeldOutcome HoldFolder(const std::wstring& relativeFolder, std::vector<std::wstring>& created);

    // Creates the file of that name in the folder held last, open for
    // writing and shared with nobody: over an existing file only when
    // mayReplace (its bytes are dropped then), never through a link. file is
    // the caller's to close; null unless kDone.
    HeldOutcome MakeFile(const std::wstring& name, bool mayReplace, HANDLE& file);

private:
    // Lets go of the held folders below the first count steps.
    void KeepSteps(size_t count);
    // Lets go of every held folder, the base included.
    void LetGo();

    std::vector<std::wstring> m_steps;  // the held folders' relative names, outermost first
    std::vector<HANDLE> m_handles;      // the base first, then one per step
    // Where the system resolves each held folder: a name opened in it that
    // resolves elsewhere went through a link that was followed.
    std::vector<std::wstring> m_places;
};
