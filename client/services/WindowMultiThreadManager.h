#pragma once
// Runs a window's background work on threads of its own and brings that work to
// an end before the window goes.
//
// Stopping is cooperative: TerminateAll raises the manager's stop request and
// waits until every worker has returned (or its limit has passed: then the
// caller must not free what they use). Workers never get killed where they
// stand, so no lock (the log's, a call queue's, the task registry's) and no heap
// block is ever left owned by a vanished thread. In return every wait a worker
// makes must end on the stop request: the HTTP client's transfers abort by
// themselves, and the workers' own waits use WaitForStop or GetStopEvent.

#include "services/CallStamp.h"
#include "services/CritLock.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class CWindowMultiThreadManager
{
public:
    // A worker: one pointer-sized parameter whose record the worker or the
    // window owns; the manager never reads it.
    typedef void (*ThreadProc)(void* param);

    // Code of a higher layer that every worker thread runs once its procedure
    // has returned, before its manager forgets it; one for the process. The
    // services layer frees its TLS library's per-thread state there, which
    // nothing else frees for a statically linked library.
    typedef void (*ThreadEndHook)();
    static void SetThreadEndHook(ThreadEndHook hook);

    CWindowMultiThreadManager();
    // Stops the workers that are still running (as TerminateAll), so that none
    // of them outlives the maps it removes itself from.
    virtual ~CWindowMultiThreadManager();
    CWindowMultiThreadManager(const CWindowMultiThreadManager&) = delete;
    CWindowMultiThreadManager& operator=(const CWindowMultiThreadManager&) = delete;

    // What a starter hands a worker besides its parameter.
    struct StartOptions
    {
        // The starter's session (and request): every call the worker queues
        // belongs to it, however late the worker gets to run (GivenStamp).
        std::optional<CallStamp> stamp;
        // Runs on the starter's thread with the new worker's id before the
        // worker runs, so that the worker is known wherever it must be from
        // its very start.
        std::function<void(DWORD threadId)> beforeRun;
    };

    // Starts the worker and returns its thread id; 0 when no thread could be
    // made or the manager has been stopped (beforeRun is not called then). A
    // worker whose memory runs out (std::bad_alloc) ends there and is logged;
    // what it would have queued never comes, and the program goes on.
    DWORD StartThread(ThreadProc proc, void* param, const StartOptions& options = {});

#ifdef CALVERIN_TEST_HOOKS
    // Test builds only: from now on, in every manager, each start of these
    // procedures fails as though no thread could be made; an empty list lets
    // every start through again.
    static void RefuseStartsOf(std::vector<ThreadProc> procs);
    // Test builds only: from now on, in every manager, each worker of these
    // procedures waits before its procedure runs until it is let go or its
    // manager stops; an empty list holds no further start.
    static void HoldStartsOf(std::vector<ThreadProc> procs);
    // The thread ids of the workers held now, in the order of their starts.
    static std::vector<DWORD> HeldStarts();
    static void LetGo(DWORD threadId);
#endif

    // Null when the id is not registered.
    ThreadProc GetThreadProc(DWORD threadId);
    void* GetThreadParam(DWORD threadId);

    // Asks every worker to stop and returns once all of them have returned,
    // or once limitMs has passed: true when none runs any more. No worker
    // starts afterwards. Windows call it first in their destructors, without
    // a limit, so that no worker outlives what it uses; the client's end
    // gives one and ends the process as it stands when workers remain.
    bool TerminateAll(DWORD limitMs = INFINITE);
    // Asks every worker to stop and returns at once; no worker starts
    // afterwards.
    void RequestStop();

    // For code running on a worker thread; on any other thread nothing is ever
    // requested, GetStopEvent gives null and WaitForStop is a plain sleep.
    static bool IsStopRequested();
    // The stamp its starter gave the worker; none for a worker given none
    // and on every other thread.
    static std::optional<CallStamp> GivenStamp();
    static HANDLE GetStopEvent();
    // Sleeps up to the given time; true when the sleep ended on a stop request.
    static bool WaitForStop(DWORD milliseconds);

private:
    static unsigned __stdcall ThreadEntry(void* manager);
    // Forgets a worker whose procedure has returned and closes its handle.
    void RemoveThread(DWORD threadId);

    // The three maps and their locks, always taken in this order.
    CCritLock m_handleLock;
    std::map<DWORD, HANDLE> m_handles;
    CCritLock m_procLock;
    std::map<DWORD, ThreadProc> m_procs;
    CCritLock m_paramLock;
    std::map<DWORD, void*> m_params;
    std::map<DWORD, CallStamp> m_stamps;  // under the parameter lock

    std::atomic<bool> m_stopRequested;
    HANDLE m_stopEvent;
};
