#include "HeldLauncherInstaller.h"

#include <tlhelp32.h>

namespace {

constexpr wchar_t kHoldSetting[] = L"CALVERIN_STANDIN_HOLD";
constexpr wchar_t kFolderSetting[] = L"CALVERIN_STANDIN_LAUNCHER_FOLDER";
// The installer file names that the destructor waits on.
constexpr LPCWSTR kInstallerNames[] = {L"NexonLauncherSetup.exe", L"ReflectionNetworkLauncherSetup.exe"};

bool AnyInstallerRuns()
{
    for (LPCWSTR name : kInstallerNames) {
        if (CHeldLauncherInstaller::IsRunning(name))
            return true;
    }
    return false;
}

}  // namespace

CHeldLauncherInstaller::CHeldLauncherInstaller(const std::wstring& launcherFolder)
    : m_holdName(L"CalverinLauncherHold" + std::to_wstring(GetCurrentProcessId())),
      m_hold(CreateEventW(nullptr, TRUE, FALSE, m_holdName.c_str()))
{
    SetEnvironmentVariableW(kHoldSetting, m_holdName.c_str());
    // An empty folder removes the variable, so children get no folder at all.
    SetEnvironmentVariableW(kFolderSetting, launcherFolder.empty() ? nullptr : launcherFolder.c_str());
}

CHeldLauncherInstaller::~CHeldLauncherInstaller()
{
    // Signals first, then checks up to 100 times at 50 ms intervals, about five seconds in all,
    // for the installers to end.
    LetGo();
    // The installers' own ends, before the test's folders go.
    for (int i = 0; i < 100 && AnyInstallerRuns(); ++i)
        Sleep(50);
    CloseHandle(m_hold);
    SetEnvironmentVariableW(kHoldSetting, nullptr);
    SetEnvironmentVariableW(kFolderSetting, nullptr);
}

void CHeldLauncherInstaller::LetGo() const { SetEvent(m_hold); }

bool CHeldLauncherInstaller::IsRunning(LPCWSTR programName, DWORD parentId)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    bool running = false;
    // Stops at the first entry whose parent is parentId and whose file name matches, ignoring
    // case. A failed snapshot counts as not running.
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry))
        running = entry.th32ParentProcessID == parentId && lstrcmpiW(entry.szExeFile, programName) == 0;
    CloseHandle(snapshot);
    return running;
}
