#pragma once
// An installed client as far as the removal reads it, laid out in a scratch
// folder: an install folder holding one listed file, the list, and the
// uninstall entry naming the folder. A removal that runs in the test's own
// process reads the list from ListPath(). The entry goes with the object if
// the removal left it. The removal runs as the uninstaller of that folder:
// Origin().

#include "uninstaller/ProgramOrigin.h"
#include "uninstaller/UninstallEntry.h"

#include "ScratchFolder.h"
#include "services/FileUtil.h"

#include <windows.h>

#include <string>

class ScratchInstallation
{
public:
    ScratchInstallation()
    {
        CreateFolderTree(m_scratch.File(L"Calverin\\"));
        m_scratch.WriteFile(L"Calverin\\readme.txt", "x");
        m_listPath = m_scratch.WriteFile(L"uninstall.dat", R"([{"name":"readme.txt"}])");
        const std::wstring program = m_scratch.File(L"Calverin\\uninstall.exe");
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallEntryKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                       static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    ~ScratchInstallation() { DeleteRegKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, KEY_WOW64_32KEY); }
    ScratchInstallation(const ScratchInstallation&) = delete;
    ScratchInstallation& operator=(const ScratchInstallation&) = delete;

    const std::wstring& ListPath() const { return m_listPath; }
    ProgramOrigin Origin() const { return OriginOf(m_scratch.File(L"Calverin\\")); }
    // The listed file and whether it is gone.
    std::wstring ListedFile() const { return m_scratch.File(L"Calverin\\readme.txt"); }
    bool Removed() const { return !FileExists(ListedFile()); }

private:
    ScratchFolder m_scratch;
    std::wstring m_listPath;
};
