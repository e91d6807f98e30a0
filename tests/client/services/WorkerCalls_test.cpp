// Workers started on a window's thread manager hand their results back through
// the window's call queue; a real native window on this thread receives them.
#include "DispatchWindow.h"
#include "services/MsgDispatch.h"
#include "ScratchFolder.h"
#include "services/WindowCalls.h"
#include "services/WindowMultiThreadManager.h"
#include "services/WriteLogFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {
// Calls that ran on any probe window, also after that window was destroyed.
std::atomic<int> g_callsRun{0};

// A native window that owns a thread manager and receives worker results as a
// client window does: its destructor stops the workers first.
class CProbeWnd : public CMsgDispatch<CProbeWnd>
{
public:
    // The workers stop before the window goes.
    ~CProbeWnd() override { m_threads.TerminateAll(); }

    HWND GetWindowHandle() const { return m_window.Handle(); }
    CWindowMultiThreadManager& Threads() { return m_threads; }

    // Handlers; the first parameter names a worker, the second its sequence.
    void OnResult(UINT_PTR worker, UINT_PTR sequence)
    {
        ++g_callsRun;
        m_handlerThreads.push_back(GetCurrentThreadId());
        if (worker >= m_received.size())
            m_received.resize(worker + 1);
        m_received[worker].push_back(sequence);
    }
    void OnChainStart(UINT_PTR, UINT_PTR)
    {
        m_order.push_back(1);
        PostMsg(GetWindowHandle(), &CProbeWnd::OnChainEnd, 0, 0);
    }
    void OnChainMiddle(UINT_PTR, UINT_PTR) { m_order.push_back(2); }
    // Adopts both parameters as heap payloads, as a real handler does.
    void OnPayloads(UINT_PTR first, UINT_PTR second);
    void OnChainEnd(UINT_PTR, UINT_PTR) { m_order.push_back(3); }
    // In place of a handler whose call is no longer current; adopts the
    // first parameter as OnPayloads does.
    void OnEnded(UINT_PTR first, UINT_PTR second);

    // The session and the newest game page request that the window takes
    // calls of; stamps of others are no longer current.
    unsigned m_session = 0;
    unsigned m_pageRequest = 0;

    std::vector<std::vector<UINT_PTR>> m_received;
    std::vector<DWORD> m_handlerThreads;
    std::vector<int> m_order;

protected:
    bool IsCurrentCall(const CallStamp& stamp) const override
    {
        return stamp.session == m_session && (stamp.line == RequestLine::kNone || stamp.request == m_pageRequest);
    }

private:
    CDispatchWindow m_window{[this] { DispatchMsgs(); }};
    CWindowMultiThreadManager m_threads;
};

// Runs this thread's message loop until the condition holds; the time limit
// only keeps a broken build from hanging.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 30000)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > limitMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    return true;
}

void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    PumpUntil([&] { return GetTickCount() - start >= ms; });
}

bool WaitUntilForgotten(CWindowMultiThreadManager& threads, DWORD threadId)
{
    return PumpUntil([&] { return threads.GetThreadProc(threadId) == nullptr; });
}

struct PosterParam
{
    CProbeWnd* window;
    UINT_PTR worker;
    int calls;
};

void PostCalls(void* param)
{
    std::unique_ptr<PosterParam> p(static_cast<PosterParam*>(param));
    for (int i = 0; i < p->calls; ++i) {
        p->window->PostMsg(p->window->GetWindowHandle(), &CProbeWnd::OnResult, p->worker, i);
        if (i % 16 == 0)
            Sleep(0);
    }
}
}  // namespace

