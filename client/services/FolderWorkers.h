#pragma once
// Slow file-system and process waits of the main window, kept off its thread:
// removing an uninstalled game's or plug-in's install folder, and waiting for an
// accelerator program's installer or uninstaller to end. Each worker's only way
// back is one call on the main window's queue. Started with
// &DeleteFolderThread<g_mainWnd> and so on (WindowCalls.h).

#include "services/FolderTree.h"
#include "services/ItemFolderRecords.h"
#include "services/ItemRecords.h"
#include "services/WindowCalls.h"
#include "services/WindowMultiThreadManager.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What an uninstall removes from an install folder.
enum class RemovalMode
{
    kWholeFolder,  // what the lists of the plug-ins there name, all of them together: plug-ins share their folder
    kGameEntries,  // only what the game's package put there: a game's folder may hold anything else
};

class CRemovalOutcome;

struct FolderDeletionParam
{
    std::wstring keep;    // the downloaded package, which stays
    std::wstring folder;  // ending with "\"
    RemovalMode mode = RemovalMode::kWholeFolder;
    uint32_t gameId = 0;                    // whose entries go, with kGameEntries
    uint32_t removal = 0;                   // the window's own number of the removal, handed back at its end
    RecordedFolders otherItems;             // what config.ini records for the items that are not removed
    std::vector<std::wstring> taskFolders;  // the folders that running tasks write
    // kWholeFolder: the lists of the plug-ins that go, wherever config.ini
    // records them (those in the folder are read anyway); one missing is told.
    std::vector<std::wstring> pluginLists;
    // kGameEntries: the lists of the other installed games: one at or above
    // the folder that is missing leaves every file unknown.
    std::vector<std::wstring> otherGameLists;
    // kWholeFolder: the other installed plug-ins by id, with the folders that
    // config.ini records for them: those at or below the folder go with it,
    // their lists too. Placed by the worker: a folder on a share may take
    // long to answer.
    std::map<int, std::wstring> otherPlugins;
    // Where the worker leaves its end for the window to wait on; none: no
    // one waits.
    std::shared_ptr<CRemovalOutcome> outcome;
};

// How much of the item a removal took.
enum class RemovalResult
{
    kAllGone,         // everything that should go went
    kSomeStayed,      // the item went, some files stayed behind that no list of it names
    kListedStayed,    // cut short (a stop, a file in use): its list names what stayed, the item stays installed
    kNothingRemoved,  // refused, not known or stopped first: the item is as installed as before
};

// The end of a removal, as its worker hands it back.
struct RemovalEnd
{
    uint32_t removal = 0;  // as given in FolderDeletionParam
    std::wstring folder;   // as given
    RemovalResult result = RemovalResult::kAllGone;
    std::wstring message;   // for the user; empty with kAllGone
    std::set<int> plugins;  // of otherPlugins, those that went with the folder
    // kListedStayed of plug-ins: those whose lists stay, naming what stayed;
    // they stay installed, the others of the folder went.
    std::set<int> pluginsStaying;
};

// The end of one removal as its worker leaves it, for the window to take on
// its own thread without the call queue: an exit that comes while the
// removal runs looks here for its end, after the queue has stopped.
class CRemovalOutcome
{
public:
    CRemovalOutcome();
    ~CRemovalOutcome();
    CRemovalOutcome(const CRemovalOutcome&) = delete;
    CRemovalOutcome& operator=(const CRemovalOutcome&) = delete;

    // The worker, once: the end, then (on every way out) the close, which
    // ends the wait.
    void Set(const RemovalEnd& end);
    void Close();
    // Whether the worker has closed it; never waits.
    bool IsClosed() const;
    // Once closed, its end, or none when the worker ended without one (its
    // memory ran out); none while the worker runs.
    std::optional<RemovalEnd> End() const;

private:
    HANDLE m_closed;                  // manual-reset event
    std::optional<RemovalEnd> m_end;  // written before m_closed is set
};

// The message of OnDeleteFilesFailed naming the install folder, and what
// stayed in it when that is known.
std::wstring DeleteFailedMessage(const std::wstring& folder, const std::vector<std::wstring>& left = {});

