// The GIF and APNG animations in a real layered window: frames are read as
// pixels of the window's off-screen picture while the manager's timer plays
// them. Durations are only bounded from below.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ClickableTestWindow.h"
#include "GifBuilder.h"
#include "PngBuilder.h"
#include "ScratchFolder.h"
#include "TestPaths.h"
#include "controls/AnimationUI.h"
#include "core/ContainerUI.h"
#include "core/LoadedImage.h"
#include "core/ReadyPicture.h"

using namespace CalUI;

namespace {

constexpr DWORD kRed = 0xFF0000;
constexpr DWORD kGreen = 0x00FF00;
constexpr DWORD kBlue = 0x0000FF;
constexpr DWORD kMagenta = 0xFF00FF;
constexpr DWORD kYellow = 0xFFFF00;
constexpr DWORD kGrey = 0x404040;  // the animations' own background colour
constexpr POINT kScreenPlace = {40, 520};
// Timers may fire a tick early against GetTickCount's granularity.
constexpr DWORD kTimerSlackMs = 20;

// 0xRRGGBBAA
constexpr uint32_t Rgba(DWORD rgb, uint32_t alpha = 0xFF) { return rgb << 8 | alpha; }

// Red, green, blue for 0, 50 and 70 hundredths of a second.
std::string ThreeFrameGif(int size)
{
    return GifBuilder(size, size, {kRed, kGreen, kBlue, kMagenta})
        .SolidFrame(0, 0)
        .SolidFrame(1, 50)
        .SolidFrame(2, 70)
        .Bytes();
}

std::string SolidPng(int width, int height, uint32_t rgba)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, rgba);
    PngBuilder png;
    png.Header(width, height).ImageData(RgbaScanlines(width, height, pixels.data())).End();
    return png.Bytes();
}

// One frame of an APNG: a solid rectangle of the 20 x 10 canvas.
struct ApngTestFrame
{
    uint32_t x, y, width, height;
    uint32_t rgba;
    uint8_t dispose = 0;
    uint8_t blend = 0;
};

constexpr uint32_t kCanvasWidth = 20;
constexpr uint32_t kCanvasHeight = 10;

std::string Scanlines(const ApngTestFrame& f)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(f.width) * f.height, f.rgba);
    return RgbaScanlines(f.width, f.height, pixels.data());
}

// The default image is frame 0 unless `separateDefault` is given: then it is
// that colour and stands outside the animation.
std::string Apng(const std::vector<ApngTestFrame>& frames, uint16_t delayNum, uint16_t delayDen, uint32_t plays = 0,
                 const uint32_t* separateDefault = nullptr)
{
    PngBuilder png;
    png.Header(kCanvasWidth, kCanvasHeight).AnimationControl(static_cast<uint32_t>(frames.size()), plays);
    uint32_t sequence = 0;
    if (separateDefault != nullptr)
        png.ImageData(Scanlines({0, 0, kCanvasWidth, kCanvasHeight, *separateDefault}));
    for (size_t i = 0; i < frames.size(); ++i) {
        const ApngTestFrame& f = frames[i];
        png.FrameControl(sequence++, f.width, f.height, f.x, f.y, delayNum, delayDen, f.dispose, f.blend);
        if (i == 0 && separateDefault == nullptr)
            png.ImageData(Scanlines(f));
        else
            png.FrameData(sequence++, Scanlines(f));
    }
    png.End();
    return png.Bytes();
}

// Allocations of more bytes fail while an AllocationLimit lives: pictures
// whose frames cannot be had, without taking the memory they would need.
size_t g_allocationLimit = SIZE_MAX;

struct AllocationLimit
{
    explicit AllocationLimit(size_t bytes) { g_allocationLimit = bytes; }
    ~AllocationLimit() { g_allocationLimit = SIZE_MAX; }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

std::wstring Anim(LPCWSTR element, LPCWSTR name, int left, int top, int width, int height, const std::wstring& image,
                  const std::wstring& more = L"")
{
    return L"<" + std::wstring(element) + L" name=\"" + name + L"\" float=\"true\" pos=\"" + std::to_wstring(left) +
           L"," + std::to_wstring(top) + L"," + std::to_wstring(left + width) + L"," + std::to_wstring(top + height) +
           L"\" bkcolor=\"#FF404040\" bkimage=\"" + image + L"\" " + more + L"/>";
}

}  // namespace

