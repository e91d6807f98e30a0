/*
 * Maps paths between their Linux and Windows names under Wine, and finds the test trees from
 * environment variables turned into Wine paths. Folder entries are listed with FindFirstFileW, and
 * the files below a folder with std::filesystem. FullDiskFileIn links a scratch file to /dev/full
 * through the scratch folder. It checks with one real write that the link fails as a full disk
 * before handing the path out, and on any failure it fails the running test and gives an empty
 * path.
 */
#include "TestPaths.h"

#include "ScratchFolder.h"
#include "services/TextConvert.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

std::wstring EnvironmentValue(const wchar_t* name)
{
    // The first call gives the size with the terminator, and 0 when the variable is unset. The
    // second call returns the length without the terminator, so the resize drops the trailing
    // L'\0'.
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        throw std::runtime_error("a test environment variable is not set");
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::wstring TreePath(const wchar_t* variable, const std::wstring& relative)
{
    std::wstring root = WinePathOf(EnvironmentValue(variable));
    // The root is never empty here, because WinePathOf always prefixes "Z:", so back() is safe; a
    // root of "/b/" gives "Z:\b\" and gains no second separator.
    if (root.back() != L'\\')
        root += L'\\';
    return root + relative;
}

}  // namespace

bool EntryExists(const std::wstring& path)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(path.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

std::vector<std::wstring> EntryNamesOf(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    // A folder already ending in "\" or "/" gets only "*", so "C:\d\" searches "C:\d\*" and not
    // "C:\d\\*".
    const bool separated = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
    const HANDLE search = FindFirstFileW((folder + (separated ? L"*" : L"\\*")).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(entry.cFileName);
    while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

std::wstring WinePathOf(const std::wstring& linuxPath)
{
    // Wine shows the Linux root as drive Z:, so "/tmp/x" becomes "Z:\tmp\x"; the input should be
    // absolute.
    std::wstring path = L"Z:" + linuxPath;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

std::wstring HostPathOf(const std::wstring& windowsPath)
{
    // Wine's own export: the Linux name in the Linux locale's encoding
    // (UTF-8 for the tests), allocated on the process heap.
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixFileName)
        return std::wstring();
    char* name = unixFileName(windowsPath.c_str());
    if (!name)
        return std::wstring();
    // With a length of -1 the count includes the terminator, so the string is sized for it and the
    // converted L'\0' is popped below; a failed conversion gives 0 and an empty result.
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, name, -1, wide.data(), static_cast<int>(wide.size())));
    // The name came from Wine on the process heap, so it is freed there after the copy.
    HeapFree(GetProcessHeap(), 0, name);
    if (!wide.empty() && wide.back() == L'\0')
        wide.pop_back();
    return wide;
}

std::wstring BuildTreePath(const std::wstring& relative) { return TreePath(L"CALVERIN_BINARY_DIR", relative); }

std::wstring SourceTreePath(const std::wstring& relative) { return TreePath(L"CALVERIN_SOURCE_DIR", relative); }

std::wstring FullDiskFileIn(ScratchFolder& scratch, const std::wstring& name)
{
    // Only looked up, never opened: the link is what the test writes to.
    if (!EntryExists(WinePathOf(L"/dev/full"))) {
        ADD_FAILURE() << "Linux's /dev/full is missing: this test needs a device that fails every write "
                         "with \"disk full\" (a container needs /dev/full passed in)";
        return std::wstring();
    }
    const std::wstring path = scratch.File(name);
    if (!scratch.LinkOnHost(name, L"/dev/full")) {
        ADD_FAILURE() << "cannot make " << testing::PrintToString(path) << " a link to /dev/full with Linux's ln";
        return std::wstring();
    }
    // One byte through the link: it must be refused as a full disk, or the
    // test would show nothing.
    const HANDLE device = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "/dev/full cannot be opened for writing through " << testing::PrintToString(path) << ": error "
                      << GetLastError();
        return std::wstring();
    }
    // GetLastError is read before CloseHandle, which could overwrite it; a write that succeeds
    // also fails the check, since the test would then see no error.
    DWORD written = 0;
    const BOOL wrote = WriteFile(device, "x", 1, &written, nullptr);
    const DWORD error = GetLastError();
    CloseHandle(device);
    if (wrote || error != ERROR_DISK_FULL) {
        ADD_FAILURE() << "/dev/full does not refuse writes as a full disk (wrote " << written << " byte, error "
                      << error << ")";
        return std::wstring();
    }
    return path;
}

std::vector<std::string> FilesIn(const std::wstring& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    if (!fs::exists(root))
        return files;
    // Directories are skipped, so an empty folder adds nothing; the list is sorted because the
    // iteration order is not fixed.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory())
            files.push_back(WideToUtf8(fs::relative(entry.path(), root).generic_wstring()));
    }
    std::sort(files.begin(), files.end());
    return files;
}
