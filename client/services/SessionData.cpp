/*
 * Keeps the process-wide session. Each user and service field is copied in or out under one field
 * lock. The config.ini path is worked out and its file created once, and game and plug-in folders
 * are read from sections of that file. Under a separate task lock, a registry maps worker thread
 * ids to run flags. A window may ExpectTask before a worker runs; the worker then joins or sets
 * its entry and removes it before freeing its record. FindTaskFlag hands out a TaskFlagRef that
 * holds the task lock while a caller clears a flag.
 */
#include "services/SessionData.h"

#include "services/FileUtil.h"
#include "services/ItemFolderRecords.h"
#include "services/ProfileValue.h"

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>

namespace {
// The returned copy is made before the guard's destructor runs, so a concurrent write is never
// seen half done.
template <class Text>
Text ReadLocked(CCritLock& lock, const Text& field)
{
    CCritLockGuard guard(&lock);
    return field;
}

template <class Text>
void WriteLocked(CCritLock& lock, Text& field, const Text& value)
{
    CCritLockGuard guard(&lock);
    field = value;
}

// The profile functions keep a file that starts with the UTF-16 byte-order
// mark in UTF-16, and any other in the system's ANSI code page, which loses
// every folder name outside it (Chinese names on most systems). A file that
// exists already stays as it is.
void CreateUnicodeProfile(const std::wstring& path)
{
    // CREATE_NEW fails when the file is already there, so an existing profile keeps its encoding;
    // any other failure also passes silently.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const unsigned char byteOrderMark[] = {0xFF, 0xFE};
    DWORD written = 0;
    WriteFile(file, byteOrderMark, sizeof(byteOrderMark), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

std::string CSessionData::GetUserIdOrZero()
{
    std::string userId = ReadLocked(m_fieldLock, m_userId);
    return userId.empty() ? "0" : userId;
}

void CSessionData::SetUserId(const std::string& userId) { WriteLocked(m_fieldLock, m_userId, userId); }
std::string CSessionData::GetToken() { return ReadLocked(m_fieldLock, m_token); }
void CSessionData::SetToken(const std::string& token) { WriteLocked(m_fieldLock, m_token, token); }
std::string CSessionData::GetUsername() { return ReadLocked(m_fieldLock, m_username); }
void CSessionData::SetUsername(const std::string& username) { WriteLocked(m_fieldLock, m_username, username); }
std::string CSessionData::GetSoftwareId() { return ReadLocked(m_fieldLock, m_softwareId); }
void CSessionData::SetSoftwareId(const std::string& softwareId) { WriteLocked(m_fieldLock, m_softwareId, softwareId); }
std::string CSessionData::GetSoftwareUsername() { return ReadLocked(m_fieldLock, m_softwareUsername); }

void CSessionData::SetSoftwareUsername(const std::string& softwareUsername)
{
    WriteLocked(m_fieldLock, m_softwareUsername, softwareUsername);
}

std::string CSessionData::GetIsOverseas() { return ReadLocked(m_fieldLock, m_isOverseas); }
void CSessionData::SetIsOverseas(const std::string& isOverseas) { WriteLocked(m_fieldLock, m_isOverseas, isOverseas); }
bool CSessionData::GetIsFirst() { return ReadLocked(m_fieldLock, m_isFirst); }
void CSessionData::SetIsFirst(bool isFirst) { WriteLocked(m_fieldLock, m_isFirst, isFirst); }
std::wstring CSessionData::GetService() { return ReadLocked(m_fieldLock, m_service); }
void CSessionData::SetService(const std::wstring& service) { WriteLocked(m_fieldLock, m_service, service); }
std::wstring CSessionData::GetUploadPlugins() { return ReadLocked(m_fieldLock, m_uploadPlugins); }

void CSessionData::SetUploadPlugins(const std::wstring& uploadPlugins)
{
    WriteLocked(m_fieldLock, m_uploadPlugins, uploadPlugins);
}

uint32_t CSessionData::MakeReportCode(uint32_t reportType, uint32_t opType, uint32_t opStatus, uint32_t objectId)
{
    // Example: (0, 1, 1, 0) formats as "110110" and gives 110110. The numbers are joined with no
    // separator. Any text above ten digits exceeds UINT32_MAX, so strtoull's result, ULLONG_MAX
    // when it overflows, is clamped to UINT32_MAX.
    char text[32];
    snprintf(text, sizeof(text), "%s%u%u%u%u", "11", reportType, opType, opStatus, objectId);
    const unsigned long long value = strtoull(text, nullptr, 10);
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

std::wstring CSessionData::GetConfigIniPath()
{
    // The lock covers the first call's creation, so two threads cannot both create the folder and
    // file; later calls only return the kept path and never remake a deleted folder.
    CCritLockGuard guard(&m_fieldLock);
    if (m_configIniPath.empty()) {
        m_configIniPath = ConfigIniPath();
        CreateFolderTree(GetFolderPart(m_configIniPath) + L"\\");
        CreateUnicodeProfile(m_configIniPath);
    }
    return m_configIniPath;
}

std::optional<std::wstring> CSessionData::ReadConfigValue(const wchar_t* sectionFormat, int id, const wchar_t* key)
{
    wchar_t section[32];
    swprintf(section, 32, sectionFormat, id);
    return ReadProfileValue(GetConfigIniPath(), section, key);
}

std::wstring CSessionData::ReadInstallPath(const wchar_t* sectionFormat, int id)
{
    // An unreadable install folder is no reason to take the download folder.
    const std::optional<std::wstring> installPath = ReadConfigValue(sectionFormat, id, L"install_path");
    // No value (the read failed) gives empty at once; a non-empty value is taken; only an empty
    // install_path falls back to the "path" key.
    if (!installPath || !installPath->empty())
        return installPath.value_or(std::wstring());
    return ReadConfigValue(sectionFormat, id, L"path").value_or(std::wstring());
}

std::wstring CSessionData::GetGamePath(int gameId)
{
    return ReadConfigValue(L"game_%d", gameId, L"path").value_or(std::wstring());
}
std::wstring CSessionData::GetGameInstallPath(int gameId) { return ReadInstallPath(L"game_%d", gameId); }
std::wstring CSessionData::GetPluginPath(int pluginId)
{
    return ReadConfigValue(L"plugin_%d", pluginId, L"path").value_or(std::wstring());
}
std::wstring CSessionData::GetPluginInstallPath(int pluginId) { return ReadInstallPath(L"plugin_%d", pluginId); }

void CSessionData::SetTask(DWORD threadId, volatile uint8_t* runFlag, const TaskItem& item)
{
    CCritLockGuard guard(&m_taskLock);
    m_tasks[threadId] = TaskEntry{runFlag, item};
}

void CSessionData::ExpectTask(DWORD threadId, const TaskItem& item)
{
    CCritLockGuard guard(&m_taskLock);
    // A reused thread id may still carry the mark of an earlier task stopped before it began;
    // dropping it keeps the new task from being refused.
    m_stoppedBeforeStart.erase(threadId);
    TaskEntry& entry = m_tasks[threadId];
    entry = TaskEntry{nullptr, item};
    // Set only once the entry sits in the map: std::map nodes do not move, so the flag keeps this
    // address until erase, and a Clear or PopFirstTask write turns startFlag from 1 to 0.
    entry.runFlag = &entry.startFlag;
}

bool CSessionData::JoinTask(DWORD threadId, volatile uint8_t* runFlag, const TaskItem& item)
{
    CCritLockGuard guard(&m_taskLock);
    // An entry still pointing at its own cleared startFlag was cancelled through FindTaskFlag; one
    // PopFirstTask took out left its id in m_stoppedBeforeStart. Either way the worker's flag is
    // cleared and false returned.
    const auto expected = m_tasks.find(threadId);
    const bool cancelled = expected != m_tasks.end() && expected->second.runFlag == &expected->second.startFlag &&
                           expected->second.startFlag == 0;
    if (m_stoppedBeforeStart.erase(threadId) != 0 || cancelled) {
        if (cancelled)
            m_tasks.erase(expected);
        *runFlag = 0;
        return false;
    }
    m_tasks[threadId] = TaskEntry{runFlag, item};
    return true;
}

void CSessionData::RemoveTask(DWORD threadId)
{
    CCritLockGuard guard(&m_taskLock);
    m_tasks.erase(threadId);
}

TaskFlagRef::TaskFlagRef(CCritLock& lock) : m_lock(&lock) { m_lock->Enter(); }

// The moved-from ref gives up the lock so only one destructor leaves it; returning a ref by value
// may use this constructor.
TaskFlagRef::TaskFlagRef(TaskFlagRef&& other) noexcept
    : m_lock(other.m_lock), m_flag(other.m_flag), m_threadId(other.m_threadId)
{
    other.m_lock = nullptr;
}

TaskFlagRef::~TaskFlagRef()
{
    if (m_lock)
        m_lock->Leave();
}

void TaskFlagRef::Clear() const
{
    if (m_flag)
        *m_flag = 0;
}

TaskFlagRef CSessionData::FindTaskFlag(DWORD threadId)
{
    // The ref enters the task lock here and keeps it past the return, so the entry and its flag
    // stay put until the caller drops the ref.
    TaskFlagRef found(m_taskLock);
    auto it = m_tasks.find(threadId);
    if (it != m_tasks.end()) {
        found.m_flag = it->second.runFlag;
        found.m_threadId = threadId;
    }
    return found;
}

TaskFlagRef CSessionData::FindTaskFlag(DWORD threadId, const TaskItem& item)
{
    TaskFlagRef found = FindTaskFlag(threadId);
    // A true ref means the entry exists and the lock is still held, so at() finds it; a different
    // item empties the ref but keeps the lock.
    if (found && !(m_tasks.at(threadId).item == item)) {
        found.m_flag = nullptr;
        found.m_threadId = 0;
    }
    return found;
}

TaskFlagRef CSessionData::FindTaskFlag(const TaskItem& item)
{
    TaskFlagRef found(m_taskLock);
    for (const auto& [threadId, entry] : m_tasks) {
        if (entry.item == item) {
            found.m_flag = entry.runFlag;
            found.m_threadId = threadId;
            break;
        }
    }
    return found;
}

size_t CSessionData::GetTaskCount()
{
    CCritLockGuard guard(&m_taskLock);
    return m_tasks.size();
}

DWORD CSessionData::PopFirstTask()
{
    CCritLockGuard guard(&m_taskLock);
    if (m_tasks.empty())
        return 0;
    // The map is ordered, so begin() is the smallest thread id; its flag is cleared before the
    // entry goes.
    auto first = m_tasks.begin();
    const DWORD threadId = first->first;
    *first->second.runFlag = 0;
    // A task that has not begun yet learns of its stop as it begins.
    if (first->second.runFlag == &first->second.startFlag)
        m_stoppedBeforeStart.insert(threadId);
    m_tasks.erase(first);
    return threadId;
}

std::wstring CSessionData::GetDefaultGameIcon() { return L"/img/GameIconDef.png"; }
std::wstring CSessionData::GetDefaultPluginIcon() { return L"/img/PluginIconDef.png"; }
std::wstring CSessionData::GetDefaultCategoryIcon() { return L"/img/CategoryInfoIconDef.png"; }
std::wstring CSessionData::GetDefaultCategoryBigIcon() { return L"/img/CategoryInfoBigIconDef.png"; }
std::wstring CSessionData::GetDefaultCategorySlideIcon() { return L"/img/CategoryInfoSlideIconDef.png"; }
std::wstring CSessionData::GetDefaultCategoryLogoIcon() { return L"/img/CategoryInfoLogoIconDef.png"; }
std::wstring CSessionData::GetDefaultCategoryBgIcon() { return L"/img/CategoryInfoBgIconDef.png"; }

std::wstring CSessionData::GetJiasuqiIcon(const std::wstring& softwareId)
{
    // Software ids "1" and "2" pick their own pictures; any other id, empty included, gets the
    // third.
    if (softwareId == L"1")
        return L"/img/ostrel.png";
    if (softwareId == L"2")
        return L"/img/pellinor.png";
    return L"/img/tamsk.png";
}
