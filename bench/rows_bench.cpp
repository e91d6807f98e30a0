// Times the main window's item rows at the size of a long game page, in a
// main-window-sized layered window, and prints the figures beside their aims:
//   rows_bench [ROUNDS [PACKAGE_URL]]
// The rows draw without the skin archive's pictures (buttons, band), as
// text, colours and layout are what their number costs.
// For 1,000 game rows (and, beside them, 10 rows of the same kind):
//   build            making and adding the rows, the first layout and the
//                    first paint
//   working set      of the process once the rows are shown, and before
//                    them (first round)
//   GDI and USER     objects of the process once the rows are shown
//   full paint       median and 95th percentile of painting the whole client,
//                    beside the same paint with 10 rows
//   progress repaint median and 95th percentile of 50 progress steps, each
//                    the running look on one row and the paint of that row
// With a package URL (bench/rows.sh serves a throttled one), the same figures
// once more while 50 real downloads of it run on worker threads beside the
// 1,000 rows, each posting its progress to the window as the client's tasks
// do, the window giving its row the running look and repainting it; and what
// one download adds to the working set beside what an idle thread costs.
// First: curl brings winsock2.h, which must come before windows.h.
#include "services/HttpClient.h"

#include "GameRows.h"
#include "HostResidentMemory.h"
#include "IdleThreads.h"
#include "controls/LabelUI.h"
#include "builder/SkinBuilder.h"
#include "core/WindowManagerUI.h"
#include "core/WindowWnd.h"
#include "mainwindow/ItemRows.h"
#include "mainwindow/RowLooks.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace CalUI;

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr int kRows = 1000;
constexpr int kFewRows = 10;
constexpr int kProgressSteps = 50;
constexpr double kBuildAimMs = 150.0;
constexpr double kWorkingSetAimMb = 35.0;
// Each running download may add this much to the working set.
constexpr double kWorkingSetAimMbPerDownload = 1.0;
constexpr double kPaintOverFewAim = 1.10;
constexpr double kProgressRepaintAimMs = 5.0;
constexpr int kDownloads = 50;
constexpr DWORD kDownloadRunMs = 8000;
constexpr DWORD kFullPaintEveryMs = 250;
// Each download posts at most this often, so that 50 of them keep the window
// as busy as the client's tasks at their busiest.
constexpr DWORD kProgressPostEveryMs = 250;
constexpr UINT kProgressMessage = WM_APP + 1;

class BenchWindow : public CWindowWnd
{
public:
    LPCWSTR GetWindowClassName() const override { return L"CalverinRowsBench"; }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CREATE)
            manager.Init(m_hWnd);
        // When onProgress is empty, as after RunDownloads clears it, this message falls through to
        // the manager and then to the default handling like any other.
        if (message == kProgressMessage && onProgress) {
            onProgress(static_cast<int>(wParam));
            return 0;
        }
        LRESULT result = 0;
        // The manager gets first say on every message, WM_CREATE included, which is why Init runs
        // just above before this call.
        if (manager.HandleWindowMessage(message, wParam, lParam, result))
            return result;
        return CWindowWnd::HandleMessage(message, wParam, lParam);
    }

    CWindowManagerUI manager;
    std::function<void(int)> onProgress;
};

double ElapsedMs(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts a copy and takes the element at floor(size × share), clamped to the last; with 30 paints,
// 0.5 gives index 15 and 0.95 gives index 28, the 29th smallest.
double Percentile(std::vector<double> times, double share)
{
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, static_cast<size_t>(times.size() * share))];
}

