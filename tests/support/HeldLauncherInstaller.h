#pragma once
// The stand-in launcher installer (tests/refservice/installer) as a test runs
// it through the client: held on an event of the test's own until let go
// (CALVERIN_STANDIN_HOLD), and, when given a folder, installing its launcher
// there (CALVERIN_STANDIN_LAUNCHER_FOLDER). The settings go with the object,
// after a held installer has been let go and has ended.

#include <windows.h>

#include <string>

class CHeldLauncherInstaller
{
public:
    explicit CHeldLauncherInstaller(const std::wstring& launcherFolder = std::wstring());
    ~CHeldLauncherInstaller();
    CHeldLauncherInstaller(const CHeldLauncherInstaller&) = delete;
    CHeldLauncherInstaller& operator=(const CHeldLauncherInstaller&) = delete;

    void LetGo() const;
    // An installer that the process (by default this one) started, of the
    // program name's file, is running: held, it waits for LetGo.
    static bool IsRunning(LPCWSTR programName, DWORD parentId = GetCurrentProcessId());

private:
    std::wstring m_holdName;
    HANDLE m_hold;
};
