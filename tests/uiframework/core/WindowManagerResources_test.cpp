// Fonts, colours, default attribute lists, language strings and window
// attributes of the paint manager.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/LoadedImage.h"
#include "DibCanvas.h"
#include "ManagedWindow.h"
#include "ScratchFolder.h"
#include "core/SharedUIResources.h"
#include "core/SkinPainter.h"

using namespace CalUI;

namespace {

// Asks GDI for the font's LOGFONTW; if the handle names no font, the zero-filled struct comes
// back, so any field check then fails instead of reading garbage.
LOGFONTW LogFontOf(HFONT font)
{
    LOGFONTW lf = {};
    GetObjectW(font, sizeof lf, &lf);
    return lf;
}

// The baseline for weight checks: the manager's fonts start from the stock GUI font and change
// only what the skin asks for.
LOGFONTW StockGuiFont() { return LogFontOf(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))); }

// Each test gets a fresh window and manager; fonts, images, colours and lists added with the
// shared flag live outside it and persist for later tests.
class WindowManagerResources : public testing::Test
{
protected:
    ManagedWindow window;
    // Declared after window, and members initialise in declaration order, so this reference binds
    // to a manager that is already built.
    CWindowManagerUI& m = window.manager;
};

TEST_F(WindowManagerResources, FontsAreMadeFromTheStockFontWithTheSkinsChoices)
{
    // After id, face and size come four flags; the checks below read them as bold, underline,
    // italic and strikeout, in that order.
    HFONT bold = m.AddFont(1, L"Arial", 14, true, true, false, true);
    ASSERT_NE(bold, nullptr);
    LOGFONTW lf = LogFontOf(bold);
    // The expected weight is the stock weight plus 700 rather than a fixed bold weight: with a
    // stock weight of 400 it would be 1100.
    EXPECT_EQ(lf.lfWeight, StockGuiFont().lfWeight + 700) << "bold adds to the stock weight";
    // A negative lfHeight asks GDI for a character height of 14 rather than a cell height.
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfStrikeOut, 1);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, L"Arial");

    FontInfo* info = m.GetFontInfo(1);
    EXPECT_EQ(info->font, bold);
    // The record also holds text metrics taken when the font was made, so a bad DC would show up
    // as a zero height.
    EXPECT_GT(info->textMetrics.tmHeight, 0) << "measured with the window's DC";
    // FindFont matches face, size and every flag; turning off only the underline misses and
    // returns null, with no fallback to the default.
    EXPECT_EQ(m.FindFont(L"Arial", 14, true, true, false, true), bold);
    EXPECT_EQ(m.FindFont(L"Arial", 14, true, false, false, true), nullptr);
}

TEST_F(WindowManagerResources, AFaceNameLongerThanTheFontFieldIsCut)
{
    std::wstring longFace(80, L'F');
    HFONT font = m.AddFont(4, longFace.c_str(), 12, false, false, false, false);
    ASSERT_NE(font, nullptr);
    // lfFaceName holds LF_FACESIZE characters including the terminator, so the 80 F's are cut to
    // 31.
    EXPECT_EQ(std::wstring(LogFontOf(font).lfFaceName), longFace.substr(0, LF_FACESIZE - 1));
    // The lookup compares against the stored request, not the truncated LOGFONT name, so the full
    // 80-character face still finds it.
    EXPECT_EQ(m.FindFont(longFace.c_str(), 12, false, false, false, false), font)
        << "the record keeps the face asked for";
}

