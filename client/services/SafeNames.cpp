#include "services/SafeNames.h"

#include "services/FileUtil.h"
#include "services/FolderTree.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <vector>

bool IsRefusedCharacter(wchar_t c)
{
    return c < 0x20 || c == L':' || c == L'*' || c == L'?' || c == L'<' || c == L'>' || c == L'|' || c == L'"';
}

namespace {

// Windows drops trailing dots and spaces from a step, so "..." or ". ." would
// become "" or "." there: any such step but "." and ".." is refused.
bool IsOnlyDotsAndSpaces(const std::wstring& step) { return step.find_first_not_of(L". ") == std::wstring::npos; }

// The pieces between the separators ("\" or "/"), empty ones included.
std::vector<std::wstring> SplitString(const std::wstring& name)
{
    std::vector<std::wstring> steps;
    std::wstring step;
    for (wchar_t c : name) {
        if (IsPathSeparator(c)) {
            steps.push_back(step);
            step.clear();
        } else {
            step.push_back(c);
        }
    }
    steps.push_back(step);
    return steps;
}

bool IsLinkPath(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool StartsWithIgnoringCase(const std::wstring& text, const wchar_t* prefix)
{
    const size_t length = wcslen(prefix);
    return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

bool IsDriveStart(const std::wstring& path, size_t at)
{
    return path.size() >= at + 2 && iswalpha(path[at]) && path[at + 1] == L':' &&
           (path.size() == at + 2 || IsPathSeparator(path[at + 2]));
}

// Length of "\\server\share\" (or without its last separator) from at; 0
// when no server and share follow.
size_t ShareRootLength(const std::wstring& full, size_t at)
{
    const size_t server = full.find(L'\\', at);
    if (server == std::wstring::npos || server == at)
        return 0;
    const size_t share = full.find(L'\\', server + 1);
    if (share == server + 1)
        return 0;
    return share == std::wstring::npos ? full.size() : share + 1;
}

constexpr wchar_t kVerbatim[] = L"\\\\?\\";
constexpr wchar_t kVerbatimShare[] = L"\\\\?\\UNC\\";

bool IsVerbatim(const std::wstring& path)
{
    return StartsWithIgnoringCase(path, kVerbatim) || StartsWithIgnoringCase(path, L"\\??\\");
}

// The verbatim path with its steps applied: empty steps and "." dropped, ".."
// taking the step before it (never the root); every other name as written.
std::wstring VerbatimFullPath(const std::wstring& path)
{
    std::wstring rest = path.substr(4);
    std::replace(rest.begin(), rest.end(), L'/', L'\\');
    std::wstring root;
    if (IsDriveStart(rest, 0)) {
        root = std::wstring(kVerbatim) + rest.substr(0, 2) + L"\\";
        rest = rest.substr(2);
    } else if (StartsWithIgnoringCase(rest, L"UNC\\")) {
        const size_t share = ShareRootLength(rest, 4);
        if (share == 0)
            return std::wstring();
        root = std::wstring(kVerbatim) + rest.substr(0, share);
        if (root.back() != L'\\')
            root += L'\\';
        rest = rest.substr(share);
    } else {
        return std::wstring();  // a volume or a device: no folder of a drive or share
    }
    std::vector<std::wstring> kept;
    for (const std::wstring& step : SplitString(rest)) {
        if (step.empty() || step == L".")
            continue;
        if (step == L"..") {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(step);
    }
    std::wstring full = root;
    for (size_t i = 0; i < kept.size(); ++i)
        full += (i == 0 ? L"" : L"\\") + kept[i];
    return full;
}

// A device path of a drive or share as the ordinary path it names; empty for
// any other device.
std::wstring WithoutDevicePrefix(const std::wstring& path)
{
    std::wstring plain = path;
    std::replace(plain.begin(), plain.end(), L'/', L'\\');
    if (StartsWithIgnoringCase(plain, L"\\\\.\\UNC\\"))
        return L"\\\\" + plain.substr(8);
    if (!StartsWithIgnoringCase(plain, L"\\\\.\\"))
        return path;
    return IsDriveStart(plain, 4) ? plain.substr(4) : std::wstring();
}

std::wstring SystemFullPath(const std::wstring& path)
{
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return std::wstring();
    std::vector<wchar_t> full(length + 1);
    if (GetFullPathNameW(path.c_str(), length + 1, full.data(), nullptr) == 0)
        return std::wstring();
    return full.data();
}

}  // namespace

bool SameFileName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool FileNameLess::operator()(const std::wstring& a, const std::wstring& b) const
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
}

size_t FullPathRootLength(const std::wstring& full)
{
    if (StartsWithIgnoringCase(full, kVerbatimShare))
        return ShareRootLength(full, wcslen(kVerbatimShare));
    if (StartsWithIgnoringCase(full, kVerbatim))
        return IsDriveStart(full, 4) && full.size() >= 7 ? 7 : 0;
    if (IsDriveStart(full, 0))
        return full.size() >= 3 ? 3 : 0;
    return full.compare(0, 2, L"\\\\") == 0 ? ShareRootLength(full, 2) : 0;
}

std::wstring FullPath(const std::wstring& path)
{
    if (path.empty())
        return std::wstring();
    std::wstring full;
    if (IsVerbatim(path)) {
        full = VerbatimFullPath(path);
    } else {
        const std::wstring plain = WithoutDevicePrefix(path);
        full = plain.empty() ? plain : SystemFullPath(plain);
    }
    const size_t root = FullPathRootLength(full);
    if (root == 0)
        return std::wstring();
    while (full.size() > root && IsPathSeparator(full.back()))
        full.pop_back();
    if (full.size() == root && !IsPathSeparator(full.back()))
        full += L'\\';
    // A last name ending in a dot or space, kept because a separator followed
    // it, is a name of its own that the ordinary road would trim the next
    // time: from here on it goes by the verbatim road.
    if (full.size() > root && !IsVerbatim(full) && (full.back() == L'.' || full.back() == L' '))
        full = full.compare(0, 2, L"\\\\") == 0 ? kVerbatimShare + full.substr(2) : kVerbatim + full;
    return full;
}

std::wstring VerbatimPath(const std::wstring& path)
{
    const std::wstring full = FullPath(path);
    if (full.empty() || IsVerbatim(full))
        return full;
    if (full.compare(0, 2, L"\\\\") == 0)
        return kVerbatimShare + full.substr(2);
    return kVerbatim + full;
}

std::wstring LongFullPath(const std::wstring& path)
{
    const std::wstring full = FullPath(path);
    const DWORD length = full.empty() ? 0 : GetLongPathNameW(full.c_str(), nullptr, 0);
    if (length == 0)
        return full;
    std::vector<wchar_t> longForm(length + 1);
    if (GetLongPathNameW(full.c_str(), longForm.data(), length + 1) == 0)
        return full;
    std::wstring result(longForm.data());
    while (result.size() > FullPathRootLength(result) && IsPathSeparator(result.back()))
        result.pop_back();
    return result;
}

std::wstring ResolveListedName(const std::wstring& installFolder, const std::wstring& name)
{
    if (name.empty() || installFolder.empty() || IsPathSeparator(name.front()))
        return std::wstring();
    for (wchar_t c : name) {
        if (IsRefusedCharacter(c))
            return std::wstring();
    }
    std::vector<std::wstring> kept;
    for (const std::wstring& step : SplitString(name)) {
        if (step.empty() || step == L".")
            continue;
        if (step == L"..") {
            if (kept.empty())
                return std::wstring();
            kept.pop_back();
            continue;
        }
        if (IsOnlyDotsAndSpaces(step))
            return std::wstring();
        kept.push_back(step);
    }
    if (kept.empty())
        return std::wstring();
    std::wstring path = installFolder;
    for (size_t i = 0; i < kept.size(); ++i)
        path += (i == 0 ? L"" : L"\\") + kept[i];
    // Whatever the system makes of the joined name must still lie below the
    // folder; the steps above should already guarantee it.
    const std::wstring folder = FullPath(installFolder) + L"\\";
    const std::wstring full = FullPath(path);
    if (full.size() <= folder.size() || !SameFileName(full.substr(0, folder.size()), folder))
        return std::wstring();
    return path;
}

std::wstring NameWindowsTrims(const std::wstring& path)
{
    for (const std::wstring& step : SplitString(path)) {
        if (step != L"." && step != L".." && !step.empty() && (step.back() == L'.' || step.back() == L' '))
            return step;
    }
    return std::wstring();
}

bool IsDeviceName(const std::wstring& name)
{
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (wchar_t& c : stem)
        c = static_cast<wchar_t>(std::towupper(c));
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices) {
        if (stem == device)
            return true;
    }
    // Windows opens the superscript digits as devices too, and keeps the
    // ports numbered 0 for itself.
    const bool isPort = stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0);
    return isPort && ((stem[3] >= L'0' && stem[3] <= L'9') || stem[3] == L'\u00B9' || stem[3] == L'\u00B2' ||
                      stem[3] == L'\u00B3');
}

bool IsSafeFileName(const std::wstring& name)
{
    if (name.empty() || name.size() > kLongestFileName || IsOnlyDotsAndSpaces(name))
        return false;
    for (wchar_t c : name) {
        if (IsRefusedCharacter(c) || IsPathSeparator(c))
            return false;
    }
    return name.back() != L'.' && name.back() != L' ' && !IsDeviceName(name);
}

bool PassesThroughLink(const std::wstring& base, const std::wstring& path)
{
    if (path.size() <= base.size())
        return false;
    for (size_t end = path.find(L'\\', base.size()); end != std::wstring::npos; end = path.find(L'\\', end + 1)) {
        if (IsLinkPath(path.substr(0, end)))
            return true;
    }
    // A link that the system follows even when asked for the link itself (a
    // file link under Wine) is seen only by where the name leads.
    return LeadsElsewhere(path);
}

bool AbsolutePathPassesThroughLink(const std::wstring& path)
{
    const size_t root = FullPathRootLength(path);
    return root == 0 || PassesThroughLink(path.substr(0, root), path);
}

bool IsLinkedName(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/");
    return IsLinkPath(path) ||
           (separator != std::wstring::npos && PassesThroughLink(path.substr(0, separator + 1), path));
}
