/*
 * Places and removes the client's desktop shortcuts to installed games. The file name is the
 * game's name cleaned for Windows, or its id when the name cleans to nothing. Before a save, files
 * of that name in every desktop folder are deleted only when they are plain files leading into the
 * client's own folder. A file still in the way is left alone and the save is refused. Links are
 * read and written through the shell's COM link object, with COM started for each call by
 * ScopedComStart.
 */
#include "services/DesktopShortcuts.h"

#include "services/FileUtil.h"
#include "services/PathOwners.h"
#include "services/SafeNames.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace {

// Windows refuses longer names in many places; the ".lnk" and a folder must
// still fit a classic path.
constexpr size_t kMaxShortcutNameChars = 120;
// A link's target is at most a long path.
constexpr size_t kMaxLinkTargetChars = 32768;

// Starts COM for this thread and stops it again only when this start counted.
class ScopedComStart
{
public:
    // CoInitializeEx returns S_FALSE when COM is already started on this thread; that still counts
    // as success and is balanced by CoUninitialize.
    ScopedComStart() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ScopedComStart()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ScopedComStart(const ScopedComStart&) = delete;
    ScopedComStart& operator=(const ScopedComStart&) = delete;

    // A thread already in the other apartment model can still make links.
    bool Usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_result;
};

// Releases a COM interface when it goes.
template <class Interface>
class ComRef
{
public:
    ComRef() = default;
    ~ComRef()
    {
        if (m_pointer)
            m_pointer->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    // Gives the slot of an out-parameter, used to receive a fresh interface into an empty ComRef.
    Interface** Receive() { return &m_pointer; }
    Interface* operator->() const { return m_pointer; }
    Interface* Get() const { return m_pointer; }

private:
    Interface* m_pointer = nullptr;
};

// Control characters, DEL, and the characters Windows forbids in file names.
bool IsRefusedNameCharacter(wchar_t c) { return c < 0x20 || c == 0x7F || wcschr(L"\\/:*?\"<>|", c) != nullptr; }

std::wstring CleanName(const std::wstring& raw)
{
    // Truncated first, so the cap counts raw characters; the trimming below can only shorten the
    // name further.
    std::wstring name = raw.substr(0, kMaxShortcutNameChars);
    for (wchar_t& c : name) {
        if (IsRefusedNameCharacter(c))
            c = L'_';
    }
    // Windows drops trailing dots and spaces from file names, so they go here to keep the name the
    // file really gets.
    while (!name.empty() && (name.back() == L'.' || std::iswspace(name.back())))
        name.pop_back();
    while (!name.empty() && std::iswspace(name.front()))
        name.erase(0, 1);
    // A name IsDeviceName flags gets a leading underscore, so it no longer matches.
    if (!name.empty() && IsDeviceName(name))
        name.insert(0, 1, L'_');
    return name;
}

std::wstring InFolder(const std::wstring& folder, const std::wstring& fileName)
{
    // A backslash is added only when the folder does not already end in a separator; an empty
    // folder gives the bare file name.
    return folder.empty() || IsPathSeparator(folder.back()) ? folder + fileName : folder + L"\\" + fileName;
}

// Where the saved shortcut leads; empty when the file is no shell link that
// can be read.
std::wstring ReadShellLinkTarget(const std::wstring& path)
{
    const ScopedComStart com;
    if (!com.Usable())
        return std::wstring();
    ComRef<IShellLinkW> link;
    ComRef<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Receive()))) ||
        FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive()))) ||
        FAILED(file->Load(path.c_str(), STGM_READ)))
        return std::wstring();
    // The buffer is zero-filled, and SLGP_RAWPATH asks for the stored path without expanding
    // environment variables.
    std::vector<wchar_t> target(kMaxLinkTargetChars, L'\0');
    if (FAILED(link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, SLGP_RAWPATH)))
        return std::wstring();
    return target.data();
}

// A shortcut of the client's own: a plain file, no link to one elsewhere,
// that leads into the folder the client put there. Anything else of that
// name is another program's or the user's.
bool IsOwnShortcut(const std::wstring& path, const std::wstring& ownFolder)
{
    // The link's target must lie at or below ownFolder; a link that cannot be read gives an empty
    // target for that check.
    return FileExists(path) && !IsLinkedName(path) &&
           IsSameOrBelowFolder(ownFolder, ReadShellLinkTarget(path), Sameness::kCertain);
}

