// The built client driven from outside through a catalogue whose pictures
// come in the ordinary formats a web service sends, one format per category
// (the service's ordinary_pictures fault): a progressive JPEG, a CMYK JPEG as
// Adobe writes it, a grey JPEG, GIFs of 30 and 100 frames and an APNG. Each
// picture is a flat colour of its format's own, so a picture that shows as
// the default, or with its colours wrong (a CMYK one with its inks the wrong
// way round), is told apart on screen.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "DemoService.h"
#include "DibCanvas.h"
#include "Driver.h"
#include "GamePageSteps.h"
#include "RefService.h"
#include "ServiceLists.h"

namespace {

struct Format
{
    const char* name;
    DWORD rgb;  // the flat colour of its pictures, 0xRRGGBB
};

// As the service draws them (tests/refservice/ordinary_pictures.py), entry
// by entry in turn.
const Format kFormats[] = {{"progressive-jpeg", 0xE66E1E}, {"cmyk-jpeg", 0x1E5AD2}, {"grey-jpeg", 0x808080},
                           {"gif-30", 0x28AA3C},           {"gif-100", 0xBE28AA},   {"apng", 0xE6C81E}};
constexpr int kTiles = static_cast<int>(sizeof(kFormats) / sizeof(kFormats[0]));
// JPEG blocks stray a little from the flat colour.
constexpr int kColourSlack = 24;
// Regions of the flat colour above each picture's white box, in the
// picture's own coordinates.
constexpr RECT kTileFlat = {20, 30, 119, 120};
constexpr RECT kLogoFlat = {30, 10, 150, 60};
constexpr RECT kSlideFlat = {30, 20, 150, 140};

RECT Inside(RECT outer, const RECT& part)
{
    return RECT{outer.left + part.left, outer.top + part.top, outer.left + part.right, outer.top + part.bottom};
}

class PicturesRoad : public testing::Test
{
protected:
    void SetUp() override
    {
        RefService::Reset();
        // Every list of categories, until the next reset: going back to the
        // tiles asks again.
        RefService::AddFault(RefService::Fault(kCategoriesPath, "ordinary_pictures"));
    }

    // Most of the rectangle on screen shows the colour.
    bool Shows(HWND main, const RECT& rc, DWORD rgb) const
    {
        const std::unique_ptr<DibCanvas> canvas = driver.CaptureScreen(main, rc);
        int matching = 0;
        for (int y = 0; y < canvas->height(); ++y) {
            for (int x = 0; x < canvas->width(); ++x) {
                const DWORD seen = canvas->Rgb(x, y);
                bool close = true;
                for (int shift : {0, 8, 16})
                    close = close && std::abs(static_cast<int>((seen >> shift) & 0xFF) -
                                              static_cast<int>((rgb >> shift) & 0xFF)) <= kColourSlack;
                matching += close;
            }
        }
        return matching * 10 >= canvas->width() * canvas->height() * 9;
    }

    RECT TilePicture(int index) const
    {
        ItemSpot spot;
        spot.container = L"all_game_tilelayout";
        spot.index = index;
        spot.count = kTiles;
        return Inside(driver.ItemRect(L"main.xml", spot), kTileFlat);
    }

    // Tiles from `first` on: those before may lie under the wide panel.
    void WaitForTiles(HWND main, int first = 0)
    {
        WaitUntilSteady(
            "every tile's picture in its format's colour, no overlay over them",
            [&] {
                bool all = IsWindowEnabled(main) != FALSE;
                for (int i = first; i < kTiles && all; ++i)
                    all = Shows(main, TilePicture(i), kFormats[i].rgb);
                return all;
            },
            kTilesSteadyMs, kWaitLimitMs);
    }

    mutable Driver driver;
};

TEST_F(PicturesRoad, EveryOrdinaryFormatShowsOnTheTilesAndItsGamePage)
{
    driver.StartClient(kToken, kUsername);
    HWND main = driver.WaitForMainWindow();
    const Json::Value categories = ListInReply(driver.WaitForJournal(kCategoriesPath));
    ASSERT_EQ(static_cast<int>(categories.size()), kTiles);
    WaitForTiles(main);
    driver.MarkStep("tiles", main);

    GamePageSteps steps(driver);
    const RECT logo = driver.ControlRect(L"main.xml", L"game_pic");
    const RECT slide = driver.ControlRect(L"main.xml", L"game_ads_btn");
    for (int i = 0; i < kTiles; ++i) {
        SCOPED_TRACE(kFormats[i].name);
        if (i > 0) {
            // Back to the tiles, kept from the first list: the wide panel's
            // "全部游戏"; then the mouse over the panel's empty middle and
            // away, so the panel folds off the first tile and the logo.
            driver.HoverControl(main, L"main.xml", L"small_nav_layout");
            driver.ClickControl(main, L"main.xml", L"all_game_btn_exp");
            driver.HoverControl(main, L"main.xml", L"expand_nav_layout");
            PostMessageW(main, WM_MOUSELEAVE, 0, 0);
            driver.HoverControl(main, L"main.xml", L"search_key");
            WaitForTiles(main, i);
        }
        driver.ClickTile(main, i, kTiles);
        steps.WaitForGamePage(main, categories[i]["category_id"].asString(), static_cast<unsigned>(i + 1));
        WaitUntil(
            "the logo and slide in the format's colour",
            [&] {
                return Shows(main, Inside(logo, kLogoFlat), kFormats[i].rgb) &&
                       Shows(main, Inside(slide, kSlideFlat), kFormats[i].rgb);
            },
            kWaitLimitMs);
        driver.MarkStep(std::string("page-") + kFormats[i].name, main);
    }

    EXPECT_EQ(driver.CloseClient(main), 0u);
}

}  // namespace