TEST_F(WindowManagerResources, ReplacingAFontDeletesTheOldOneAndMissesFallBackToTheDefault)
{
    HFONT first = m.AddFont(2, L"Arial", 12, false, false, false, false);
    HFONT second = m.AddFont(2, L"Arial", 13, false, false, false, false);
    ASSERT_NE(second, nullptr);
    // GetObjectType returns 0 once a handle no longer names a live GDI object.
    EXPECT_EQ(GetObjectType(first), 0u) << "the replaced font is deleted";
    EXPECT_EQ(m.GetFont(2), second);
    HFONT fallback = m.GetDefaultFontInfo()->font;
    ASSERT_NE(fallback, nullptr);
    // Both a negative id and an unknown id fall back to the default font rather than returning
    // null.
    EXPECT_EQ(m.GetFont(-1), fallback);
    EXPECT_EQ(m.GetFont(99), fallback);
    EXPECT_EQ(m.GetFontInfo(99), m.GetDefaultFontInfo());

    // With false, only the window's own table is emptied; id 2 then falls back to the default like
    // any other miss.
    m.RemoveAllFonts(false);
    EXPECT_EQ(GetObjectType(second), 0u);
    EXPECT_EQ(m.GetFont(2), fallback);
}

TEST_F(WindowManagerResources, SharedFontsServeEveryWindowAndTheWindowsOwnComeFirst)
{
    ManagedWindow other;
    // The trailing true puts the font in the shared table, which every manager consults after its
    // own.
    HFONT shared = m.AddFont(31, L"Arial", 20, false, false, false, false, true);
    EXPECT_EQ(other.manager.GetFont(31), shared);
    // The window's own entry under the same id wins over the shared one, but only for that window;
    // m still gets the shared font.
    HFONT own = other.manager.AddFont(31, L"Arial", 21, false, false, false, false);
    EXPECT_EQ(other.manager.GetFont(31), own);
    EXPECT_EQ(m.GetFont(31), shared);
    // A lookup by handle also searches the shared table and the default record.
    EXPECT_EQ(m.GetFontInfoByHandle(shared)->size, 20);
    EXPECT_EQ(m.GetFontInfoByHandle(m.GetDefaultFontInfo()->font), m.GetDefaultFontInfo());

    // A window that shares its resources puts even its own fonts in the shared table.
    other.manager.SetResourcesShared(true);
    // No shared flag is passed, yet the font lands in the shared table because other now shares
    // its resources.
    HFONT pushed = other.manager.AddFont(32, L"Arial", 22, false, false, false, false);
    EXPECT_EQ(m.GetFont(32), pushed);
}

TEST_F(WindowManagerResources, DefaultFontOfTheWindowOverridesTheSharedOne)
{
    // Before any SetDefaultFont, a window reads the shared default record.
    FontInfo* shared = m.GetDefaultFontInfo();
    EXPECT_FALSE(shared->faceName.IsEmpty());
    // The flags follow AddFont's order, so the true here is italic.
    m.SetDefaultFont(L"Arial", 17, false, false, true, false);
    FontInfo* own = m.GetDefaultFontInfo();
    // SetDefaultFont gives this window a record of its own instead of editing the shared one, so a
    // new window still gets the old record.
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->size, 17);
    EXPECT_TRUE(own->italic);
    EXPECT_GT(own->textMetrics.tmHeight, 0);
    EXPECT_EQ(m.GetFont(-1), own->font);
    ManagedWindow other;
    EXPECT_EQ(other.manager.GetDefaultFontInfo(), shared);
}

TEST_F(WindowManagerResources, SharedColoursCarryAlongWindowsThatStillShowTheOldValue)
{
    ManagedWindow chose;
    // Without the shared flag this colour belongs to chose alone.
    chose.manager.SetDefaultFontColor(0xFF112233);
    DWORD original = m.GetDefaultFontColor();
    // With true, the shared colour changes, and m follows it because its colour still equalled the
    // old shared value.
    m.SetDefaultFontColor(0xFF445566, true);
    EXPECT_EQ(m.GetDefaultFontColor(), 0xFF445566u) << "it showed the old shared colour";
    chose.manager.SetDefaultFontColor(0xFF778899, true);
    // chose had its own colour, which differs from the shared one, so the shared change passes it
    // by.
    EXPECT_EQ(chose.manager.GetDefaultFontColor(), 0xFF112233u) << "it had chosen its own";
    ManagedWindow later;
    EXPECT_EQ(later.manager.GetDefaultFontColor(), 0xFF778899u) << "new windows start from the shared colour";
    // The shared colour outlives this fixture, so it is put back for the tests that follow.
    m.SetDefaultFontColor(original, true);
    // These defaults are untouched by the font colour changes above.
    EXPECT_EQ(m.GetDefaultLinkFontColor(), 0xFF0000FFu);
    EXPECT_EQ(m.GetDefaultDisabledColor(), 0xFFA7A6AAu);
}

