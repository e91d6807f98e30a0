#pragma once
// The two catalogue games whose package is the installer of an outside game
// launcher that another game needs: game 13 installs the Nexon launcher (for
// game 12), game 16 the ReflectionNetworkLauncher (for game 15). The package is
// fetched and checked exactly as a game's (DownloadTasks.h); after a good digest
// the worker runs the installer, waits until it has ended and queues the
// launcher's handler as a call of the session of the start, which looks for
// the installed launcher; once that session has ended (a sign-out while the
// installer ran), its after-session handler records the launcher in its
// place, without a word. Started with
// &NexonLauncherSetupThread<g_mainWnd> or &ReflectionLauncherSetupThread<g_mainWnd>.
//
// An installer may outlive the client (the exit gives up the wait, a kill
// ends it): it is noted in the launcher game's section of config.ini from
// its start until the launcher's handler has taken its end, and the next
// start finishes it (FinishLeftLauncherSetupThread).

#include "services/DownloadTasks.h"
#include "services/FolderWorkers.h"
#include "services/ItemRecords.h"
#include "services/ProfileValue.h"
#include "services/WindowCalls.h"

#include <windows.h>

#include <memory>
#include <string>

// The installer process that the launcher game's task started, noted in
// the game's section (its process id and creation time, so that a later
// process of the same id is not taken for it); gives the note, empty when
// none could be made. Forgotten once the launcher's handler has taken its
// end, and only while the section notes that installer: a later task's
// installer noted since stays noted.
std::wstring NoteStartedInstaller(const std::wstring& section, HANDLE process);
void ForgetStartedInstaller(const std::wstring& section, const std::wstring& note);

// What became of the installer that the section notes.
enum class NotedInstaller
{
    kNone,     // none is noted
    kRunning,  // process: a handle to wait on, which the caller closes
    kEnded,
};
// note: the section's note, for ForgetStartedInstaller.
NotedInstaller FindNotedInstaller(const std::wstring& section, HANDLE& process, std::wstring& note);

// Runs the program with no arguments, notes it in the section and waits until
// it has ended; false when the task was stopped before the start (nothing
// runs then) or the window is going before the end (the wait is given up, it
// stays noted and the log says so). Once started, the installer goes on by
// itself whatever happens to its task: a cancel, or a stop at the end of its
// session, ends no wait, as its end is what says whether the launcher is
// there. A program that cannot be started counts as ended at once. note:
// the installer's note, empty when none was made.
bool RunInstallerToEnd(const std::wstring& program, const TaskProgress& progress, const std::wstring& section,
                       std::wstring& note);

// A game download whose last step runs the installer; Launcher names the
// handler that the launcher's end is queued to.
template <class Launcher>
struct LauncherDownloadKind : DownloadKind<GameInfo>
{
    static constexpr bool kRunsInstaller = true;

    // The launcher's end is a call of the session the task was started in,
    // with the installer's note (a heap wide string).
    template <auto& MainWnd>
    static void RunInstaller(GameInfo& record, const std::wstring& localFile, const TaskProgress& progress)
    {
        const CallStamp stamp = WorkerStamp();
        std::wstring note;
        if (RunInstallerToEnd(localFile, progress, ConfigSection(kConfigPrefix, record.game_id), note))
            QueueStampedCall(MainWnd, stamp, Launcher::template Done<WindowOf<MainWnd>>(),
                             std::make_unique<GameInfo>(record), std::make_unique<std::wstring>(note),
                             Launcher::template DoneAfterSession<WindowOf<MainWnd>>());
    }
};

struct NexonLauncher
{
    static constexpr int kGameId = 13;
    template <class Wnd>
    static WindowHandler<Wnd> Done()
    {
        return &Wnd::OnNexonLauncherDone;
    }
    template <class Wnd>
    static WindowHandler<Wnd> DoneAfterSession()
    {
        return &Wnd::OnNexonLauncherDoneAfterSession;
    }
};

struct ReflectionLauncher
{
    static constexpr int kGameId = 16;
    template <class Wnd>
    static WindowHandler<Wnd> Done()
    {
        return &Wnd::OnReflectionLauncherDone;
    }
    template <class Wnd>
    static WindowHandler<Wnd> DoneAfterSession()
    {
        return &Wnd::OnReflectionLauncherDoneAfterSession;
    }
};

// Parameter: heap copy of the launcher row's GameInfo (game 13), freed here.
template <auto& MainWnd>
void NexonLauncherSetupThread(void* param)
{
    std::unique_ptr<GameInfo> record(static_cast<GameInfo*>(param));
    RunDownloadTask<MainWnd, GameInfo, LauncherDownloadKind<NexonLauncher>>(*record);
}

// Parameter: heap copy of the launcher row's GameInfo (game 16), freed here.
template <auto& MainWnd>
void ReflectionLauncherSetupThread(void* param)
{
    std::unique_ptr<GameInfo> record(static_cast<GameInfo*>(param));
    RunDownloadTask<MainWnd, GameInfo, LauncherDownloadKind<ReflectionLauncher>>(*record);
}

// Parameter: none. The launcher's installer that an earlier client noted and
// did not see end: once it has ended (at once when it has already), the
// launcher's after-session handler takes its end, as of an installer that
// outlived its session. A stop on the way leaves it noted for the next start.
template <auto& MainWnd, class Launcher>
void FinishLeftLauncherSetupThread(void*)
{
    const std::wstring id = std::to_wstring(Launcher::kGameId);
    HANDLE process = nullptr;
    std::wstring note;
    const NotedInstaller noted =
        FindNotedInstaller(ConfigSection(DownloadKind<GameInfo>::kConfigPrefix, id), process, note);
    if (noted == NotedInstaller::kNone)
        return;
    if (noted == NotedInstaller::kRunning) {
        const bool ended = WaitForProcessEnd(process);
        CloseHandle(process);
        if (!ended)
            return;
    }
    auto record = std::make_unique<GameInfo>();
    record->game_id = id;
    QueueCall(MainWnd, Launcher::template DoneAfterSession<WindowOf<MainWnd>>(), std::move(record),
              std::make_unique<std::wstring>(note));
}
