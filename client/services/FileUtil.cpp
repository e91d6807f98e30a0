/*
 * Wraps Win32 file and folder calls for the rest of the client: whole-file reads and writes,
 * deletion of read-only files, folder creation and listing, and path splitting on either
 * separator. Reads and writes open a handle through OpenFile, which turns a failed open into a
 * null owning pointer so that every exit closes a valid handle. They then move data in kIoStep
 * chunks through ReadWhole or WriteAll. DeleteFileEvenReadOnly asks HasOneName before it clears
 * the read-only attribute. Shell folder lookups trim trailing separators but keep a drive root
 * whole.
 */
#include "services/FileUtil.h"

#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <new>

namespace {

struct HandleCloser
{
    // unique_ptr never calls its deleter on null, so only handles that really opened reach
    // CloseHandle.
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueFileHandle = std::unique_ptr<void, HandleCloser>;

UniqueFileHandle OpenFile(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition)
{
    HANDLE handle = CreateFileW(path.c_str(), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // INVALID_HANDLE_VALUE is not null, so it is mapped to nullptr; callers can then test failure
    // with !file, and the deleter is skipped.
    return UniqueFileHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// npos when the path has neither "\" nor "/"; the callers treat that as "no folder part".
size_t LastSeparator(const std::wstring& path) { return path.find_last_of(L"\\/"); }

// ReadFile and WriteFile move at most 4 GB a call; smaller steps stay well inside that.
constexpr size_t kIoStep = 1u << 24;

bool ReadWhole(HANDLE file, std::string& content)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return false;
    // Sized from the length at the time of the call; bytes appended later are not read. A huge
    // size can throw bad_alloc, which ReadFileBytes catches.
    content.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < content.size()) {
        // kIoStep is 16 MiB, so a 40 MiB file is read as 16, 16 and 8 MiB.
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(kIoStep, content.size() - done));
        DWORD got = 0;
        if (!ReadFile(file, content.data() + done, wanted, &got, nullptr))
            return false;
        if (got == 0)
            break;  // the file shrank while we read it
        done += got;
    }
    // Drops the unread tail when the file shrank and the loop ended early.
    content.resize(done);
    return true;
}

bool WriteAll(HANDLE file, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(kIoStep, data.size() - done));
        DWORD written = 0;
        // A zero-byte write counts as failure; otherwise the loop could spin forever without
        // progress.
        if (!WriteFile(file, data.data() + done, wanted, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// Whether the file has a single name: the attributes belong to the file, so
// clearing them on a second name would clear them on the first (someone
// else's file) too.
bool HasOneName(const std::wstring& path)
{
    // FILE_FLAG_OPEN_REPARSE_POINT counts the names of a link itself, not of its target.
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool one = GetFileInformationByHandle(file, &information) && information.nNumberOfLinks == 1;
    CloseHandle(file);
    return one;
}

}  // namespace

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::wstring& path)
{
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DeleteFileEvenReadOnly(const std::wstring& path, DWORD attributes)
{
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    // The link count is checked before the attribute is touched, so a shared file never loses its
    // read-only flag.
    if (readOnly && !HasOneName(path))
        return false;
    if (readOnly && !SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        return false;
    if (DeleteFileW(path.c_str()))
        return true;
    // The file stayed, so its read-only flag is given back.
    if (readOnly)
        SetFileAttributesW(path.c_str(), attributes);
    return false;
}

int64_t GetLocalFileSize(const std::wstring& path)
{
    // Others may be writing or deleting the file (the log, a download in progress).
    const UniqueFileHandle file =
        OpenFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    LARGE_INTEGER size = {};
    // 0 both for a missing file and for an empty one; callers cannot tell them apart.
    if (!file || !GetFileSizeEx(file.get(), &size))
        return 0;
    return size.QuadPart;
}

bool ReadFileBytes(const std::wstring& path, std::string& bytes)
{
    UniqueFileHandle file = OpenFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file) {
        OutputDebugStringW(L"文件打开失败\n");
        return false;
    }
    bool read = false;
    // resize in ReadWhole may throw for a very large file; that is reported like a read error.
    try {
        read = ReadWhole(file.get(), bytes);
    } catch (const std::bad_alloc&) {
    }
    if (!read) {
        OutputDebugStringW(L"文件读写异常\n");
        bytes.clear();
    }
    return read;
}

std::string ReadFileToString(const std::wstring& path)
{
    std::string content;
    if (!ReadFileBytes(path, content) || content.find('\0') != std::string::npos)
        return {};
    return content;
}

int WriteStringToFile(const std::string& data, const std::wstring& path)
{
    // The -1 return comes before the open, so empty data never truncates an existing file.
    if (data.empty() || path.empty())
        return -1;
    UniqueFileHandle file = OpenFile(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    return file && WriteAll(file.get(), data) ? 1 : 0;
}

bool WriteStringToNewFile(const std::string& data, const std::wstring& path)
{
    // CREATE_NEW fails when the name exists, and sharing 0 keeps others out until the data is
    // complete.
    UniqueFileHandle file = OpenFile(path, GENERIC_WRITE, 0, CREATE_NEW);
    if (!file)
        return false;
    const bool written = WriteAll(file.get(), data) && FlushFileBuffers(file.get());
    // release hands the handle to CloseHandle alone, so the unique_ptr does not close it a second
    // time. A failed close also deletes the partial file.
    if (CloseHandle(file.release()) && written)
        return true;
    DeleteFileW(path.c_str());
    return false;
}

bool CloseWrittenFile(FILE* file)
{
    // Both results are taken before combining, so fclose runs even when fflush failed.
    const bool flushed = fflush(file) == 0;
    const bool closed = fclose(file) == 0;
    return flushed && closed;
}

bool CreateFolderTree(const std::wstring& path)
{
    if (IsFolder(path))
        return true;
    const size_t separator = LastSeparator(path);
    // The recursion ends here: for "C:\a\b" it asks about "C:\a", then "C:", which has no
    // separator and fails unless it already is a folder.
    if (separator == std::wstring::npos)
        return false;
    const std::wstring parent = path.substr(0, separator);
    if (!IsFolder(parent) && !CreateFolderTree(parent))
        return false;
    if (CreateDirectoryW(path.c_str(), nullptr))
        return true;
    // "Already exists" also answers a path with a trailing separator, whose folder
    // was made as the parent, and a path that names a file: only a folder counts.
    return GetLastError() == ERROR_ALREADY_EXISTS && IsFolder(path);
}

std::wstring GetModuleFolder(HINSTANCE module)
{
    std::wstring fileName(512, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, fileName.data(), static_cast<DWORD>(fileName.size()));
        if (length == 0)
            return {};
        if (length < fileName.size()) {
            fileName.resize(length);
            break;
        }
        // A length equal to the buffer size means the name was cut; 512 grows to 1024, and so on.
        fileName.resize(fileName.size() * 2);  // the name was cut: ask again with room for it
    }
    const size_t separator = LastSeparator(fileName);
    // separator + 1 keeps the final backslash.
    return separator == std::wstring::npos ? std::wstring() : fileName.substr(0, separator + 1);
}

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAbsoluteFolder(const std::wstring& path)
{
    if (path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && IsPathSeparator(path[2]))
        return true;
    // Two separators then a server name; "\\\x" is rejected by the third check.
    return path.size() >= 3 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && !IsPathSeparator(path[2]);
}

std::wstring GetFolderPart(const std::wstring& path)
{
    const size_t separator = LastSeparator(path);
    return separator == std::wstring::npos ? path : path.substr(0, separator);
}

std::wstring GetFileNamePart(const std::wstring& path)
{
    const size_t separator = LastSeparator(path);
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring ShellFolderPath(int csidl)
{
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return std::wstring();
    std::wstring path(folder);
    // size > 3 keeps a root such as "C:\" whole.
    while (path.size() > 3 && IsPathSeparator(path.back()))
        path.pop_back();
    return path;
}

std::wstring KnownFolderPath(const GUID& id)
{
    PWSTR known = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &known)) && known)
        path = known;
    // Called even when the lookup failed, since the shell may still have allocated the string.
    CoTaskMemFree(known);
    while (path.size() > 3 && IsPathSeparator(path.back()))
        path.pop_back();
    return path;
}

// An empty text counts as empty here without listing, whereas IsFolderEmptyExcept would list the
// current folder.
bool IsFolderEmpty(const std::wstring& folder) { return folder.empty() || IsFolderEmptyExcept(folder, L""); }

bool IsFolderEmptyExcept(const std::wstring& folder, const std::wstring& fileName)
{
    // "C:\x" and "C:\x\" both become "C:\x\*"; an empty folder gives "*".
    const std::wstring pattern = folder.empty() || IsPathSeparator(folder.back()) ? folder + L"*" : folder + L"\\*";
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    // A folder that cannot be listed counts as empty.
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool empty = true;
    do {
        const wchar_t* name = entry.cFileName;
        if (wcscmp(name, L".") != 0 && wcscmp(name, L"..") != 0 &&
            (fileName.empty() || _wcsicmp(name, fileName.c_str()) != 0))
            empty = false;
    } while (empty && FindNextFileW(search, &entry));
    FindClose(search);
    return empty;
}

std::wstring WithFinalBackslash(std::wstring folder)
{
    // Only a backslash is checked, so "C:/x/" still gets "\" appended.
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}
