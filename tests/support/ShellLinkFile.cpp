/*
 * Reads and writes shell link files through the shell's IShellLinkW object and its IPersistFile
 * interface. Each call initialises COM as an apartment-threaded thread, releases the interfaces it
 * obtained, and uninitialises only when its own initialisation succeeded. ReadShellLinkFile
 * returns a ShellLinkContents whose read flag is false unless the file loaded; WriteShellLinkFile
 * sets only the target before saving.
 */
#include "ShellLinkFile.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

ShellLinkContents ReadShellLinkFile(const std::wstring& path)
{
    ShellLinkContents contents;
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    // The chain stops at its first failure. The attribute check makes a missing file give read ==
    // false without calling Load.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
        wchar_t text[MAX_PATH * 2] = {};
        // SLGP_RAWPATH returns the target as stored, without expanding environment strings.
        if (SUCCEEDED(link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH)))
            contents.target = text;
        text[0] = 0;
        if (SUCCEEDED(link->GetArguments(text, MAX_PATH * 2)))
            contents.arguments = text;
        text[0] = 0;
        if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH * 2)))
            contents.workingFolder = text;
        text[0] = 0;
        // The icon index is written straight into contents by the call.
        if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH * 2, &contents.iconIndex)))
            contents.icon = text;
        // Set once the file loaded, even when some of the getters above failed.
        contents.read = true;
    }
    if (file)
        file->Release();
    if (link)
        link->Release();
    // S_FALSE (already initialised) also counts as success and needs a matching CoUninitialize;
    // RPC_E_CHANGED_MODE does not.
    if (SUCCEEDED(started))
        CoUninitialize();
    return contents;
}

bool WriteShellLinkFile(const std::wstring& path, const std::wstring& target)
{
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    // Only the target path is set. Save with TRUE makes the saved file the link's current file.
    const bool saved = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                                  reinterpret_cast<void**>(&link))) &&
                       SUCCEEDED(link->SetPath(target.c_str())) &&
                       SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                       SUCCEEDED(file->Save(path.c_str(), TRUE));
    if (file)
        file->Release();
    if (link)
        link->Release();
    if (SUCCEEDED(started))
        CoUninitialize();
    return saved;
}
