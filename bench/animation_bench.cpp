// Figures of the animations:
//   animation_bench [ROUNDS]
//   animation_bench ready [ROUNDS]   (the ready slides below alone)
// - decode and composition time and memory per frame of a 14-frame
//   960 x 300 GIF and APNG, the most frames of that size that the picture
//   limit lets one picture have, beside the floors below (aims: at most 3 ms
//   and within 1.5 times its floor a frame; the bitmaps within 5 % of
//   width x height x 4 bytes a frame);
// - what writing a frame's bytes into memory fresh from the system costs,
//   without any decoding: every frame's bitmap is such memory, so this is the
//   floor of the figures above on the machine at hand; an APNG frame's data
//   must also go through zlib's inflate, which no reader of it can skip, so
//   its floor is that memory and zlib's inflate of the frame's data alone;
// - the GIF reader's time per frame at 2 to 14 frames (aim: the same at
//   every count, the whole file's decode linear in its frames);
// - what one frame switch invalidates and how long its repaint takes (aim:
//   only the animation's own rectangle);
// - plain animations made ready for the game page's 180 x 240 slide on the
//   window's picture worker: 30 frames of 800 x 600 and 100 of 640 x 480
//   (the frames kept, and the decode's median time);
// - processor time of a playing spinner and rotating image (aim: within 0.5 %
//   of one core of the floor, a plain control repainted as often), both as
//   one tick's own cost and as a share measured over seconds of play; the
//   share comes in steps of the system's 10 ms processor clock.
#include "controls/AnimationUI.h"
#include "controls/BusyIndicatorUI.h"
#include "BenchWindow.h"
#include "core/ApngDecoder.h"
#include "core/ContainerUI.h"
#include "core/GifDecoder.h"
#include "core/ReadyPicture.h"
#include "core/WindowManagerUI.h"
#include "core/WindowWnd.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GifBuilder.h"
#include "PngBuilder.h"

using namespace CalUI;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 300;
constexpr int kFrames = 14;
constexpr DWORD kPlaySeconds = 10;

// A bar that runs across a striped field: every frame differs everywhere.
std::string BenchGif(int frames = kFrames)
{
    GifBuilder gif(kWidth, kHeight, {0x1B1F27, 0x242A35, 0x43CF7C, 0xFFFFFF});
    std::vector<uint8_t> indices(static_cast<size_t>(kWidth) * kHeight);
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool bar = x >= f % kFrames * 16 && x < f % kFrames * 16 + 40;
                indices[static_cast<size_t>(y) * kWidth + x] = bar ? 2 : static_cast<uint8_t>(((x + y + f) / 8) % 2);
            }
        }
        gif.Frame(indices, 4);
    }
    return gif.Bytes();
}

// The scanlines of the APNG's frame `f`: a bar with alpha over a field of
// partly transparent pixels.
std::string ApngFrameRows(int f)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t alpha = x >= f * 16 && x < f * 16 + 40 ? 0xFF : 0x80 + ((x + f) % 64);
            pixels[static_cast<size_t>(y) * kWidth + x] = (0x43CF7Cu + (y << 2)) << 8 | alpha;
        }
    }
    return RgbaScanlines(kWidth, kHeight, pixels.data());
}

// Full frames with alpha, every third blended over the one before.
std::string BenchApng()
{
    PngBuilder png;
    png.Header(kWidth, kHeight).AnimationControl(kFrames, 0);
    uint32_t sequence = 0;
    for (int f = 0; f < kFrames; ++f) {
        png.FrameControl(sequence++, kWidth, kHeight, 0, 0, 1, 25, 0, f % 3 == 2 ? 1 : 0);
        const std::string rows = ApngFrameRows(f);
        if (f == 0)
            png.ImageData(rows);
        else
            png.FrameData(sequence++, rows);
    }
    png.End();
    return png.Bytes();
}

// What an animation holds for its frames: each frame's bitmap bits and its
// record. (The process counters of Wine do not follow DIB sections.)
template <class Animation>
class Measured : public Animation
{
public:
    size_t HeldBytes() const
    {
        size_t bytes = 0;
        for (const auto& frame : this->m_frames) {
            DIBSECTION section = {};
            if (GetObjectW(frame->bitmap, sizeof section, &section) == sizeof section)
                bytes += static_cast<size_t>(section.dsBm.bmWidthBytes) * section.dsBm.bmHeight;
            bytes += sizeof(AnimFrame);
        }
        return bytes;
    }
};