// A 24-bit bottom-up BMP of one row: blue, then red.
std::string TwoPixelBmp()
{
    // Pixels are stored B, G, R: FF 00 00 is blue and 00 00 FF is red; the six bytes are padded to
    // eight because BMP rows align to 4 bytes.
    std::string pixels = {'\xFF', 0, 0, 0, 0, '\xFF', 0, 0};  // one row padded to 8 bytes
    // Fields in order: header size, width 2, height 1 (positive means bottom-up), 1 plane, 24
    // bits, uncompressed, and 8 bytes of image data.
    BITMAPINFOHEADER info = {sizeof info, 2, 1, 1, 24, BI_RGB, static_cast<DWORD>(pixels.size())};
    // 0x4D42 is the standard "BM" signature; the file size is 14 + 40 + 8 = 62, and the pixels
    // start at offset 54.
    BITMAPFILEHEADER file = {0x4D42, static_cast<DWORD>(sizeof file + sizeof info + pixels.size()), 0, 0,
                             sizeof file + sizeof info};
    return std::string(reinterpret_cast<char*>(&file), sizeof file) +
           std::string(reinterpret_cast<char*>(&info), sizeof info) + pixels;
}

TEST_F(WindowManagerResources, ImagesAreLoadedOnFirstUseAndKeptPerWindow)
{
    ScratchFolder folder;
    std::wstring path = folder.WriteFile(L"two.bmp", TwoPixelBmp());
    // GetImage only looks the name up; nothing is loaded until GetOrAddImage misses.
    EXPECT_EQ(m.GetImage(path.c_str()), nullptr);
    LoadedImage* image = m.GetOrAddImage(path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    // Read as a DWORD, blue sits in the low byte and the alpha of FF on top, so the first, blue
    // pixel reads 0xFF0000FF.
    EXPECT_EQ(reinterpret_cast<DWORD*>(image->pixels)[0], 0xFF0000FFu);
    EXPECT_EQ(m.GetOrAddImage(path.c_str()), image) << "loaded once";

    ManagedWindow other;
    EXPECT_EQ(other.manager.GetImage(path.c_str()), nullptr) << "the window's own table";
    other.manager.SetResourcesShared(true);
    // Now that other shares its resources, the load goes into the shared table, where any window
    // can find it.
    LoadedImage* shared = other.manager.GetOrAddImage(path.c_str());
    ASSERT_NE(shared, nullptr);
    ManagedWindow third;
    EXPECT_EQ(third.manager.GetImage(path.c_str()), shared) << "a sharing window fills the shared table";
    EXPECT_EQ(m.GetImage(path.c_str()), image) << "the window's own comes first";

    // An empty name and a missing file both give null, whether the caller adds or gets-or-adds.
    EXPECT_EQ(m.AddImage(L""), nullptr);
    EXPECT_EQ(m.AddImage(folder.File(L"missing.bmp").c_str()), nullptr);
    EXPECT_EQ(m.GetOrAddImage(folder.File(L"missing.bmp").c_str()), nullptr);
    // Emptying the shared table keeps this image out of later tests.
    other.manager.RemoveAllImages(true);
}

TEST_F(WindowManagerResources, AddingAnImageRecordsHowItWasMadeAndReplacesTheOldOne)
{
    // The name is the colour; the trailing true sets followsHsl, which keeps a copy of the pixels
    // for later colour changes.
    LoadedImage* first = m.AddImage(L"#FF102030", L"*COLOR*", 0, true);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->resourceType.GetData(), L"*COLOR*");
    EXPECT_TRUE(first->followsHsl);
    ASSERT_NE(first->sourcePixels, nullptr) << "kept for later colour changes";
    // Before any colour change, the copy and the live pixels agree; here only the first pixel's 4
    // bytes are compared.
    EXPECT_EQ(std::memcmp(first->sourcePixels, first->pixels, 4), 0);
    HBITMAP firstBitmap = first->bitmap;

    // The same name replaces the entry; this time it has a mask and does not follow HSL.
    LoadedImage* second = m.AddImage(L"#FF102030", L"*COLOR*", 0xFF000000);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetObjectType(firstBitmap), 0u) << "the replaced image's bitmap is deleted";
    // Without followsHsl, no source copy is made.
    EXPECT_EQ(second->sourcePixels, nullptr);
    EXPECT_EQ(second->mask, 0xFF000000u);
    EXPECT_EQ(m.GetImage(L"#FF102030"), second);

    HBITMAP secondBitmap = second->bitmap;
    m.RemoveAllImages(false);
    EXPECT_EQ(GetObjectType(secondBitmap), 0u);
    EXPECT_EQ(m.GetImage(L"#FF102030"), nullptr);
}