// A 32-bit DIB of the window's size selected into a memory DC, so every timed paint draws into
// memory rather than onto the window.
class DrawingSurface
{
public:
    DrawingSurface()
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kWidth;
        // A negative height makes the DIB top-down, its first row at the top, matching the
        // layout's coordinates.
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* pixels = nullptr;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        // The DC's original bitmap is kept so the destructor can select it back before deleting
        // m_bitmap, which cannot be deleted while still selected.
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~DrawingSurface()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;
    HDC dc() const { return m_dc; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

struct Figures
{
    double build = 0, workingSetBeforeMb = 0, workingSetMb = 0, paintMedian = 0, paintP95 = 0, fewPaintMedian = 0,
           progressMedian = 0, progressP95 = 0;
    DWORD gdiObjects = 0, userObjects = 0;
    std::optional<HostResidentMemory> residentBefore, resident;
};

double WorkingSetMb()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize / (1024.0 * 1024.0);
}

void Layout(BenchWindow& window)
{
    RECT client;
    GetClientRect(window.GetWindowHandle(), &client);
    window.manager.GetRoot()->SetPos(client, false);
}

void Paint(BenchWindow& window, DrawingSurface& surface, const RECT& area)
{
    window.manager.GetRoot()->Paint(surface.dc(), area, nullptr);
}

std::vector<double> FullPaints(BenchWindow& window, DrawingSurface& surface, int times)
{
    const RECT all = {0, 0, kWidth, kHeight};
    std::vector<double> paints;
    for (int i = 0; i < times; ++i)
        paints.push_back(ElapsedMs([&] { Paint(window, surface, all); }));
    return paints;
}

// One round: a 10-row baseline paint, then the 1,000 rows built and timed, memory and object
// counts, 30 full paints, 50 progress steps; the list is emptied at both ends so each round starts
// from the same state.
Figures Round(BenchWindow& window, DrawingSurface& surface)
{
    Figures figures;
    auto* list = static_cast<CContainerUI*>(window.manager.FindControl(L"game_list"));
    const RECT all = {0, 0, kWidth, kHeight};
    AddGameRows(list, kFewRows);
    Layout(window);
    // An untimed first paint comes before the 30 timed ones, so the baseline median holds only
    // repeated paints.
    Paint(window, surface, all);
    figures.fewPaintMedian = Percentile(FullPaints(window, surface, 30), 0.5);
    list->RemoveAll();
    // Read after the 10 rows are removed, so this is the window with an empty list.
    figures.workingSetBeforeMb = WorkingSetMb();
    figures.residentBefore = ReadHostResidentMemory();

    figures.build = ElapsedMs([&] {
        AddGameRows(list, kRows);
        Layout(window);
        Paint(window, surface, all);
    });
    figures.workingSetMb = WorkingSetMb();
    figures.resident = ReadHostResidentMemory();
    figures.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    figures.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    const std::vector<double> paints = FullPaints(window, surface, 30);
    figures.paintMedian = Percentile(paints, 0.5);
    figures.paintP95 = Percentile(paints, 0.95);

    std::vector<double> steps;
    for (int i = 0; i < kProgressSteps; ++i) {
        // i % 8 + 1 cycles rows 1 to 8: step 0 takes row 1, step 7 row 8, step 8 row 1 again.
        CControlUI* row = list->GetItemAt(1 + i % 8);
        // Received grows by 1 MB a step out of 50 MB, so step 1 shows 2 % and step 50 shows 100 %.
        const ProgressFigures progress{static_cast<uint64_t>(i + 1) * 1024 * 1024, 50ull * 1024 * 1024, 1536};
        steps.push_back(ElapsedMs([&] {
            ApplyRowLook(row, RunningLook(RowKind::kGame, L"已下载%.1f%%", progress, row->GetFixedWidth(), 1));
            // Only the row's own rectangle is painted, so the time is that of one row, not of the
            // client.
            Paint(window, surface, row->GetPos());
        }));
    }
    figures.progressMedian = Percentile(steps, 0.5);
    figures.progressP95 = Percentile(steps, 0.95);
    list->RemoveAll();
    return figures;
}

// One running download: what it has received, and when it last posted.
struct DownloadSlot
{
    HWND window = nullptr;
    int row = 0;
    const std::atomic<bool>* stop = nullptr;
    std::atomic<int64_t> received{0};
    std::atomic<int64_t> expected{0};
    DWORD lastPost = 0;
};

bool OnDownloadProgress(void* user, int64_t expected, int64_t received, double)
{
    DownloadSlot& slot = *static_cast<DownloadSlot*>(user);
    // Once the shared stop flag is set the callback returns false without recording or posting
    // anything.
    if (slot.stop->load())
        return false;
    slot.expected = expected;
    slot.received = received;
    const DWORD now = GetTickCount();
    // Unsigned tick arithmetic; lastPost starts at 0, so the first callback always posts, and
    // after that at most one post every 250 ms per download.
    if (now - slot.lastPost >= kProgressPostEveryMs) {
        slot.lastPost = now;
        // Only the row index travels; the handler reads the slot when it runs, so it shows the
        // newest figures, not those at posting time.
        PostMessageW(slot.window, kProgressMessage, static_cast<WPARAM>(slot.row), 0);
    }
    return true;
}

struct DownloadFigures
{
    double workingSetBeforeMb = 0, idleThreadMb = 0, workingSetMb = 0, paintMedian = 0, paintP95 = 0,
           progressMedian = 0, progressP95 = 0, receivedMb = 0;
    DWORD gdiObjects = 0, userObjects = 0;
    size_t repaints = 0, running = 0;
    std::optional<HostResidentMemory> residentBefore, resident;
};

// Runs the window's messages until the time is up, painting the whole client
// every kFullPaintEveryMs.
void PumpWhileDownloading(BenchWindow& window, DrawingSurface& surface, std::vector<double>& fullPaints,
                          DownloadFigures& figures)
{
    const RECT all = {0, 0, kWidth, kHeight};
    const DWORD start = GetTickCount();
    DWORD lastFullPaint = start;
    while (GetTickCount() - start < kDownloadRunMs) {
        // Waits up to 20 ms for any message, so the loop sleeps instead of spinning yet checks the
        // full-paint timer about every 20 ms.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (GetTickCount() - lastFullPaint >= kFullPaintEveryMs) {
            lastFullPaint = GetTickCount();
            fullPaints.push_back(ElapsedMs([&] { Paint(window, surface, all); }));
            // The working set kept is the highest sampled at any full paint, not the last.
            figures.workingSetMb = std::max(figures.workingSetMb, WorkingSetMb());
        }
    }
}