void* operator new(size_t size)
{
    void* block = size <= g_allocationLimit ? std::malloc(size != 0 ? size : 1) : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

namespace {

class Animation : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        scratch = new ScratchFolder;
        auto file = [](LPCWSTR name, const std::string& bytes) { return scratch->WriteFile(name, bytes); };
        gif = file(L"three.gif", ThreeFrameGif(20));
        otherGif = file(L"other.gif", GifBuilder(30, 30, {kYellow, kBlue}).SolidFrame(0, 10).SolidFrame(1, 10).Bytes());
        const std::wstring magentaGif = file(L"magenta.gif", GifBuilder(20, 20, {kMagenta}).SolidFrame(0, 10).Bytes());
        const std::wstring halfMagenta = file(L"half.png", SolidPng(20, 20, Rgba(kMagenta, 0x80)));
        // Red, then magenta drawn over it and kept for ten seconds.
        const std::wstring keyedLater =
            file(L"keyed.gif", GifBuilder(20, 20, {kRed, kMagenta}).SolidFrame(0, 1).SolidFrame(1, 1000).Bytes());
        const std::wstring bluePng = file(L"blue.png", SolidPng(20, 20, Rgba(kBlue)));
        const std::wstring stillPng = file(L"still.png", SolidPng(20, 10, Rgba(kYellow)));
        const std::wstring jpeg = SourceTreePath(L"tests\\fixtures\\solid-blue.jpg");
        const std::wstring notAnImage = file(L"garbage.png", "\x89PNG\r\n\x1a\n garbage that decodes to nothing");
        const std::wstring loading = SourceTreePath(L"skins\\client\\img\\loading.png");

        std::wstring controls =
            Anim(L"GifAnim", L"gif", 10, 10, 20, 20, gif) +
            Anim(L"GifAnim", L"manual", 40, 10, 20, 20, gif, L"autoplay=\"false\"") +
            Anim(L"GifAnim", L"new", 70, 10, 40, 40, gif) +
            Anim(L"GifAnim", L"masked", 10, 60, 20, 20, L"file='" + magentaGif + L"' mask='#FFFF00FF'") +
            Anim(L"GifAnim", L"unmasked", 40, 60, 20, 20, magentaGif) +
            Anim(L"ApngAnim", L"half", 70, 60, 20, 20, L"file='" + halfMagenta + L"' mask='#FFFF00FF'") +
            Anim(L"GifAnim", L"png", 100, 60, 20, 20, bluePng) + Anim(L"GifAnim", L"jpeg", 130, 60, 20, 20, jpeg) +
            Anim(L"ApngAnim", L"rejected", 160, 60, 20, 20, notAnImage) +
            Anim(L"ApngAnim", L"gifasapng", 190, 60, 20, 20, gif) +
            Anim(L"GifAnim", L"missing", 220, 60, 20, 20, scratch->File(L"none.gif")) +
            Anim(L"GifAnim", L"shortrects", 250, 60, 20, 20, L"file='" + gif + L"' dest='2,2' source='1' corner='3,'") +
            Anim(L"ApngAnim", L"still", 10, 90, 20, 10, stillPng) +
            Anim(L"ApngAnim", L"outofmemory", 100, 90, 20, 20, bluePng) +
            Anim(L"ApngAnim", L"loading", 40, 90, 50, 50, loading) + Anim(L"GifAnim", L"bare", 160, 90, 20, 20, L"") +
            Anim(L"GifAnim", L"keyedlater", 220, 90, 20, 20, L"file='" + keyedLater + L"' mask='#FFFF00FF'",
                 L"autoplay=\"false\"") +
            Anim(L"GifAnim", L"gifoutofmemory", 250, 90, 20, 20, gif);
        ui = new ClickableTestWindow(kScreenPlace, controls);
    }
    static void TearDownTestSuite()
    {
        delete ui;
        delete scratch;
    }

    static CGifAnimUI* Find(LPCWSTR name) { return ui->Find<CGifAnimUI>(name, L"GifAnim"); }

    // The colour at the middle of the control after a repaint.
    static DWORD Centre(CControlUI* control)
    {
        ui->Repaint();
        const RECT& rc = control->GetPos();
        return ui->Rgb((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }

    static bool WaitForFrame(CGifAnimUI* anim, int frame, DWORD limitMs = ManagedWindow::kHangLimitMs)
    {
        return ui->window.PumpUntil([&] { return anim->GetCurrentFrame() == frame; }, limitMs);
    }

    static inline ScratchFolder* scratch = nullptr;
    static inline ClickableTestWindow* ui = nullptr;
    static inline std::wstring gif;
    static inline std::wstring otherGif;
};

TEST_F(Animation, AGifShowsEachFrameForAtLeastItsDelayAndSendsNoTimerNotification)
{
    CGifAnimUI* anim = Find(L"gif");
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->GetFrameCount(), 3);
    EXPECT_EQ(anim->GetFrameDelay(0), 0);
    EXPECT_EQ(anim->GetFrameDelay(1), 500);
    EXPECT_EQ(anim->GetFrameDelay(2), 700);
    anim->Stop();
    ui->window.notifications.clear();

    // Each tick moves the animation on: the times between ticks are how long
    // the frames stayed. At each tick the frame it ends is read off the
    // window, where a test polling for a frame of 100 ms could miss it on a
    // busy machine.
    static struct TickTimes
    {
        bool OnEvent(void* param)
        {
            if (anim == nullptr || static_cast<const UIEvent*>(param)->type != UIEventType::Timer)
                return true;
            at.push_back(GetTickCount());
            frames.push_back(anim->GetCurrentFrame());
            colours.push_back(Centre(anim));
            return true;
        }
        CGifAnimUI* anim = nullptr;
        std::vector<DWORD> at;
        std::vector<int> frames;     // the frame each tick ends
        std::vector<DWORD> colours;  // and its colour on the window
    } ticks;
    static const bool hooked = [anim] {
        anim->AddHook(UIHook::Event, CDelegate<TickTimes, TickTimes>(&ticks, &TickTimes::OnEvent));
        return true;
    }();
    ASSERT_TRUE(hooked);

    const DWORD shownAtLeastMs[] = {100, 500, 700};  // delay 0 shows 100 ms
    EXPECT_EQ(Centre(anim), kRed);
    ticks.at.assign(1, GetTickCount());
    ticks.frames.clear();
    ticks.colours.clear();
    ticks.anim = anim;
    anim->Play();
    const bool ticked = ui->window.PumpUntil([] { return ticks.at.size() >= 4; });
    ticks.anim = nullptr;  // the hook stays with the control: it notes nothing more
    ASSERT_TRUE(ticked) << "ticks: " << ticks.at.size() - 1;
    EXPECT_EQ(std::vector<int>(ticks.frames.begin(), ticks.frames.begin() + 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(std::vector<DWORD>(ticks.colours.begin(), ticks.colours.begin() + 3),
              (std::vector<DWORD>{kRed, kGreen, kBlue}));
    for (int step = 0; step < 3; ++step)
        EXPECT_GE(ticks.at[step + 1] - ticks.at[step] + kTimerSlackMs, shownAtLeastMs[step]) << "frame " << step;
    for (const ReceivedNotify& n : ui->window.notifications)
        EXPECT_NE(n.type, L"timer");
}

TEST_F(Animation, ThePlayerPausesStopsAndFollowsVisibilityAndAutoplay)
{
    CGifAnimUI* manual = Find(L"manual");
    ASSERT_NE(manual, nullptr);
    // Autoplay off: the first frame shows and nothing moves.
    ui->window.PumpUntil([] { return false; }, 250);
    EXPECT_FALSE(manual->IsPlaying());
    EXPECT_EQ(manual->GetCurrentFrame(), 0);
    EXPECT_EQ(Centre(manual), kRed);

    manual->Play();
    ASSERT_TRUE(WaitForFrame(manual, 1));
    manual->Pause();
    ui->window.PumpUntil([] { return false; }, 600);
    EXPECT_EQ(manual->GetCurrentFrame(), 1) << "a pause keeps the frame";
    EXPECT_EQ(Centre(manual), kGreen);
    manual->Stop();
    EXPECT_EQ(manual->GetCurrentFrame(), 1) << "a paused animation is not playing: Stop leaves it";
    manual->Play();
    EXPECT_TRUE(manual->IsPlaying());
    manual->Stop();
    EXPECT_EQ(manual->GetCurrentFrame(), 0);
    EXPECT_EQ(Centre(manual), kRed);

    // Hiding stops; showing plays again only with autoplay on.
    CGifAnimUI* gifAnim = Find(L"gif");
    ASSERT_TRUE(WaitForFrame(gifAnim, 1));
    gifAnim->SetVisible(false);
    EXPECT_FALSE(gifAnim->IsPlaying());
    EXPECT_EQ(gifAnim->GetCurrentFrame(), 0);
    gifAnim->SetVisible(true);
    EXPECT_TRUE(gifAnim->IsPlaying());
    EXPECT_TRUE(WaitForFrame(gifAnim, 1));
    manual->SetVisible(false);
    manual->SetVisible(true);
    EXPECT_FALSE(manual->IsPlaying());

    // "autoplay" in any case switches it; "AutoSize" is not "autosize".
    manual->SetAttribute(L"AutoPlay", L"true");
    EXPECT_TRUE(manual->IsAutoPlay());
    EXPECT_TRUE(manual->IsPlaying());
    manual->SetAttribute(L"AUTOPLAY", L"false");
    EXPECT_FALSE(manual->IsPlaying());
    manual->SetAttribute(L"AutoSize", L"true");
    EXPECT_FALSE(manual->IsAutoSize());
}

TEST_F(Animation, TheSameImageAgainKeepsPlayingAndANewOneReplacesIt)
{
    CGifAnimUI* anim = Find(L"new");
    ASSERT_NE(anim, nullptr);
    ASSERT_TRUE(WaitForFrame(anim, 1));
    anim->SetAttribute(L"bkimage", gif.c_str());
    EXPECT_EQ(anim->GetCurrentFrame(), 1);
    EXPECT_TRUE(anim->IsPlaying());

    anim->SetAttribute(L"autosize", L"true");
    anim->SetAttribute(L"BKIMAGE", otherGif.c_str());
    EXPECT_EQ(anim->GetFrameCount(), 2);
    EXPECT_EQ(anim->GetCurrentFrame(), 0);
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_EQ(anim->GetFixedWidth(), 30);
    EXPECT_EQ(anim->GetFixedHeight(), 30);
    // The whole new picture shows, not the old one's 20 x 20 corner of it.
    ASSERT_TRUE(ui->window.PumpUntil([&] { return anim->GetPos().right - anim->GetPos().left == 30; }));
    ui->Repaint();
    const RECT& rc = anim->GetPos();
    const DWORD expected = anim->GetCurrentFrame() == 0 ? kYellow : kBlue;
    EXPECT_EQ(ui->Rgb(rc.left + 2, rc.top + 2), expected);
    EXPECT_EQ(ui->Rgb(rc.right - 2, rc.bottom - 2), expected);
}

// Opaque magenta under a magenta mask is transparent in every frame; half
// magenta is premultiplied to another value and stays. Images the loader of
// the control refuses show as the plain background image, or not at all.
TEST_F(Animation, MaskAndRefusedImagesAsOneTable)
{
    struct Case
    {
        LPCWSTR name;
        int frames;
        DWORD centre;  // kGrey: the control's own background shows
    };
    const Case cases[] = {
        {L"masked", 1, kGrey},   {L"unmasked", 1, kMagenta}, {L"png", 0, kBlue},     {L"jpeg", 0, kBlue},
        {L"rejected", 0, kGrey}, {L"gifasapng", 0, kRed},    {L"missing", 0, kGrey}, {L"still", 0, kYellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        CGifAnimUI* anim = Find(c.name);
        ASSERT_NE(anim, nullptr);
        EXPECT_EQ(anim->GetFrameCount(), c.frames);
        EXPECT_FALSE(anim->GetFrameCount() == 0 && anim->IsPlaying());
        const DWORD seen = Centre(anim);
        for (int shift : {16, 8, 0})  // a JPEG is off by a step or two
            EXPECT_NEAR(static_cast<int>(seen >> shift & 0xFF), static_cast<int>(c.centre >> shift & 0xFF), 3)
                << std::hex << seen;
    }
    // Half-transparent magenta over the grey background: neither grey nor magenta.
    const DWORD half = Centre(Find(L"half"));
    EXPECT_NEAR(static_cast<int>(half >> 16), 0x80 + 0x40 / 2, 3);
    EXPECT_NEAR(static_cast<int>(half >> 8 & 0xFF), 0x40 / 2, 3);

    // Short rectangles read their missing numbers as 0: dest (2,2,0,0) is empty.
    CGifAnimUI* shortRects = Find(L"shortrects");
    EXPECT_EQ(shortRects->GetFrameCount(), 3);
    EXPECT_EQ(Centre(shortRects), kGrey);
}

// The mask colour is transparent where a later frame draws it over an
// earlier frame's opaque pixels, as it is where the first frame draws it.
TEST_F(Animation, AMaskColourDrawnOverAnEarlierFrameIsTransparent)
{
    CGifAnimUI* anim = Find(L"keyedlater");
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->GetFrameCount(), 2);
    EXPECT_EQ(Centre(anim), kRed);
    anim->Play();
    const bool second = WaitForFrame(anim, 1, 60000);
    anim->Pause();
    ASSERT_TRUE(second) << "still on frame " << anim->GetCurrentFrame();
    EXPECT_EQ(Centre(anim), kGrey) << std::hex << Centre(anim);
    anim->Stop();
}

TEST_F(Animation, AStillPngStaysStillAndTheShippedSpinnerKeepsTurning)
{
    CGifAnimUI* still = Find(L"still");
    ui->window.PumpUntil([] { return false; }, 200);
    EXPECT_FALSE(still->IsPlaying());

    CGifAnimUI* loading = Find(L"loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_GE(loading->GetFrameCount(), 8);
    EXPECT_EQ(loading->GetFrameSize().cx, 50);
    EXPECT_EQ(loading->GetFrameSize().cy, 50);
    EXPECT_TRUE(loading->IsPlaying());
    // Several changes in a row: it loops and never rests.
    int changes = 0;
    int last = loading->GetCurrentFrame();
    ASSERT_TRUE(ui->window.PumpUntil(
        [&] {
            if (loading->GetCurrentFrame() != last) {
                last = loading->GetCurrentFrame();
                ++changes;
            }
            return changes >= loading->GetFrameCount() + 3;
        },
        15000));
}

// Frames handed to DecodeFrames by code rather than through "bkimage" come
// without the background record that places them: they fill the control.
TEST_F(Animation, FramesDecodedWithoutAnImageAttributeFillTheControlAndPlay)
{
    CGifAnimUI* bare = Find(L"bare");
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(Centre(bare), kGrey);
    const std::string bytes = ThreeFrameGif(20);
    ASSERT_TRUE(bare->DecodeFrames(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), 0));
    ASSERT_EQ(bare->GetFrameCount(), 3);
    bare->Invalidate();  // DecodeFrames only makes the frames
    EXPECT_EQ(Centre(bare), kRed);
    bare->Play();
    ASSERT_TRUE(WaitForFrame(bare, 1));
    EXPECT_EQ(Centre(bare), kGreen);
    bare->Stop();
}

// An image whose frame canvases cannot be allocated (here 8 MB each, in a
// picture just within the picture limit) fails to load as a damaged one
// does: it shows nothing, and nothing is thrown.
TEST_F(Animation, AnApngWhoseFramesCannotBeAllocatedShowsNothing)
{
    constexpr uint32_t kSide = 1448;
    const uint32_t pixel = Rgba(kRed);
    PngBuilder png;
    png.Header(kSide, kSide).AnimationControl(2, 0).FrameControl(0, kSide, kSide, 0, 0);
    png.ImageData(RgbaScanlines(1, 1, &pixel)).FrameControl(1, 1, 1, 0, 0).FrameData(2, RgbaScanlines(1, 1, &pixel));
    const std::wstring path = scratch->WriteFile(L"huge.png", png.End().Bytes());
    CGifAnimUI* anim = Find(L"outofmemory");
    ASSERT_EQ(Centre(anim), kBlue);
    {
        AllocationLimit limit(4u << 20);
        EXPECT_NO_THROW(anim->SetAnimImage(path.c_str()));
    }
    EXPECT_EQ(anim->GetFrameCount(), 0);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(Centre(anim), kGrey);
}

// A GIF whose frame cannot be decoded for want of memory (one of 1448 x 1448
// that lets what is under it through: an index for each pixel) gives no
// frames, not one that was never drawn: the picture shows as the plain
// background image, once there is memory for it.
TEST_F(Animation, AGifWhoseFrameCannotBeDecodedGivesNoFrames)
{
    constexpr int kSide = 1448;
    constexpr uint8_t kRedIndex = 0, kTransparentIndex = 1;
    const std::string huge = GifBuilder(kSide, kSide, {kRed, kGreen})
                                 .Frame(std::vector<uint8_t>(size_t(kSide) * kSide, kRedIndex), 10, kTransparentIndex)
                                 .Bytes();
    const std::wstring path = scratch->WriteFile(L"huge.gif", huge);
    CGifAnimUI* anim = Find(L"gifoutofmemory");
    ASSERT_EQ(anim->GetFrameCount(), 3);
    {
        AllocationLimit limit(1u << 20);
        EXPECT_NO_THROW(anim->SetAnimImage(path.c_str()));
    }
    EXPECT_EQ(anim->GetFrameCount(), 0);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(Centre(anim), kRed) << std::hex << Centre(anim);
}

// Each case: the frames, then the left and right halves of each frame shown.
TEST_F(Animation, ApngCompositionAsOneTable)
{
    constexpr uint32_t kHalfRed = Rgba(kRed, 0x80);
    constexpr DWORD kRedOverBlue = 0x80007F;
    constexpr uint32_t kHalfBlue = Rgba(kBlue, 0x80);
    constexpr DWORD kHalfBlueOnGrey = 0x2020A0;
    constexpr DWORD kBothOnGrey = 0x8F104F;
    struct Case
    {
        LPCWSTR what;
        std::vector<ApngTestFrame> frames;
        std::vector<std::pair<DWORD, DWORD>> shown;  // kGrey: transparent
        bool separateDefault = false;
        LPCWSTR mask = nullptr;
    };
    const uint32_t yellow = Rgba(kYellow);
    // A colour whose channels premultiply to fractions at most alphas.
    constexpr DWORD kKey = 0xCC3399;
    const Case cases[] = {
        {L"dispose none, blend source",
         {{0, 0, 20, 10, Rgba(kRed)}, {0, 0, 10, 10, Rgba(kBlue)}},
         {{kRed, kRed}, {kBlue, kRed}}},
        {L"dispose background clears the region",
         {{0, 0, 20, 10, Rgba(kRed), 1}, {0, 0, 10, 10, Rgba(kBlue)}},
         {{kRed, kRed}, {kBlue, kGrey}}},
        {L"dispose previous restores the canvas",
         {{0, 0, 20, 10, Rgba(kRed)}, {0, 0, 10, 10, Rgba(kBlue), 2}, {10, 0, 10, 10, Rgba(kGreen)}},
         {{kRed, kRed}, {kBlue, kRed}, {kRed, kGreen}}},
        {L"a first frame's previous is background",
         {{0, 0, 20, 10, Rgba(kRed), 2}, {10, 0, 10, 10, Rgba(kGreen)}},
         {{kRed, kRed}, {kGrey, kGreen}}},
        {L"blend over mixes half red into blue",
         {{0, 0, 20, 10, Rgba(kBlue)}, {0, 0, 20, 10, kHalfRed, 0, 1}},
         {{kBlue, kBlue}, {kRedOverBlue, kRedOverBlue}}},
        // Both half transparent: red 170 and blue 84 at alpha 191, over the
        // grey behind the animation.
        {L"blend over a translucent canvas shows what lies behind both",
         {{0, 0, 20, 10, kHalfBlue}, {0, 0, 20, 10, kHalfRed, 0, 1}},
         {{kHalfBlueOnGrey, kHalfBlueOnGrey}, {kBothOnGrey, kBothOnGrey}}},
        {L"the default image outside the animation never shows",
         {{0, 0, 20, 10, Rgba(kRed)}, {0, 0, 20, 10, Rgba(kBlue)}},
         {{kRed, kRed}, {kBlue, kBlue}},
         true},
        // Any colour over the same opaque colour is that colour again.
        {L"the mask colour blended over itself stays transparent",
         {{0, 0, 20, 10, Rgba(kKey)},
          {0, 0, 20, 10, Rgba(kKey, 0x01), 0, 1},
          {0, 0, 20, 10, Rgba(kKey, 0x80), 0, 1},
          {0, 0, 20, 10, Rgba(kKey, 0xFE), 0, 1}},
         {{kGrey, kGrey}, {kGrey, kGrey}, {kGrey, kGrey}, {kGrey, kGrey}},
         false,
         L"#FFCC3399"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.what)));
        const std::wstring path = scratch->WriteFile(L"case" + std::to_wstring(n++) + L".png",
                                                     Apng(c.frames, 3, 10, 0, c.separateDefault ? &yellow : nullptr));
        auto* anim = new CApngAnimUI;
        anim->SetFloat(true);
        anim->SetBkColor(0xFF404040);
        anim->SetAttribute(L"pos", L"300,10,320,20");
        anim->SetAttribute(L"autoplay", L"false");
        const std::wstring image = c.mask != nullptr ? L"file='" + path + L"' mask='" + c.mask + L"'" : path;
        anim->SetAttribute(L"bkimage", image.c_str());
        auto* root = static_cast<CContainerUI*>(ui->window.manager.GetRoot()->GetInterface(L"Container"));
        ASSERT_TRUE(root->Add(anim));
        ASSERT_EQ(anim->GetFrameCount(), static_cast<int>(c.frames.size())) << testing::PrintToString(path);
        for (size_t frame = 0; frame < c.shown.size(); ++frame) {
            SCOPED_TRACE(frame);
            if (frame > 0) {
                anim->Play();
                ASSERT_TRUE(WaitForFrame(anim, static_cast<int>(frame)));
                anim->Pause();
            }
            ui->window.PumpUntil([&] { return anim->GetPos().left == 300; });
            ui->Repaint();
            const DWORD left = ui->Rgb(305, 15);
            const DWORD right = ui->Rgb(315, 15);
            for (auto [seen, expected] : {std::pair{left, c.shown[frame].first}, {right, c.shown[frame].second}}) {
                for (int shift : {16, 8, 0})
                    EXPECT_NEAR(static_cast<int>(seen >> shift & 0xFF), static_cast<int>(expected >> shift & 0xFF), 2)
                        << std::hex << seen << " for " << expected;
            }
        }
        root->Remove(anim);
    }
}

TEST_F(Animation, ApngDelaysAndBlendingByTheNumbers)
{
    struct DelayCase
    {
        uint16_t num, den;
        int ms;
    };
    for (const DelayCase& c : {DelayCase{1, 3, 333}, {7, 0, 70}, {0, 10, 0}, {3, 10, 300}}) {
        ApngFrameRecord record{};
        record.delay_num = c.num;
        record.delay_den = c.den;
        EXPECT_EQ(CApngAnimUI::FrameDelayMs(record), c.ms) << c.num << "/" << c.den;
    }
    // Red at alpha 128, as decoded (RGBA), over opaque blue in the canvas's
    // premultiplied BGRA.
    BYTE canvas[4] = {255, 0, 0, 255};
    const BYTE frame[4] = {255, 0, 0, 128};
    CApngAnimUI::BlendFrameOver(canvas, frame, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(canvas[0], 127);
    EXPECT_EQ(canvas[1], 0);
    EXPECT_EQ(canvas[2], 128);
    EXPECT_EQ(canvas[3], 255);
    // Every frame alpha over canvases from clear to opaque, with channels at
    // their bounds and between, in one row long enough for whole blocks:
    // each channel within rounding of the straight-alpha over of the format,
    // premultiplied.
    std::vector<BYTE> row;
    std::vector<BYTE> over;
    std::vector<double> expected;
    for (unsigned a = 0; a <= 255; ++a) {
        for (unsigned b : {0u, 1u, 77u, 128u, 254u, 255u}) {
            const unsigned frameRgb[3] = {255, a / 3, 255 - a};
            const unsigned canvasRgb[3] = {255, 0, 200};  // straight
            const double frameShare = a / 255.0;
            const double canvasShare = b / 255.0 * (1 - frameShare);
            const double alpha = frameShare + canvasShare;
            for (int c : {2, 1, 0}) {
                const double straight = alpha > 0 ? (frameRgb[c] * frameShare + canvasRgb[c] * canvasShare) / alpha : 0;
                expected.push_back(straight * alpha);
                row.push_back(static_cast<BYTE>(canvasRgb[c] * b / 255.0 + 0.5));
            }
            expected.push_back(alpha * 255);
            row.push_back(static_cast<BYTE>(b));
            over.insert(over.end(), {static_cast<BYTE>(frameRgb[0]), static_cast<BYTE>(frameRgb[1]),
                                     static_cast<BYTE>(frameRgb[2]), static_cast<BYTE>(a)});
        }
    }
    const int pixels = static_cast<int>(over.size() / 4);
    CApngAnimUI::BlendFrameOver(row.data(), over.data(), pixels, 1, 0, 0, static_cast<UINT>(pixels), 1);
    for (size_t i = 0; i < row.size(); ++i)
        ASSERT_NEAR(row[i], expected[i], 1.0) << "channel " << i % 4 << " of pixel " << i / 4 << ", frame alpha "
                                              << static_cast<int>(over[i / 4 * 4 + 3]);
    // A region reaching past the canvas touches only the canvas.
    BYTE small[4] = {1, 2, 3, 4};
    CApngAnimUI::ClearFrameRegion(small, 1, 1, 0xFFFFFFF0u, 0, 1, 1);
    EXPECT_EQ(small[0], 1);
}

TEST_F(Animation, AnApngPlayedTwiceRestsOnItsFirstFrame)
{
    const std::wstring path =
        scratch->WriteFile(L"twice.png", Apng({{0, 0, 20, 10, Rgba(kRed)}, {0, 0, 20, 10, Rgba(kBlue)}}, 15, 100, 2));
    auto* anim = new CApngAnimUI;
    anim->SetFloat(true);
    anim->SetAttribute(L"pos", L"300,40,320,50");
    anim->SetAttribute(L"bkimage", path.c_str());
    auto* root = static_cast<CContainerUI*>(ui->window.manager.GetRoot()->GetInterface(L"Container"));
    ASSERT_TRUE(root->Add(anim));
    // Every tick but the last moves a frame on: 0 1 0 1 0, then the fifth
    // finds both plays done and leaves the animation resting, with no timer.
    struct Frames
    {
        bool OnEvent(void* param)
        {
            if (static_cast<const UIEvent*>(param)->type == UIEventType::Timer)
                ++ticks;
            return true;
        }
        int ticks = 0;
    } frames;
    anim->AddHook(UIHook::Event, CDelegate<Frames, Frames>(&frames, &Frames::OnEvent));
    EXPECT_TRUE(ui->window.PumpUntil([&] { return frames.ticks >= 5; }, 10000)) << frames.ticks << " ticks";
    ui->window.PumpUntil([] { return false; }, 800);
    EXPECT_EQ(frames.ticks, 5);
    EXPECT_EQ(anim->GetCurrentFrame(), 0);
    EXPECT_TRUE(anim->IsPlaying());
    root->Remove(anim);
}

// Timers run only under the window's manager: an animation set before the
// control joins plays once it joins, and a tree the builder made under a
// lent manager and threw away leaves no timer.
TEST_F(Animation, TimersStartWhenTheControlJoinsAndNeverUnderALentManager)
{
    auto* early = new CGifAnimUI;
    early->SetAttribute(L"bkimage", gif.c_str());
    early->SetFloat(true);
    early->SetAttribute(L"pos", L"300,60,320,80");
    auto* root = static_cast<CContainerUI*>(ui->window.manager.GetRoot()->GetInterface(L"Container"));
    ASSERT_TRUE(root->Add(early));
    EXPECT_TRUE(WaitForFrame(early, 1));
    root->Remove(early);

    CSkinBuilder builder;
    const std::wstring xml = L"<Window><GifAnim bkimage=\"" + gif + L"\"/></Window>";
    CControlUI* unattached = builder.Create(xml.c_str(), nullptr, nullptr, &ui->window.manager);
    ASSERT_NE(unattached, nullptr);
    const void* gone = unattached;
    unattached->Delete();
    // The pointer is only compared: no timer record of the window names it.
    EXPECT_FALSE(ui->window.manager.KillTimer(static_cast<CControlUI*>(const_cast<void*>(gone)), kAnimationTimerId));
}

}  // namespace

namespace {

// A ready animation as the window's picture worker hands it: every frame one
// colour, each shown `delayMs`.
std::unique_ptr<ReadyPicture> ReadyFrames(int size, const std::vector<DWORD>& colours, int delayMs)
{
    auto frames = std::make_unique<ReadyPicture>();
    frames->width = size;
    frames->height = size;
    for (size_t i = 0; i < colours.size(); ++i) {
        std::vector<BYTE> pixels;
        for (int p = 0; p < size * size; ++p)
            pixels.insert(pixels.end(), {BYTE(colours[i]), BYTE(colours[i] >> 8), BYTE(colours[i] >> 16), 0xFF});
        if (i == 0)
            frames->pixels = std::move(pixels);
        else
            frames->laterFrames.push_back(std::move(pixels));
    }
    frames->frameDelays.assign(colours.size(), delayMs);
    return frames;
}

// Hands the picture to the window's table as what was asked and repaints the
// window, as the window's owner does for each picture that comes.
void Deliver(ClickableTestWindow& ui, LPCWSTR name, std::unique_ptr<ReadyPicture> picture,
             ReadyImageKind kind = ReadyImageKind::kAnimation)
{
    ui.window.manager.AddReadyImage(name, kind, std::move(picture));
    ui.window.manager.GetRoot()->Invalidate();
    ui.Repaint();
}

// A still picture of one colour.
std::unique_ptr<ReadyPicture> ReadyStill(int size, DWORD colour)
{
    auto still = ReadyFrames(size, {colour}, 0);
    still->frameDelays.clear();
    return still;
}

// Paints the whole window a few times over.
void RepaintAll(ClickableTestWindow& ui)
{
    for (int i = 0; i < 3; ++i) {
        ui.window.manager.GetRoot()->Invalidate();
        ui.Repaint();
    }
}

struct ReadyAsk
{
    std::wstring name;
    ReadyImageKind kind;
};

}  // namespace

// A slide of the window's own pictures asks the table for its frames and
// plays them; another slide put in its place shows nothing of the first
// one's, even when those come late, and starts at its own first frame.
TEST(ReadyAnimation, ASlideReplacedWhileItsFramesAreComingShowsOnlyItsOwnFromTheFirst)
{
    ClickableTestWindow ui(kScreenPlace, L"");
    std::vector<ReadyAsk> asks;
    ui.window.manager.SetReadyImageSource(L"Z:\\cache\\", [&](LPCWSTR name, SIZE, ReadyImageKind kind) {
        asks.push_back({name, kind});
    });
    auto* slide = new CGifAnimUI;
    slide->SetFloat(true);
    slide->SetAttribute(L"pos", L"10,10,50,50");
    slide->SetAttribute(L"bkcolor", L"#FF404040");
    auto* root = static_cast<CContainerUI*>(ui.window.manager.GetRoot()->GetInterface(L"Container"));
    ASSERT_TRUE(root->Add(slide));
    slide->SetAttribute(L"bkimage", L"Z:\\cache\\first.gif");
    ui.Repaint();
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].kind, ReadyImageKind::kAnimation);
    Deliver(ui, L"Z:\\cache\\first.gif", ReadyFrames(40, {kRed, kGreen, kBlue}, 30));
    ui.Repaint();
    ASSERT_TRUE(ui.window.PumpUntil([&] { return slide->GetCurrentFrame() == 2; }));
    slide->Pause();
    ui.Repaint();
    EXPECT_EQ(ui.Rgb(30, 30), kBlue);

    slide->SetAttribute(L"bkimage", L"Z:\\cache\\second.gif");
    ui.Repaint();
    EXPECT_EQ(ui.Rgb(30, 30), kGrey) << "nothing while its frames come";
    Deliver(ui, L"Z:\\cache\\first.gif", ReadyFrames(40, {kMagenta, kYellow}, 30));
    ui.Repaint();
    EXPECT_EQ(ui.Rgb(30, 30), kGrey) << "the first slide's frames came late";
    Deliver(ui, L"Z:\\cache\\second.gif", ReadyFrames(40, {kYellow, kMagenta, kGreen}, 5000));
    ui.Repaint();
    EXPECT_EQ(slide->GetFrameCount(), 3);
    EXPECT_EQ(slide->GetCurrentFrame(), 0);
    EXPECT_EQ(ui.Rgb(30, 30), kYellow) << "its first frame first";
    EXPECT_TRUE(slide->IsPlaying());

    // The table lets go of its frames: nothing freed is drawn, and it asks
    // for them once and plays them again when they come.
    const size_t asked = asks.size();
    ui.window.manager.RemoveImage(L"Z:\\cache\\second.gif");
    ui.window.manager.GetRoot()->Invalidate();
    ui.Repaint();
    ui.window.manager.GetRoot()->Invalidate();
    ui.Repaint();
    EXPECT_EQ(asks.size(), asked + 1);
    EXPECT_EQ(ui.Rgb(30, 30), kGrey);
    Deliver(ui, L"Z:\\cache\\second.gif", ReadyFrames(40, {kGreen, kBlue}, 5000));
    ui.Repaint();
    EXPECT_EQ(ui.Rgb(30, 30), kGreen);
    EXPECT_EQ(slide->GetFrameCount(), 2);
}

