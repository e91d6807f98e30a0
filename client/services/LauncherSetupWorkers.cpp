/*
 * Keeps a note in config.ini of the outside installer a task started, under "setup_process" in the
 * item's section, so a later start can look for its end. RunInstallerToEnd starts the program,
 * notes it and waits. FindNotedInstaller reopens the noted process and checks its creation time
 * against the note. ForgetStartedInstaller erases the note only while it still holds the given
 * text. Writing a note and comparing then erasing one run under the same lock.
 */
#include "services/LauncherSetupWorkers.h"

#include "services/CritLock.h"
#include "services/ProfileValue.h"
#include "services/SessionData.h"
#include "services/WriteLogFile.h"

#include <cwchar>

namespace {

constexpr wchar_t kInstallerKey[] = L"setup_process";

// A note is forgotten only as long as it is the one read: no task of this
// client notes its installer in between.
CCritLock g_noteLock;

// "<process id> <creation time>": the id alone may name a later process.
std::wstring ProcessText(HANDLE process)
{
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return std::wstring();
    // Joins the two 32-bit halves into one value; the note is the decimal id, a blank, then this
    // number. If GetProcessTimes fails the text is empty and no note is written.
    const uint64_t start = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    return std::to_wstring(GetProcessId(process)) + L" " + std::to_wstring(start);
}

void WriteInstallerValue(const std::wstring& section, const wchar_t* value)
{
    // A nullptr value makes WritePrivateProfileStringW delete the key.
    WritePrivateProfileStringW(section.c_str(), kInstallerKey, value, g_sessionData.GetConfigIniPath().c_str());
}

}  // namespace

std::wstring NoteStartedInstaller(const std::wstring& section, HANDLE process)
{
    // ProcessText runs before the lock; only the write is guarded.
    const std::wstring text = ProcessText(process);
    CCritLockGuard notes(&g_noteLock);
    if (!text.empty())
        WriteInstallerValue(section, text.c_str());
    return text;
}

void ForgetStartedInstaller(const std::wstring& section, const std::wstring& note)
{
    CCritLockGuard notes(&g_noteLock);
    // Erased only when the stored text equals this task's note, so a newer note on the same
    // section stays. An empty or missing note erases nothing.
    if (!note.empty() && ReadProfileValue(g_sessionData.GetConfigIniPath(), section, kInstallerKey) == note)
        WriteInstallerValue(section, nullptr);
}

NotedInstaller FindNotedInstaller(const std::wstring& section, HANDLE& process, std::wstring& note)
{
    process = nullptr;
    const std::wstring noted =
        ReadProfileValue(g_sessionData.GetConfigIniPath(), section, kInstallerKey).value_or(std::wstring());
    note = noted;
    if (noted.empty())
        return NotedInstaller::kNone;
    // wcstoul stops at the blank. A text without leading digits gives 0, which is never opened and
    // reads as ended.
    const DWORD id = static_cast<DWORD>(std::wcstoul(noted.c_str(), nullptr, 10));
    // SYNCHRONIZE allows the zero wait; the limited query right allows GetProcessTimes.
    const HANDLE opened = id == 0 ? nullptr : OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (opened == nullptr)
        return NotedInstaller::kEnded;
    // A reused id has another creation time and reads as ended, as does a process that has exited.
    // Only for kRunning is the handle kept, and the caller then owns it.
    if (ProcessText(opened) != noted || WaitForSingleObject(opened, 0) == WAIT_OBJECT_0) {
        CloseHandle(opened);
        return NotedInstaller::kEnded;
    }
    process = opened;
    return NotedInstaller::kRunning;
}

bool RunInstallerToEnd(const std::wstring& program, const TaskProgress& progress, const std::wstring& section,
                       std::wstring& note)
{
    note.clear();
    if (IsTaskCancelled(progress))
        return false;
    // CreateProcessW may modify the command line it is given, so it gets a writable buffer, here
    // empty.
    wchar_t commandLine[512] = {};
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        WRITE_LOG_FORMAT(L"cannot start the installer \"%s\": %lu", program.c_str(), GetLastError());
        // A failed start returns true, like an ended run; note stays empty and only the log
        // records it.
        return true;
    }
    CloseHandle(process.hThread);
    // The note text is returned to the caller for a later ForgetStartedInstaller.
    note = NoteStartedInstaller(section, process.hProcess);
    const bool ended = WaitForProcessEnd(process.hProcess);
    CloseHandle(process.hProcess);
    if (!ended)
        WRITE_LOG_FORMAT(L"the installer \"%s\" still runs as the client ends: the next start looks for its end",
                         program.c_str());
    // False after a cancel before the start, or when the wait returns before the end; the note
    // then stays in config.ini for FindNotedInstaller.
    return ended;
}