// The 50 downloads, each on a thread of its own into a scratch file of the
// process, until Stop.
class DownloadCrowd
{
public:
    // Every slot is made before any worker starts, so m_slots is never reallocated while a thread
    // indexes into it.
    DownloadCrowd(HWND window, const std::string& url) : m_folder(ScratchFolder())
    {
        for (int i = 0; i < kDownloads; ++i) {
            auto slot = std::make_unique<DownloadSlot>();
            slot->window = window;
            slot->row = i;
            slot->stop = &m_stop;
            m_slots.push_back(std::move(slot));
        }
        for (int i = 0; i < kDownloads; ++i)
            m_workers.emplace_back([this, i, url] {
                CHttpClient().DownloadFile(m_slots[i].get(), url.c_str(), PartFile(i), &OnDownloadProgress);
            });
    }
    ~DownloadCrowd() { Stop(); }
    DownloadCrowd(const DownloadCrowd&) = delete;
    DownloadCrowd& operator=(const DownloadCrowd&) = delete;

    const DownloadSlot& Slot(int row) const { return *m_slots[row]; }
    // A slot counts only while it has received something and less than expected; one that has not
    // yet reported, with both still 0, does not count, nor does a finished one.
    size_t Running() const
    {
        return std::count_if(m_slots.begin(), m_slots.end(), [](const auto& slot) {
            return slot->received.load() > 0 && slot->received.load() < slot->expected.load();
        });
    }
    // Ends every transfer and deletes the scratch files; the megabytes received.
    double Stop()
    {
        // Calling Stop a second time, as the destructor does after RunDownloads' call, finds no
        // joinable worker and just sums the counts and deletes again.
        m_stop = true;
        for (std::thread& worker : m_workers) {
            if (worker.joinable())
                worker.join();
        }
        double receivedMb = 0;
        for (int i = 0; i < kDownloads; ++i) {
            receivedMb += m_slots[i]->received.load() / (1024.0 * 1024.0);
            DeleteFileW(PartFile(i).c_str());
        }
        RemoveDirectoryW(m_folder.c_str());
        return receivedMb;
    }

private:
    static std::wstring ScratchFolder()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // The process id in the name keeps two runs from sharing part files.
        return std::wstring(temp) + L"calverin-rows-bench-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    }
    std::wstring PartFile(int i) const { return m_folder + std::to_wstring(i) + L".part"; }