// Controls keep the loaded image in their drawing records; replacing the
// image by name must not leave them holding freed memory.
TEST_F(WindowManagerResources, ReplacingAnImageReachesTheControlsThatDrawIt)
{
    ImageDrawInfo record;
    record.attributeText = L"color='#FF0000FF'";
    const RECT control = {0, 0, 10, 10};
    ASSERT_TRUE(CSkinPainter::DrawImageAttr(nullptr, &m, control, control, record));  // loads only
    // The draw left the table's image in the record, which is what a later replacement must keep
    // valid.
    ASSERT_EQ(record.image, m.GetImage(L"#FF0000FF"));

    // The mask equals the colour itself, so the new picture's every pixel matches the mask.
    ASSERT_NE(m.AddImage(L"#FF0000FF", L"*COLOR*", 0xFF0000FF), nullptr);
    ASSERT_EQ(record.image, m.GetImage(L"#FF0000FF")) << "the record still names the live image";
    EXPECT_EQ(record.image->mask, 0xFF0000FFu);
    // A pixel equal to the mask is written as 0, fully transparent.
    EXPECT_EQ(reinterpret_cast<DWORD*>(record.image->pixels)[0], 0u) << "the new picture, keyed out by its mask";
    EXPECT_NE(GetObjectType(record.image->bitmap), 0u);
}

// A record that names no part of its image draws the whole of whichever
// picture the name holds, also after a larger one replaced it.
TEST_F(WindowManagerResources, AReplacementOfAnotherSizeIsDrawnWhole)
{
    ScratchFolder folder;
    const std::wstring path = folder.WriteFile(L"grows.bmp", BmpFileBytes(1, 1, [](int, int) { return 0x0000FF; }));
    ImageDrawInfo record;
    record.attributeText = (L"file='" + path + L"'").c_str();
    const RECT control = {0, 0, 20, 10};
    DibCanvas canvas(20, 10);
    // The 1×1 picture is stretched over the 20×10 control.
    ASSERT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &m, control, control, record));

    folder.WriteFile(L"grows.bmp", BmpFileBytes(2, 1, [](int x, int) { return x == 0 ? 0x0000FFu : 0xFF0000u; }));
    // Adding by the same path reloads the file, which now holds 2×1 pixels.
    ASSERT_NE(m.AddImage(path.c_str()), nullptr);
    ASSERT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &m, control, control, record));
    // The whole picture is stretched across: x = 2 falls in the left half (0 to 9), drawn from
    // pixel 0, and x = 17 in the right half.
    EXPECT_EQ(canvas.Rgb(2, 5), 0x0000FFu);
    EXPECT_EQ(canvas.Rgb(17, 5), 0xFF0000u) << "the new picture's right half";

    folder.WriteFile(L"grows.bmp", BmpFileBytes(1, 1, [](int, int) { return 0x00FF00; }));
    ASSERT_NE(m.AddImage(path.c_str()), nullptr);
    ASSERT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &m, control, control, record));
    // All 20 × 10 = 200 pixels are green, so the record did not keep drawing a part sized for the
    // old picture.
    EXPECT_EQ(canvas.Count(control, 0x00FF00), 200) << "a smaller one fills the control as well";
}

