/*
 * Finds every other process with the client's executable name through a process snapshot, opens
 * each one, and ends it only when the folder of its program path is surely the install folder by
 * file identity. EndedProcesses keeps the handles of the ended processes so that the wait
 * afterwards can watch them, and closes them only when it goes out of scope. The wait shares one
 * deadline across all the processes and stops early on the worker thread's stop event.
 */
#include "uninstaller/ClientProcesses.h"

#include "services/FileUtil.h"
#include "services/PathOwners.h"
#include "services/SafeNames.h"
#include "services/WindowMultiThreadManager.h"

#include <tlhelp32.h>

#include <vector>

namespace {

// The longest path the system gives a program ("\\?\" paths).
constexpr size_t kLongestPath = 32768;

// The full path of the process's program, however long; empty when it
// cannot be told.
std::wstring ProgramPathOf(HANDLE process)
{
    // Starts at MAX_PATH and doubles after each ERROR_INSUFFICIENT_BUFFER: 260, 520 and so on up
    // to 33280. A failure at that size returns an empty string.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = static_cast<DWORD>(buffer.size());
        // On input, length is the buffer's capacity; on success it holds the characters written,
        // without the terminator.
        if (QueryFullProcessImageNameW(process, 0, buffer.data(), &length))
            return std::wstring(buffer.data(), length);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= kLongestPath)
            return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
}

// Handles of the ended processes, to wait on, closed with the object.
class EndedProcesses
{
public:
    EndedProcesses() = default;
    ~EndedProcesses()
    {
        for (HANDLE process : m_handles)
            CloseHandle(process);
    }
    EndedProcesses(const EndedProcesses&) = delete;
    EndedProcesses& operator=(const EndedProcesses&) = delete;

    // Ends the process when its program lies in the folder.
    void EndIfIn(DWORD processId, const FileIdentity& folder)
    {
        HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
        if (!process)
            return;
        FileIdentity programFolder;
        const std::wstring program = ProgramPathOf(process);
        // When any test fails, the handle is closed and the process keeps running.
        if (!program.empty() && IdentityOf(GetFolderPart(program), programFolder) &&
            programFolder.Is(folder, Sameness::kCertain) && TerminateProcess(process, 0))
            m_handles.push_back(process);
        else
            CloseHandle(process);
    }

    void WaitUntilGone(DWORD limitMs) const
    {
        // For example, with a 5000 ms limit and a first process that takes 3000 ms to exit, the
        // next one is waited on for at most 2000 ms.
        const ULONGLONG deadline = GetTickCount64() + limitMs;
        for (HANDLE process : m_handles) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return;
            // Without a stop event, only the process handle is waited on. Index 1 signalled means
            // a stop was requested.
            const HANDLE stop = CWindowMultiThreadManager::GetStopEvent();
            const HANDLE handles[2] = {process, stop};
            const DWORD result =
                WaitForMultipleObjects(stop ? 2 : 1, handles, FALSE, static_cast<DWORD>(deadline - now));
            if (result == WAIT_OBJECT_0 + 1)
                return;
        }
    }

    int Count() const { return static_cast<int>(m_handles.size()); }

private:
    std::vector<HANDLE> m_handles;
};

// Calls found with the id of every other process named so; false when no
// snapshot could be taken.
template <class Found>
bool WalkProcessesNamed(const std::wstring& name, Found found)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID != GetCurrentProcessId() && SameFileName(entry.szExeFile, name))
            found(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return true;
}

}  // namespace

int EndClientsOf(const std::wstring& installFolder, DWORD waitLimitMs)
{
    FileIdentity folder;
    // A zero volume means the folder could not be placed on a volume, so nothing can be compared
    // with it.
    if (!IdentityOf(installFolder, folder) || folder.volume == 0)
        return 0;
    EndedProcesses ended;
    const bool walked =
        WalkProcessesNamed(kClientProgramName, [&](DWORD processId) { ended.EndIfIn(processId, folder); });
    if (!walked)
        return 0;
    ended.WaitUntilGone(waitLimitMs);
    // Counts the processes that were terminated, whether or not the wait saw them exit.
    return ended.Count();
}