    const std::wstring m_folder;
    std::atomic<bool> m_stop{false};
    std::vector<std::unique_ptr<DownloadSlot>> m_slots;
    std::vector<std::thread> m_workers;
};

void SetMedianAndP95(const std::vector<double>& times, double& median, double& p95)
{
    // With no times, as when no progress message arrived, the fields keep their zeros.
    if (times.empty())
        return;
    median = Percentile(times, 0.5);
    p95 = Percentile(times, 0.95);
}

DownloadFigures RunDownloads(BenchWindow& window, DrawingSurface& surface, const std::string& url)
{
    DownloadFigures figures;
    auto* list = static_cast<CContainerUI*>(window.manager.FindControl(L"game_list"));
    const RECT client = {0, 0, kWidth, kHeight};
    AddGameRows(list, kRows);
    Layout(window);
    Paint(window, surface, client);
    figures.workingSetBeforeMb = WorkingSetMb();
    figures.residentBefore = ReadHostResidentMemory();
    // Measured before the crowd is made, so none of the downloads' threads is running yet.
    figures.idleThreadMb = IdleThreadCost(WorkingSetMb, [] { Sleep(500); });

    std::vector<double> repaints, fullPaints;
    DownloadCrowd downloads(window.GetWindowHandle(), url);
    // Runs on the window's thread inside the pump; row i of the list is the row of download i, so
    // the first 50 rows are the ones repainted.
    window.onProgress = [&](int row) {
        const DownloadSlot& slot = downloads.Slot(row);
        CControlUI* item = list->GetItemAt(row);
        const ProgressFigures progress{static_cast<uint64_t>(slot.received.load()),
                                       static_cast<uint64_t>(slot.expected.load()), 64};
        repaints.push_back(ElapsedMs([&] {
            ApplyRowLook(item, RunningLook(RowKind::kGame, L"已下载%.1f%%", progress, item->GetFixedWidth(), 1));
            RECT shown;
            // The look is applied to every row, but only the part lying inside the client is
            // painted; a row wholly outside is timed with no paint.
            if (IntersectRect(&shown, &item->GetPos(), &client))
                Paint(window, surface, shown);
        }));
    };
    PumpWhileDownloading(window, surface, fullPaints, figures);
    figures.resident = ReadHostResidentMemory();
    figures.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    figures.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    figures.running = downloads.Running();
    // The workers are joined before onProgress is cleared, so no callback runs against a handler
    // that is gone.
    figures.receivedMb = downloads.Stop();
    window.onProgress = nullptr;
    MSG message;
    // Drains progress messages the workers queued before they stopped, so none stays queued once
    // this run's rows are removed.
    while (PeekMessageW(&message, nullptr, kProgressMessage, kProgressMessage, PM_REMOVE)) {
    }
    list->RemoveAll();

    figures.repaints = repaints.size();
    SetMedianAndP95(fullPaints, figures.paintMedian, figures.paintP95);
    SetMedianAndP95(repaints, figures.progressMedian, figures.progressP95);
    return figures;
}