// Emptying an image table leaves no record holding freed memory: each looks
// its image up again at its next drawing, and the table loads it anew.
TEST_F(WindowManagerResources, RecordsOutliveTheImagesTheTablesDrop)
{
    ScratchFolder folder;
    const std::wstring path = folder.WriteFile(L"blue.bmp", BmpFileBytes(2, 2, [](int, int) { return 0x0000FF; }));
    const RECT control = {0, 0, 8, 8};
    // The same steps run once against the window's own table and once against the shared table.
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared table" : "the window's own table");
        m.SetResourcesShared(shared);
        ImageDrawInfo record;
        record.attributeText = (L"file='" + path + L"'").c_str();
        DibCanvas canvas(8, 8);
        ASSERT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &m, control, control, record));
        HBITMAP dropped = record.image->bitmap;

        // The flag empties the table the image was loaded into in this round.
        m.RemoveAllImages(shared);
        EXPECT_EQ(GetObjectType(dropped), 0u);
        ASSERT_EQ(m.GetImage(path.c_str()), nullptr);
        // Whiteout first, so the count below sees only what the second draw painted.
        canvas.Fill(0x00FFFFFF);
        ASSERT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &m, control, control, record));
        EXPECT_EQ(record.image, m.GetImage(path.c_str())) << "loaded into the table again";
        // 8 × 8 = 64 pixels, all blue.
        EXPECT_EQ(canvas.Count(control, 0x0000FF), 64);
        // The shared round must not leave the image behind for other tests.
        m.RemoveAllImages(shared);
    }
    // Later code in this fixture expects the window to use its own table again.
    m.SetResourcesShared(false);
}

// One picture let go by name: its bitmap goes, the others stay, and a record
// that drew it loads it again at its next drawing.
TEST_F(WindowManagerResources, APictureLetGoByNameIsLoadedAgainWhenNextDrawn)
{
    ScratchFolder folder;
    const std::wstring path = folder.WriteFile(L"blue.bmp", BmpFileBytes(2, 2, [](int, int) { return 0x0000FF; }));
    const std::wstring other = folder.WriteFile(L"red.bmp", BmpFileBytes(1, 1, [](int, int) { return 0xFF0000; }));
    // A second image shows that RemoveImage drops only the name it is given.
    LoadedImage* kept = m.GetOrAddImage(other.c_str());
    ASSERT_NE(kept, nullptr);
    const RECT control = {0, 0, 8, 8};
    ImageDrawInfo record;
    record.attributeText = (L"file='" + path + L"'").c_str();
    DibCanvas canvas(8, 8);
    ASSERT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &m, control, control, record));
    HBITMAP dropped = record.image->bitmap;

    m.RemoveImage(path.c_str());
    EXPECT_EQ(GetObjectType(dropped), 0u);
    // The name is gone from the table; the record still holds it and must not use the freed image.
    EXPECT_EQ(m.GetImage(path.c_str()), nullptr);
    EXPECT_EQ(m.GetImage(other.c_str()), kept);
    m.RemoveImage(path.c_str());  // gone already: nothing happens

    canvas.Fill(0x00FFFFFF);
    ASSERT_TRUE(CSkinPainter::DrawImageAttr(canvas.dc(), &m, control, control, record));
    EXPECT_EQ(record.image, m.GetImage(path.c_str())) << "loaded into the table again";
    EXPECT_EQ(canvas.Count(control, 0x0000FF), 64);
}