TEST(WorkerCalls, EveryCallOfEightWorkersRunsOnceInOrderOnTheWindowThread)
{
    CProbeWnd window;
    ASSERT_NE(window.GetWindowHandle(), nullptr);
    const int kWorkers = 8, kCalls = 200;
    std::vector<DWORD> ids;
    for (int w = 0; w < kWorkers; ++w)
        ids.push_back(window.Threads().StartThread(&PostCalls, new PosterParam{&window, UINT_PTR(w), kCalls}));
    for (DWORD id : ids)
        ASSERT_NE(id, 0u);

    ASSERT_TRUE(PumpUntil([&] {
        size_t total = 0;
        for (const auto& calls : window.m_received)
            total += calls.size();
        return total == size_t(kWorkers * kCalls);
    }));
    for (DWORD id : ids)
        ASSERT_TRUE(WaitUntilForgotten(window.Threads(), id));
    // The later wake-ups of every post find the queue empty: no call runs twice.
    PumpFor(100);

    ASSERT_EQ(window.m_received.size(), size_t(kWorkers));
    std::vector<UINT_PTR> expected(kCalls);
    for (int i = 0; i < kCalls; ++i)
        expected[i] = i;
    for (int w = 0; w < kWorkers; ++w)
        EXPECT_EQ(window.m_received[w], expected) << "worker " << w;
    for (DWORD thread : window.m_handlerThreads)
        ASSERT_EQ(thread, GetCurrentThreadId());
}

TEST(WorkerCalls, HandlerPostingToItsOwnWindowRunsInTheSameDrainAfterEarlierCalls)
{
    CProbeWnd window;
    window.PostMsg(window.GetWindowHandle(), &CProbeWnd::OnChainStart, 0, 0);
    window.PostMsg(window.GetWindowHandle(), &CProbeWnd::OnChainMiddle, 0, 0);
    // One drain, without the message loop in between.
    window.DispatchMsgs();
    EXPECT_EQ(window.m_order, (std::vector<int>{1, 2, 3}));
}

namespace {
struct BusyParam
{
    CProbeWnd* window;
    std::atomic<int>* ended;
};

// Posts and logs until its window asks it to stop.
void PostUntilStopped(void* param)
{
    auto* p = static_cast<BusyParam*>(param);
    for (UINT_PTR i = 0; !CWindowMultiThreadManager::IsStopRequested(); ++i) {
        p->window->PostMsg(p->window->GetWindowHandle(), &CProbeWnd::OnResult, 0, i);
        WRITE_LOG(L"worker busy");
    }
    ++*p->ended;
}

// Sleeps far longer than any test runs unless stopped.
void WaitLong(void* param)
{
    auto* p = static_cast<BusyParam*>(param);
    CWindowMultiThreadManager::WaitForStop(INFINITE);
    ++*p->ended;
}
}  // namespace

namespace {
// A heap payload that counts the copies of its kind that were freed.
struct CountedPayload
{
    static inline int freed = 0;
    ~CountedPayload() { ++freed; }
};
}  // namespace

void CProbeWnd::OnPayloads(UINT_PTR first, UINT_PTR second)
{
    std::unique_ptr<CountedPayload> firstPayload(reinterpret_cast<CountedPayload*>(first));
    std::unique_ptr<CountedPayload> secondPayload(reinterpret_cast<CountedPayload*>(second));
    m_order.push_back(4);
}

TEST(WorkerCalls, EveryHeapPayloadIsFreedOnceWhetherItsCallRunsOrNot)
{
    CountedPayload::freed = 0;
    auto window = std::make_unique<CProbeWnd>();
    QueueCall(window.get(), &CProbeWnd::OnPayloads, std::make_unique<CountedPayload>(), 0);
    QueueCall(window.get(), &CProbeWnd::OnPayloads, 0, std::make_unique<CountedPayload>());
    ASSERT_TRUE(PumpUntil([&] { return window->m_order.size() == 2; }));
    EXPECT_EQ(CountedPayload::freed, 2) << "handlers that ran freed what they adopted";

    // Queued, never drained: the window goes before its thread looks at messages.
    QueueCall(window.get(), &CProbeWnd::OnPayloads, std::make_unique<CountedPayload>(), 0);
    QueueCall(window.get(), &CProbeWnd::OnPayloads, std::make_unique<CountedPayload>(),
              std::make_unique<CountedPayload>());
    QueueWithSecond(window.get(), &CProbeWnd::OnPayloads, 0, CountedPayload());
    const int queuedCopies = 4;
    const int freedBefore = CountedPayload::freed;
    window.reset();
    EXPECT_EQ(CountedPayload::freed - freedBefore, queuedCopies) << "calls that never ran freed their payloads";

    // No window to queue on: freed at once.
    const int freedWithoutWindow = CountedPayload::freed;
    EXPECT_FALSE(QueueCall(static_cast<CProbeWnd*>(nullptr), &CProbeWnd::OnPayloads, std::make_unique<CountedPayload>(),
                           std::make_unique<CountedPayload>()));
    EXPECT_EQ(CountedPayload::freed - freedWithoutWindow, 2);
}