double MedianMs(int rounds, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The core's frame reader alone, frame by frame as the animation reads
// them, for telling its share from the control's.
double LoaderMs(bool gif, const BYTE* data, int size, int rounds)
{
    return MedianMs(rounds, [&] {
        if (gif) {
            GifFrameReader reader;
            if (reader.Open(data, size)) {
                while (reader.NextFrame() != nullptr) {
                }
            }
        } else {
            // Into one image's pixels.
            ApngFrameReader reader;
            if (reader.Open(data, size)) {
                std::vector<BYTE> pixels(static_cast<size_t>(reader.Width()) * reader.Height() * 4);
                for (uint32_t i = 0; i < reader.FrameCount(); ++i)
                    reader.DecodeFrame(i, pixels.data(), static_cast<size_t>(reader.Frame(i).width) * 4);
            }
        }
    });
}

// A frame's own floor: the fresh memory, and what every reader of the
// format must do besides.
struct FrameFloor
{
    double ms;
    const char* what;
};

template <class Animation>
void DecodeFigures(const char* kind, const std::string& bytes, int rounds, const FrameFloor& floor)
{
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    const double loaderMs = LoaderMs(std::string(kind) == "GIF", data, size, rounds);
    const double ms = MedianMs(rounds, [&] {
        auto* anim = new Animation;
        anim->DecodeFrames(data, size, 0);
        anim->Delete();
    });
    auto* anim = new Measured<Animation>;
    anim->DecodeFrames(data, size, 0);
    const double perFrame = static_cast<double>(anim->HeldBytes()) / std::max(1, anim->GetFrameCount());
    const double aim = static_cast<double>(kWidth) * kHeight * 4;
    std::printf("%s: %d frames of %d x %d, file %d bytes\n", kind, anim->GetFrameCount(), kWidth, kHeight, size);
    std::printf("  decode and compose: median %.3f ms a frame (aim: at most 3 ms), %.2fx its floor, %s %.3f ms (aim: "
                "within 1.5x), of which the core's reader %.3f ms\n",
                ms / kFrames, ms / kFrames / floor.ms, floor.what, floor.ms, loaderMs / kFrames);
    std::printf("  memory: %.0f bytes a frame, %.1f %% of width x height x 4 (aim: within 5 %%)\n", perFrame,
                100.0 * perFrame / aim);
    anim->Delete();
}

// Writing kFrames frames' bytes into memory just taken from the system and
// giving it back, a frame at a time: what the frames' bitmaps cost before
// anything is decoded into them.
double FreshFrameMemoryMs(int rounds)
{
    const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * 4;
    const double ms = MedianMs(rounds, [&] {
        std::vector<void*> frames;
        for (int i = 0; i < kFrames; ++i) {
            void* memory = VirtualAlloc(nullptr, frameBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
            if (memory != nullptr)
                std::memset(memory, 0x5A, frameBytes);
            frames.push_back(memory);
        }
        for (void* memory : frames)
            VirtualFree(memory, 0, MEM_RELEASE);
    });
    return ms / kFrames;
}

// zlib's inflate of each APNG frame's data into one reused buffer: the part
// of an APNG frame's cost that belongs to the library, not to the reader.
double ApngInflateMs(int rounds)
{
    std::vector<std::string> compressed;
    for (int f = 0; f < kFrames; ++f)
        compressed.push_back(Deflated(ApngFrameRows(f)));
    std::vector<Bytef> rows(static_cast<size_t>(kWidth * 4 + 1) * kHeight);
    const double ms = MedianMs(rounds, [&] {
        for (const std::string& data : compressed) {
            uLongf size = static_cast<uLongf>(rows.size());
            uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size()));
        }
    });
    return ms / kFrames;
}

void GifReaderGrowth(int rounds)
{
    std::printf("  the core's GIF reader a frame (aim: the same at every count)");
    const char* separator = ":";
    for (int frames : {2, 4, 8, kFrames}) {
        const std::string gif = BenchGif(frames);
        const double ms =
            LoaderMs(true, reinterpret_cast<const BYTE*>(gif.data()), static_cast<int>(gif.size()), rounds);
        std::printf("%s %d frames %.3f ms", separator, frames, ms / frames);
        separator = ",";
    }
    std::printf("\n");
}

