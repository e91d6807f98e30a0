// How the client's window answers while what the web service sends arrives:
// the client signs in with a saved token against a web service that
// bench/list_arrival.sh has set up for the case, and this program sends the
// main window a message again and again for the given seconds:
//   list_arrival_bench CASE CLIENT_EXE TOKEN USERNAME [SECONDS]
// CASE "watch" watches from the main window's first showing (the sign-in's
// lists, the tiles and their pictures arrive meanwhile); "tile" waits until
// the tile page stands and has been enabled for a while, clicks its first
// tile and watches from the click (the game page's lists arrive); "scroll"
// waits the same way and watches while it turns the mouse wheel over the
// tiles, a notch down every kWheelGapMs for the first half of the watch and
// up for the second; "pages" waits the same way and watches while it opens
// the game pages of the first kPagesOpened tiles one after another, evenly
// over the watch, each from the tile page that the wide navigation panel's
// "all games" brings back; "apps" waits the same way and watches while the
// wide navigation panel's "all applications" opens the accelerators' page.
// It prints the longest time the window took to answer one message, how many
// it answered, the longest time it was disabled (a wait over it), and the
// client's private bytes at the end and at their largest (sampled between the
// messages).
#include "ClientSettings.h"
#include "ProcessWindows.h"
#include "ScratchAppFolder.h"
#include "ScratchFolder.h"
#include "SkinMirror.h"
#include "SkinPlaces.h"
#include "TestPaths.h"
#include "core/WindowManagerUI.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStartLimitMs = 30000;
constexpr DWORD kAnswerLimitMs = 600000;
constexpr DWORD kPingGapMs = 10;
constexpr double kLongestSilenceAimMs = 1000.0;
// The tile page stands once the window has been enabled this long after the
// wait over the tiles, or after this long without a wait.
constexpr DWORD kSettledMs = 2000;
constexpr DWORD kSettleLimitMs = 120000;
constexpr double kWheelGapMs = 200.0;
constexpr int kPagesOpened = 20;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Mb(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

SIZE_T PrivateBytes(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS_EX memory = {sizeof memory};
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        return 0;
    // Wine leaves PrivateUsage 0; the commit charge is the same figure.
    return memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage;
}

struct Figures
{
    double longestSilenceMs = 0.0;
    int answered = 0;
    bool ended = false;  // the client ended, or stopped answering altogether
    double longestDisabledMs = 0.0;
    bool disabledAtEnd = false;
    SIZE_T privateAtEnd = 0;
    SIZE_T privatePeak = 0;
};

// Turns the wheel over the point (client coordinates) one notch, down or up;
// the message carries screen coordinates.
void Wheel(HWND window, POINT at, bool down)
{
    ClientToScreen(window, &at);
    PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, down ? -WHEEL_DELTA : WHEEL_DELTA), MAKELPARAM(at.x, at.y));
}

POINT Middle(const RECT& rect) { return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

// What the user does while the watch lasts, told the milliseconds watched
// before each message; none when empty.
using UserActs = std::function<void(double watchedMs)>;

// The wheel turns over the point, down for the first half of the watch and
// up for the second.
UserActs TurnWheel(HWND window, POINT at, double seconds)
{
    auto lastWheelMs = std::make_shared<double>(0.0);
    return [=](double watchedMs) {
        if (watchedMs - *lastWheelMs < kWheelGapMs)
            return;
        *lastWheelMs = watchedMs;
        Wheel(window, at, watchedMs < seconds * 500.0);
    };
}

// Opens one page after another, evenly over the watch, each in three steps
// with a paint between them: the mouse over the narrow navigation panel
// opens the wide one; its "all games" shows the tiles; the tiles turned to
// the page's tile, it is clicked.
UserActs OpenPages(HWND window, const std::vector<ItemPlace>& tiles, POINT narrowPanel, POINT allGames, double seconds)
{
    constexpr size_t kSteps = 3;
    auto steps = std::make_shared<size_t>(0);
    const double gapMs = seconds * 1000.0 / static_cast<double>(tiles.size() * kSteps);
    return [=](double watchedMs) {
        if (*steps >= tiles.size() * kSteps || watchedMs < gapMs * static_cast<double>(*steps))
            return;
        const ItemPlace& tile = tiles[*steps / kSteps];
        switch ((*steps)++ % kSteps) {
        case 0:
            PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(narrowPanel.x, narrowPanel.y));
            break;
        case 1:
            PostClick(window, allGames);
            break;
        default:
            for (int i = 0; i < tile.notchesUp; ++i)
                Wheel(window, tile.wheelAt, false);
            for (int i = 0; i < tile.notchesDown; ++i)
                Wheel(window, tile.wheelAt, true);
            PostClick(window, Middle(tile.rect));
        }
    };
}

