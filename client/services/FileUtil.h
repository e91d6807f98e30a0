#pragma once
// Files, folders and path splitting. Paths are wide strings; file contents are
// byte strings taken as they lie on disk.
#include <windows.h>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// True when the path's attributes can be read: a file or a folder. False for an
// empty path.
bool FileExists(const std::wstring& path);

// The text file's whole content; empty when it cannot be opened or read (the
// reason goes to the debugger output) or when it holds a zero byte, which no
// text holds: text cut there would pass for a shorter whole.
std::string ReadFileToString(const std::wstring& path);
// The file's whole content, zero bytes included; false, with nothing in
// bytes, when it cannot be opened or read.
bool ReadFileBytes(const std::wstring& path, std::string& bytes);

// The file's length in bytes; 0 when it cannot be opened.
int64_t GetLocalFileSize(const std::wstring& path);

// Creates or truncates the file and writes the data. -1 when the data or the
// path is empty, 0 when the file cannot be created or written, 1 when written.
int WriteStringToFile(const std::string& data, const std::wstring& path);

// Creates the file, which must not exist yet under any kind of name (a link
// included), and writes the data with the last bytes on the disk; false when
// it existed, or when it cannot be written in full (it is gone again then).
bool WriteStringToNewFile(const std::string& data, const std::wstring& path);

// A C runtime file that is closed when it goes; for files only read, or whose
// write errors do not matter (see CloseWrittenFile).
struct CFileCloser
{
    void operator()(FILE* file) const { fclose(file); }
};
typedef std::unique_ptr<FILE, CFileCloser> UniqueCFile;

// Flushes and closes a C runtime file; false when the last buffered bytes
// could not be written (a full disk shows only here) or the close failed.
// Flushing first matters: some runtimes' fclose reports success after a
// failed flush.
bool CloseWrittenFile(FILE* file);

// Deletes the file, a read-only one too: an item's removal takes what its
// unpacking wrote, whatever attributes the user or the package gave it.
// `attributes` are the file's as just read; the read-only one is cleared
// first and given back when the file stays; a read-only file with a second
// name (a hard link) stays, as clearing it would clear the other name's
// too. True when the file went.
bool DeleteFileEvenReadOnly(const std::wstring& path, DWORD attributes);

// Creates the folder and every missing parent; true when the folder exists
// afterwards. A trailing separator names the folder before it.
bool CreateFolderTree(const std::wstring& path);

// "\" or "/": either separates the steps of a path.
bool IsPathSeparator(wchar_t c);

// "X:\..." or a UNC path. Anything else would resolve against the current
// folder or the root of the current drive.
bool IsAbsoluteFolder(const std::wstring& path);

// Drive and folder of the module's file, ending with a backslash; a null module
// is the running program.
std::wstring GetModuleFolder(HINSTANCE module = nullptr);

// Everything before the last "\" or "/" (without it); the path unchanged when
// it has neither.
std::wstring GetFolderPart(const std::wstring& path);

// Everything after the last "\" or "/"; the path unchanged when it has neither.
// Works on download URLs too.
std::wstring GetFileNamePart(const std::wstring& path);

// The shell's folder of that CSIDL_ number (CSIDL_APPDATA, CSIDL_DESKTOP, ...),
// without a trailing separator; empty when the system names none.
std::wstring ShellFolderPath(int csidl);

// The known folder's path without a trailing separator, whether or not the
// folder exists; empty when the system knows no such folder.
std::wstring KnownFolderPath(const GUID& id);

// True when the path names an existing folder (or a link to one).
bool IsFolder(const std::wstring& path);

// True when the folder text is empty, cannot be listed (missing, unreadable,
// a file) or holds nothing but "." and "..".
bool IsFolderEmpty(const std::wstring& folder);
// The same, except that entries named like the file (in any case) do not
// count and an empty text lists the current folder.
bool IsFolderEmptyExcept(const std::wstring& folder, const std::wstring& fileName);

// The folder with "\" appended unless it ends with one already.
std::wstring WithFinalBackslash(std::wstring folder);