TEST_F(WindowManagerResources, DefaultAttributeListsOfTheWindowWinOverSharedOnes)
{
    // An unknown class gives null, not an empty list.
    EXPECT_EQ(m.GetDefaultAttributeList(L"NoSuchClass"), nullptr);
    // The trailing true stores this list in the shared table.
    m.AddDefaultAttributeList(L"VScrollBar", L"width=\"8\"", true);
    m.AddDefaultAttributeList(L"Button", L"height=\"20\"");
    // A second list for the same class replaces the first.
    m.AddDefaultAttributeList(L"Button", L"height=\"30\"");
    EXPECT_STREQ(m.GetDefaultAttributeList(L"Button"), L"height=\"30\"");
    EXPECT_STREQ(m.GetDefaultAttributeList(L"VScrollBar"), L"width=\"8\"");
    // The window's own list for the class now hides the shared one.
    m.AddDefaultAttributeList(L"VScrollBar", L"width=\"6\"");
    EXPECT_STREQ(m.GetDefaultAttributeList(L"VScrollBar"), L"width=\"6\"");
    // With false, only the window's own lists go; the shared VScrollBar list shows through again,
    // and Button had no shared list.
    m.RemoveAllDefaultAttributeLists(false);
    EXPECT_STREQ(m.GetDefaultAttributeList(L"VScrollBar"), L"width=\"8\"");
    EXPECT_EQ(m.GetDefaultAttributeList(L"Button"), nullptr);
}

// Language strings are static on the class, so no window is needed; the ids set here stay
// registered for the rest of the process.
TEST(LanguageStrings, TokensAreReplacedByTheirTexts)
{
    CWindowManagerUI::AddLanguageString(12, L"old");
    // Adding the same id again replaces the text.
    CWindowManagerUI::AddLanguageString(12, L"保存");
    // Id 0 is what empty braces resolve to in the cases below.
    CWindowManagerUI::AddLanguageString(0, L"zero");
    CWindowManagerUI::AddLanguageString(5, L"[%{12}]");
    EXPECT_STREQ(CWindowManagerUI::GetLanguageString(12), L"保存");
    // An id never added gives null.
    EXPECT_EQ(CWindowManagerUI::GetLanguageString(7), nullptr);
    struct Case
    {
        LPCWSTR text;
        LPCWSTR expected;
    };
    // Unknown ids, a lone %, non-digit or unclosed braces stay as written; in "%%{12}%" the first
    // % stays and only the token after it is replaced.
    const Case cases[] = {
        {L"%{12} and %{12}", L"保存 and 保存"},
        {L"keep %{7}", L"keep %{7}"},
        {L"100%", L"100%"},
        {L"%{a}", L"%{a}"},
        {L"%{}", L"zero"},
        {L"%{12", L"%{12"},
        {L"%%{12}%", L"%保存%"},
        {L"%{5}", L"[保存]"},  // a text with a token in it is scanned again
    };
    for (const Case& c : cases) {
        CUIString text = c.text;
        // The replacement is done in place on the string passed in.
        CWindowManagerUI::ReplaceLanguageTokens(text);
        EXPECT_STREQ(text.GetData(), c.expected) << "from " << testing::PrintToString(std::wstring(c.text));
    }

    // Texts that name each other end instead of growing without bound.
    CWindowManagerUI::AddLanguageString(40, L"%{41}%{41}");
    // Each text names the other twice, so replacing without an end would double the length on
    // every pass.
    CWindowManagerUI::AddLanguageString(41, L"%{40}%{40}");
    CUIString loop = L"%{40}";
    CWindowManagerUI::ReplaceLanguageTokens(loop);
    // The test asks only that the result stays under 100000 characters, which endless doubling
    // would pass.
    EXPECT_LT(loop.GetLength(), 100000);
}

