#pragma once
// May an item's download or install go into this folder? The same answer
// about whose a folder is that every removal asks: what no removal may take
// (the system's folders, the user's own folders themselves, a drive root, the
// folder the client works in) takes no download or install either, and
// neither does the client's own folder, what holds it, or the sub-folders
// the client writes itself: the client's program, its updater, its picture
// cache and its accelerators' installers would be written over. Nor does the
// folder that keeps the client's settings (config.ini), which records every
// item: a removal there would take the records with it. Nor does a folder
// whose path holds a name that Windows trims.

#include "services/PathOwners.h"

#include <string>

// The text of the box that refuses the folder, naming it; empty when the
// folder may take a download or an install, and for an empty or relative
// one, which names no folder to ask about. A window asks with the profiles
// as last read; the worker that writes into the folder reads them anew.
std::wstring InstallFolderRefusal(const std::wstring& folder, ProfileReading reading = ProfileReading::kAsLastRead);

// The text of the box that refuses a folder with a name that Windows trims
// (NameWindowsTrims), naming both; empty when it has none. Such a folder
// takes no download or install: InstallFolderRefusal says this first.
std::wstring TrimmedNameRefusal(const std::wstring& folder);

// True when the folder is the one that keeps the client's settings, lies in
// it or holds it, by any road: no item's install or removal may touch it.
bool IsClientDataPlace(const std::wstring& folder);
