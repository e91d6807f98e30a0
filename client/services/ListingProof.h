#pragma once
// The one proof by which a removal counts a listed entry gone that the
// system did not confirm deleting: the listing of the folder that held it.
// A file's attributes prove nothing: they cannot be read in a folder that
// cannot be searched, while the file stays. Shared by the client's removals
// and the uninstaller.

#include <string>

// What the removal's list named at the path.
enum class ListedAs
{
    kEntry,   // a file or a folder: gone only where no entry of its name is listed
    kFile,    // a file: a folder listed at its name is another entry, and the file is gone
    kFolder,  // a folder: a file listed at its name is another entry, and the folder is gone
};

// True when the listing of the folder that holds the full path (verbatim,
// VerbatimPath, where names may end in dots or blanks or the path may be
// long) shows nothing of what was listed at its name, or when the listings
// of the folders above show that folder itself gone. A folder that cannot be
// listed, or whose listing breaks off, proves nothing: false.
bool ListingShowsGone(const std::wstring& path, ListedAs listed);