void ReadySlideFigures(int rounds)
{
    struct Slide
    {
        int frames, width, height;
    };
    for (const Slide& slide : {Slide{30, 800, 600}, Slide{100, 640, 480}}) {
        const std::string gif =
            GifBuilder::MovingBox(slide.frames, slide.width, slide.height, {0x2050A0, 0xF0C020, 0x20A040}, 4);
        const auto* data = reinterpret_cast<const BYTE*>(gif.data());
        size_t kept = 0;
        const double ms = MedianMs(rounds, [&] {
            const auto ready = DecodeReadyAnimation(data, static_cast<int>(gif.size()), 180, 240);
            kept = ready ? ready->laterFrames.size() + 1 : 0;
        });
        std::printf("ready slide of %d frames of %d x %d at 180 x 240: %zu frames kept, median %.1f ms\n", slide.frames,
                    slide.width, slide.height, kept, ms);
    }
}

// The floor under the busy marks: a control that only repaints itself on
// the same timer, drawing one colour.
class Ticker : public CControlUI
{
public:
    // Ticks only while shown, as the busy marks do.
    void SetVisible(bool show = true) override
    {
        CControlUI::SetVisible(show);
        if (show)
            m_manager->SetTimer(this, kAnimationTimerId, 40);
        else
            m_manager->KillTimer(this, kAnimationTimerId);
    }
    void OnEvent(UIEvent& event) override
    {
        if (event.type == UIEventType::Timer)
            Invalidate();
        else
            CControlUI::OnEvent(event);
    }
};

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump();
    }
}

ULONGLONG ProcessorMs()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
}