TEST_F(WindowManagerResources, WindowAttributesTable)
{
    // "Size" resizes the real window, as GetWindowRect shows.
    m.SetWindowAttribute(L"Size", L"320,240");
    RECT rc;
    GetWindowRect(window.GetWindowHandle(), &rc);
    EXPECT_EQ(rc.right - rc.left, 320);
    EXPECT_EQ(rc.bottom - rc.top, 240);

    m.SetWindowAttribute(L"caption", L"0,0,0,-1");
    // The -1 is resolved against the 240-pixel height set above.
    EXPECT_EQ(m.GetCaptionRect().bottom, 240) << "a bottom of -1 reaches the window's bottom";
    m.SetWindowAttribute(L"roundcorner", L"5,6");
    EXPECT_EQ(m.GetRoundCorner().cy, 6);
    m.SetWindowAttribute(L"sizebox", L"4,4,4,4");
    EXPECT_EQ(m.GetSizeBox().right, 4);
    m.SetWindowAttribute(L"shadowcolor", L"#80112233");
    EXPECT_EQ(m.GetShadowColor(), 0x80112233u);
    // Hex colours are read as AARRGGBB, with or without the leading #.
    m.SetWindowAttribute(L"shadowcolor", L"80445566");
    EXPECT_EQ(m.GetShadowColor(), 0x80445566u);
    m.SetWindowAttribute(L"shadowsize", L"14");
    EXPECT_EQ(m.GetShadowSize(), 14);
    m.SetWindowAttribute(L"shadowfocusscales", L"0.25");
    EXPECT_FLOAT_EQ(m.GetShadowFocusScales(), 0.25f);
    m.SetWindowAttribute(L"nolayeredpadding", L"1,2,3,4");
    // Non-zero insets turn on the layered inset.
    EXPECT_TRUE(m.HasLayeredInset());
    m.SetWindowAttribute(L"opacity", L"200");
    EXPECT_EQ(m.GetOpacity(), 200);
    m.SetWindowAttribute(L"showdirty", L"TRUE");
    // Values such as TRUE or True are read without regard to case; only the names below are
    // case-sensitive.
    EXPECT_TRUE(m.IsShowUpdateRect());
    m.SetWindowAttribute(L"defaultfontcolor", L"#FF010203");
    EXPECT_EQ(m.GetDefaultFontColor(), 0xFF010203u);
    m.SetWindowAttribute(L"selectedcolor", L"FF0A0B0C");
    EXPECT_EQ(m.GetDefaultSelectedBkColor(), 0xFF0A0B0Cu);

    // Three names must be written in lower case; any other spelling is a
    // custom attribute of the window.
    m.SetWindowAttribute(L"layeredimage", L"file='bk.png'");
    EXPECT_STREQ(m.GetLayeredImage().GetData(), L"file='bk.png'");
    m.SetWindowAttribute(L"LayeredImage", L"file='other.png'");
    EXPECT_STREQ(m.GetLayeredImage().GetData(), L"file='bk.png'");
    EXPECT_STREQ(m.GetWindowCustomAttribute(L"LayeredImage"), L"file='other.png'");
    m.SetWindowAttribute(L"NoActivate", L"true");
    EXPECT_FALSE(m.IsNoActivate());
    m.SetWindowAttribute(L"noactivate", L"True");
    EXPECT_TRUE(m.IsNoActivate());

    m.SetWindowAttribute(L"renderengine", L"gdi");
    m.SetWindowAttribute(L"renderengine", L"gdiplus");
    m.SetWindowAttribute(L"empty", L"");
    // A repeated custom attribute keeps its first value.
    EXPECT_STREQ(m.GetWindowCustomAttribute(L"renderengine"), L"gdi") << "the first value stays";
    // An empty value is not stored, so the lookup gives null.
    EXPECT_EQ(m.GetWindowCustomAttribute(L"empty"), nullptr);
}