void PrintDownloadFigures(const DownloadFigures& figures)
{
    std::printf("with %d throttled downloads running (%.1f s; %zu still running at the end, %.1f MB received):\n",
                kDownloads, kDownloadRunMs / 1000.0, figures.running, figures.receivedMb);
    // The growth spread over all downloads: from 30 MB before to 80 MB at the highest gives 50 /
    // 50 = 1.00 MB a download.
    const double perDownloadMb = (figures.workingSetMb - figures.workingSetBeforeMb) / kDownloads;
    std::printf("  working set           %8.2f MB   (highest; aim at most %.0f MB, %.0f MB plus %.0f MB a download)\n",
                figures.workingSetMb, kWorkingSetAimMb + kDownloads * kWorkingSetAimMbPerDownload, kWorkingSetAimMb,
                kWorkingSetAimMbPerDownload);
    std::printf("  a download            %8.2f MB   (over the %.2f MB of the rows alone; aim at most %.0f MB; of it "
                "an idle thread's %.2f MB)\n",
                perDownloadMb, figures.workingSetBeforeMb, kWorkingSetAimMbPerDownload, figures.idleThreadMb);
    PrintHostResident("  ", "the rows alone", figures.residentBefore);
    PrintHostResident("  ", "at the end, 50 downloads running", figures.resident);
    std::printf("  GDI / USER objects    %8lu / %lu\n", static_cast<unsigned long>(figures.gdiObjects),
                static_cast<unsigned long>(figures.userObjects));
    std::printf("  full paint            %8.2f ms median, %.2f ms p95\n", figures.paintMedian, figures.paintP95);
    std::printf("  progress repaint      %8.3f ms median, %.3f ms p95 over %zu repaints (aim under %.0f ms)\n",
                figures.progressMedian, figures.progressP95, figures.repaints, kProgressRepaintAimMs);
}

}  // namespace

int main(int argc, char** argv)
{
    // Default 3 rounds; a zero, negative or unreadable count still gives 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string packageUrl = argc > 2 ? argv[2] : "";
    curl_global_init(CURL_GLOBAL_ALL);
    BenchWindow window;
    // A borderless popup, so its client area is exactly kWidth × kHeight, the same as the drawing
    // surface that Layout's client rectangle must match.
    if (window.Create(nullptr, L"rows bench", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight, nullptr) == nullptr)
        return 1;
    CSkinBuilder builder;
    // The rows' skin comes from kGameListSkin rather than the skin archive.
    CControlUI* root = builder.Create(kGameListSkin, nullptr, nullptr, &window.manager);
    if (root == nullptr)
        return 1;
    window.manager.AttachRoot(root);
    DrawingSurface surface;

    std::vector<Figures> all;
    for (int i = 0; i < rounds; ++i)
        all.push_back(Round(window, surface));
    // Median over the rounds of one field, named by pointer to member; with 3 rounds it is the
    // middle value, index 1 after sorting.
    auto median = [&](double Figures::*field) {
        std::vector<double> values;
        for (const Figures& f : all)
            values.push_back(f.*field);
        return Percentile(values, 0.5);
    };
    const double paint = median(&Figures::paintMedian);
    const double fewPaint = median(&Figures::fewPaintMedian);
    std::printf("rows_bench: %d game rows, %d rounds (medians of the rounds)\n", kRows, rounds);
    std::printf("  build                 %8.2f ms   (aim under %.0f ms)\n", median(&Figures::build), kBuildAimMs);
    std::printf("  working set           %8.2f MB   (aim at most %.0f MB; %.2f MB before the rows)\n",
                all[0].workingSetMb, kWorkingSetAimMb, all[0].workingSetBeforeMb);
    PrintHostResident("  ", "before the rows", all[0].residentBefore);
    PrintHostResident("  ", "with the rows", all[0].resident);
    std::printf("  GDI / USER objects    %8lu / %lu\n", static_cast<unsigned long>(all[0].gdiObjects),
                static_cast<unsigned long>(all[0].userObjects));
    // The 1,000-row and 10-row paint medians are printed side by side with the allowed margin,
    // (1.10 − 1) × 100 = 10 %; their ratio is left to the reader.
    std::printf("  full paint            %8.2f ms median, %.2f ms p95; %d rows %.2f ms (aim within %.0f %%)\n", paint,
                median(&Figures::paintP95), kFewRows, fewPaint, (kPaintOverFewAim - 1.0) * 100.0);
    std::printf("  progress repaint      %8.3f ms median, %.3f ms p95 (aim under %.0f ms)\n",
                median(&Figures::progressMedian), median(&Figures::progressP95), kProgressRepaintAimMs);
    // The download run comes after all rounds and reuses the same window, list and surface.
    if (!packageUrl.empty())
        PrintDownloadFigures(RunDownloads(window, surface, packageUrl));
    return 0;
}
