/*
 * Checks CSkinPainter's drawing and ImageDrawInfo's parsing by painting onto small canvases that
 * start white and reading the pixels back. Attribute strings are parsed into an ImageDrawInfo
 * whose parsed flag and loaded image DrawImageAttr keeps until Clear, and DrawBitmap's nine-grid,
 * tiling, fade and paint-rectangle cases compare each pixel against one computed from the source.
 * Where the painter may take its own path instead of GDI's, ExpectSameAsGdi draws the same thing
 * on two PixelSurfaces, one under a clip that GDI has to handle, and requires every byte to match.
 * AlphaBlendFallback is held to the platform's AlphaBlend the same way.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <psapi.h>

#include "core/AttributeValues.h"
#include "core/ClipGuard.h"
#include "DibCanvas.h"
#include "GeometryText.h"
#include "core/ImageDrawInfo.h"
#include "ScratchFolder.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

using namespace CalUI;

namespace {

// The canvas background; counts of it show what was left untouched.
constexpr DWORD kWhite = 0xFFFFFF;
// All-zero corners: no nine-grid bands, so the whole source is one middle.
constexpr RECT kNoBands = {0, 0, 0, 0};

// Channels within one step of each other: the platform's blending rounds.
void ExpectNearRgb(DWORD actual, DWORD expected)
{
    // Shifts of 16, 8 and 0 pick red, green and blue from a 0xRRGGBB value; alpha is not compared.
    for (int shift : {16, 8, 0})
        EXPECT_LE(std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)), 1)
            << std::hex << "actual " << actual << " expected " << expected;
}

// An owned bitmap of the fixture.
struct Bitmap
{
    // Takes ownership: the handle is deleted when the Bitmap leaves scope.
    explicit Bitmap(HBITMAP h) : handle(h) {}
    ~Bitmap() { DeleteObject(handle); }
    HBITMAP handle;
};

// ---- Image attribute strings ------------------------------------------------

struct ParseCase
{
    LPCWSTR text;
    LPCWSTR name;
    // The nine-grid bands the parse must leave in info.corners.
    RECT corners;
    LPCWSTR type;  // what the image table is asked with; null for a file
};

TEST(ImageAttributeString, NameTypeAndBands)
{
    // Values are quoted and separated by spaces. A comma glues corner onto the value before it, so
    // no bands are read; a corner list cut short by a missing quote gives none; one number fills
    // left only. Text naming no file, an empty file value or a capitalised key included, is kept
    // whole as the image name while its corner is still read. scale9 sets the same bands as
    // corner, restype applies only with res, and a colour is named by its value with type *COLOR*.
    const ParseCase cases[] = {
        {L"file='img\\msgokbtn.png' corner='15,15,15,15' ", L"img\\msgokbtn.png", {15, 15, 15, 15}, nullptr},
        {L"img/close nor.png", L"img/close nor.png", kNoBands, nullptr},
        {L"file='a.png',corner='1,2,3,4'", L"a.png", kNoBands, nullptr},
        {L"file='a.png' scale9='1,2,3,4'", L"a.png", {1, 2, 3, 4}, nullptr},
        {L"  file = 'a.png'  corner='1'", L"a.png", {1, 0, 0, 0}, nullptr},
        {L"file='a.png' corner='1,2", L"a.png", kNoBands, nullptr},
        {L"file='' corner='1,2,3,4'", L"file='' corner='1,2,3,4'", {1, 2, 3, 4}, nullptr},
        {L"File='a.png'", L"File='a.png'", kNoBands, nullptr},
        {L"res='101' restype='PNG'", L"101", kNoBands, L"PNG"},
        {L"file='a.png' restype='PNG'", L"a.png", kNoBands, nullptr},
        {L"color='#80FF0000'", L"#80FF0000", kNoBands, L"*COLOR*"},
    };
    for (const ParseCase& c : cases) {
        // Names a failing case by the length of its text, since the wide text itself is not put in
        // the message.
        SCOPED_TRACE(testing::Message() << "text " << std::wstring(c.text).size());
        ImageDrawInfo info;
        info.attributeText = c.text;
        // Parse fills info's drawing fields and returns what the image table is to be asked for.
        ImageLoadRequest request = info.Parse();
        EXPECT_STREQ(info.imageName, c.name);
        EXPECT_EQ(RectText(info.corners), RectText(c.corners));
        if (c.type == nullptr)
            EXPECT_EQ(request.Type(), nullptr);
        else
            EXPECT_STREQ(request.Type(), c.type);
    }
}

TEST(ImageAttributeString, DrawingFieldsLoadSettingsAndClear)
{
    ImageDrawInfo info;
    info.attributeText = L"file='a.png' dest='0,3,24,27' source='1,2' fade='300' hole='true' "
                         L"xtiled='true' ytiled='yes' mask='#FFFF00FF' hsl='true'";
    ImageLoadRequest request = info.Parse();
    EXPECT_EQ(RectText(info.dest), "0,3,24,27");
    // Missing numbers of a rectangle read as zero: '1,2' gives 1,2,0,0.
    EXPECT_EQ(RectText(info.source), "1,2,0,0");
    // fade keeps only the low byte: 300 becomes 44, not 255.
    EXPECT_EQ(info.fade, 300 & 0xFF);
    EXPECT_TRUE(info.hole);
    EXPECT_TRUE(info.xTiled);
    // Only 'true' sets a flag; 'yes' leaves yTiled false.
    EXPECT_FALSE(info.yTiled);
    EXPECT_EQ(request.mask, 0xFFFF00FFu);
    EXPECT_TRUE(request.hsl);

    // Set by hand, so the checks below show that Clear resets it.
    info.parsed = true;
    info.Clear();
    EXPECT_TRUE(info.attributeText.IsEmpty());
    EXPECT_TRUE(info.imageName.IsEmpty());
    EXPECT_FALSE(info.parsed);
    // After Clear, fade is back at 255, not 0.
    EXPECT_EQ(info.fade, 255);
    EXPECT_EQ(RectText(info.dest), "0,0,0,0");
    EXPECT_FALSE(info.hole || info.xTiled || info.yTiled);
}

// ---- Drawing by attribute string ----------------------------------------------

TEST(DrawImageAttr, DestinationOffsetsAreCutToTheControl)
{
    CWindowManagerUI manager;
    const RECT control = {10, 10, 110, 40};
    // dest offsets are added to the control's left and top, so 0,3,24,27 inside 10,10,110,40 gives
    // 10,13,34,37. A destination larger than the control is cut to it, and without a dest the
    // whole control is drawn.
    struct Case
    {
        LPCWSTR attribute;
        const char* drawn;
    } cases[] = {
        {L"color='#FF00FF00'", "10,10,110,40"},
        {L"color='#FF00FF00' dest='0,3,24,27'", "10,13,34,37"},
        {L"color='#FF00FF00' dest='0,0,200,50'", "10,10,110,40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        DibCanvas canvas(200, 100);
        ImageDrawInfo info;
        info.attributeText = c.attribute;
        EXPECT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &manager, control, RECT{0, 0, 200, 100}, info));
        // Bounds of every pixel that is no longer white.
        EXPECT_EQ(RectText(canvas.BoundsOfOther(kWhite)), c.drawn);
        // 20,20 lies inside the drawn area in every case.
        EXPECT_EQ(canvas.Rgb(20, 20), 0x00FF00u);
    }
}

// Offsets come from attribute texts: whatever they say, every side of the
// destination stays within the control, as far out as they point.
TEST(DrawImageAttr, DestinationOffsetsOfAnySizeStayWithinTheControlOnEverySide)
{
    CWindowManagerUI manager;
    const RECT control = {10, 10, 110, 40};
    // Each side is the control's left or top plus its offset, kept within the control:
    // -30000,-30000,30,30 gives 10,10,40,40. Offsets at the int limits must not wrap, so the
    // widest pair still gives the whole control, while a left beyond the control or a right before
    // the left draws nothing.
    struct Case
    {
        LPCWSTR dest;
        const char* drawn;  // empty: nothing
    } cases[] = {
        {L"-30000,-30000,30,30", "10,10,40,40"},
        {L"-5,3,500,500", "10,13,110,40"},
        {L"-2147483648,-2147483648,2147483647,2147483647", "10,10,110,40"},
        {L"2147483647,0,2147483647,30", ""},
        {L"200,0,300,30", ""},
        {L"50,20,-30000,-30000", ""},
    };
    for (const Case& c : cases) {
        // The trace shows the dest as ParseRectValue reads it, numbers already parsed.
        SCOPED_TRACE(testing::Message() << "dest " << RectText(ParseRectValue(c.dest)));
        DibCanvas canvas(200, 100);
        ImageDrawInfo info;
        info.attributeText = (std::wstring(L"color='#FF00FF00' dest='") + c.dest + L"'").c_str();
        EXPECT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &manager, control, RECT{0, 0, 200, 100}, info));
        // All 200 x 100 pixels still white means nothing was drawn, written as an empty string to
        // match the table.
        EXPECT_EQ(canvas.Count(RECT{0, 0, 200, 100}, kWhite) == 200 * 100 ? "" : RectText(canvas.BoundsOfOther(kWhite)),
                  c.drawn);
    }
}

TEST(DrawImageAttr, LoadsOnceAndKeepsAFailedLoadUntilCleared)
{
    CWindowManagerUI manager;
    DibCanvas canvas(40, 40);
    const RECT control = {0, 0, 20, 20};
    ImageDrawInfo info;
    // With no attribute text there is nothing to draw, and the call returns false.
    EXPECT_FALSE(CSkinPainter::DrawImageAttr(canvas.dc(), &manager, control, control, info));  // empty text

    info.Clear();
    info.attributeText = L"file='no such image.png'";
    EXPECT_FALSE(CSkinPainter::DrawImageAttr(canvas.dc(), &manager, control, control, info));
    // A missing file fails to load but still marks the record parsed.
    EXPECT_TRUE(info.parsed);
    info.attributeText = L"color='#FF0000FF'";  // not seen: the record remembers the failure
    EXPECT_FALSE(CSkinPainter::DrawImageAttr(canvas.dc(), &manager, control, control, info));

    // Clear resets parsed, so the next text is read afresh.
    info.Clear();
    info.attributeText = L"color='#FF0000FF' fade='128'";
    // With a null DC the image is loaded and kept in info but nothing is drawn, as the canvas's
    // 1600 white pixels show.
    EXPECT_TRUE(CSkinPainter::DrawImageAttr(nullptr, &manager, control, control, info));  // loads only
    ASSERT_NE(info.image, nullptr);
    EXPECT_EQ(RectText(info.source), "0,0,0,0") << "all of the image, whatever its size";
    EXPECT_EQ(canvas.Count(RECT{0, 0, 40, 40}, kWhite), 1600);
    EXPECT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &manager, control, control, info));
    // Blue at fade 128 over white: red and green keep about half of 255, blue stays full.
    ExpectNearRgb(canvas.Rgb(5, 5), 0x7F7FFF);
    // info already holds the image, and the call succeeds without a manager.
    EXPECT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), nullptr, control, control, info));
}

// A colour that starts with a digit once went to the resources as a number
// and drew nothing.
TEST(DrawImageAttr, AColourIsAColourWithOrWithoutItsHash)
{
    CWindowManagerUI manager;
    const RECT control = {0, 0, 20, 20};
    // One colour in four spellings: with #, bare, with 0x and with 0X; each must blend the same
    // half-alpha red.
    for (LPCWSTR attribute :
         {L"color='#80FF0000'", L"color='80FF0000'", L"color='0x80FF0000'", L"color='0X80FF0000'"}) {
        SCOPED_TRACE(testing::Message() << "spelling " << std::wstring(attribute).size());
        DibCanvas canvas(40, 40);
        ImageDrawInfo info;
        info.attributeText = attribute;
        EXPECT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &manager, control, control, info));
        ExpectNearRgb(canvas.Rgb(5, 5), 0xFF7F7F);  // half red over white
        // 30,30 lies outside the 20 x 20 control and stays white.
        EXPECT_EQ(canvas.Rgb(30, 30), kWhite);
    }
}

TEST(DrawImageAttr, DrawsThePartOfAnImageFileNamedBySource)
{
    ScratchFolder folder;
    // Three 10-pixel-wide thirds: red, green and blue from left to right.
    const std::wstring path = folder.WriteFile(L"strip.bmp", BmpFileBytes(30, 10, [](int x, int) {
                                                   return x < 10 ? 0xFF0000 : x < 20 ? 0x00FF00 : 0x0000FF;
                                               }));
    CWindowManagerUI manager;
    DibCanvas canvas(40, 40);
    ImageDrawInfo info;
    // source names the middle third, columns 10 to 20, which the 20 x 20 control stretches.
    info.attributeText = (L"file='" + path + L"' source='10,0,20,10'").c_str();
    const RECT control = {0, 0, 20, 20};
    ASSERT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &manager, control, control, info));
    // All 400 control pixels come from the green third.
    EXPECT_EQ(canvas.Count(control, 0x00FF00), 400);
}

// Source and corner offsets come from attribute texts as well: however far
// outside the picture they point, the part drawn stays within the picture.
// A source reaching millions of pixels left of a one-pixel picture, tiled
// down a tall control, made a sheet of tiles millions of pixels wide (some
// 750 MB) on every paint, of pixels from outside the picture.
TEST(DrawImageAttr, SourceAndCornersOutsideThePictureStayWithinIt)
{
    ScratchFolder folder;
    const std::wstring path = folder.WriteFile(L"dot.bmp", BmpFileBytes(1, 1, [](int, int) { return 0x2060A0; }));
    // The process's peak working set; its growth across one draw shows the most that draw made
    // resident at once.
    const auto peakResident = [] {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
        return counters.PeakWorkingSetSize;
    };
    constexpr SIZE_T kMostGrowth = 64 * 1024 * 1024;
    // Sources and corners left of or above a one-pixel picture, by millions and down to INT_MIN,
    // each tiled along an axis.
    const LPCWSTR cases[] = {
        L"source='-3000000,0,1,1' ytiled='true'",
        L"source='0,-3000000,1,1' xtiled='true'",
        L"source='-2147483648,-2147483648,1,1' xtiled='true' ytiled='true'",
        L"corner='-3000000,0,-3000000,0' ytiled='true'",
        L"corner='0,-2147483648,0,-2147483648' xtiled='true'",
    };
    for (LPCWSTR settings : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(settings)));
        CWindowManagerUI manager;
        DibCanvas canvas(64, 1000);
        ImageDrawInfo info;
        info.attributeText = (L"file='" + path + L"' " + settings).c_str();
        const RECT control = {0, 0, 64, 1000};
        const SIZE_T before = peakResident();
        ASSERT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &manager, control, control, info));
        EXPECT_LT(peakResident() - before, kMostGrowth);
        // All 64 000 pixels show the picture's single colour, so nothing from outside it was
        // drawn.
        EXPECT_EQ(canvas.Count(control, 0x2060A0), 64 * 1000);
    }
}

// ---- Bitmaps ------------------------------------------------------------------

// A 30 x 30 bitmap in nine flat regions of 10 x 10, each its own colour.
DWORD NineRegionColor(int column, int row)
{
    // Red rises with the column and green with the row, 0x40, 0x90 and 0xE0 for 0, 1 and 2, so all
    // nine regions differ; alpha is opaque.
    return 0xFF000000 | (0x40 + column * 0x50) << 16 | (0x40 + row * 0x50) << 8 | 0x20;
}

int BandOf(int position, int extent, int before, int after)
{
    // 0 in the band before, 2 in the band after, 1 in the middle: with extent 100 and bands of 10,
    // position 9 gives 0, 50 gives 1 and 90 gives 2.
    return position < before ? 0 : position >= extent - after ? 2 : 1;
}

TEST(DrawBitmap, NineGridKeepsCornersAndStretchesBandsOnBothPaths)
{
    Bitmap image(MakeBitmap(30, 30, [](int x, int y) { return NineRegionColor(x / 10, y / 10); }));
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "blended" : "copied");
        DibCanvas canvas(100, 50);
        RECT dest = {0, 0, 100, 50};
        // Bands of 10 on every side: the 10 x 10 corners are copied as they are and the 10 x 10
        // middle is stretched to 80 x 30, so each pixel must be the region BandOf picks. The alpha
        // flag runs the copy and the blend path over the same image.
        CSkinPainter::DrawBitmap(canvas.dc(), image.handle, dest, dest, RECT{0, 0, 30, 30}, RECT{10, 10, 10, 10},
                                 alpha);
        int wrong = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                wrong +=
                    canvas.Rgb(x, y) != (NineRegionColor(BandOf(x, 100, 10, 10), BandOf(y, 50, 10, 10)) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DrawBitmap, HoleAndPiecesWithoutSizeLeaveTheMiddleAlone)
{
    Bitmap image(MakeBitmap(30, 30, [](int x, int y) { return NineRegionColor(x / 10, y / 10); }));
    RECT dest = {0, 0, 100, 60};
    struct Case
    {
        const char* name;
        RECT corners;
        bool hole;
    } cases[] = {
        {"hole", {10, 10, 10, 10}, true},
        // Bands wider than the source leave a source middle of -10: drawing it
        // would mirror columns 10..20 into the destination middle.
        {"bands wider than the source", {20, 20, 20, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibCanvas canvas(100, 60);
        CSkinPainter::DrawBitmap(canvas.dc(), image.handle, dest, dest, RECT{0, 0, 30, 30}, c.corners, false, 255,
                                 c.hole);
        // The destination's middle once the bands are removed; for bands of 20 it is 20,20 to
        // 80,40, and all of it must stay white.
        RECT middle = {c.corners.left, c.corners.top, 100 - c.corners.right, 60 - c.corners.bottom};
        EXPECT_EQ(canvas.Count(middle, kWhite), (middle.right - middle.left) * (middle.bottom - middle.top));
        // The outer corners still come from the source's corner regions.
        EXPECT_EQ(canvas.Rgb(0, 0), NineRegionColor(0, 0) & 0xFFFFFF);
        EXPECT_EQ(canvas.Rgb(99, 59), NineRegionColor(2, 2) & 0xFFFFFF);
    }
}

// A 30 x 20 bitmap whose every pixel tells its own position.
DWORD PositionColor(int x, int y) { return 0xFF000000 | (x * 8) << 16 | (y * 12) << 8 | 0x40; }

TEST(DrawBitmap, TilingRepeatsTheSourceMiddleAndCutsTheLastTile)
{
    Bitmap image(MakeBitmap(30, 20, PositionColor));
    struct Case
    {
        const char* name;
        bool xTiled, yTiled;
        RECT dest;
    } cases[] = {
        {"xtiled: four tiles, the last 10 wide", true, false, {0, 0, 100, 20}},
        {"ytiled: three rows, the last 10 high", false, true, {0, 0, 30, 50}},
        {"both: unscaled tiles cut at both edges", true, true, {0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibCanvas canvas(100, 50);
        // No bands, so the whole 30 x 20 source is the middle and is repeated unscaled; a 100-wide
        // destination gets tiles at 0, 30, 60 and 90, the last cut to 10.
        CSkinPainter::DrawBitmap(canvas.dc(), image.handle, c.dest, c.dest, RECT{0, 0, 30, 20}, kNoBands, false, 255,
                                 false, c.xTiled, c.yTiled);
        int wrong = 0;
        for (int y = c.dest.top; y < c.dest.bottom; ++y)
            for (int x = c.dest.left; x < c.dest.right; ++x)
                wrong += canvas.Rgb(x, y) != (PositionColor(x % 30, y % 20) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0);
    }
}

// A source middle of a few pixels is drawn over a large middle with a
// bounded number of blits (copies side by side make larger tiles), giving
// the same pixels as one tile after another, copied or blended.
TEST(DrawBitmap, TilesOfAFewPixelsCoverALargeMiddleOnBothPaths)
{
    // 3 x 2 with a border of one pixel that corners='1,0,1,0' leaves out: the
    // middle is the single column x = 1.
    const auto source = [](int x, int y) { return 0xFF000000 | (0x30 + x * 0x40) << 16 | (0x50 + y * 0x60) << 8 | 9; };
    Bitmap image(MakeBitmap(3, 2, source));
    // Along an axis that is not tiled the destination keeps the source's
    // extent, so that every pixel has one expected source pixel.
    struct Case
    {
        const char* name;
        bool xTiled, yTiled;
        RECT dest;
        RECT corners;
    } cases[] = {
        {"both axes", true, true, {0, 0, 301, 203}, kNoBands},
        {"across", true, false, {0, 0, 301, 2}, kNoBands},
        {"down", false, true, {0, 0, 3, 203}, kNoBands},
        {"a one-pixel middle between bands, both axes", true, true, {0, 0, 301, 2}, RECT{1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (alpha ? ", blended" : ", copied"));
            DibCanvas canvas(301, 203);
            // 301 is 100 tiles of 3 plus a column and 203 is 101 tiles of 2 plus a row, so on each
            // tiled axis the last tile is cut to one pixel.
            CSkinPainter::DrawBitmap(canvas.dc(), image.handle, c.dest, c.dest, RECT{0, 0, 3, 2}, c.corners, alpha, 255,
                                     false, c.xTiled, c.yTiled);
            int wrong = 0;
            for (int y = 0; y < c.dest.bottom; ++y) {
                for (int x = 0; x < c.dest.right; ++x) {
                    // Without bands every column repeats x % 3; with bands of 1 left and right,
                    // column 0 and the last column come from source columns 0 and 2, and every
                    // column between from the one-column middle.
                    const int sx = c.corners.left == 0 ? x % 3 : x == 0 ? 0 : x == c.dest.right - 1 ? 2 : 1;
                    // Rows never have bands here, so the source row is always y % 2.
                    wrong += canvas.Rgb(x, y) != (source(sx, y % 2) & 0xFFFFFF);
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Tiles over a destination of any size cost what the paint shows of it: a
// one-pixel tile over hundreds of millions of pixels a side ends at once (one
// tile after another would take some 10^16 steps) and fills what is painted.
TEST(DrawBitmap, TilingEndsForAnyDestinationAndFillsWhatIsPainted)
{
    constexpr DWORD kBoundMs = 60000;
    struct Case
    {
        const char* name;
        bool xTiled, yTiled;
    } cases[] = {{"both axes", true, true}, {"across", true, false}, {"down", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared with the drawing thread, which a drawing that never ends
        // leaves running past the test.
        struct Drawing
        {
            Bitmap image{MakeBitmap(1, 1, [](int, int) { return 0xFF2060A0u; })};
            DibCanvas canvas{64, 64};
            // Manual-reset and unset at first; set once, when DrawBitmap has returned.
            HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        };
        // Held by shared_ptr, which the thread copies, so canvas, bitmap and event stay alive for
        // a thread that outlasts the wait.
        auto drawing = std::make_shared<Drawing>();
        std::thread([drawing, c] {
            // Each side lies 10^8 pixels from the origin while the paint rectangle is the 64 x 64
            // canvas, so only the tiles meeting it need drawing.
            const RECT dest = {-100000000, -100000000, 100000000, 100000000};
            CSkinPainter::DrawBitmap(drawing->canvas.dc(), drawing->image.handle, dest, RECT{0, 0, 64, 64},
                                     RECT{0, 0, 1, 1}, kNoBands, false, 255, false, c.xTiled, c.yTiled);
            SetEvent(drawing->done);
        }).detach();
        ASSERT_EQ(WaitForSingleObject(drawing->done, kBoundMs), WAIT_OBJECT_0)
            << "the drawing had not ended after " << kBoundMs << " ms";
        // Every canvas pixel lies inside the destination, so all 4096 must show the tile's colour.
        EXPECT_EQ(drawing->canvas.Count(RECT{0, 0, 64, 64}, 0x2060A0), 64 * 64);
        CloseHandle(drawing->done);
    }
}

TEST(DrawBitmap, OnlyWhatMeetsThePaintRectangleIsDrawn)
{
    Bitmap image(MakeBitmap(30, 20, PositionColor));
    DibCanvas canvas(100, 50);
    RECT dest = {0, 0, 100, 20};
    // Tiled across a 100-wide destination with the paint rectangle only 0,0,10,10: the one tile it
    // meets is drawn whole, 30 x 20, and no other.
    CSkinPainter::DrawBitmap(canvas.dc(), image.handle, dest, RECT{0, 0, 10, 10}, RECT{0, 0, 30, 20}, kNoBands, false,
                             255, false, true, false);
    EXPECT_EQ(RectText(canvas.BoundsOfOther(kWhite)), "0,0,30,20");

    // An unscaled copy without bands: only the visible part, from the matching
    // part of the source.
    canvas.Fill(0x00FFFFFF);
    RECT placed = {40, 10, 70, 30};
    CSkinPainter::DrawBitmap(canvas.dc(), image.handle, placed, RECT{50, 15, 100, 50}, RECT{0, 0, 30, 20}, kNoBands,
                             false);
    // placed holds the 30 x 20 source unscaled at 40,10; its overlap with the paint rectangle
    // 50,15,100,50 is 50,15,70,30, and only that overlap is drawn.
    EXPECT_EQ(RectText(canvas.BoundsOfOther(kWhite)), "50,15,70,30");
    // The source offset is the overlap's distance from placed: 50 - 40 = 10 and 15 - 10 = 5; the
    // last pixel, 69,29, comes from 29,19.
    EXPECT_EQ(canvas.Rgb(50, 15), PositionColor(10, 5) & 0xFFFFFF);
    EXPECT_EQ(canvas.Rgb(69, 29), PositionColor(29, 19) & 0xFFFFFF);
}

TEST(DrawBitmap, FadeBlendsAnOpaqueImageAndAlphaIsHonoured)
{
    Bitmap red(MakeBitmap(4, 4, [](int, int) { return 0xFFFF0000; }));
    Bitmap halfBlack(MakeBitmap(4, 4, [](int, int) { return 0x80000000; }));
    DibCanvas canvas(8, 4);
    RECT left = {0, 0, 4, 4};
    RECT right = {4, 0, 8, 4};
    // An opaque image with fade 128 and no alpha flag is still blended: red over white gives about
    // 0xFF7F7F.
    CSkinPainter::DrawBitmap(canvas.dc(), red.handle, left, left, RECT{0, 0, 4, 4}, kNoBands, false, 128);
    // With black channels, alpha 0x80 reads the same premultiplied or not, so the blend path
    // leaves half of white.
    CSkinPainter::DrawBitmap(canvas.dc(), halfBlack.handle, right, right, RECT{0, 0, 4, 4}, kNoBands, true);
    ExpectNearRgb(canvas.Rgb(1, 1), 0xFF7F7F);
    ExpectNearRgb(canvas.Rgb(5, 1), 0x7F7F7F);
}

TEST(DrawBitmap, FallbackBlendsUnpremultipliedSourceOverTheDestination)
{
    // Half-alpha red, unpremultiplied: the fallback weighs each channel by the pixel's alpha.
    Bitmap source(MakeBitmap(2, 2, [](int, int) { return 0x80FF0000; }));
    DibCanvas canvas(4, 4);
    HDC sourceDC = CreateCompatibleDC(canvas.dc());
    HGDIOBJ old = SelectObject(sourceDC, source.handle);
    // Stretched 2 x 2 -> 4 x 4 at opacity 128 of 255: white keeps 127 of its
    // 255 exactly, and red gains 128.
    EXPECT_TRUE(CSkinPainter::AlphaBlendFallback(canvas.dc(), 0, 0, 4, 4, sourceDC, 0, 0, 2, 2,
                                                 BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    EXPECT_EQ(canvas.Rgb(3, 3), 0xFF7F7Fu);
    // A destination width of zero is refused with false.
    EXPECT_FALSE(CSkinPainter::AlphaBlendFallback(canvas.dc(), 0, 0, 0, 4, sourceDC, 0, 0, 2, 2,
                                                  BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    // Without per-pixel alpha only the constant opacity counts.
    EXPECT_TRUE(CSkinPainter::AlphaBlendFallback(canvas.dc(), 0, 0, 4, 4, sourceDC, 0, 0, 2, 2,
                                                 BLENDFUNCTION{AC_SRC_OVER, 0, 0, 0}));
    // A constant opacity of 0 draws nothing, so the pixel keeps the first blend's 0xFF7F7F.
    EXPECT_EQ(canvas.Rgb(3, 3), 0xFF7F7Fu);
    SelectObject(sourceDC, old);
    DeleteDC(sourceDC);
}

// ---- Fills and outlines -------------------------------------------------------

TEST(FillSolidColor, BlendsByTheColoursAlpha)
{
    DibCanvas canvas(30, 10);
    // Alpha 0 draws nothing, 0x80 blends black at half and 0xFF paints opaque green.
    CSkinPainter::FillSolidColor(canvas.dc(), RECT{0, 0, 10, 10}, 0x00FF0000);
    CSkinPainter::FillSolidColor(canvas.dc(), RECT{10, 0, 20, 10}, 0x80000000);
    CSkinPainter::FillSolidColor(canvas.dc(), RECT{20, 0, 30, 10}, 0xFF00FF00);
    EXPECT_EQ(canvas.Count(RECT{0, 0, 10, 10}, kWhite), 100);
    ExpectNearRgb(canvas.Rgb(15, 5), 0x7F7F7F);
    EXPECT_EQ(canvas.Count(RECT{20, 0, 30, 10}, 0x00FF00), 100);
}

// A 32-bit surface, bottom-up as the paint manager's off-screen bitmap or
// top-down, whose every byte can be compared; rows from kFillRows on are
// never filled.
class PixelSurface
{
public:
    // 256 columns, so i % kWidth puts each of the 256 alphas into every row.
    static constexpr int kWidth = 256;
    // Fills stay within the first 16 rows; the 4 rows beyond hold the far clip pixel and must come
    // out the same on both surfaces.
    static constexpr int kFillRows = 16;

    explicit PixelSurface(bool bottomUp) : m_dc(CreateCompatibleDC(nullptr))
    {
        BYTE* bits = nullptr;
        // A positive height gives a bottom-up DIB and a negative one a top-down DIB, each 20 rows
        // of kWidth pixels.
        m_bitmap = CSkinPainter::CreateARGB32Bitmap(m_dc, kWidth, bottomUp ? kFillRows + 4 : -(kFillRows + 4), &bits);
        m_pixels = reinterpret_cast<DWORD*>(bits);
        m_old = SelectObject(m_dc, m_bitmap);
        // Every alpha with unrelated colours, as blended images and plain GDI
        // output leave them behind.
        for (int i = 0; i < kWidth * (kFillRows + 4); ++i)
            m_pixels[i] = DWORD(i % kWidth) << 24 | (i * 7 & 0xFF) << 16 | (i * 29 & 0xFF) << 8 | (i * 5 & 0xFF);
    }
    ~PixelSurface()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }

    HDC dc() const { return m_dc; }
    const DWORD* pixels() const { return m_pixels; }

    // Adds a pixel outside the filled rows to the clipping, so that the
    // clipping is no longer one rectangle while the fill sees no difference.
    void AddFarPixelToClip()
    {
        // One pixel, column 0 of the last row, kFillRows + 3.
        HRGN outside = CreateRectRgn(0, kFillRows + 3, 1, kFillRows + 4);
        HRGN current = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn returns 1 only when a clip region is set; without one the whole fill area
        // serves as the base, so adding the pixel narrows nothing.
        if (GetClipRgn(m_dc, current) != 1)
            SetRectRgn(current, 0, 0, kWidth, kFillRows);
        CombineRgn(current, current, outside, RGN_OR);
        SelectClipRgn(m_dc, current);
        DeleteObject(outside);
        DeleteObject(current);
    }

private:
    HDC m_dc;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    DWORD* m_pixels = nullptr;
};

// Drawing on a surface may bypass GDI under a clipping of one rectangle;
// whatever path it takes, every byte, alpha included, must be what GDI gives
// under the same clipping, on either orientation.
void ExpectSameAsGdi(const std::function<void(HDC)>& draw, const std::string& what)
{
    struct ClipCase
    {
        const char* name;
        std::function<void(HDC, CClipGuard&)> clip;
    };
    const ClipCase clips[] = {
        {"no clip", [](HDC, CClipGuard&) {}},
        {"clip rectangle",
         [](HDC dc, CClipGuard& g) {
             CClipGuard::ClipRect(dc, RECT{10, 2, 200, 14}, g);
         }},
        {"shifted origin",
         [](HDC dc, CClipGuard& g) {
             SetWindowOrgEx(dc, -5, 3, nullptr);
             CClipGuard::ClipRect(dc, RECT{0, 0, 240, 11}, g);
         }},
        {"rounded clip",
         [](HDC dc, CClipGuard& g) {
             CClipGuard::ClipRoundRect(dc, RECT{0, 0, 256, 16}, RECT{2, 0, 120, 15}, 12, 12, g);
         }},
        {"clip outside the drawing",
         [](HDC dc, CClipGuard& g) {
             CClipGuard::ClipRect(dc, RECT{0, 17, 9, 19}, g);
         }},
    };
    for (const ClipCase& c : clips) {
        for (bool bottomUp : {true, false}) {
            // Two fresh surfaces with identical bytes for each clip and orientation.
            PixelSurface direct(bottomUp), reference(bottomUp);
            CClipGuard directClip, referenceClip;
            c.clip(direct.dc(), directClip);
            c.clip(reference.dc(), referenceClip);
            // Only the reference gets the far pixel, so its clip is never one rectangle and GDI
            // draws it, while direct may take the painter's own path.
            reference.AddFarPixelToClip();
            draw(direct.dc());
            draw(reference.dc());
            int differing = 0;
            // Compares all 256 x 20 pixels as whole DWORDs, so alpha counts too.
            for (int i = 0; i < PixelSurface::kWidth * (PixelSurface::kFillRows + 4); ++i)
                differing += direct.pixels()[i] != reference.pixels()[i];
            EXPECT_EQ(differing, 0) << what << ", " << c.name << (bottomUp ? ", bottom-up" : ", top-down");
        }
    }
}

std::string Hex(DWORD value)
{
    char text[16];
    // Eight upper-case hex digits with leading zeros, alpha first.
    snprintf(text, sizeof(text), "%08lX", static_cast<unsigned long>(value));
    return text;
}

TEST(FillSolidColor, EveryClipAndColourGivesWhatGdiDraws)
{
    // Runs from 3,1 to 254,16, leaving unfilled columns and rows on each side against which the
    // clips are checked.
    const RECT fill = {3, 1, PixelSurface::kWidth - 2, PixelSurface::kFillRows};
    // Opaque colours, translucent ones from 0xC0 down to 0x01, and alphas 0x7F and 0x80 either
    // side of half.
    for (DWORD colour : std::initializer_list<DWORD>{0xFF123456, 0xFF000000, 0xC0A0B0C0, 0x80000000, 0x7F00FF00,
                                                     0xFEFF8040, 0x01FFFFFF})
        ExpectSameAsGdi([&](HDC dc) { CSkinPainter::FillSolidColor(dc, fill, colour); }, "colour " + Hex(colour));
}

// The fallback stands in for the platform's AlphaBlend, so it must give the
// very bytes that the platform gives on this machine, alpha included, over
// every alpha and colour of the destination. Colour channels of 0 and 255 have
// exact premultiplied forms (0 and the alpha), which the platform is given.
TEST(DrawBitmap, FallbackGivesWhatThePlatformsAlphaBlendGives)
{
    constexpr int kRows = PixelSurface::kFillRows + 4;
    // Alpha (x*37 + y*91) & 0xFF spreads many alphas over the surface; each colour channel is 0 or
    // 255.
    auto unpremultiplied = [](int x, int y) {
        const DWORD alpha = (x * 37 + y * 91) & 0xFF;
        return alpha << 24 | (x & 1 ? 0xFF0000 : 0) | (y & 1 ? 0xFF00 : 0) | ((x ^ y) & 2 ? 0xFF : 0);
    };
    // The premultiplied form: a 255 channel becomes the alpha and 0 stays 0, exact with no
    // rounding.
    auto premultiplied = [&](int x, int y) {
        const DWORD pixel = unpremultiplied(x, y), alpha = pixel >> 24;
        return alpha << 24 | (pixel & 0xFF0000 ? alpha << 16 : 0) | (pixel & 0xFF00 ? alpha << 8 : 0) |
               (pixel & 0xFF ? alpha : 0);
    };
    Bitmap plain(MakeBitmap(PixelSurface::kWidth, kRows, unpremultiplied));
    Bitmap multiplied(MakeBitmap(PixelSurface::kWidth, kRows, premultiplied));
    // Both formats at opacities from full down to 1, each on fresh surfaces.
    for (BYTE format : {BYTE(AC_SRC_ALPHA), BYTE(0)}) {
        for (BYTE opacity : {255, 254, 200, 128, 127, 1}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << ", opacity " << int(opacity));
            const BLENDFUNCTION blend = {AC_SRC_OVER, 0, opacity, format};
            PixelSurface fallback(false), platform(false);
            HDC source = CreateCompatibleDC(nullptr);
            // Without per-pixel alpha the platform reads the colours as they are.
            HGDIOBJ old = SelectObject(source, format != 0 ? multiplied.handle : plain.handle);
            ASSERT_TRUE(AlphaBlend(platform.dc(), 0, 0, PixelSurface::kWidth, kRows, source, 0, 0, PixelSurface::kWidth,
                                   kRows, blend));
            // The fallback always reads the unpremultiplied bitmap, whichever format is tested.
            SelectObject(source, plain.handle);
            ASSERT_TRUE(CSkinPainter::AlphaBlendFallback(fallback.dc(), 0, 0, PixelSurface::kWidth, kRows, source, 0, 0,
                                                         PixelSurface::kWidth, kRows, blend));
            SelectObject(source, old);
            DeleteDC(source);
            // Makes sure both blends have reached the DIB bits before the pixels are read.
            GdiFlush();
            int differing = 0;
            for (int i = 0; i < PixelSurface::kWidth * kRows; ++i) {
                // Only the first differing pixel is reported in detail; the count covers the rest.
                if (fallback.pixels()[i] != platform.pixels()[i] && differing++ == 0)
                    ADD_FAILURE() << "pixel " << i << ": fallback " << Hex(fallback.pixels()[i]) << ", platform "
                                  << Hex(platform.pixels()[i]);
            }
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(FillGradient, RunsFromTheFirstColourToTheSecond)
{
    // One step of a 64-pixel gradient from 0 to 255 is about 4.
    auto expectWithinOneStep = [](DWORD actual, DWORD expected) {
        for (int shift : {16, 8, 0})
            EXPECT_LE(std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)), 5)
                << std::hex << actual;
    };
    DibCanvas canvas(64, 96);
    // false draws left to right, black at x 0 to blue at x 63, in 64 steps.
    CSkinPainter::FillGradient(canvas.dc(), RECT{0, 0, 64, 32}, 0xFF000000, 0xFF0000FF, false, 64);
    expectWithinOneStep(canvas.Rgb(0, 10), 0x000000);
    expectWithinOneStep(canvas.Rgb(63, 10), 0x0000FF);
    EXPECT_LT(canvas.Rgb(20, 10), canvas.Rgb(40, 10));

    // true draws top to bottom, red in the top row to green in the bottom row.
    CSkinPainter::FillGradient(canvas.dc(), RECT{0, 32, 64, 96}, 0xFFFF0000, 0xFF00FF00, true, 64);
    expectWithinOneStep(canvas.Rgb(5, 32), 0xFF0000);
    expectWithinOneStep(canvas.Rgb(5, 95), 0x00FF00);
    // Red falls going down.
    EXPECT_GT(canvas.Rgb(5, 50) & 0xFF0000, canvas.Rgb(5, 80) & 0xFF0000);
}

TEST(FillGradient, BlackIsDrawnAsNearBlack)
{
    DibCanvas canvas(16, 16);
    CSkinPainter::FillGradient(canvas.dc(), RECT{0, 0, 16, 16}, 0xFF000000, 0xFF000000, true, 64);
    // All 256 pixels come out 0x000001, not pure 0.
    EXPECT_EQ(canvas.Count(RECT{0, 0, 16, 16}, 0x000001), 256);
}

TEST(FillGradient, TranslucentColoursBlendAtTheirMeanAlphaAndTransparentOnesDrawNothing)
{
    DibCanvas canvas(20, 10);
    // Alphas 0x40 and 0xC0 average 0x80, so red blends at about half over white.
    CSkinPainter::FillGradient(canvas.dc(), RECT{0, 0, 10, 10}, 0x40FF0000, 0xC0FF0000, true, 64);
    // Alphas 0x00 and 0x01 leave all 100 pixels white.
    CSkinPainter::FillGradient(canvas.dc(), RECT{10, 0, 20, 10}, 0x00FF0000, 0x01FF0000, true, 64);
    ExpectNearRgb(canvas.Rgb(5, 5), 0xFF7F7F);
    EXPECT_EQ(canvas.Count(RECT{10, 0, 20, 10}, kWhite), 100);
}

TEST(Outlines, BlackBecomesNearBlackAndFramesStayInside)
{
    DibCanvas canvas(40, 40);
    // Colour 0, alpha byte included, still draws: pixels come out 0x000001, and the frame lies
    // within 0,0,10,10, so 9,9 is its last pixel.
    CSkinPainter::DrawRectFrame(canvas.dc(), RECT{0, 0, 10, 10}, 1, 0, PS_SOLID);
    EXPECT_EQ(canvas.Rgb(0, 0), 0x000001u);
    EXPECT_EQ(canvas.Rgb(9, 9), 0x000001u);
    EXPECT_EQ(canvas.Rgb(5, 5), kWhite);

    // A 3-wide frame inside 10,10,30,30: the top band is rows 10 to 12, and x from 12 to 27 gives
    // 16 x 3 = 48 pixels. 13,13 is inside the frame, and column or row 30 lies outside it.
    CSkinPainter::DrawRectFrame(canvas.dc(), RECT{10, 10, 30, 30}, 3, 0xFF000000, PS_SOLID);
    EXPECT_EQ(canvas.Count(RECT{12, 10, 28, 13}, 0x000001), 48);
    EXPECT_EQ(canvas.Rgb(13, 13), kWhite);
    EXPECT_EQ(canvas.Rgb(30, 20), kWhite);
    EXPECT_EQ(canvas.Rgb(20, 30), kWhite);

    // The segment runs along row 35 from x 0 to 40, 40 pixels in all.
    CSkinPainter::DrawLineSegment(canvas.dc(), RECT{0, 35, 40, 35}, 1, 0xFF00FF00, PS_SOLID);
    EXPECT_EQ(canvas.Count(RECT{0, 35, 40, 36}, 0x00FF00), 40);
}

TEST(Outlines, OnePixelFramesOfEverySizeGiveWhatGdiDraws)
{
    // Frames from 247 wide down to 3 x 3, 2 x 2 and one pixel wide, and one whose left and top
    // exceed its right and bottom.
    const RECT frames[] = {{3, 1, 250, 16}, {20, 3, 23, 6}, {30, 3, 32, 5}, {40, 4, 41, 12}, {60, 9, 50, 2}};
    for (const RECT& frame : frames)
        for (DWORD colour : std::initializer_list<DWORD>{0xFF000000, 0x80FF8040})
            ExpectSameAsGdi([&](HDC dc) { CSkinPainter::DrawRectFrame(dc, frame, 1, colour, PS_SOLID); },
                            "frame " + RectText(frame) + " colour " + Hex(colour));
}

TEST(Outlines, DashedOnePixelFrameKeepsItsGaps)
{
    DibCanvas canvas(40, 10);
    CSkinPainter::DrawRectFrame(canvas.dc(), RECT{0, 0, 40, 10}, 1, 0xFFFF0000, PS_DOT);
    // A dotted top row has some, but not all, of its 40 pixels drawn.
    int drawn = canvas.Count(RECT{0, 0, 40, 1}, 0xFF0000);
    EXPECT_GT(drawn, 5);
    EXPECT_LT(drawn, 40);
}

TEST(Outlines, RoundRectFrameRoundsItsCorners)
{
    DibCanvas canvas(40, 40);
    // Corners rounded by 16,16 leave 0,0 white, and a width of 2 covers rows 0 and 1 at the middle
    // of the top edge.
    CSkinPainter::DrawRoundRectFrame(canvas.dc(), RECT{0, 0, 40, 40}, 2, 16, 16, 0xFF0000FF, PS_SOLID);
    EXPECT_EQ(canvas.Rgb(0, 0), kWhite);
    EXPECT_EQ(canvas.Rgb(20, 0), 0x0000FFu);
    EXPECT_EQ(canvas.Rgb(20, 1), 0x0000FFu);
    EXPECT_EQ(canvas.Rgb(20, 20), kWhite);
}

// ---- Plain text ---------------------------------------------------------------

TEST(DrawPlainText, ReplacesLanguageTokensAndDrawsBlackAsNearBlack)
{
    CWindowManagerUI manager;
    // A static call, registering the text that token 4711 stands for.
    CWindowManagerUI::AddLanguageString(4711, L"Hello");
    DibCanvas direct(120, 30);
    DibCanvas tokens(120, 30);
    RECT rc = {0, 0, 120, 30};
    // The same visible text drawn directly and through the token %{4711} must give identical
    // pixels.
    CSkinPainter::DrawPlainText(direct.dc(), &manager, rc, L"Hello & more", 0, -1, DT_SINGLELINE);
    rc = {0, 0, 120, 30};
    CSkinPainter::DrawPlainText(tokens.dc(), &manager, rc, L"%{4711} & more", 0, -1, DT_SINGLELINE);

    RECT all = {0, 0, 120, 30};
    // Black text comes out near black: over 20 pixels of 0x000001 and none of pure 0.
    EXPECT_GT(direct.Count(all, 0x000001), 20);
    EXPECT_EQ(direct.Count(all, 0x000000), 0);
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            differing += direct.Rgb(x, y) != tokens.Rgb(x, y);
    EXPECT_EQ(differing, 0);

    // The ampersand is no prefix: DT_NOPREFIX keeps it, so the text is wider
    // than the same text without it.
    RECT withAmpersand = {0, 0, 500, 30};
    RECT without = {0, 0, 500, 30};
    // DT_CALCRECT measures into the rectangle instead of drawing.
    CSkinPainter::DrawPlainText(direct.dc(), &manager, withAmpersand, L"a&b", 0, -1, DT_CALCRECT | DT_SINGLELINE);
    CSkinPainter::DrawPlainText(direct.dc(), &manager, without, L"ab", 0, -1, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(withAmpersand.right, without.right);
}

}  // namespace