TEST_F(WindowManagerResources, TrackSizesReachTheSystem)
{
    m.SetWindowAttribute(L"mininfo", L"200,150");
    m.SetWindowAttribute(L"maxinfo", L"500,0");
    MINMAXINFO info = {};
    // A large preset makes it visible whether the handler overwrote the field.
    info.ptMaxTrackSize = {9999, 9999};
    // Send goes through the window procedure, so the manager fills the MINMAXINFO as the system
    // would see it.
    window.Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 200);
    EXPECT_EQ(info.ptMinTrackSize.y, 150);
    EXPECT_EQ(info.ptMaxTrackSize.x, 500);
    EXPECT_EQ(info.ptMaxTrackSize.y, 9999) << "a 0 leaves the system's value";
}

TEST_F(WindowManagerResources, InitDropsTheWindowsOwnResources)
{
    m.AddFont(3, L"Arial", 12, false, false, false, false);
    m.AddDefaultAttributeList(L"Label", L"x=\"1\"");
    m.AddWindowCustomAttribute(L"k", L"v");
    // Calling Init again with the same handle clears the window's own fonts, attribute lists and
    // custom attributes.
    m.Init(window.GetWindowHandle());
    // Font 3 is gone, so the lookup falls back to the default font.
    EXPECT_EQ(m.GetFont(3), m.GetDefaultFontInfo()->font);
    EXPECT_EQ(m.GetDefaultAttributeList(L"Label"), nullptr);
    EXPECT_EQ(m.GetWindowCustomAttribute(L"k"), nullptr);
}

// A ready picture drawn at once by two controls whose sizes do not hold one
// another (wide and tall) is asked for at a size that serves both, and the
// asking ends: not a picture for one that the other then asks to replace, a
// decode after every paint while the window stands still.
TEST_F(WindowManagerResources, AReadyPictureDrawnAtTwoShapesIsAskedForUntilItServesBoth)
{
    // The name lies under the prefix given to SetReadyImageSource, so lookups of it go to the
    // callback, which here only records the size asked for.
    constexpr wchar_t kName[] = L"Z:\\cache\\poster.png";
    std::vector<SIZE> asked;
    m.SetReadyImageSource(L"Z:\\cache\\", [&](LPCWSTR, SIZE size, ReadyImageKind) { asked.push_back(size); });
    // Each delivery is an opaque white picture of exactly the requested size; every byte is 0xFF.
    const auto deliver = [&](SIZE size) {
        auto picture = std::make_unique<ReadyPicture>();
        picture->width = size.cx;
        picture->height = size.cy;
        picture->pixels.assign(size_t(size.cx) * size.cy * 4, 0xFF);
        ASSERT_NE(m.AddReadyImage(kName, ReadyImageKind::kStill, std::move(picture)), nullptr);
    };
    // Each pass is one paint that draws the picture at both shapes; at most six passes are allowed
    // before the checks below.
    for (int paint = 0; paint < 6; ++paint) {
        const size_t before = asked.size();
        m.FindReadyImage(kName, RECT{0, 0, 200, 100});
        m.FindReadyImage(kName, RECT{0, 0, 100, 200});
        // A pass that asks for nothing means the held picture already serves both shapes.
        if (asked.size() == before)
            break;
        deliver(asked.back());
    }
    ASSERT_FALSE(asked.empty());
    // At most two requests: one for the first shape, then one that covers both.
    EXPECT_LE(asked.size(), 2u);
    const LoadedImage* held = m.GetImage(kName);
    ASSERT_NE(held, nullptr);
    // Covering 200×200 serves both 200×100 and 100×200.
    EXPECT_GE(held->width, 200);
    EXPECT_GE(held->height, 200);
}

}  // namespace
