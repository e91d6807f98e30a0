#include "services/DownloadTasks.h"

#include "services/AppFolder.h"
#include "services/FileUtil.h"
#include "services/Md5A.h"
#include "services/MsgDispatch.h"
#include "services/SafeNames.h"
#include "services/ShownText.h"
#include "services/UnpackedEntryList.h"
#include "services/Unzipper.h"

#include <algorithm>
#include <cwchar>
#include <set>
#include <vector>

volatile uint32_t g_lastDownloadPostTick = 0;
volatile uint32_t g_lastMd5PostTick = 0;
volatile uint32_t g_lastUnzipPostTick = 0;

namespace {
constexpr DWORD kPostIntervalMs = 1000;
// A phase's start tick lies this far back, so that its first speed figure
// never divides by zero.
constexpr DWORD kPhaseStartBackdateMs = 1100;
// How long one attempt to reach the window's thread may wait before the task
// looks again whether it is being stopped.
constexpr UINT kQueueWaitStepMs = 100;

void StartPhase(TaskProgress& progress)
{
    progress.bytes_on_disk = static_cast<uint32_t>(GetTickCount() - kPhaseStartBackdateMs);
}

// A transfer that ended without error may still have left the file short of
// the size the probe announced: libcurl takes a 200 as long as the part on
// disk for a complete file, and accepts a 206 that stops early. Without an
// announced size there is nothing to hold the file to.
bool HasAnnouncedSize(const std::wstring& localFile, int64_t remoteSize)
{
    return remoteSize < 0 || GetLocalFileSize(localFile) == remoteSize;
}

// Why the unpacking refused an entry's name, as the box goes on after the
// name: the package is at fault, and no reinstall could write it.
const wchar_t* EntryRefusalReason(EntryNameFault fault)
{
    switch (fault) {
    case EntryNameFault::kRefusedCharacter:
        return L"含有Windows文件名中不能使用的字符（* ? \" < > | 或制表符等控制字符），无法解压，安装已停止！";
    case EntryNameFault::kTrimmedFolder:
        return L"中有以空格或句点结尾的文件夹名，Windows无法按此名保存，无法解压，安装已停止！";
    case EntryNameFault::kTooLongName:
        return L"中有超过255个字符的文件名或文件夹名，Windows无法按此名保存，无法解压，安装已停止！";
    default:
        return L"会写到安装目录以外或指向设备，无法解压，安装已停止！";
    }
}
}  // namespace