// One picture both a still and a slide: each asks once for what it draws,
// and each draws its own; the slide shows the still while its frames come.
// The slide grown asks once more for frames of its new size; nothing asks
// again once all came.
TEST(ReadyAnimation, OnePictureAsStillAndSlideAndASlideThatGrowsAskOnceEach)
{
    ClickableTestWindow ui(kScreenPlace, L"<Control name=\"tile\" float=\"true\" pos=\"60,10,90,40\" "
                                         L"bkcolor=\"#FF404040\"/>");
    std::vector<ReadyAsk> asks;
    std::vector<SIZE> sizes;
    ui.window.manager.SetReadyImageSource(L"Z:\\cache\\", [&](LPCWSTR name, SIZE size, ReadyImageKind kind) {
        asks.push_back({name, kind});
        sizes.push_back(size);
    });
    const LPCWSTR name = L"Z:\\cache\\shared.gif";
    ui.Find(L"tile")->SetBkImage(name);
    ui.Repaint();
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].kind, ReadyImageKind::kStill);
    Deliver(ui, name, ReadyStill(30, kBlue), ReadyImageKind::kStill);

    auto* slide = new CGifAnimUI;
    slide->SetFloat(true);
    slide->SetAttribute(L"pos", L"10,10,50,50");
    auto* root = static_cast<CContainerUI*>(ui.window.manager.GetRoot()->GetInterface(L"Container"));
    ASSERT_TRUE(root->Add(slide));
    slide->SetAttribute(L"bkimage", name);
    ui.Repaint();
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[1].kind, ReadyImageKind::kAnimation);
    EXPECT_EQ(sizes[1].cx, 40) << "at the slide's own size";
    EXPECT_EQ(ui.Rgb(30, 30), kBlue) << "the still while the frames come";
    Deliver(ui, name, ReadyFrames(40, {kRed, kGreen}, 5000));
    RepaintAll(ui);
    EXPECT_EQ(asks.size(), 2u);
    EXPECT_EQ(ui.Rgb(30, 30), kRed);
    EXPECT_EQ(ui.Rgb(75, 25), kBlue) << "the still keeps its own picture";

    slide->SetAttribute(L"pos", L"10,10,70,90");
    ui.Repaint();
    ASSERT_EQ(asks.size(), 3u);
    EXPECT_EQ(asks[2].kind, ReadyImageKind::kAnimation);
    EXPECT_EQ(sizes[2].cx, 60);
    EXPECT_EQ(sizes[2].cy, 80);
    Deliver(ui, name, ReadyFrames(80, {kGreen, kBlue}, 5000));
    RepaintAll(ui);
    EXPECT_EQ(asks.size(), 3u);
    EXPECT_EQ(slide->GetFrameCount(), 2);
    EXPECT_EQ(ui.Rgb(40, 50), kGreen);
    EXPECT_EQ(ui.Rgb(75, 25), kBlue);
}

