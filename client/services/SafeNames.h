#pragma once
// The names of the installer's list and the registered shortcut come from a
// file and a registry value that anyone with write access to them could have
// changed. Only what lies strictly below the install folder, reached without
// passing through a link, may be deleted.

#include <string>

// The install folder (ending with "\") joined with the listed name, "/" read
// as "\", "." steps dropped and ".." steps applied. Empty when the name is
// refused: empty, a drive ("C:x") or ":" stream, rooted at "\" or "/", a
// "\\?\" or share prefix, a wildcard or another character that Windows
// refuses in names, a step of dots and spaces other than "." and "..", a ".."
// that leads out, or a name that ends at the install folder itself.
std::wstring ResolveListedName(const std::wstring& installFolder, const std::wstring& name);

// True for a character that Windows refuses in a file name: a control
// character, ":", "*", "?", "<", ">", "|" or a double quote.
bool IsRefusedCharacter(wchar_t c);

// True when Windows opens a device for the name, or keeps the name for one,
// whatever its extension and case ("CON", "nul.png", "COM1 .txt", "com².zip",
// "LPT0", ...).
bool IsDeviceName(const std::wstring& name);

// The most characters that Windows stores in one file or folder name.
constexpr size_t kLongestFileName = 255;

// True when the name, taken as one file name in a folder, names that file and
// nothing else: not empty, at most 255 characters, no separator, stream or
// other character that Windows refuses, not only dots and spaces, no trailing
// dot or space (which Windows would drop), and no device name.
bool IsSafeFileName(const std::wstring& name);

// The first name of the path ("." and ".." steps left out) that ends in a
// dot or a blank. Windows trims such a name when it is spelled in a path
// ("XingHai.." is made as "XingHai.", "XingHai " is reached as "XingHai"
// where nothing follows it) while a held folder or a verbatim path takes it
// as written: one folder or file would go by two names, written under one
// and looked for under the other. Empty when every name keeps its form.
std::wstring NameWindowsTrims(const std::wstring& path);

// True when a step of the path after base (base ending with "\") and before
// the path's last step is a link (junction or symbolic link): deleting there
// would reach outside what the name appears to say. The last step may be a
// link that the system deletes as a link; one that it would follow even then
// (a file link under Wine) counts as passing through, since deleting it would
// delete its target.
bool PassesThroughLink(const std::wstring& base, const std::wstring& path);

// True when a step of the absolute path after its root ("C:\" or
// "\\server\share\") and before its last step is a link; true also for a
// path without such a root, which no deletion may take.
bool AbsolutePathPassesThroughLink(const std::wstring& path);

// True when the file's own name is a link (junction or symbolic link) or
// leads elsewhere than its folder's place and that name (a file link that the
// system follows even when asked for the link itself, as Wine does): writing
// or deleting by that name would reach someone else's file. False for a
// missing file.
bool IsLinkedName(const std::wstring& path);

// The one full form of a path in the project: absolute, with "\"
// separators, "." and ".." steps applied and no trailing separator (a root
// keeps its own: "C:\", "\\server\share\"). An ordinary path goes through the
// system's own conversion, which drops the trailing dots and spaces of its
// last step as opening it would; a verbatim path ("\\?\", "\??\") keeps its
// prefix and every name as written, trailing dots and spaces included, since
// the system opens those names as written. A device path ("\\.\C:\...") is
// read as the ordinary path it names. Links stay as they are written, so a
// path checked for links is the path that gets deleted. Empty when it cannot
// be formed, or names no folder of a drive or share (a volume, a pipe, a
// disk).
std::wstring FullPath(const std::wstring& path);

// FullPath in the verbatim form ("\\?\C:\...", "\\?\UNC\server\share\...")
// that opens exactly the names it holds, whatever they end with and however
// long the path is; empty when FullPath is.
std::wstring VerbatimPath(const std::wstring& path);

// Length of the root ("C:\", "\\server\share\", "\\?\C:\",
// "\\?\UNC\server\share\") at the start of a full path; 0 when it has none.
size_t FullPathRootLength(const std::wstring& full);

// FullPath in its long form (8.3 names spelled out) where the path exists,
// for comparing two spellings of one folder.
std::wstring LongFullPath(const std::wstring& path);

// Ordinal comparison ignoring case, as the file system compares names.
bool SameFileName(const std::wstring& a, const std::wstring& b);

// The order of names that SameFileName finds equal, for sets of names.
struct FileNameLess
{
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};