// An accelerator's installers lie in a folder named by its id's own text:
// "7" and "07" are two programs. Any other id, the service's text, is named
// by its digest, so that no id spells a path, a reserved name or a long one.
std::wstring DownloadKind<JiasuqiInfo>::DownloadFolder(const std::wstring& id)
{
    constexpr size_t kLongestPlainId = 20;
    const bool plainDigits = !id.empty() && id.size() <= kLongestPlainId &&
                             std::all_of(id.begin(), id.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    const std::wstring name = plainDigits ? id : L"id-" + Utf8ToWide(CMd5A().GetStringMd5(WideToUtf8(id)));
    return g_appFolder + L"installers\\" + name + L"\\";
}

void ReportTask(uint32_t kind, uint32_t operation, uint32_t status, uint32_t itemId)
{
    uint32_t code = CSessionData::MakeReportCode(kind, operation, status, itemId);
    BoxReport(kind, operation, status, itemId, code, g_sessionData.GetToken());
}

uint32_t ItemIdOf(const std::wstring& id) { return static_cast<uint32_t>(_wtoi(id.c_str())); }

std::wstring LocalPackagePath(const std::wstring& folder, const std::string& fileUrl)
{
    // A query or fragment addresses the server, not the file.
    const std::string path = fileUrl.substr(0, fileUrl.find_first_of("?#"));
    const std::wstring name = GetFileNamePart(Utf8ToWide(path));
    return IsSafeFileName(name) ? folder + name : std::wstring();
}

bool IsTaskCancelled(const TaskProgress& progress)
{
    return progress.run_flag == 0 || CWindowMultiThreadManager::IsStopRequested();
}

bool TakePostTurn(volatile uint32_t& lastPostTick)
{
    const uint32_t now = GetTickCount();
    if (now - lastPostTick <= kPostIntervalMs)
        return false;
    lastPostTick = now;
    return true;
}

uint32_t PhaseSpeedKb(const TaskProgress& progress, uint64_t done)
{
    const uint32_t elapsedMs = static_cast<uint32_t>(GetTickCount()) - static_cast<uint32_t>(progress.bytes_on_disk);
    if (elapsedMs == 0)
        return 0;
    return static_cast<uint32_t>(done * 1000 / elapsedMs / 1024);
}

bool FetchPackage(TaskProgress& progress, const std::string& url, const std::wstring& folder,
                  const std::wstring& localFile, int64_t remoteSize, DownloadProgressCallback callback)
{
    if (!IsAbsoluteFolder(folder))
        return false;
    const int64_t localSize = static_cast<int64_t>(progress.bytes_on_disk);
    if (localSize == remoteSize)
        return true;
    if (localSize > remoteSize) {
        DeleteFileW(localFile.c_str());
        progress.bytes_on_disk = 0;
    }
    CHttpClient client;
    if (client.DownloadFile(&progress, url.c_str(), localFile, callback, remoteSize))
        return HasAnnouncedSize(localFile, remoteSize);
    // A server that sends only whole files, or refuses the range of this part,
    // would refuse every resume of it for good: the file starts over instead.
    if (!client.RangeRefused() || IsTaskCancelled(progress))
        return false;
    DeleteFileW(localFile.c_str());
    progress.bytes_on_disk = 0;
    return client.DownloadFile(&progress, url.c_str(), localFile, callback, remoteSize) &&
           HasAnnouncedSize(localFile, remoteSize);
}

PhaseOutcome CheckPackageDigest(TaskProgress& progress, const std::wstring& localFile, const std::string& expectedMd5,
                                UnzipProgressCallback callback)
{
    StartPhase(progress);
    const std::string digest = CMd5A().GetFileMd5(localFile, callback, &progress);
    if (!digest.empty() && digest == expectedMd5)
        return PhaseOutcome::kSucceeded;
    // A stopped check has hashed only part of the file.
    if (IsTaskCancelled(progress))
        return PhaseOutcome::kCancelled;
    WRITE_LOG_FORMAT(L"md51:%S,md52:%S", digest.c_str(), expectedMd5.c_str());
    return PhaseOutcome::kFailed;
}

PhaseOutcome UnpackPackage(TaskProgress& progress, const std::wstring& localFile, const std::wstring& installFolder,
                           const std::string& password, UnzipProgressCallback callback, const std::wstring& entryList,
                           std::wstring* refusal)
{
    StartPhase(progress);
    CUnzipper unzipper;
    // A list that cannot be read (or is no file of its own) could not take
    // what the unpacking writes either, and names nothing as the item's own:
    // nothing is written then.
    UnpackedEntries own;
    const EntryListState list = entryList.empty() ? EntryListState::kMissing : ReadEntryList(entryList, own);
    if (list == EntryListState::kUnreadable || list == EntryListState::kNotOwn) {
        WRITE_LOG_FORMAT(L"the entry list %s cannot be read: nothing unpacked", entryList.c_str());
        if (refusal)
            *refusal =
                L"文件清单【" + entryList + L"】已损坏，无法确定哪些是本项已安装的文件，为避免覆盖，安装已停止！";
        return PhaseOutcome::kFailed;
    }
    // A file that another item's list names too is not this item's alone to
    // write over: the other item's version of it stays.
    std::set<std::wstring, FileNameLess> shared;
    for (const std::wstring& name : NamedByOtherItems(installFolder, entryList, own.files))
        shared.insert(name);
    std::vector<std::wstring> ownAlone;
    for (const std::wstring& name : own.files) {
        if (shared.count(name) == 0)
            ownAlone.push_back(name);
    }
    unzipper.SetOwnFiles(ownAlone);
    // A kill may come at any moment of the unpacking: the list names what is
    // about to be written before the first byte is, so that the next install
    // knows what it finds there as its own.
    std::wstring listLike;
    unzipper.SetBeforeWriting([&entryList, &listLike](const UnpackedEntries& planned) {
        listLike = NameLikeAnItemList(planned);
        return listLike.empty() && (entryList.empty() || AddToEntryList(entryList, planned));
    });
    const int result =
        unzipper.Unzip(localFile, installFolder, password.empty() ? nullptr : password.c_str(), callback, &progress);
    // The names below are the package's, tens of thousands of characters at
    // worst: they are cut as every outside text a box shows.
    if (result == CUnzipper::kNotOwnFile) {
        if (refusal)
            *refusal =
                L"【" + ShownText(unzipper.NotOwnFile()) + L"】已存在，它不是本次安装的文件，为避免覆盖，安装已停止！";
        return PhaseOutcome::kFailed;
    }
    if (!listLike.empty()) {
        WRITE_LOG_FORMAT(L"unzip refused %s: it is named like an item's list", listLike.c_str());
        if (refusal)
            *refusal = L"安装包中的【" + ShownText(listLike) +
                       L"】与本程序记录已安装文件的清单同名，为避免改动其他游戏或插件的记录，安装已停止！";
        return PhaseOutcome::kFailed;
    }
    if (result == CUnzipper::kCannotWrite && refusal && !unzipper.RefusedEntry().empty())
        *refusal = L"安装包中的文件名【" + ShownText(unzipper.RefusedEntry()) + L"】" +
                   EntryRefusalReason(unzipper.RefusedEntryFault());
    if (result == CUnzipper::kThroughLink && refusal)
        *refusal = L"【" + ShownText(unzipper.LinkedPath()) +
                   L"】位于安装目录中指向别处的链接之后，为避免写到安装目录以外，安装已停止！";
    if (result == CUnzipper::kCannotWrite && refusal && !unzipper.UnwritableFile().empty())
        *refusal = L"【" + ShownText(unzipper.UnwritableFile()) +
                   L"】无法写入，它可能正被游戏或其他程序使用，请关闭后重新安装！";
    // Also after a failure or a stop: what was written stays there, and the
    // list names that, not what was still to come. An item whose files its
    // list cannot name is not installed: its uninstall would not find them.
    // A file left as it was stays another item's as much as this one's only
    // where that item lists it; the user's stays the user's.
    UnpackedEntries listed = own;
    const UnpackedEntries& written = unzipper.Unpacked();
    listed.files.insert(listed.files.end(), written.files.begin(), written.files.end());
    listed.folders.insert(listed.folders.end(), written.folders.begin(), written.folders.end());
    for (const std::wstring& shared : NamedByOtherItems(installFolder, entryList, unzipper.LeftAsTheyAre()))
        listed.files.push_back(shared);
    const bool isListed = entryList.empty() || WriteEntryList(entryList, listed);
    if (result == CUnzipper::kSuccess && isListed)
        return PhaseOutcome::kSucceeded;
    return IsTaskCancelled(progress) ? PhaseOutcome::kCancelled : PhaseOutcome::kFailed;
}

std::wstring TaskPlaceRefusal(const std::wstring& section, const std::wstring& downloadFolder,
                              const std::wstring& installFolder, const std::wstring& localFile)
{
    for (const std::wstring& folder : {downloadFolder, installFolder}) {
        if (folder.empty())
            continue;
        // A worker's own answer: the profiles as they are now.
        const std::wstring refusal = InstallFolderRefusal(folder, ProfileReading::kAnew);
        if (!refusal.empty())
            return refusal;
    }
    return PackageFileRefusal(section, localFile);
}

std::wstring PackageFileRefusal(const std::wstring& section, const std::wstring& localFile)
{
    if (localFile.empty() || !FileExists(localFile) || IsOwnPackage(section, localFile))
        return std::wstring();
    return L"下载目录中已有同名文件【" + localFile +
           L"】，它不是此项下载留下的安装包，为避免覆盖，请移走该文件或选择其他下载目录！";
}

std::wstring DropOtherPackage(const std::wstring& section, const std::wstring& localFile, int64_t remoteSize,
                              const std::string& md5)
{
    if (!IsOtherPackage(section, localFile, remoteSize, md5) || DeleteFileW(localFile.c_str()) ||
        !FileExists(localFile))
        return std::wstring();
    return L"下载目录中的旧版安装包【" + localFile + L"】无法删除，请关闭使用它的程序或移走该文件后重试！";
}

void WaitForQueuedCalls(HWND window)
{
    // The window answers the wake-up message by running its whole queue, on
    // its own thread, before the send returns.
    while (IsWindow(window) && !CWindowMultiThreadManager::IsStopRequested()) {
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(window, kDispatchFirstMessage, 0, 0, SMTO_NORMAL, kQueueWaitStepMs, &answer) ||
            GetLastError() != ERROR_TIMEOUT)
            return;
    }
}

CRegisteredTask::CRegisteredTask(int32_t kind, void* item, const std::wstring& itemId)
    : m_progress(std::make_unique<TaskProgress>())
{
    m_progress->kind = kind;
    m_progress->item = item;
    m_progress->thread_id = GetCurrentThreadId();
    m_progress->run_flag = 1;
    m_joined = g_sessionData.JoinTask(m_progress->thread_id, &m_progress->run_flag, TaskItem{kind, itemId});
}

void CRegisteredTask::SetSizes(int64_t localSize, int64_t remoteSize)
{
    m_progress->bytes_on_disk = static_cast<uint64_t>(localSize);
    m_progress->total = static_cast<uint64_t>(remoteSize);
}

CRegisteredTask::~CRegisteredTask()
{
    if (m_joined)
        g_sessionData.RemoveTask(m_progress->thread_id);
}