// Pages opened one after another put one slide after another in the same
// place. Those no longer shown may stay for a return, but together, frames
// and all, within the table's bytes for pictures not shown, however many
// pages came before; the one shown stays whole and plays.
TEST(ReadyAnimation, SlidesOfPagesOpenedOneAfterAnotherKeepTheHiddenOnesWithinTheBudget)
{
    constexpr int kPages = 10;
    constexpr int kSide = 300;
    constexpr int kFrames = 30;
    constexpr size_t kSlideBytes = size_t(kSide) * kSide * 4 * kFrames;
    static_assert(kPages * kSlideBytes > 2 * CWindowManagerUI::kReadyImageHiddenBytes, "past the budget");
    ClickableTestWindow ui(kScreenPlace, L"");
    ui.window.manager.SetReadyImageSource(L"Z:\\cache\\", [](LPCWSTR, SIZE, ReadyImageKind) {});
    auto* slide = new CGifAnimUI;
    slide->SetFloat(true);
    slide->SetAttribute(L"pos", L"10,10,50,50");
    auto* root = static_cast<CContainerUI*>(ui.window.manager.GetRoot()->GetInterface(L"Container"));
    ASSERT_TRUE(root->Add(slide));
    ui.Repaint();
    const size_t before = CWindowManagerUI::DecodedImageBytes();
    size_t largest = 0;
    for (int page = 0; page < kPages; ++page) {
        const std::wstring name = L"Z:\\cache\\slide" + std::to_wstring(page) + L".gif";
        slide->SetAttribute(L"bkimage", name.c_str());
        ui.Repaint();
        Deliver(ui, name.c_str(), ReadyFrames(kSide, std::vector<DWORD>(kFrames, page % 2 ? kRed : kBlue), 5000));
        ui.Repaint();
        ASSERT_EQ(slide->GetFrameCount(), kFrames) << page;
        largest = std::max(largest, CWindowManagerUI::DecodedImageBytes() - before);
    }
    EXPECT_LE(largest, CWindowManagerUI::kReadyImageHiddenBytes + kSlideBytes);
    EXPECT_EQ(ui.Rgb(30, 30), (kPages - 1) % 2 ? kRed : kBlue) << "the last page's slide shows";
}