void CProbeWnd::OnEnded(UINT_PTR first, UINT_PTR)
{
    std::unique_ptr<CountedPayload> payload(reinterpret_cast<CountedPayload*>(first));
    m_order.push_back(5);
}

namespace {
struct StampedParam
{
    CProbeWnd* window;
    bool withEnded;
};

// Queues one plain-looking call, as every worker does: the stamp comes from
// the worker's start, not from the call.
void QueueOneCall(void* param)
{
    const std::unique_ptr<StampedParam> p(static_cast<StampedParam*>(param));
    QueueCall(p->window, &CProbeWnd::OnPayloads, std::make_unique<CountedPayload>(), 0,
              p->withEnded ? &CProbeWnd::OnEnded : nullptr);
}
}  // namespace

// A worker started with a stamp queues only calls of that stamp; the window
// runs them while the stamp is current, and otherwise runs the call's ended
// handler or only frees its payloads, before any handler sees it.
TEST(WorkerCalls, AWorkersCallsCarryItsStampAndTheWindowDropsThoseNoLongerCurrent)
{
    struct Case
    {
        const char* what;
        std::optional<CallStamp> stamp;
        bool withEnded;
        int ran;  // 4 the handler, 5 the ended handler, 0 neither
    } cases[] = {
        {"no stamp", std::nullopt, false, 4},
        {"the current session", CallStamp{8}, false, 4},
        {"an ended session", CallStamp{7}, false, 0},
        {"an ended session with an ended handler", CallStamp{7}, true, 5},
        {"the newest request", CallStamp{8, RequestLine::kGamePage, 3}, false, 4},
        {"a replaced request", CallStamp{8, RequestLine::kGamePage, 2}, true, 5},
        {"a request of an ended session", CallStamp{7, RequestLine::kGamePage, 3}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountedPayload::freed = 0;
        CProbeWnd window;
        window.m_session = 8;
        window.m_pageRequest = 3;
        const DWORD id =
            window.Threads().StartThread(&QueueOneCall, new StampedParam{&window, c.withEnded}, {c.stamp, nullptr});
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(WaitUntilForgotten(window.Threads(), id));
        PumpFor(100);
        EXPECT_EQ(window.m_order, c.ran == 0 ? std::vector<int>{} : std::vector<int>{c.ran});
        EXPECT_EQ(CountedPayload::freed, 1) << "the payload goes once, whoever takes it";
    }
}

TEST(WorkerCalls, DestroyingTheWindowStopsItsWorkersAndNoHandlerRunsAfterwards)
{
    ScratchFolder folder;
    g_logFile.SetLogPath(folder.File(L"log.txt"), 1024);
    std::atomic<int> ended{0};
    auto window = std::make_unique<CProbeWnd>();
    BusyParam param{window.get(), &ended};
    for (int w = 0; w < 4; ++w)
        window->Threads().StartThread(&PostUntilStopped, &param);
    window->Threads().StartThread(&WaitLong, &param);
    const int before = g_callsRun;
    ASSERT_TRUE(PumpUntil([&] { return g_callsRun - before > 100; }));

    window.reset();
    EXPECT_EQ(ended, 5) << "every worker has returned once the window is gone";
    const int atDestruction = g_callsRun;
    PumpFor(300);
    EXPECT_EQ(g_callsRun, atDestruction) << "no queued call ran after the window went";
    // No worker left the log's lock held.
    WRITE_LOG(L"after the window");
    g_logFile.SetLogPath(L"", 1024);
}

namespace {
struct Registration
{
    CWindowMultiThreadManager* threads;
    CWindowMultiThreadManager::ThreadProc procSeen = nullptr;
    void* paramSeen = nullptr;
};

void LookUpOwnEntries(void* param)
{
    auto* r = static_cast<Registration*>(param);
    r->procSeen = r->threads->GetThreadProc(GetCurrentThreadId());
    r->paramSeen = r->threads->GetThreadParam(GetCurrentThreadId());
}

void NeverRuns(void*) { ADD_FAILURE() << "a stopped manager started a worker"; }
}  // namespace

TEST(ThreadManager, WorkersFindTheirOwnEntriesAndAreForgottenWhenTheyReturn)
{
    CWindowMultiThreadManager threads;
    Registration first{&threads}, second{&threads};
    const DWORD firstId = threads.StartThread(&LookUpOwnEntries, &first);
    ASSERT_TRUE(WaitUntilForgotten(threads, firstId));
    const DWORD secondId = threads.StartThread(&LookUpOwnEntries, &second);
    ASSERT_TRUE(WaitUntilForgotten(threads, secondId));

    // Windows may give the second worker the first one's id, which is free
    // again: each worker still finds its own entries, never the other's.
    EXPECT_EQ(first.procSeen, &LookUpOwnEntries);
    EXPECT_EQ(first.paramSeen, &first);
    EXPECT_EQ(second.procSeen, &LookUpOwnEntries);
    EXPECT_EQ(second.paramSeen, &second);
    EXPECT_EQ(threads.GetThreadParam(firstId), nullptr);
    EXPECT_EQ(threads.GetThreadParam(secondId), nullptr);
}

TEST(ThreadManager, StoppedManagerStartsNothingAndOutsideWorkersAreNeverStopped)
{
    CWindowMultiThreadManager threads;
    threads.TerminateAll();  // nothing registered: returns at once
    EXPECT_EQ(threads.StartThread(&NeverRuns, nullptr), 0u);
    Sleep(50);

    // The stop request belongs to the manager's own workers only.
    EXPECT_FALSE(CWindowMultiThreadManager::IsStopRequested());
    EXPECT_EQ(CWindowMultiThreadManager::GetStopEvent(), nullptr);
    EXPECT_FALSE(CWindowMultiThreadManager::WaitForStop(1));
}

namespace {
// A worker busy in one long step, which looks for the stop request only
// between steps (a picture being decoded): it ends when the test lets it.
void OneLongStep(void* letGo) { WaitForSingleObject(static_cast<HANDLE>(letGo), INFINITE); }
}  // namespace

// The client's end waits for such a worker only so long: it is told that
// one still runs, and the wait without a limit ends once the worker does.
TEST(ThreadManager, ABoundedStopTellsOfAWorkerStillInItsStep)
{
    const HANDLE letGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CWindowMultiThreadManager threads;
    ASSERT_NE(threads.StartThread(&OneLongStep, letGo), 0u);
    EXPECT_FALSE(threads.TerminateAll(100));
    EXPECT_EQ(threads.StartThread(&NeverRuns, nullptr), 0u) << "a stopped manager starts nothing";
    SetEvent(letGo);
    EXPECT_TRUE(threads.TerminateAll());
    CloseHandle(letGo);
}

namespace {
// Asks for more memory than any process has, as a worker meeting a picture
// of billions of pixels once did; its result call is never reached.
void RunOutOfMemory(void* param)
{
    auto* window = static_cast<CProbeWnd*>(param);
    static volatile size_t everything = PTRDIFF_MAX;
    std::vector<char> block;
    block.reserve(everything);
    window->PostMsg(window->GetWindowHandle(), &CProbeWnd::OnResult, 0, 0);
}
}  // namespace

TEST(ThreadManager, AWorkerWhoseMemoryRunsOutEndsAloneAndTheProgramGoesOn)
{
    ScratchFolder folder;
    g_logFile.SetLogPath(folder.File(L"log.txt"), 1024);
    CProbeWnd window;
    const DWORD failing = window.Threads().StartThread(&RunOutOfMemory, &window);
    ASSERT_NE(failing, 0u);
    ASSERT_TRUE(WaitUntilForgotten(window.Threads(), failing));

    // The window and its next worker go on as before.
    ASSERT_NE(window.Threads().StartThread(&PostCalls, new PosterParam{&window, 1, 3}), 0u);
    ASSERT_TRUE(PumpUntil([&] { return window.m_received.size() == 2 && window.m_received[1].size() == 3; }));
    EXPECT_TRUE(window.m_received[0].empty()) << "the failed worker's call never came";
    const std::string log = ScratchFolder::ReadFile(folder.File(L"log.txt"));
    const std::wstring text(reinterpret_cast<const wchar_t*>(log.data()), log.size() / sizeof(wchar_t));
    EXPECT_NE(text.find(L"ran out of memory"), std::wstring::npos);
    g_logFile.SetLogPath(L"", 1024);
}