CControlUI* Place(CControlUI* control, int left, int top, int width, int height)
{
    control->SetFloat(true);
    control->SetFixedXY({left, top});
    control->SetFixedWidth(width);
    control->SetFixedHeight(height);
    return control;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool readyOnly = argc > 1 && std::strcmp(argv[1], "ready") == 0;
    const int roundsAt = readyOnly ? 2 : 1;
    const int rounds = argc > roundsAt ? std::max(1, std::atoi(argv[roundsAt])) : 5;
    if (readyOnly) {
        ReadySlideFigures(rounds);
        return 0;
    }
    CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));

    BenchWindow window(L"CalverinAnimationBench");
    window.Create(nullptr, L"animation bench", WS_POPUP | WS_VISIBLE, 0, 50, 50, 1000, 700, nullptr);
    const double floorMs = FreshFrameMemoryMs(rounds);
    const double inflateMs = ApngInflateMs(rounds);
    std::printf("fresh memory: writing a frame's %d bytes into memory new from the system %.3f ms a frame (the floor "
                "under both figures below; the same memory written again costs next to nothing)\n",
                kWidth * kHeight * 4, floorMs);
    std::printf("zlib's inflate of an APNG frame's data alone, into memory used before: %.3f ms a frame (%.2fx the "
                "fresh memory)\n",
                inflateMs, inflateMs / floorMs);
    DecodeFigures<CGifAnimUI>("GIF", BenchGif(), rounds, {floorMs, "the fresh memory"});
    GifReaderGrowth(rounds);
    ReadySlideFigures(rounds);
    DecodeFigures<CApngAnimUI>("APNG", BenchApng(), rounds, {floorMs + inflateMs, "the fresh memory and inflate"});

    // A frame switch in a plain (not layered) window: the system keeps the
    // invalid region, so it shows what the switch asks to repaint.
    CWindowManagerUI& manager = window.manager;
    auto* root = new CContainerUI;
    root->SetBkColor(0xFF1B1F27);
    auto* anim = new CGifAnimUI;
    anim->SetAutoPlay(false);
    const std::string gif = GifBuilder(200, 60, {0xFF0000, 0x00FF00}).SolidFrame(0, 10).SolidFrame(1, 10).Bytes();
    root->Add(Place(anim, 100, 100, 200, 60));
    manager.AttachRoot(root);
    anim->DecodeFrames(reinterpret_cast<const BYTE*>(gif.data()), static_cast<int>(gif.size()), 0);
    for (int i = 0; i < 5; ++i) {
        InvalidateRect(window.GetWindowHandle(), nullptr, FALSE);
        UpdateWindow(window.GetWindowHandle());
        Pump();
    }
    ValidateRect(window.GetWindowHandle(), nullptr);
    anim->Play();
    anim->OnFrameTimer(kAnimationTimerId);
    RECT dirty = {};
    GetUpdateRect(window.GetWindowHandle(), &dirty, FALSE);
    const RECT& pos = anim->GetPos();
    std::printf("frame switch: invalidates (%ld,%ld)-(%ld,%ld); the animation is (%ld,%ld)-(%ld,%ld) of a 1000 x 700 "
                "window\n",
                dirty.left, dirty.top, dirty.right, dirty.bottom, pos.left, pos.top, pos.right, pos.bottom);
    const double switchMs = MedianMs(rounds * 20, [&] {
        anim->OnFrameTimer(kAnimationTimerId);
        UpdateWindow(window.GetWindowHandle());
    });
    std::printf("  switch and repaint: median %.3f ms\n", switchMs);
    anim->Stop();

    // The busy marks playing on their own timers.
    auto* spinner = new CChrysanthemumLoadingUI;
    spinner->SetAttribute(L"spokecolor", L"#FF43CF7C");
    spinner->SetAttribute(L"innerradius", L"16");
    spinner->SetAttribute(L"outradius", L"28");
    spinner->SetAttribute(L"thickness", L"5");
    root->Add(Place(spinner, 400, 100, 80, 80));
    auto* rotating = new CRotateImageUI;
    PngBuilder arrow;
    std::vector<uint32_t> pixels(64 * 64, 0x43CF7CFF);
    arrow.Header(64, 64).ImageData(RgbaScanlines(64, 64, pixels.data())).End();
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring arrowPath = std::wstring(folder) + L"calverin-animation-bench-arrow.png";
    HANDLE file = CreateFileW(arrowPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, arrow.Bytes().data(), static_cast<DWORD>(arrow.Bytes().size()), &written, nullptr);
    CloseHandle(file);
    rotating->SetAttribute(L"bkimage", arrowPath.c_str());
    root->Add(Place(rotating, 500, 100, 64, 64));
    auto measure = [&](const char* what, const char* aim) {
        PumpFor(500);
        const ULONGLONG cpuBefore = ProcessorMs();
        const DWORD wallBefore = GetTickCount();
        PumpFor(kPlaySeconds * 1000);
        const double cpu = static_cast<double>(ProcessorMs() - cpuBefore);
        const double wall = static_cast<double>(GetTickCount() - wallBefore);
        const double share = 100.0 * cpu / wall;
        std::printf("%s playing for %.1f s: %.2f %% of one core%s\n", what, wall / 1000, share, aim);
        return share;
    };
    // One tick's own work, timer event to painted window, without the
    // sampling noise of a share of processor time.
    auto tickMs = [&](CControlUI* control) {
        control->SetVisible(true);
        PumpFor(100);
        const double ms = MedianMs(rounds * 40, [&] {
            UIEvent tick;
            tick.type = UIEventType::Timer;
            tick.wParam = kAnimationTimerId;
            control->OnEvent(tick);
            UpdateWindow(window.GetWindowHandle());
        });
        control->SetVisible(false);
        return ms;
    };
    auto* ticker = new Ticker;
    ticker->SetBkColor(0xFF43CF7C);
    root->Add(Place(ticker, 600, 100, 64, 64));
    spinner->SetVisible(false);
    rotating->SetVisible(false);
    ticker->SetVisible(false);
    const double spinnerTick = tickMs(spinner);
    const double rotatingTick = tickMs(rotating);
    const double plainTick = tickMs(ticker);
    std::printf("one tick, timer to painted window, median: spinner %.3f ms, rotating image %.3f ms, plain control "
                "%.3f ms (the floor)\n",
                spinnerTick, rotatingTick, plainTick);
    // 25 ticks a second: a millisecond more a tick is 2.5 % of a core.
    const auto overFloor = [&](double tick) { return (tick - plainTick) * 1000.0 / 40 / 10; };
    std::printf("  a tick's cost over the floor's at 40 ms, as a share of one core: spinner %.2f %%, rotating image "
                "%.2f %% (aim: within 0.5 %%)\n",
                overFloor(spinnerTick), overFloor(rotatingTick));

    // Each plays alone; the floor is measured first and last, for a share
    // of processor time drifts while a fresh process settles.
    const char* const kNearFloor = " (aim: within 0.5 % of the floor's)";
    auto playAlone = [&](CControlUI* control, const char* what, const char* aim) {
        control->SetVisible(true);
        const double share = measure(what, aim);
        control->SetVisible(false);
        return share;
    };
    const double floorFirst = playAlone(ticker, "floor: a plain control repainted every 40 ms", "");
    playAlone(spinner, "spinner (40 ms)", kNearFloor);
    playAlone(rotating, "rotating image (40 ms)", kNearFloor);
    const double floorLast = playAlone(ticker, "floor again", "");
    std::printf("floor, mean of both: %.2f %% of one core\n", (floorFirst + floorLast) / 2);
    DeleteFileW(arrowPath.c_str());
    return 0;
}
