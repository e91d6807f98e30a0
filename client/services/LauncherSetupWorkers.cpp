#include "services/LauncherSetupWorkers.h"

#include "services/WriteLogFile.h"

#include <windows.h>

namespace {
// The run flag has no event to wait on: it is looked at between waits this long.
constexpr DWORD kRunFlagLookMs = 200;
}  // namespace

bool RunInstallerToEnd(const std::wstring& program, const TaskProgress& progress)
{
    if (IsTaskCancelled(progress))
        return false;
    wchar_t commandLine[512] = {};
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        WRITE_LOG_FORMAT(L"cannot start the installer \"%s\": %lu", program.c_str(), GetLastError());
        return true;
    }
    CloseHandle(process.hThread);
    bool ended = false;
    while (!ended && !IsTaskCancelled(progress))
        ended = WaitForSingleObject(process.hProcess, kRunFlagLookMs) != WAIT_TIMEOUT;
    CloseHandle(process.hProcess);
    return ended;
}
