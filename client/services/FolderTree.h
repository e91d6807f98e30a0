#pragma once
// Deleting a folder with everything in it, never through a link: a junction or
// symbolic link inside goes as a link, and what it points to stays whole.
// Shared by the client's folder workers and the uninstaller.

#include "services/PathOwners.h"

#include <windows.h>

#include <string>
#include <vector>

// Where the system takes the path: links followed wherever the system follows
// them (this Wine follows a file link even when asked to open the link
// itself), as a full path without "\\?\" and trailing separator. Empty when
// the path cannot be opened.
std::wstring ResolvedPath(const std::wstring& path);

// True for attributes of a junction or symbolic link; false for invalid ones.
bool IsLink(DWORD attributes);

// Deletes the folder's contents and then the folder, except the file that is
// keep (in any spelling). A file that cannot be deleted stays and sets
// failed; folders that still hold something stay silently. Links (junctions,
// symbolic links) are removed themselves, never followed; a file link that the
// system would follow when deleting stays and sets failed. A refused folder
// (IsDeletableFolder) is left whole and sets failed. Ends early on a stop
// request of the worker thread.
void DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, bool& failed);
// The same, asking owners of the folder and of every folder inside: one that
// is another item's stays whole, silently, and with it the folders that hold
// it; one that is anybody else's (the system's, the user's, a running
// task's, or unknown) stays whole and sets failed.
void DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, const CPathOwners& owners, bool& failed);
