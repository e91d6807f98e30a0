#pragma once
// Deleting a folder with everything in it, never through a link: a junction or
// symbolic link inside goes as a link, and what it points to stays whole.
// Shared by the client's folder workers and the uninstaller.

#include "services/PathOwners.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Where the system takes the path: links followed wherever the system follows
// them (this Wine follows a file link even when asked to open the link
// itself), in the form the system gives ("\\?\C:\..."), without a trailing
// separator. Empty when the path cannot be opened.
std::wstring ResolvedPath(const std::wstring& path);
// The same for what the handle opened.
std::wstring ResolvedPathOf(HANDLE file);

// True for attributes of a junction or symbolic link; false for invalid ones.
bool IsLink(DWORD attributes);

// True when the path's last name leads elsewhere than that name in its own
// folder: a file link that the system follows even when deleting (Wine
// does), whose deletion would take its target instead. False when the path
// cannot be opened.
bool LeadsElsewhere(const std::wstring& path);

// Deletes the folder's contents and then the folder, except the file that is
// keep (in any spelling); a read-only file goes as any other. A file that
// cannot be deleted stays and sets failed; so does a folder inside that
// cannot be listed or removed. Links
// (junctions, symbolic links) inside are removed themselves, never followed;
// a file link that the system would follow when deleting stays and sets
// failed. A refused folder (IsDeletableFolder), and one that is itself a
// link, is left whole and sets failed. Ends early on a stop request of the
// worker thread (IsRemovalStopped): what it did not reach then stays and
// sets failed.
void DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, bool& failed);
// The same, asking owners of the folder and of every folder and file inside:
// one that is another item's stays whole, silently, and with it the folders
// that hold it, and so does a file that the owners' limit does not name
// (CPathOwners::LimitToNamedFiles) and a folder that it does not name and
// that the walk deleted nothing in; one that is anybody else's (the system's, the user's, a
// running task's, or unknown) stays whole and sets failed. The folder is
// deleted by the names that were asked about, and only while it is still
// what the file system said it was when asked.
void DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, const CPathOwners& owners, bool& failed);
// The same, naming in left (full paths) what stayed that should have gone;
// false when the folder was refused whole, before anything was touched.
bool DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, const CPathOwners& owners,
                      std::vector<std::wstring>& left);
// The same; lastly runs once the walk has been through everything in the
// folder (or was stopped), before the folder itself goes: what the removal
// keeps to the end (its lists) may go there. reached: how many of left the
// walk named before a stop request cut it short, what follows being what it
// did not reach (no failure); left.size() when it went through everything.
bool DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, const CPathOwners& owners,
                      std::vector<std::wstring>& left, const std::function<void()>& lastly, size_t& reached);
