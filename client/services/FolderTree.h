#pragma once
// Deleting a folder with everything in it, never through a link: a junction or
// symbolic link inside goes as a link, and what it points to stays whole.
// Shared by the client's folder workers and the uninstaller.

#include <windows.h>

#include <string>
#include <vector>

// False for a folder that a deletion must never touch: an empty or relative
// path, a drive or share root, any folder that is or holds the current
// folder, a program-files folder (the 64-bit ones too, whatever the process),
// the user's profile, desktop, documents or application-data folders or their
// all-users counterparts, and any folder at, above or below the Windows or
// system folder, the system's "Microsoft" folder of ProgramData or a Start
// menu. Compared on full, long paths ignoring case, "/" and trailing
// separators.
bool IsDeletableFolder(const std::wstring& folder);

// Why IsDeletableFolder refuses a folder.
enum class FolderRefusal
{
    kNone,
    kNotAbsolute,           // empty or relative
    kRoot,                  // a drive or share root
    kHoldsCurrentFolder,    // is or holds the current folder
    kHoldsProtectedFolder,  // is or holds a system, program or user folder, or lies in the system's
};
FolderRefusal RefusalOf(const std::wstring& folder);

// Where the system takes the path: links followed wherever the system follows
// them (this Wine follows a file link even when asked to open the link
// itself), as a full path without "\\?\" and trailing separator. Empty when
// the path cannot be opened.
std::wstring ResolvedPath(const std::wstring& path);

// True when the path is one of the kept folders or lies below one.
bool LiesInKeptFolder(const std::wstring& path, const std::vector<std::wstring>& keptFolders);

// True for attributes of a junction or symbolic link; false for invalid ones.
bool IsLink(DWORD attributes);

// Deletes the folder's contents and then the folder, except the file whose path
// equals keep (ignoring case). A file that cannot be deleted stays and sets
// failed; folders that still hold something stay silently. Links (junctions,
// symbolic links) are removed themselves, never followed; a file link that the
// system would follow when deleting stays and sets failed. A refused folder
// (IsDeletableFolder) is left whole and sets failed. Ends early on a stop
// request of the worker thread.
void DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, bool& failed);
// The same, leaving whole every sub-folder that is one of keptFolders (full
// paths in any spelling), and with it the folders that hold it.
void DeleteFolderTree(const std::wstring& folder, const std::wstring& keep,
                      const std::vector<std::wstring>& keptFolders, bool& failed);
