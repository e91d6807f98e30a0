#include "services/WindowMultiThreadManager.h"

#include "services/WriteLogFile.h"

#include <process.h>

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace {
// The manager whose worker runs on this thread; null on every other thread.
thread_local CWindowMultiThreadManager* t_manager = nullptr;
// The stamp the worker on this thread was given.
thread_local std::optional<CallStamp> t_stamp;

std::atomic<CWindowMultiThreadManager::ThreadEndHook> g_threadEndHook{nullptr};

// Memory that runs out under one worker ends that worker, with what it held
// unwound, and nothing else: left to itself the exception would end the
// whole program, its windows and every other worker with it.
void RunWorker(CWindowMultiThreadManager::ThreadProc proc, void* param)
{
    try {
        proc(param);
    } catch (const std::bad_alloc&) {
        WRITE_LOG(L"a worker ran out of memory and ended without its result");
    }
}

#ifdef CALVERIN_TEST_HOOKS
CCritLock g_refusedLock;
std::vector<CWindowMultiThreadManager::ThreadProc> g_refusedProcs;

bool IsRefused(CWindowMultiThreadManager::ThreadProc proc)
{
    CCritLockGuard refused(&g_refusedLock);
    return std::find(g_refusedProcs.begin(), g_refusedProcs.end(), proc) != g_refusedProcs.end();
}

CCritLock g_holdLock;
std::vector<CWindowMultiThreadManager::ThreadProc> g_heldProcs;
// Held workers in the order of their starts, each with the event that lets it go.
std::vector<std::pair<DWORD, HANDLE>> g_heldStarts;

void HoldIfAsked(CWindowMultiThreadManager::ThreadProc proc, DWORD threadId)
{
    CCritLockGuard hold(&g_holdLock);
    if (std::find(g_heldProcs.begin(), g_heldProcs.end(), proc) != g_heldProcs.end())
        g_heldStarts.emplace_back(threadId, CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

// On the worker's thread: waits while it is held.
void WaitWhileHeld(HANDLE stopEvent)
{
    HANDLE letGo = nullptr;
    {
        CCritLockGuard hold(&g_holdLock);
        for (const auto& [threadId, event] : g_heldStarts) {
            if (threadId == GetCurrentThreadId())
                letGo = event;
        }
    }
    if (letGo == nullptr)
        return;
    const HANDLE events[] = {letGo, stopEvent};
    WaitForMultipleObjects(2, events, FALSE, INFINITE);
    CCritLockGuard hold(&g_holdLock);
    std::erase_if(g_heldStarts,
                  [](const std::pair<DWORD, HANDLE>& held) { return held.first == GetCurrentThreadId(); });
    CloseHandle(letGo);
}
#endif
}  // namespace

void CWindowMultiThreadManager::SetThreadEndHook(ThreadEndHook hook) { g_threadEndHook = hook; }

CWindowMultiThreadManager::CWindowMultiThreadManager()
    : m_stopRequested(false), m_stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{}

CWindowMultiThreadManager::~CWindowMultiThreadManager()
{
    TerminateAll();
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
}

DWORD CWindowMultiThreadManager::StartThread(ThreadProc proc, void* param, const StartOptions& options)
{
    HANDLE thread = nullptr;
    unsigned threadId = 0;
    {
        // Held across the creation so that TerminateAll either sees the new
        // worker or refuses it.
        CCritLockGuard handles(&m_handleLock);
        if (m_stopRequested)
            return 0;
#ifdef CALVERIN_TEST_HOOKS
        if (IsRefused(proc))
            return 0;
#endif
        thread = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, &CWindowMultiThreadManager::ThreadEntry, this, CREATE_SUSPENDED, &threadId));
        if (!thread)
            return 0;
        CCritLockGuard procs(&m_procLock);
        CCritLockGuard params(&m_paramLock);
        m_handles[threadId] = thread;
        m_procs[threadId] = proc;
        m_params[threadId] = param;
        if (options.stamp)
            m_stamps[threadId] = *options.stamp;
#ifdef CALVERIN_TEST_HOOKS
        HoldIfAsked(proc, threadId);
#endif
    }
    if (options.beforeRun)
        options.beforeRun(threadId);
    // Suspended until now, so the worker's lookups always find its entries.
    ResumeThread(thread);
    return threadId;
}

#ifdef CALVERIN_TEST_HOOKS
void CWindowMultiThreadManager::RefuseStartsOf(std::vector<ThreadProc> procs)
{
    CCritLockGuard refused(&g_refusedLock);
    g_refusedProcs = std::move(procs);
}

