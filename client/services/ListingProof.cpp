#include "services/ListingProof.h"

#include "services/FileUtil.h"
#include "services/SafeNames.h"

#include <windows.h>

namespace {

// What a folder's listing shows at a name.
enum class Listed
{
    kNothing,
    kFile,
    kFolder,
    kUnknown,  // the folder cannot be listed, or its listing broke off
};

Listed ListedIn(const std::wstring& folder, const std::wstring& name)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((WithFinalBackslash(folder) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return Listed::kUnknown;
    Listed at = Listed::kNothing;
    // The system opens an entry by its short name too, which the listing
    // shows only beside the long one.
    do {
        if (SameFileName(found.cFileName, name) ||
            (found.cAlternateFileName[0] != L'\0' && SameFileName(found.cAlternateFileName, name))) {
            at = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Listed::kFolder : Listed::kFile;
            break;
        }
    } while (FindNextFileW(search, &found));
    if (at == Listed::kNothing && GetLastError() != ERROR_NO_MORE_FILES)
        at = Listed::kUnknown;
    FindClose(search);
    return at;
}

// What stands at the full path, as the listings of the folders above it
// show: nothing where its folder lists no such name, or where that folder
// itself is nothing or a file. A folder that cannot be listed proves nothing.
Listed ListedAt(const std::wstring& path)
{
    const size_t root = FullPathRootLength(path);
    const size_t separator = path.find_last_of(L'\\');
    if (root == 0 || path.size() <= root || separator == std::wstring::npos || separator + 1 < root)
        return Listed::kUnknown;
    const std::wstring folder = separator + 1 == root ? path.substr(0, root) : path.substr(0, separator);
    const Listed at = ListedIn(folder, path.substr(separator + 1));
    if (at != Listed::kUnknown || folder.size() <= root)
        return at;
    const Listed holder = ListedAt(folder);
    return holder == Listed::kNothing || holder == Listed::kFile ? Listed::kNothing : Listed::kUnknown;
}

}  // namespace

bool ListingShowsGone(const std::wstring& path, ListedAs listed)
{
    switch (ListedAt(path)) {
    case Listed::kNothing:
        return true;
    case Listed::kFile:
        return listed == ListedAs::kFolder;
    case Listed::kFolder:
        return listed == ListedAs::kFile;
    case Listed::kUnknown:
        break;
    }
    return false;
}