// Opens the accelerators' page at the start of the watch, in two steps with
// a paint between them: the mouse over the narrow navigation panel opens the
// wide one, whose "all applications" is clicked.
UserActs OpenApplications(HWND window, POINT narrowPanel, POINT allApps)
{
    constexpr double kStepGapMs = 300.0;
    auto steps = std::make_shared<int>(0);
    return [=](double watchedMs) {
        if (*steps == 0) {
            PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(narrowPanel.x, narrowPanel.y));
            ++*steps;
        } else if (*steps == 1 && watchedMs >= kStepGapMs) {
            PostClick(window, allApps);
            ++*steps;
        }
    };
}

Figures Watch(HWND window, HANDLE process, double seconds, const UserActs& acts)
{
    Figures figures;
    const Clock::time_point start = Clock::now();
    Clock::time_point disabledSince{};
    while (MsSince(start) < seconds * 1000.0) {
        if (acts)
            acts(MsSince(start));
        const Clock::time_point sent = Clock::now();
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerLimitMs, &result) == 0) {
            figures.ended = true;
            break;
        }
        figures.longestSilenceMs = std::max(figures.longestSilenceMs, MsSince(sent));
        figures.disabledAtEnd = IsWindowEnabled(window) == FALSE;
        if (!figures.disabledAtEnd)
            disabledSince = Clock::time_point{};
        else if (disabledSince == Clock::time_point{})
            disabledSince = sent;
        else
            figures.longestDisabledMs = std::max(figures.longestDisabledMs, MsSince(disabledSince));
        ++figures.answered;
        figures.privateAtEnd = PrivateBytes(process);
        figures.privatePeak = std::max(figures.privatePeak, figures.privateAtEnd);
        if (WaitForSingleObject(process, kPingGapMs) != WAIT_TIMEOUT) {
            figures.ended = true;
            break;
        }
    }
    return figures;
}

HWND WaitForMainWindow(DWORD processId, HANDLE process)
{
    const Clock::time_point start = Clock::now();
    while (MsSince(start) < kStartLimitMs && WaitForSingleObject(process, 10) == WAIT_TIMEOUT) {
        if (HWND window = VisibleWindowOf(processId, L"CMainWnd"))
            return window;
    }
    return nullptr;
}

// True once the window has stayed enabled for kSettledMs on end.
bool WaitUntilSettled(HWND window, HANDLE process)
{
    const Clock::time_point start = Clock::now();
    Clock::time_point enabledSince = Clock::now();
    while (MsSince(start) < kSettleLimitMs && WaitForSingleObject(process, 50) == WAIT_TIMEOUT) {
        if (!IsWindowEnabled(window))
            enabledSince = Clock::now();
        else if (MsSince(enabledSince) >= kSettledMs)
            return true;
    }
    return false;
}

// Where the client shows what the cases click, from the client's own skin
// laid out in this process.
struct ClientPlaces
{
    POINT firstTile;
    std::vector<ItemPlace> pageTiles;  // the tiles whose pages "pages" opens
    POINT narrowPanel;
    POINT allGames;  // on the wide panel
    POINT allApps;   // on the wide panel
};