// The message of a removal that its worker's stop cut short, with the number
// of listed files that it did not delete.
std::wstring RemovalStoppedMessage(const std::wstring& folder, size_t filesLeft);

// Waits until the process has ended or the worker is asked to stop; true when
// the process ended (or the handle cannot be waited on).
bool WaitForProcessEnd(HANDLE process);

// True when the folder is the running program's own folder or holds it: an
// item's install folder may never take the client with it.
bool HoldsProgramFolder(const std::wstring& folder);

// Why the folder may not be removed, as the user is told before anything is
// touched (IsDeletableFolder, HoldsProgramFolder, IsClientDataPlace); empty
// when it may.
std::wstring RemovalRefusal(const std::wstring& folder);

// What the user is told when a removal could not even begin: nothing went.
std::wstring RemovalNotStartedMessage(const std::wstring& folder);

// Removes what the parameter says; the message says what stayed that
// should have gone, or why nothing went. Asked to stop (IsRemovalStopped),
// it ends between two files, of its preparation too, and says what it took:
// kNothingRemoved when it stopped in its preparation, kListedStayed with the
// lists kept for what is left while a listed file stays; what it did not
// reach is no failure, and a stop that left no listed file ends as one that
// came after the last file.
RemovalEnd RemoveInstalledItem(const FolderDeletionParam& removal);
// The same, leaving the end in the removal's outcome, which it closes
// however it returns.
RemovalEnd RemoveAndLeaveOutcome(const FolderDeletionParam& removal);

// Parameter: heap FolderDeletionParam, freed here. Reports its end exactly
// once with a heap RemovalEnd naming the removal and the folder as they were
// given (and leaves it in the parameter's outcome): OnFolderDeleted (end, 0)
// when everything that should go went, OnDeleteFilesFailed (end, 0) with its
// message when something stayed, the whole folder included when it is
// refused (RemovalRefusal). Once the session it was started in has ended,
// OnFolderDeletedAfterSession (end, 0) comes in place of either. A worker
// stopped on the way queues nothing.
template <auto& MainWnd>
void DeleteFolderThread(void* param)
{
    using Wnd = WindowOf<MainWnd>;
    const FolderDeletionParam removal = *std::unique_ptr<FolderDeletionParam>(static_cast<FolderDeletionParam*>(param));
    auto end = std::make_unique<RemovalEnd>(RemoveAndLeaveOutcome(removal));
    if (CWindowMultiThreadManager::IsStopRequested())
        return;
    const bool allGone = end->result == RemovalResult::kAllGone;
    QueueCall(MainWnd, allGone ? &Wnd::OnFolderDeleted : &Wnd::OnDeleteFilesFailed, std::move(end), 0,
              &Wnd::OnFolderDeletedAfterSession);
}

// Closes the record's process handle once the process has ended and hands the
// record to the handler, which frees it; once the session the wait was
// started in has ended, to `afterSession` in its place. A worker stopped
// first closes the handle and frees the record itself (never the row's item
// it points to).
template <auto& MainWnd>
void WaitProcessThenQueue(void* param, WindowHandler<WindowOf<MainWnd>> handler,
                          WindowHandler<WindowOf<MainWnd>> afterSession)
{
    std::unique_ptr<ProcessWaitParam> record(static_cast<ProcessWaitParam*>(param));
    const bool ended = WaitForProcessEnd(record->process);
    if (record->process)
        CloseHandle(record->process);
    record->process = nullptr;
    if (ended)
        QueueCall(MainWnd, handler, std::move(record), 0, afterSession);
}

// Parameter: heap ProcessWaitParam of an accelerator's uninstaller.
template <auto& MainWnd>
void WaitUninstallThread(void* param)
{
    WaitProcessThenQueue<MainWnd>(param, &WindowOf<MainWnd>::OnJiasuqiUninstallerExited,
                                  &WindowOf<MainWnd>::OnJiasuqiUninstallerExitedAfterSession);
}

// Parameter: heap ProcessWaitParam of an accelerator's installer.
template <auto& MainWnd>
void WaitInstallThread(void* param)
{
    WaitProcessThenQueue<MainWnd>(param, &WindowOf<MainWnd>::OnJiasuqiInstallerExited,
                                  &WindowOf<MainWnd>::OnJiasuqiInstallerExitedAfterSession);
}