// A tile and a slide of one picture, and the worker fails one of them: a
// failure stands only for what failed, never in place of a picture held for
// the other kind or for the same kind at another size, and is not asked for
// again while the table holds it; once the table lets the name go, both are
// asked for again.
TEST(ReadyAnimation, AFailureForTheFramesOrTheStillOfAPictureTakesNothingThatShows)
{
    ScratchFolder scratch;
    const std::wstring standIn = scratch.File(L"stand-in.png");
    scratch.WriteFile(L"stand-in.png", SolidPng(8, 8, Rgba(kMagenta)));
    ClickableTestWindow ui(kScreenPlace, L"<Control name=\"tile\" float=\"true\" pos=\"60,10,90,40\" "
                                         L"bkcolor=\"#FF404040\"/>");
    std::vector<ReadyAsk> asks;
    ui.window.manager.SetReadyImageSource(L"Z:\\cache\\", [&](LPCWSTR name, SIZE, ReadyImageKind kind) {
        asks.push_back({name, kind});
    });
    const LPCWSTR name = L"Z:\\cache\\shared.gif";
    const auto fail = [&](ReadyImageKind kind) {
        ui.window.manager.AddReadyImageStandIn(name, kind, standIn.c_str());
        RepaintAll(ui);
    };
    ui.Find(L"tile")->SetBkImage(name);
    auto* slide = new CGifAnimUI;
    slide->SetFloat(true);
    slide->SetAttribute(L"pos", L"10,10,50,50");
    auto* root = static_cast<CContainerUI*>(ui.window.manager.GetRoot()->GetInterface(L"Container"));
    ASSERT_TRUE(root->Add(slide));
    slide->SetAttribute(L"bkimage", name);
    ui.Repaint();
    ASSERT_EQ(asks.size(), 2u);

    // The still comes, the frames fail: the tile keeps its picture.
    Deliver(ui, name, ReadyStill(30, kBlue), ReadyImageKind::kStill);
    fail(ReadyImageKind::kAnimation);
    EXPECT_EQ(ui.Rgb(75, 25), kBlue);
    EXPECT_EQ(ui.Rgb(30, 30), kMagenta) << "the slide shows the stand-in";
    EXPECT_EQ(asks.size(), 2u) << "no more asks while the stand-in stands";

    // The frames come after all and the still fails at a size grown: both
    // keep what they showed.
    Deliver(ui, name, ReadyFrames(40, {kRed, kGreen}, 5000));
    ui.Find(L"tile")->SetAttribute(L"pos", L"60,10,100,50");
    ui.Repaint();
    ASSERT_EQ(asks.size(), 3u);
    EXPECT_EQ(asks.back().kind, ReadyImageKind::kStill);
    fail(ReadyImageKind::kStill);
    EXPECT_EQ(ui.Rgb(80, 30), kBlue);
    EXPECT_EQ(ui.Rgb(30, 30), kRed);
    EXPECT_EQ(asks.size(), 3u);

    ui.window.manager.RemoveImage(name);
    RepaintAll(ui);
    ASSERT_EQ(asks.size(), 5u) << "both asked for again";
    EXPECT_NE(asks[3].kind, asks[4].kind);
}