ClientPlaces PlacesOfMainWindow()
{
    static const std::string archive = ScratchFolder::ReadFile(BuildTreePath(L"client\\skin\\client.zip"));
    CalUI::CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
    CalUI::CWindowManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()), nullptr);
    SkinMirror mirror(L"main.xml");
    ClientPlaces places;
    ItemSpot spot;
    spot.container = L"all_game_tilelayout";
    spot.count = kPagesOpened;
    for (spot.index = 0; spot.index < kPagesOpened; ++spot.index)
        places.pageTiles.push_back(mirror.PlaceItem(spot));
    places.firstTile = Middle(places.pageTiles.front().rect);
    places.narrowPanel = Middle(mirror.ControlRect(L"small_nav_layout"));
    places.allGames = Middle(mirror.ControlRect(L"all_game_btn_exp"));
    places.allApps = Middle(mirror.ControlRect(L"all_apps_btn"));
    return places;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (argc < 5 || (mode != L"watch" && mode != L"tile" && mode != L"scroll" && mode != L"pages" && mode != L"apps")) {
        std::fprintf(stderr,
                     "usage: list_arrival_bench watch|tile|scroll|pages|apps CLIENT_EXE TOKEN USERNAME [SECONDS]\n");
        return 2;
    }
    const bool clickTile = mode == L"tile";
    const bool scroll = mode == L"scroll";
    const bool pages = mode == L"pages";
    const bool apps = mode == L"apps";
    const bool waits = clickTile || scroll || pages || apps;
    ++argv;
    --argc;
    const double seconds = argc > 4 ? std::max(1.0, _wtof(argv[4])) : 30.0;
    const ClientPlaces places = waits ? PlacesOfMainWindow() : ClientPlaces{};
    const POINT tile = places.firstTile;
    const std::wstring folder = ScratchAppFolder(L"list_arrival_bench");
    const std::wstring client = folder + L"calverinapp.exe";
    if (!CopyFileW(argv[1], client.c_str(), FALSE)) {
        std::fprintf(stderr, "the client could not be copied\n");
        RemoveScratchAppFolder(folder);
        return 1;
    }
    char token[128], username[128];
    WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, token, sizeof token, nullptr, nullptr);
    WideCharToMultiByte(CP_UTF8, 0, argv[3], -1, username, sizeof username, nullptr, nullptr);
    PutSetting("token", token);
    PutSetting("username", username);

    std::wstring commandLine = L"\"" + client + L"\"";
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(client.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &started)) {
        std::fprintf(stderr, "the client did not start (error %lu)\n", GetLastError());
        RemoveScratchAppFolder(folder);
        return 1;
    }
    const HWND window = WaitForMainWindow(started.dwProcessId, started.hProcess);
    Figures figures;
    bool settled = true;
    if (window != nullptr && waits && (settled = WaitUntilSettled(window, started.hProcess)) && clickTile)
        PostClick(window, tile);
    UserActs acts;
    if (scroll)
        acts = TurnWheel(window, tile, seconds);
    else if (pages)
        acts = OpenPages(window, places.pageTiles, places.narrowPanel, places.allGames, seconds);
    else if (apps)
        acts = OpenApplications(window, places.narrowPanel, places.allApps);
    if (window != nullptr && settled)
        figures = Watch(window, started.hProcess, seconds, acts);
    TerminateProcess(started.hProcess, 0);
    WaitForSingleObject(started.hProcess, 10000);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\calverin");
    RemoveScratchAppFolder(folder);
    if (window == nullptr) {
        std::fprintf(stderr, "the client showed no main window within %lu ms\n", kStartLimitMs);
        return 1;
    }
    if (!settled) {
        std::fprintf(stderr, "the tile page did not stand within %lu ms\n", kSettleLimitMs);
        return 1;
    }
    std::printf("%.0f s watched%s, %d messages answered%s\n", seconds,
                clickTile ? " from the tile's click"
                : scroll  ? " while the wheel turned over the tiles"
                : pages   ? " while the tiles' pages opened one after another"
                : apps    ? " from the opening of the applications' page"
                          : "",
                figures.answered, figures.ended ? ", then the client ended or stopped answering" : "");
    std::printf("longest time the window did not answer: %.0f ms (aim: under %.0f ms)\n", figures.longestSilenceMs,
                kLongestSilenceAimMs);
    std::printf("longest time the window was disabled: %.0f ms%s\n", figures.longestDisabledMs,
                figures.disabledAtEnd ? ", and still at the end" : "");
    std::printf("client private bytes: %.1f MB at the end, %.1f MB at their largest\n", Mb(figures.privateAtEnd),
                Mb(figures.privatePeak));
    return 0;
}
