// How the client's window answers while the sign-in's three lists arrive
// long, with a picture for every entry: the client signs in with a saved
// token against a web service (bench/list_arrival.sh makes its category,
// own-category and accelerator lists as long as the client reads, every
// entry with the same cached-once pictures, so that the pictures' "ready"
// calls come as fast as the window takes them), and a thread of this program
// sends the main window a message again and again for the given seconds:
//   list_arrival_bench CLIENT_EXE TOKEN USERNAME [SECONDS]
// It prints the longest time the window took to answer one message, how many
// it answered, and the client's private bytes at the end and at their
// largest (sampled between the messages).
#include "ClientSettings.h"
#include "ProcessWindows.h"
#include "ScratchAppFolder.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kStartLimitMs = 30000;
constexpr DWORD kAnswerLimitMs = 600000;
constexpr DWORD kPingGapMs = 10;
constexpr double kLongestSilenceAimMs = 1000.0;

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
    SIZE_T privateAtEnd = 0;
    SIZE_T privatePeak = 0;
};

Figures Watch(HWND window, HANDLE process, double seconds)
{
    Figures figures;
    const Clock::time_point start = Clock::now();
    while (MsSince(start) < seconds * 1000.0) {
        const Clock::time_point sent = Clock::now();
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerLimitMs, &result) == 0) {
            figures.ended = true;
            break;
        }
        figures.longestSilenceMs = std::max(figures.longestSilenceMs, MsSince(sent));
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

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: list_arrival_bench CLIENT_EXE TOKEN USERNAME [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 4 ? std::max(1.0, _wtof(argv[4])) : 30.0;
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
        std::fprintf(stderr, "the client did not start\n");
        RemoveScratchAppFolder(folder);
        return 1;
    }
    const HWND window = WaitForMainWindow(started.dwProcessId, started.hProcess);
    Figures figures;
    if (window != nullptr)
        figures = Watch(window, started.hProcess, seconds);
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
    std::printf("list arrival: %.0f s watched, %d messages answered%s\n", seconds, figures.answered,
                figures.ended ? ", then the client ended or stopped answering" : "");
    std::printf("longest time the window did not answer: %.0f ms (aim: under %.0f ms)\n", figures.longestSilenceMs,
                kLongestSilenceAimMs);
    std::printf("client private bytes: %.1f MB at the end, %.1f MB at their largest\n", Mb(figures.privateAtEnd),
                Mb(figures.privatePeak));
    return 0;
}