void RemoveShortcutFiles(const DesktopFolders& folders, const std::wstring& fileName, const std::wstring& ownFolder)
{
    for (const std::wstring& folder : folders.removeFrom) {
        const std::wstring path = InFolder(folder, fileName);
        // An empty folder is skipped, because InFolder would give a bare file name relative to the
        // current directory.
        if (!folder.empty() && IsOwnShortcut(path, ownFolder))
            DeleteFileW(path.c_str());
    }
}

bool WriteShellLink(const std::wstring& path, const ShellLinkDetails& details)
{
    const ScopedComStart com;
    if (!com.Usable())
        return false;
    ComRef<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Receive()))))
        return false;
    if (FAILED(link->SetPath(details.target.c_str())) || FAILED(link->SetArguments(details.arguments.c_str())) ||
        FAILED(link->SetWorkingDirectory(details.workingFolder.c_str())))
        return false;
    // The icon is optional; without one the shell shows the target's own icon.
    if (!details.icon.empty() && FAILED(link->SetIconLocation(details.icon.c_str(), details.iconIndex)))
        return false;
    ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive()))))
        return false;
    // TRUE makes the saved file the link object's current file.
    if (SUCCEEDED(file->Save(path.c_str(), TRUE)))
        return true;
    // A failed save may leave a partial file behind, so it is deleted.
    DeleteFileW(path.c_str());
    return false;
}

}  // namespace

DesktopFolders SystemDesktopFolders()
{
    DesktopFolders folders;
    // CSIDL_DESKTOP and CSIDL_DESKTOPDIRECTORY can name the same folder, in which case that folder
    // is checked twice.
    for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY, CSIDL_DESKTOP}) {
        const std::wstring folder = ShellFolderPath(csidl);
        if (!folder.empty())
            folders.removeFrom.push_back(folder);
    }
    // New shortcuts go only to the user's own desktop.
    folders.saveIn = ShellFolderPath(CSIDL_DESKTOP);
    return folders;
}

std::wstring ShortcutFileName(const std::wstring& name, const std::wstring& id)
{
    std::wstring clean = CleanName(name);
    // The id is used only when the name cleans to nothing, for example a name made only of dots
    // and spaces.
    if (clean.empty())
        clean = CleanName(id);
    // When both clean to nothing the result is empty, and callers then make or remove no shortcut.
    return clean.empty() ? clean : clean + L".lnk";
}

std::wstring GameShortcutTarget(const std::wstring& installFolder, const std::wstring& lnkApp)
{
    // Only an absolute install folder yields a target; a relative one would resolve against the
    // current directory.
    if (installFolder.empty() || !IsAbsoluteFolder(installFolder))
        return std::wstring();
    // A separator is added so that ResolveListedName always gets a folder ending in one.
    const std::wstring folder = IsPathSeparator(installFolder.back()) ? installFolder : installFolder + L"\\";
    return ResolveListedName(folder, lnkApp);
}

bool SaveDesktopShortcut(const DesktopFolders& folders, const std::wstring& name, const std::wstring& id,
                         const ShellLinkDetails& link, const std::wstring& ownFolder)
{
    const std::wstring fileName = ShortcutFileName(name, id);
    if (fileName.empty() || folders.saveIn.empty())
        return false;
    // Old copies are removed first, so a shortcut the client made earlier is replaced instead of
    // blocking the save.
    RemoveShortcutFiles(folders, fileName, ownFolder);
    const std::wstring path = InFolder(folders.saveIn, fileName);
    // What still stands there is someone else's.
    if (FileExists(path) || IsLinkedName(path))
        return false;
    return WriteShellLink(path, link);
}

ShellLinkDetails GameShortcut(const std::wstring& installFolder, const std::wstring& lnkApp)
{
    ShellLinkDetails link;
    link.target = GameShortcutTarget(installFolder, lnkApp);
    // With no target the details stay empty; otherwise the working folder is the target's folder.
    if (!link.target.empty())
        link.workingFolder = GetFolderPart(link.target);
    return link;
}

void DeleteDesktopShortcuts(const DesktopFolders& folders, const std::wstring& name, const std::wstring& id,
                            const std::wstring& ownFolder)
{
    const std::wstring fileName = ShortcutFileName(name, id);
    // Nothing is removed when neither the name nor the id gives a file name.
    if (!fileName.empty())
        RemoveShortcutFiles(folders, fileName, ownFolder);
}