void CWindowMultiThreadManager::HoldStartsOf(std::vector<ThreadProc> procs)
{
    CCritLockGuard hold(&g_holdLock);
    g_heldProcs = std::move(procs);
}

std::vector<DWORD> CWindowMultiThreadManager::HeldStarts()
{
    CCritLockGuard hold(&g_holdLock);
    std::vector<DWORD> held;
    for (const auto& start : g_heldStarts)
        held.push_back(start.first);
    return held;
}

void CWindowMultiThreadManager::LetGo(DWORD threadId)
{
    CCritLockGuard hold(&g_holdLock);
    for (const auto& [heldId, event] : g_heldStarts) {
        if (heldId == threadId)
            SetEvent(event);
    }
}
#endif

CWindowMultiThreadManager::ThreadProc CWindowMultiThreadManager::GetThreadProc(DWORD threadId)
{
    CCritLockGuard procs(&m_procLock);
    auto it = m_procs.find(threadId);
    return it == m_procs.end() ? nullptr : it->second;
}

void* CWindowMultiThreadManager::GetThreadParam(DWORD threadId)
{
    CCritLockGuard params(&m_paramLock);
    auto it = m_params.find(threadId);
    return it == m_params.end() ? nullptr : it->second;
}

void CWindowMultiThreadManager::RemoveThread(DWORD threadId)
{
    CCritLockGuard handles(&m_handleLock);
    auto it = m_handles.find(threadId);
    if (it != m_handles.end()) {
        CloseHandle(it->second);
        m_handles.erase(it);
    }
    CCritLockGuard procs(&m_procLock);
    m_procs.erase(threadId);
    CCritLockGuard params(&m_paramLock);
    m_params.erase(threadId);
    m_stamps.erase(threadId);
}

void CWindowMultiThreadManager::RequestStop()
{
    CCritLockGuard handles(&m_handleLock);
    m_stopRequested = true;
    SetEvent(m_stopEvent);
}

bool CWindowMultiThreadManager::TerminateAll(DWORD limitMs)
{
    // Copies of the handles, because each worker closes its own on the way out.
    std::vector<HANDLE> running;
    RequestStop();
    {
        // No worker starts once the stop is asked for: these are all.
        CCritLockGuard handles(&m_handleLock);
        const HANDLE process = GetCurrentProcess();
        for (const auto& [threadId, thread] : m_handles) {
            HANDLE copy = nullptr;
            // A worker cannot wait for its own end.
            if (threadId != GetCurrentThreadId() &&
                DuplicateHandle(process, thread, process, &copy, SYNCHRONIZE, FALSE, 0))
                running.push_back(copy);
        }
    }
    // Waiting without the lock lets the workers remove themselves.
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    bool allEnded = true;
    for (HANDLE thread : running) {
        DWORD wait = INFINITE;
        if (limitMs != INFINITE) {
            const ULONGLONG now = GetTickCount64();
            wait = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        }
        if (WaitForSingleObject(thread, wait) != WAIT_OBJECT_0)
            allEnded = false;
        CloseHandle(thread);
    }
    return allEnded;
}

bool CWindowMultiThreadManager::IsStopRequested() { return t_manager && t_manager->m_stopRequested; }

std::optional<CallStamp> CWindowMultiThreadManager::GivenStamp() { return t_stamp; }

HANDLE CWindowMultiThreadManager::GetStopEvent() { return t_manager ? t_manager->m_stopEvent : nullptr; }

bool CWindowMultiThreadManager::WaitForStop(DWORD milliseconds)
{
    if (!t_manager) {
        Sleep(milliseconds);
        return false;
    }
    return WaitForSingleObject(t_manager->m_stopEvent, milliseconds) == WAIT_OBJECT_0;
}

unsigned __stdcall CWindowMultiThreadManager::ThreadEntry(void* manager)
{
    auto* self = static_cast<CWindowMultiThreadManager*>(manager);
    t_manager = self;
    const DWORD threadId = GetCurrentThreadId();
    ThreadProc proc = self->GetThreadProc(threadId);
    void* param = self->GetThreadParam(threadId);
    {
        CCritLockGuard params(&self->m_paramLock);
        const auto given = self->m_stamps.find(threadId);
        if (given != self->m_stamps.end())
            t_stamp = given->second;
    }
#ifdef CALVERIN_TEST_HOOKS
    WaitWhileHeld(self->m_stopEvent);
#endif
    if (proc)
        RunWorker(proc, param);
    if (const ThreadEndHook hook = g_threadEndHook)
        hook();
    self->RemoveThread(threadId);
    t_manager = nullptr;
    t_stamp.reset();
    return 0;
}