// Two slides of one picture with a tile of it between them: a paint over the
// tile alone leaves the slides their frames.
TEST(ReadyAnimation, APaintBetweenTwoSlidesOfAPictureLeavesThemTheirFrames)
{
    ClickableTestWindow ui(kScreenPlace, L"<Control name=\"tile\" float=\"true\" pos=\"60,10,90,40\" "
                                         L"bkcolor=\"#FF404040\"/>");
    std::vector<ReadyAsk> asks;
    ui.window.manager.SetReadyImageSource(L"Z:\\cache\\", [&](LPCWSTR name, SIZE, ReadyImageKind kind) {
        asks.push_back({name, kind});
    });
    const LPCWSTR name = L"Z:\\cache\\shared.gif";
    ui.Find(L"tile")->SetBkImage(name);
    auto* root = static_cast<CContainerUI*>(ui.window.manager.GetRoot()->GetInterface(L"Container"));
    std::vector<CGifAnimUI*> slides;
    for (LPCWSTR pos : {L"10,10,50,50", L"100,10,140,50"}) {
        auto* slide = new CGifAnimUI;
        slide->SetFloat(true);
        slide->SetAttribute(L"pos", pos);
        ASSERT_TRUE(root->Add(slide));
        slide->SetAttribute(L"bkimage", name);
        slides.push_back(slide);
    }
    ui.Repaint();
    Deliver(ui, name, ReadyFrames(40, {kRed, kGreen}, 5000));
    ui.Repaint();
    const size_t asked = asks.size();

    ui.Find(L"tile")->Invalidate();
    ui.Repaint();
    ui.window.manager.GetRoot()->Invalidate();
    ui.Repaint();
    EXPECT_EQ(asks.size(), asked) << "nothing asked again";
    for (CGifAnimUI* slide : slides)
        EXPECT_EQ(slide->GetFrameCount(), 2);
}
