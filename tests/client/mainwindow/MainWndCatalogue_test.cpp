// The catalogue pages of the real main window from the shipped skins, signed
// in to the reference service by the demo user's saved token and driven by
// posted mouse and key messages: the tiles and their pictures in the real
// cache folder, the wait overlay, the search in Chinese, the game page, the
// user's own categories and adding one, and the boxes of failed requests.
// Requests are read in the service's journal.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AnswerWatch.h"
#include "ClientSettings.h"
#include "GifBuilder.h"
#include "JpegBuilder.h"
#include "MsgBoxProbe.h"
#include "PngBuilder.h"
#include "ProcessWindows.h"
#include "RecordedLinks.h"
#include "RefService.h"
#include "ScratchFolder.h"
#include "SkinPlaces.h"
#include "TestPaths.h"
#include "ThreadTimerAction.h"
#include "controls/AnimationUI.h"
#include "controls/OptionUI.h"
#include "core/ContainerUI.h"
#include "core/LoadedImage.h"
#include "core/TabLayoutUI.h"
#include "dialogs/MsgBoxWnd.h"
#include "mainwindow/MainWnd.h"
#include "mainwindow/PictureDecoding.h"
#include "services/AppFolder.h"
#include "services/CatalogueWorkers.h"
#include "services/FileUtil.h"
#include "services/BuildSettings.h"
#include "services/ImageCache.h"
#include "services/ItemRecords.h"
#include "services/Md5A.h"
#include "services/RequestProtocol.h"
#include "services/ShownText.h"
#include "services/TextConvert.h"
#include "services/WindowMultiThreadManager.h"

using namespace CalUI;

namespace {

const char kDemoToken[] = "5f0c2a9e7b1d4c38a6e2f9d1b0c7a345";
const std::string kBase = std::string("https://") + CALVERIN_API_HOST;

// The demo catalogue's categories in the service's order, with the stem of
// their picture files in the service's store.
struct DemoCategory
{
    const char* id;
    const wchar_t* name;
    const wchar_t* server;
    const wchar_t* pictures;
};
const DemoCategory kCategories[] = {
    {"1", L"星海征途", L"电信一区", L"xinghai"},
    {"2", L"龙纹传说", L"网通二区", L"longwen"},
    {"3", L"Iron Harbor", L"亚服", L"ironharbor"},
    {"4", L"云梦山海", L"双线", L"yunmeng"},
};

// "/files/<md5>.png": where the service serves a category picture, named as
// the cache keeps it.
std::string PicturePath(const DemoCategory& category, const wchar_t* kind)
{
    const std::wstring shipped = SourceTreePath(std::wstring(L"tests\\refservice\\files\\category\\") +
                                                category.pictures + L"_" + kind + L".png");
    return "/files/category/" + CMd5A().GetFileMd5(shipped) + ".png";
}

// "/files/icons/<md5>.png": where the service serves an item's icon.
std::string IconPath(const wchar_t* name)
{
    const std::wstring shipped = SourceTreePath(std::wstring(L"tests\\refservice\\files\\icons\\") + name + L".png");
    return "/files/icons/" + CMd5A().GetFileMd5(shipped) + ".png";
}

// Wait overlays of this process, shown or still in their quiet start.
int OverlayCount() { return WindowCountOf(GetCurrentProcessId(), L"CWaitWnd"); }

std::wstring CacheNameOf(const std::string& picturePath)
{
    return Utf8ToWide(picturePath.substr(picturePath.rfind('/') + 1));
}

std::wstring CacheFileOf(const std::string& picturePath) { return g_appFolder + L"cache\\" + CacheNameOf(picturePath); }

size_t Requests(const std::string& path) { return RefService::Journal(path).size(); }

size_t PictureRequests()
{
    size_t count = 0;
    for (const DemoCategory& category : kCategories) {
        for (const wchar_t* kind : {L"icon", L"big", L"slide", L"logo", L"bg"})
            count += Requests(PicturePath(category, kind));
    }
    return count;
}

// A journal entry's form value, decoded.
std::wstring FormValue(const Json::Value& entry, const std::string& key)
{
    const std::string raw = RefService::BodyValue(entry, key);
    std::string bytes;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
            bytes += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += raw[i] == '+' ? ' ' : raw[i];
        }
    }
    return Utf8ToWide(bytes);
}

const CategoryInfo& RecordOf(CControlUI* entry) { return *reinterpret_cast<const CategoryInfo*>(entry->GetTag()); }

POINT CentreOf(const RECT& rc) { return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

struct Tile
{
    std::wstring name, server, serverTip, picture;
    UINT_PTR record = 0;
};

class MainWndCatalogue : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        archive = ScratchFolder::ReadFile(BuildTreePath(L"client\\skin\\client.zip"));
        CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
        CWindowManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()), nullptr);
    }

    void SetUp() override
    {
        RefService::Reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\calverin");
        PutSetting("token", kDemoToken);
        PutSetting("username", "13800138000");
        g_appFolder = folder.File(L"");
    }

    void TearDown() override
    {
        CWindowMultiThreadManager::RefuseStartsOf({});
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\calverin");
    }

    // A fresh main window, signed in by the saved token once it runs.
    void Open()
    {
        window.reset();
        window = std::make_unique<CMainWnd>();
        ASSERT_NE(window->Create(nullptr, L"Calverin", 0x96CF0000, 0, 0, 0, 0, 0, nullptr), nullptr);
        window->CenterWindow();
    }

    HWND Handle() const { return window->GetWindowHandle(); }
    CControlUI* Control(LPCWSTR name) const { return window->FindControl(name); }
    CContainerUI* List(LPCWSTR name) const { return static_cast<CContainerUI*>(Control(name)); }
    bool SearchEnabled() const { return Control(L"search_key")->IsEnabled(); }
    int MainPage() const { return static_cast<CTabLayoutUI*>(Control(L"maintable"))->GetSelectedIndex(); }

    void Click(CControlUI* control) { PostClick(Handle(), CentreOf(control->GetPos())); }
    void ClickNamed(LPCWSTR name) { Click(Control(name)); }
    void Type(const std::wstring& text)
    {
        for (wchar_t ch : text)
            PostMessageW(Handle(), WM_CHAR, ch, 0);
    }
    void PressKey(WPARAM key) { PostMessageW(Handle(), WM_KEYDOWN, key, 0); }

    std::vector<Tile> Tiles() const
    {
        std::vector<Tile> tiles;
        CContainerUI* layout = List(L"all_game_tilelayout");
        for (int i = 0; i < layout->GetCount(); ++i) {
            auto* tile = static_cast<CContainerUI*>(layout->GetItemAt(i));
            tiles.push_back({tile->GetItemAt(1)->GetText().GetData(), tile->GetItemAt(2)->GetText().GetData(),
                             tile->GetItemAt(2)->GetToolTip().GetData(), tile->GetItemAt(0)->GetBkImage().GetData(),
                             tile->GetTag()});
        }
        return tiles;
    }

    // The next step once `ready` holds; a step that never comes ends the
    // window and fails the test.
    void Then(std::function<bool()> ready, std::function<void()> action, DWORD limitMs = 20000)
    {
        RunFromTheLoopWhen(
            ready, action,
            [this] {
                HWND box = OwnWindow(L"CMsgBoxWnd");
                ADD_FAILURE() << "a step never came; box " << box << " shown " << (box && IsWindowVisible(box))
                              << " main shown " << IsWindowVisible(Handle()) << " login " << OwnWindow(L"CLoginWnd")
                              << " cats " << RefService::Journal("/Box/Game/getGamesCategory").size() << " own "
                              << RefService::Journal("/Box/Game/ownerGamesCategory").size();
                window->Close(0);
            },
            limitMs);
    }

    // Runs the window until it closes, with `action` once the first tile
    // page has its pictures (search is enabled then).
    void RunWhenTilesLoaded(std::function<void()> action)
    {
        Then([this] { return SearchEnabled(); }, action, 30000);
        window->ShowModal();
    }

    void Finish() { window->Close(0); }

    void OpenPage(const CategoryInfo& category)
    {
        window->PostMsg(Handle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(new CategoryInfo(category)), 0);
    }
    // The main window's image table.
    CWindowManagerUI& Images() const { return *Control(L"root")->GetManager(); }
    // The picture is decoded in the window's table: drawn since it was set.
    // Held in either form: a still or a slide's frames.
    bool Decoded(const std::wstring& path) const
    {
        return Images().GetReadyImage(path.c_str(), ReadyImageKind::kStill) != nullptr ||
               Images().GetReadyImage(path.c_str(), ReadyImageKind::kAnimation) != nullptr ||
               Images().GetImage(path.c_str()) != nullptr;
    }
    // The icons of the game rows once every row has one.
    std::vector<std::wstring> RowIcons() const
    {
        std::vector<std::wstring> icons;
        CContainerUI* rows = List(L"game_list");
        for (int i = 0; i < rows->GetCount(); ++i) {
            icons.push_back(RowChildOf(rows->GetItemAt(i), RowChild::kIcon)->GetBkImage().GetData());
            if (icons.back().empty())
                return {};
        }
        return icons;
    }
    // Those of them drawn so far.
    std::vector<std::wstring> DrawnRowIcons() const
    {
        std::vector<std::wstring> icons = RowIcons();
        std::erase_if(icons, [this](const std::wstring& icon) { return !Decoded(icon); });
        return icons;
    }

    static std::string archive;
    ScratchFolder folder;
    std::unique_ptr<CMainWnd> window;
};

std::string MainWndCatalogue::archive;

TEST_F(MainWndCatalogue, TilesShowEveryCategoryInOrderWithItsPictureFetchedOnce)
{
    Open();
    std::vector<Tile> tiles;
    bool searchButtonEnabled = false;
    RunWhenTilesLoaded([&] {
        tiles = Tiles();
        searchButtonEnabled = Control(L"search_game_btn")->IsEnabled();
        Finish();
    });
    ASSERT_EQ(tiles.size(), std::size(kCategories));
    EXPECT_TRUE(searchButtonEnabled);
    for (size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string big = PicturePath(kCategories[i], L"big");
        EXPECT_EQ(tiles[i].name, kCategories[i].name);
        EXPECT_EQ(tiles[i].server, kCategories[i].server);
        EXPECT_EQ(tiles[i].serverTip, kCategories[i].server);
        EXPECT_EQ(tiles[i].picture, CacheFileOf(big));
        EXPECT_EQ(CMd5A().GetFileMd5(CacheFileOf(big)) + ".png", big.substr(16));
        EXPECT_EQ(Requests(big), 1u);
    }

    // A warm cache: no request and no overlay.
    bool overlaySeen = false;
    Open();
    Then(
        [&] {
            overlaySeen = overlaySeen || OwnVisibleWindow(L"CWaitWnd") != nullptr;
            return SearchEnabled();
        },
        [&] { Finish(); }, 30000);
    window->ShowModal();
    EXPECT_FALSE(overlaySeen);
    for (const DemoCategory& category : kCategories)
        EXPECT_EQ(Requests(PicturePath(category, L"big")), 1u);

    // A damaged cached picture is fetched again, and only that one.
    const std::string damaged = PicturePath(kCategories[2], L"big");
    folder.WriteFile(L"cache\\" + CacheNameOf(damaged), "damaged");
    Open();
    RunWhenTilesLoaded([&] {
        tiles = Tiles();
        Finish();
    });
    for (size_t i = 0; i < std::size(kCategories); ++i)
        EXPECT_EQ(Requests(PicturePath(kCategories[i], L"big")), i == 2 ? 2u : 1u);
    EXPECT_EQ(CMd5A().GetFileMd5(CacheFileOf(damaged)) + ".png", damaged.substr(16));
}

// Slow pictures: the overlay covers the disabled window, spins, and closes
// itself with the last picture; a list that comes meanwhile changes no tile.
TEST_F(MainWndCatalogue, OverlayWaitsForSlowTilePicturesAndClosesItselfOnTheLast)
{
    for (const DemoCategory& category : kCategories) {
        Json::Value slow = RefService::Fault(PicturePath(category, L"big"), "slow");
        slow["seconds"] = 0.6;
        RefService::AddFault(slow);
    }
    const long liveRecords = CLiveRecordCount<CategoryInfo>::Live();
    Open();
    bool mainDisabled = false, pixelsDiffer = false, searchWhileLoading = true;
    std::vector<Tile> before, after;
    bool overlayAfter = true, mainEnabledAfter = false;
    Then([] { return OwnVisibleWindow(L"CWaitWnd") != nullptr; },
         [&] {
             mainDisabled = !IsWindowEnabled(Handle());
             searchWhileLoading = SearchEnabled();
             before = Tiles();
             auto* late = new CategoryList{new CategoryInfo};
             late->front()->name = L"迟到的列表";
             window->PostMsg(Handle(), &CMainWnd::OnCategoryListReply, reinterpret_cast<UINT_PTR>(late), 0);
             RECT overlay;
             GetWindowRect(OwnVisibleWindow(L"CWaitWnd"), &overlay);
             const POINT spinner = {overlay.left + 600, overlay.top + 400};
             auto sample = [spinner] {
                 HDC screen = GetDC(nullptr);
                 std::vector<COLORREF> pixels;
                 for (int dy = -20; dy <= 20; dy += 4)
                     for (int dx = -20; dx <= 20; dx += 4)
                         pixels.push_back(GetPixel(screen, spinner.x + dx, spinner.y + dy));
                 ReleaseDC(nullptr, screen);
                 return pixels;
             };
             const std::vector<COLORREF> first = sample();
             RunFromTheLoopIn(130, [&, first, sample] {
                 pixelsDiffer = sample() != first;
                 Then([] { return OwnWindow(L"CWaitWnd") == nullptr; },
                      [&] {
                          after = Tiles();
                          overlayAfter = false;
                          mainEnabledAfter = IsWindowEnabled(Handle()) != FALSE;
                          Then([this] { return SearchEnabled(); }, [&] { Finish(); });
                      });
             });
         });
    window->ShowModal();
    EXPECT_TRUE(mainDisabled);
    EXPECT_FALSE(searchWhileLoading);
    EXPECT_TRUE(pixelsDiffer);
    EXPECT_FALSE(overlayAfter);
    EXPECT_TRUE(mainEnabledAfter);
    ASSERT_EQ(after.size(), std::size(kCategories));
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].record, before[i].record);
        EXPECT_EQ(after[i].name, kCategories[i].name);
    }
    // The refused list and every batch went with the window.
    window.reset();
    EXPECT_EQ(CLiveRecordCount<CategoryInfo>::Live(), liveRecords);
}

// One category's pictures arrive a few bytes a second, which would hold its
// worker for an hour: the wait ends by its own limit all the same. The
// window is enabled again, the tiles still without a picture show the
// default, search works, and a list that comes next is taken while the
// pictures still trickle.
TEST_F(MainWndCatalogue, TilePicturesThatTrickleEndTheWaitByItsLimitAndShowTheDefaults)
{
    for (const wchar_t* kind : {L"icon", L"big", L"slide", L"logo", L"bg"}) {
        Json::Value slowly = RefService::Fault(PicturePath(kCategories[1], kind), "throttle");
        slowly["rate"] = 4;
        RefService::AddFault(slowly);
    }
    Open();
    bool overlaySeen = false, mainEnabled = false, loadingAfter = true, searchAfter = false;
    std::vector<Tile> tiles, searched;
    Then([] { return OwnVisibleWindow(L"CWaitWnd") != nullptr; },
         [&] {
             overlaySeen = true;
             Then([this] { return OverlayCount() == 0; },
                  [&] {
                      mainEnabled = IsWindowEnabled(Handle()) != FALSE;
                      loadingAfter = window->IsAllGamesLoading();
                      searchAfter = SearchEnabled();
                      tiles = Tiles();
                      ClickNamed(L"search_key");
                      Type(L"星海");
                      PressKey(VK_RETURN);
                      Then(
                          [this] {
                              return Requests("/Box/Game/searchGamesCategory") == 1 && Tiles().size() == 1 &&
                                     !Tiles()[0].picture.empty();
                          },
                          [&] {
                              searched = Tiles();
                              Finish();
                          });
                  },
                  60000);
         });
    window->ShowModal();
    EXPECT_TRUE(overlaySeen);
    EXPECT_TRUE(mainEnabled);
    EXPECT_FALSE(loadingAfter);
    EXPECT_TRUE(searchAfter);
    ASSERT_EQ(tiles.size(), std::size(kCategories));
    EXPECT_EQ(tiles[0].picture, CacheFileOf(PicturePath(kCategories[0], L"big")));
    // The worker is still on the second category: it and those after it show
    // the default.
    for (size_t i = 1; i < tiles.size(); ++i)
        EXPECT_EQ(tiles[i].picture, L"/img/CategoryInfoBigIconDef.png") << i;
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(searched[0].name, L"星海征途");
    EXPECT_EQ(searched[0].picture, CacheFileOf(PicturePath(kCategories[0], L"big")));
}

// A tile clicked while the game page's row icons trickle waits for them only
// as long as the wait's limit; then its page opens with its own rows.
TEST_F(MainWndCatalogue, ATileClickedWhileTheRowIconsTrickleOpensItsPageOnceTheWaitRunsOut)
{
    Json::Value slowly = RefService::Fault(IconPath(L"xinghai_test"), "throttle");
    slowly["rate"] = 4;
    RefService::AddFault(slowly);
    Open();
    bool overlaySeen = false, mainEnabled = false;
    std::wstring title;
    std::vector<std::wstring> rows;
    RunWhenTilesLoaded([&] {
        OpenPage(RecordOf(List(L"all_game_tilelayout")->GetItemAt(0)));
        Then([this] { return window->IsGamePageLoading() && Requests(IconPath(L"xinghai_test")) == 1; },
             [&] {
                 // Back on the tile page, as through the navigation.
                 static_cast<CTabLayoutUI*>(Control(L"maintable"))->SelectItem(1);
                 RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                 Click(static_cast<CContainerUI*>(List(L"all_game_tilelayout")->GetItemAt(2))->GetItemAt(3));
                 Then([] { return OverlayCount() == 1; },
                      [&] {
                          overlaySeen = true;
                          Then(
                              [this] {
                                  return OverlayCount() == 0 && Requests("/Box/Game/getGamesPlugins") == 2 &&
                                         std::wstring(Control(L"game_name_lab")->GetText().GetData()) ==
                                             L"Iron Harbor亚服";
                              },
                              [&] {
                                  mainEnabled = IsWindowEnabled(Handle()) != FALSE;
                                  title = Control(L"game_name_lab")->GetText().GetData();
                                  CContainerUI* games = List(L"game_list");
                                  for (int i = 0; i < games->GetCount(); ++i)
                                      rows.push_back(
                                          RowChildOf(games->GetItemAt(i), RowChild::kName)->GetText().GetData());
                                  Finish();
                              },
                              60000);
                      });
             });
    });
    EXPECT_TRUE(overlaySeen);
    EXPECT_TRUE(mainEnabled);
    EXPECT_EQ(title, L"Iron Harbor亚服");
    ASSERT_FALSE(rows.empty());
    for (const std::wstring& row : rows)
        EXPECT_EQ(row.find(L"星海征途"), std::wstring::npos) << row;
}

// Picture workers that cannot start leave empty pictures, but their batches
// end done: the page never waits and search comes back.
TEST_F(MainWndCatalogue, BatchesWhoseWorkerCannotStartEndDone)
{
    CWindowMultiThreadManager::RefuseStartsOf(
        {&CacheCategoryImagesThread<g_mainWnd>, &CacheGameIconsThread<g_mainWnd>, &CachePluginIconsThread<g_mainWnd>});
    Open();
    bool overlaySeen = false, tilesLoading = true, pageLoading = true, buttonEnabled = false;
    std::vector<Tile> tiles;
    int gameRows = 0;
    auto watch = [&](std::function<bool()> ready) {
        return [&, ready] {
            overlaySeen = overlaySeen || OwnVisibleWindow(L"CWaitWnd") != nullptr;
            return ready();
        };
    };
    Then(
        watch([this] { return SearchEnabled(); }),
        [&] {
            tiles = Tiles();
            tilesLoading = window->IsAllGamesLoading();
            buttonEnabled = Control(L"search_game_btn")->IsEnabled();
            // The tiles were built just now: clicked once laid out.
            RunFromTheLoopIn(500, [&] {
                Click(static_cast<CContainerUI*>(List(L"all_game_tilelayout")->GetItemAt(0))->GetItemAt(3));
                Then(watch([this] {
                         return RefService::Journal("/Box/Game/getGamesPlugins").size() == 1 &&
                                List(L"game_list")->GetCount() > 0;
                     }),
                     [&] {
                         RunFromTheLoopIn(500, [&] {
                             gameRows = List(L"game_list")->GetCount();
                             pageLoading = window->IsGamePageLoading();
                             Finish();
                         });
                     });
            });
        },
        30000);
    window->ShowModal();
    EXPECT_FALSE(overlaySeen);
    EXPECT_FALSE(tilesLoading);
    EXPECT_TRUE(buttonEnabled);
    ASSERT_EQ(tiles.size(), std::size(kCategories));
    for (const Tile& tile : tiles)
        EXPECT_EQ(tile.picture, L"");
    EXPECT_GT(gameRows, 0);
    EXPECT_FALSE(pageLoading);
}

TEST_F(MainWndCatalogue, ClosingTheOverlayLeavesThePicturesLoading)
{
    for (const DemoCategory& category : kCategories) {
        Json::Value slow = RefService::Fault(PicturePath(category, L"big"), "slow");
        slow["seconds"] = 1.0;
        RefService::AddFault(slow);
    }
    Open();
    bool goneWhileLoading = false, mainEnabled = false;
    Then([] { return OwnVisibleWindow(L"CWaitWnd") != nullptr; },
         [&] {
             PostMessageW(OwnVisibleWindow(L"CWaitWnd"), WM_SYSCOMMAND, SC_CLOSE, 0);
             Then([] { return OwnWindow(L"CWaitWnd") == nullptr; },
                  [&] {
                      goneWhileLoading = window->IsAllGamesLoading();
                      mainEnabled = IsWindowEnabled(Handle()) != FALSE;
                      Then([this] { return SearchEnabled(); }, [&] { Finish(); });
                  });
         });
    window->ShowModal();
    EXPECT_TRUE(goneWhileLoading);
    EXPECT_TRUE(mainEnabled);
}

// An own category clicked while the game page still loads its icons waits
// in an overlay; a category list handled meanwhile opens a second overlay
// inside the first. Each closes once its own pictures are in, and the click
// goes on.
TEST_F(MainWndCatalogue, AListHandledWhileAClickWaitsOpensAnOverlayInsideAndBothClose)
{
    for (const wchar_t* icon : {L"xinghai", L"xinghai_test", L"plugin"}) {
        Json::Value slow = RefService::Fault(IconPath(icon), "slow");
        slow["seconds"] = 3.0;
        RefService::AddFault(slow);
    }
    // The new list's picture is in no cache yet: no page showed that icon.
    const std::string listPicture = IconPath(L"longwen");
    Json::Value slow = RefService::Fault(listPicture, "slow");
    slow["seconds"] = 2.0;
    RefService::AddFault(slow);
    Open();
    bool nested = false, mainEnabled = false;
    std::vector<Tile> tiles;
    const auto entry = [this] { return List(L"mygamelist_expand")->GetItemAt(1); };
    const auto bothClosed = [&] {
        nested = true;
        Then([] { return OverlayCount() == 0 && Requests("/Box/Game/getGames") == 2; },
             [&] {
                 mainEnabled = IsWindowEnabled(Handle()) != FALSE;
                 tiles = Tiles();
                 Finish();
             },
             30000);
    };
    const auto listWhileWaiting = [&] {
        auto* list = new CategoryList{new CategoryInfo};
        list->front()->category_id = L"9";
        list->front()->name = L"新的列表";
        list->front()->big_icon = kBase + listPicture;
        window->PostMsg(Handle(), &CMainWnd::OnCategoryListReply, reinterpret_cast<UINT_PTR>(list), 0);
        Then([] { return OverlayCount() == 2; }, bothClosed);
    };
    // The mouse comes over the narrow panel, then over the entry, then clicks.
    const auto clickOwnEntry = [&] {
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const POINT narrow = CentreOf(Control(L"small_nav_layout")->GetPos());
        PostMessageW(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(narrow.x, narrow.y));
        Then([this] { return Control(L"expand_nav_layout")->IsVisible(); },
             [&] {
                 RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                 const POINT over = CentreOf(entry()->GetPos());
                 PostMessageW(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
                 RunFromTheLoopIn(300, [&] {
                     Click(entry());
                     Then([] { return OverlayCount() == 1; }, listWhileWaiting);
                 });
             });
    };
    RunWhenTilesLoaded([&] {
        Click(static_cast<CContainerUI*>(List(L"all_game_tilelayout")->GetItemAt(0))->GetItemAt(3));
        Then(
            [this] {
                return window->IsGamePageLoading() && List(L"game_list")->GetCount() > 0 &&
                       List(L"mygamelist_expand")->GetCount() == 3;
            },
            clickOwnEntry);
    });
    EXPECT_TRUE(nested);
    EXPECT_TRUE(mainEnabled);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].name, L"新的列表");
    EXPECT_FALSE(window->IsAllGamesLoading());
}

TEST_F(MainWndCatalogue, SearchTakesChineseByEnterOrButtonAndAnEmptyBoxBringsEveryCategoryBack)
{
    Open();
    struct Seen
    {
        std::vector<Tile> tiles;
        size_t searches = 0;
        bool searchEnabled = false;
        int page = -1;
    };
    Seen afterEnter, afterButton, afterNoMatch, afterEmptied, afterEmptyEnter;
    auto see = [this] {
        return Seen{Tiles(), RefService::Journal("/Box/Game/searchGamesCategory").size(), SearchEnabled(), MainPage()};
    };
    auto searchesAre = [](size_t n) {
        return [n] { return RefService::Journal("/Box/Game/searchGamesCategory").size() == n; };
    };
    RunWhenTilesLoaded([&] {
        ClickNamed(L"search_key");
        Type(L"星海");
        PressKey(VK_RETURN);
        Then(searchesAre(1), [&] {
            Then([&] { return Tiles().size() == 1 && SearchEnabled() && !window->IsAllGamesLoading(); },
                 [&] {
                     afterEnter = see();
                     Type(L" 电信");
                     ClickNamed(L"search_game_btn");
                     Then(searchesAre(2), [&] {
                         Then([&] { return !window->IsAllGamesLoading(); },
                              [&] {
                                  afterButton = see();
                                  ClickNamed(L"search_key");
                                  // Under load this click was once taken for a
                                  // double click, which selected the last word
                                  // and X replaced it: End puts the caret after
                                  // the text, where the click means it to go.
                                  PressKey(VK_END);
                                  Type(L"X");
                                  PressKey(VK_RETURN);
                                  Then(searchesAre(3), [&] {
                                      Then(
                                          [&] { return Tiles().empty(); },
                                          [&] {
                                              afterNoMatch = see();
                                              for (int i = 0; i < 6; ++i)
                                                  PressKey(VK_BACK);
                                              Then(
                                                  [] {
                                                      return RefService::Journal("/Box/Game/getGamesCategory").size() ==
                                                             2;
                                                  },
                                                  [&] {
                                                      Then(
                                                          [&] {
                                                              return Tiles().size() == 4 &&
                                                                     !window->IsAllGamesLoading();
                                                          },
                                                          [&] {
                                                              afterEmptied = see();
                                                              PressKey(VK_RETURN);
                                                              RunFromTheLoopIn(600, [&] {
                                                                  afterEmptyEnter = see();
                                                                  Finish();
                                                              });
                                                          });
                                                  });
                                          });
                                  });
                              });
                     });
                 });
        });
    });
    const Json::Value searches = RefService::Journal("/Box/Game/searchGamesCategory");
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_EQ(FormValue(searches[0], "keywords"), L"星海");
    EXPECT_EQ(FormValue(searches[1], "keywords"), L"星海 电信");
    EXPECT_EQ(FormValue(searches[2], "keywords"), L"星海 电信X");
    ASSERT_EQ(afterEnter.tiles.size(), 1u);
    EXPECT_EQ(afterEnter.tiles[0].name, L"星海征途");
    ASSERT_EQ(afterButton.tiles.size(), 1u);
    EXPECT_EQ(afterButton.tiles[0].name, L"星海征途");
    EXPECT_TRUE(afterNoMatch.tiles.empty());
    EXPECT_TRUE(afterNoMatch.searchEnabled);
    ASSERT_EQ(afterEmptied.tiles.size(), 4u);
    EXPECT_EQ(afterEmptied.page, 1);
    EXPECT_EQ(afterEmptyEnter.searches, 3u);
}

TEST_F(MainWndCatalogue, ATileOpensItsGamePageWithItsCachedPicturesAndTitle)
{
    RecordedLinks links(folder);
    Open();
    CategoryInfo tileBefore, tileAfter;
    std::wstring title, logo, background, slideLink;
    int page = -1;
    bool gameTab = false;
    size_t picturesAfterFirst = 0, picturesAfterSecond = 0;
    RunWhenTilesLoaded([&] {
        CControlUI* firstTile = List(L"all_game_tilelayout")->GetItemAt(0);
        tileBefore = *reinterpret_cast<CategoryInfo*>(firstTile->GetTag());
        Click(static_cast<CContainerUI*>(firstTile)->GetItemAt(3));
        Then(
            [this] {
                return RefService::Journal("/Box/Game/getGamesPlugins").size() == 1 && !window->ArePagePicturesComing();
            },
            [&] {
                tileAfter = *reinterpret_cast<CategoryInfo*>(List(L"all_game_tilelayout")->GetItemAt(0)->GetTag());
                page = MainPage();
                gameTab = static_cast<COptionUI*>(Control(L"game_opt"))->IsSelected();
                title = Control(L"game_name_lab")->GetText().GetData();
                logo = Control(L"game_pic")->GetBkImage().GetData();
                background = Control(L"root")->GetBkImage().GetData();
                slideLink = Control(L"game_ads_btn")->GetUserData().GetData();
                picturesAfterFirst = PictureRequests();
                ClickNamed(L"game_ads_btn");
                Then([&] { return !links.Opened().empty(); },
                     [&] {
                         // Opened again: everything comes from the cache.
                         window->PostMsg(Handle(), &CMainWnd::OnOpenGamePage,
                                         reinterpret_cast<UINT_PTR>(new CategoryInfo(tileBefore)), 0);
                         Then(
                             [this] {
                                 return RefService::Journal("/Box/Game/getGamesPlugins").size() == 2 &&
                                        !window->ArePagePicturesComing();
                             },
                             [&] {
                                 picturesAfterSecond = PictureRequests();
                                 Finish();
                             });
                     });
            });
    });
    const Json::Value games = RefService::Journal("/Box/Game/getGames");
    ASSERT_GE(games.size(), 1u);
    EXPECT_EQ(FormValue(games[0], "category_id"), L"1");
    EXPECT_EQ(page, 0);
    EXPECT_TRUE(gameTab);
    EXPECT_EQ(title, L"星海征途电信一区");
    EXPECT_EQ(logo, CacheFileOf(PicturePath(kCategories[0], L"logo")));
    EXPECT_EQ(background, CacheFileOf(PicturePath(kCategories[0], L"bg")));
    EXPECT_EQ(slideLink, Utf8ToWide(kBase + "/files/pages/xinghai.html"));
    EXPECT_EQ(links.Opened(), kBase + "/files/pages/xinghai.html\n");
    EXPECT_EQ(picturesAfterSecond, picturesAfterFirst);
    // The page worked on a copy: the tile's record is as its batch left it.
    EXPECT_EQ(tileAfter.local_logo, tileBefore.local_logo);
    EXPECT_EQ(tileAfter.local_slide, tileBefore.local_slide);
    EXPECT_EQ(tileAfter.local_bg, tileBefore.local_bg);
}

// A game page lets the previous game's pictures go when it shows another
// game, except those that something else still shows (here a tile whose
// picture the page showed as its logo) and the skin's defaults; a picture let
// go is loaded again when a page shows it once more.
TEST_F(MainWndCatalogue, AnotherGamesPageLetsGoThePicturesNothingElseShows)
{
    Open();
    const std::wstring firstBackground = CacheFileOf(PicturePath(kCategories[0], L"bg"));
    const std::wstring firstSlide = CacheFileOf(PicturePath(kCategories[0], L"slide"));
    const std::wstring tilePicture = CacheFileOf(PicturePath(kCategories[0], L"big"));
    const std::wstring secondBackground = CacheFileOf(PicturePath(kCategories[1], L"bg"));
    const std::wstring defaultBackground = L"/img/CategoryInfoBgIconDef.png";
    CategoryInfo first, second;
    LoadedImage* tileImage = nullptr;
    bool backgroundKept = true, slideKept = true, tileKept = false, defaultKept = false, loadedAgain = false;
    RunWhenTilesLoaded([&] {
        Then([&] { return Decoded(tilePicture); },
             [&] {
                 tileImage = Images().GetImage(tilePicture.c_str());
                 first = RecordOf(List(L"all_game_tilelayout")->GetItemAt(0));
                 first.logo = first.big_icon;
                 second = RecordOf(List(L"all_game_tilelayout")->GetItemAt(1));
                 OpenPage(first);
                 Then([&] { return Decoded(firstBackground) && Decoded(firstSlide); },
                      [&] {
                          // A page whose pictures cannot be had shows the defaults.
                          CategoryInfo unusable = first;
                          unusable.slide_url = unusable.logo = unusable.bg_img = kBase + "/files/nodot";
                          OpenPage(unusable);
                          Then(
                              [&] {
                                  return Decoded(defaultBackground) &&
                                         std::wstring(Control(L"root")->GetBkImage().GetData()) == defaultBackground;
                              },
                              [&] {
                                  backgroundKept = Decoded(firstBackground);
                                  slideKept = Decoded(firstSlide);
                                  tileKept = Images().GetImage(tilePicture.c_str()) == tileImage;
                                  OpenPage(second);
                                  Then([&] { return Decoded(secondBackground); },
                                       [&] {
                                           defaultKept = Decoded(defaultBackground);
                                           OpenPage(first);
                                           Then([&] { return Decoded(firstBackground); },
                                                [&] {
                                                    loadedAgain = true;
                                                    Finish();
                                                });
                                       });
                              });
                      });
             });
    });
    EXPECT_FALSE(backgroundKept);
    EXPECT_FALSE(slideKept);
    EXPECT_TRUE(tileKept) << "the tile still shows it";
    EXPECT_TRUE(defaultKept);
    EXPECT_TRUE(loadedAgain);
}

// The icons of a game page's rows go when the next game's rows replace them.
// A row that another window covers is drawn only once it shows again, maybe
// after the first stage: every icon the first rows named is looked at, and
// the rows count as replaced once they name other icons.
TEST_F(MainWndCatalogue, TheNextGamesRowsLetThePreviousRowIconsGo)
{
    Open();
    std::vector<std::wstring> firstIcons, secondIcons;
    std::vector<std::wstring> kept;
    RunWhenTilesLoaded([&] {
        OpenPage(RecordOf(List(L"all_game_tilelayout")->GetItemAt(0)));
        Then([&] { return !window->IsGamePageLoading() && !DrawnRowIcons().empty(); },
             [&] {
                 firstIcons = RowIcons();
                 OpenPage(RecordOf(List(L"all_game_tilelayout")->GetItemAt(2)));
                 Then([&] { return !RowIcons().empty() && RowIcons() != firstIcons; },
                      [&] {
                          secondIcons = RowIcons();
                          for (const std::wstring& icon : firstIcons) {
                              if (Decoded(icon))
                                  kept.push_back(icon);
                          }
                          Finish();
                      });
             });
    });
    ASSERT_FALSE(firstIcons.empty());
    ASSERT_FALSE(secondIcons.empty());
    EXPECT_EQ(kept, std::vector<std::wstring>());
}

// Quick page changes: the first page's games come late (the service's delay),
// after the second page was opened and showed its own. That late reply
// changes nothing: neither the title, nor the rows, nor a plug-in request of
// its own. The second page's plug-ins come later still, so that once they
// show every earlier reply has been handled.
TEST_F(MainWndCatalogue, AGamesReplyForAPageThatWasLeftIsDropped)
{
    Json::Value lateGames = RefService::Fault("/Box/Game/getGames", "slow");
    lateGames["seconds"] = 2;
    lateGames["count"] = 1;
    RefService::AddFault(lateGames);
    Json::Value latePlugins = RefService::Fault("/Box/Game/getGamesPlugins", "slow");
    latePlugins["seconds"] = 5;
    latePlugins["count"] = 1;
    RefService::AddFault(latePlugins);
    Open();
    std::wstring title;
    std::vector<std::wstring> rows;
    int plugins = -1;
    RunWhenTilesLoaded([&] {
        OpenPage(RecordOf(List(L"all_game_tilelayout")->GetItemAt(1)));
        OpenPage(RecordOf(List(L"all_game_tilelayout")->GetItemAt(0)));
        Then(
            [&] {
                return List(L"plugin_list")->GetCount() == 1 && !window->IsGamePageLoading() && !RowIcons().empty();
            },
            [&] {
                title = Control(L"game_name_lab")->GetText().GetData();
                CContainerUI* games = List(L"game_list");
                for (int i = 0; i < games->GetCount(); ++i)
                    rows.push_back(RowChildOf(games->GetItemAt(i), RowChild::kName)->GetText().GetData());
                plugins = List(L"plugin_list")->GetCount();
                Finish();
            });
    });
    EXPECT_EQ(title, L"星海征途电信一区");
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"星海征途 完整客户端", L"星海征途 测试客户端"}));
    EXPECT_EQ(plugins, 1);
    const Json::Value pluginRequests = RefService::Journal("/Box/Game/getGamesPlugins");
    ASSERT_EQ(pluginRequests.size(), 1u);
    EXPECT_EQ(FormValue(pluginRequests[0], "category_id"), L"1");
}

// The tiles of a new list (here a search's) replace the old ones, whose
// pictures then go: a long browse keeps only what its last list shows.
TEST_F(MainWndCatalogue, ANewTileListLetsThePicturesOfTheTilesItReplacedGo)
{
    Open();
    std::vector<std::wstring> pictures;
    for (const DemoCategory& category : kCategories)
        pictures.push_back(CacheFileOf(PicturePath(category, L"big")));
    std::vector<std::wstring> kept;
    size_t tilesAfter = 0;
    RunWhenTilesLoaded([&] {
        Then(
            [&] {
                return std::all_of(pictures.begin(), pictures.end(),
                                   [&](const std::wstring& picture) { return Decoded(picture); });
            },
            [&] {
                ClickNamed(L"search_key");
                Type(L"星海");
                PressKey(VK_RETURN);
                Then(
                    [&] {
                        return RefService::Journal("/Box/Game/searchGamesCategory").size() == 1 &&
                               Tiles().size() == 1 && !window->IsAllGamesLoading() && Decoded(pictures[0]);
                    },
                    [&] {
                        tilesAfter = Tiles().size();
                        for (size_t i = 1; i < pictures.size(); ++i) {
                            if (Decoded(pictures[i]))
                                kept.push_back(pictures[i]);
                        }
                        Finish();
                    });
            });
    });
    EXPECT_EQ(tilesAfter, 1u);
    EXPECT_EQ(kept, std::vector<std::wstring>());
}

// Names that can never match their content show the defaults: those whose
// stem is no digest at once, without a request, any other after a fetch
// (what follows the digest reaches no path); a link that is not a web
// address opens nothing.
TEST_F(MainWndCatalogue, PicturesWithUnusableNamesShowTheDefaultsAndOtherSchemesOpenNothing)
{
    const std::string kNoPicture = "<html><body>moved</body></html>";
    RecordedLinks links(folder);
    const std::string digest = CMd5A().GetStringMd5("picture");
    struct Case
    {
        const char* what;
        std::string name;
        std::string link;
        bool plainName;  // a name that a file of the cache could have
        bool fetched;
        std::string served;  // what the service has under the name; nothing when empty
    } cases[] = {
        {"no dot", digest, "file:///C:/windows/notepad.exe", true, false},
        {"upper-case stem", "ABCDEF0123456789ABCDEF0123456789.png", "calc.exe", true, false},
        {"a device name", "CON.png", "javascript:alert(1)", false, false},
        {"a stream behind the name", digest + ".png:zone", "\\\\server\\share\\x.exe", false, true},
        {"its own digest, but no picture", CMd5A().GetStringMd5(kNoPicture) + ".png", "", true, true, kNoPicture},
    };
    for (const Case& c : cases) {
        if (!c.served.empty())
            RefService::AddFile(c.name, c.served);
    }
    struct Seen
    {
        std::wstring logo, background, slide;
    };
    std::vector<Seen> seen;
    Open();
    std::function<void(size_t)> play = [&](size_t i) {
        if (i == std::size(cases)) {
            RunFromTheLoopIn(1500, [&] { Finish(); });
            return;
        }
        auto* category = new CategoryInfo;
        category->category_id = L"2";
        category->logo = kBase + "/files/" + cases[i].name;
        category->bg_img = kBase + "/files/" + cases[i].name;
        category->slide_url = kBase + "/files/" + cases[i].name;
        category->slide_target_url = cases[i].link;
        window->PostMsg(Handle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
        Then(
            [this, i] {
                return RefService::Journal("/Box/Game/getGamesPlugins").size() == i + 1 &&
                       !window->ArePagePicturesComing();
            },
            [&, i] {
                seen.push_back({Control(L"game_pic")->GetBkImage().GetData(), Control(L"root")->GetBkImage().GetData(),
                                Control(L"game_ads_btn")->GetUserData().GetData()});
                ClickNamed(L"game_ads_btn");
                play(i + 1);
            });
    };
    RunWhenTilesLoaded([&] { play(0); });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(seen[i].logo, L"/img/CategoryInfoIconDef.png");
        EXPECT_EQ(seen[i].background, L"/img/CategoryInfoBgIconDef.png");
        EXPECT_EQ(Requests("/files/" + cases[i].name) != 0, cases[i].fetched);
        if (cases[i].plainName) {
            EXPECT_FALSE(FileExists(g_appFolder + L"cache\\" + Utf8ToWide(cases[i].name)));
        }
    }
    EXPECT_EQ(links.Opened(), "");
}

// Small pictures that declare canvases past the picture limit are no
// pictures: the tiles and the game page show their defaults and the cache
// keeps none of them. Their canvases are kept modest here (tens of MB) so
// that a client without the limit shows them within the test's time.
TEST_F(MainWndCatalogue, PicturesThatDeclareHugeCanvasesShowTheirDefaults)
{
    struct Case
    {
        const char* picture;
        int width, height, frames;
    };
    const Case cases[] = {{"gif", 4096, 4096, 0}, {"png", 4096, 4096, 0}, {"frames", 600, 600, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        RefService::Reset();
        Json::Value fault = RefService::Fault("/Box/Game/getGamesCategory", "huge_pictures");
        fault["picture"] = c.picture;
        fault["width"] = c.width;
        fault["height"] = c.height;
        fault["frames"] = c.frames;
        fault["count"] = 1;
        RefService::AddFault(fault);
        std::vector<Tile> tiles;
        std::string hugeUrl;
        std::wstring logo, background, slide;
        Open();
        RunWhenTilesLoaded([&] {
            tiles = Tiles();
            const CategoryInfo& first = RecordOf(List(L"all_game_tilelayout")->GetItemAt(0));
            hugeUrl = first.big_icon;
            OpenPage(first);
            // The page's pictures replace the skin's own, which name no "/" first.
            Then(
                [&] {
                    return Control(L"game_pic")->GetBkImage().GetData()[0] == L'/' &&
                           Control(L"root")->GetBkImage().GetData()[0] == L'/' &&
                           Control(L"game_ads_btn")->GetBkImage().GetData()[0] == L'/';
                },
                [&] {
                    logo = Control(L"game_pic")->GetBkImage().GetData();
                    background = Control(L"root")->GetBkImage().GetData();
                    slide = Control(L"game_ads_btn")->GetBkImage().GetData();
                    Finish();
                });
        });
        ASSERT_EQ(tiles.size(), std::size(kCategories));
        for (const Tile& tile : tiles)
            EXPECT_EQ(tile.picture, L"/img/CategoryInfoBigIconDef.png");
        ASSERT_NE(hugeUrl.find("/files/huge/"), std::string::npos);
        EXPECT_FALSE(FileExists(CacheFileOf(hugeUrl)));
        EXPECT_EQ(logo, L"/img/CategoryInfoIconDef.png");
        EXPECT_EQ(background, L"/img/CategoryInfoBgIconDef.png");
        EXPECT_EQ(slide, L"/img/CategoryInfoSlideIconDef.png");
    }
}

Json::Value HeavyTiles(const char* picture, int entries, int scans = 0)
{
    Json::Value fault = RefService::Fault("/Box/Game/getGamesCategory", "heavy_tiles");
    fault["picture"] = picture;
    fault["entries"] = entries;
    fault["frames"] = scans;
    fault["count"] = 1;
    return fault;
}

// Pictures within the picture limit that are dear to decode (forty distinct
// 2048 x 2048 posters) are decoded away from the window's thread: the window
// answers at once while they come and show. Six tiles of a progressive JPEG
// of thousands of scans are past the decoders' bound on work and show their
// default, with the window answering as well. The bound is far above an
// answer's usual time and far below what decoding them on the window's
// thread takes.
TEST_F(MainWndCatalogue, HeavyTilePicturesLeaveTheWindowAnswering)
{
    constexpr DWORD kAnswerBoundMs = 3000;
    struct Case
    {
        const char* picture;
        int entries, scans;
        bool kept;  // false: refused by the cache check, the default shows
    };
    for (const Case& c : {Case{"distinct_png", 40, 0, true}, Case{"progressive_jpeg", 6, 5000, false}}) {
        SCOPED_TRACE(c.picture);
        RefService::Reset();
        RefService::AddFault(HeavyTiles(c.picture, c.entries, c.scans));
        Open();
        AnswerWatch watch(Handle());
        std::wstring firstPicture;
        bool shown = false;
        RunWhenTilesLoaded([&] {
            firstPicture = Tiles().front().picture;
            if (!c.kept) {
                shown = true;
                Finish();
                return;
            }
            Then([&] { return Decoded(firstPicture); },
                 [&] {
                     shown = true;
                     Finish();
                 },
                 120000);
        });
        const DWORD longestMs = watch.Stop();
        EXPECT_EQ(firstPicture.find(L"\\cache\\") != std::wstring::npos, c.kept) << firstPicture;
        EXPECT_TRUE(shown);
        EXPECT_LT(longestMs, kAnswerBoundMs);
        window.reset();
    }
}

// The game page's slide is a server's picture like any other, decoded on the
// worker, but it is an animation: its frames come ready and play with the
// delays the file gives. A plain animation of more frames than fit at the
// slide's size together plays an even share of them as long as the file
// does. A slide past the decoders' bounds (a progressive JPEG of thousands of
// scans, a GIF whose frame overhangs its canvas) is no picture and shows the
// default, and the window answers all the while.
TEST_F(MainWndCatalogue, TheGamePagesSlidePlaysItsFramesAndAHostileSlideShowsTheDefault)
{
    constexpr DWORD kAnswerBoundMs = 3000;
    const auto slideOf = [this] {
        return static_cast<CGifAnimUI*>(Control(L"game_ads_btn")->GetInterface(L"GifAnim"));
    };
    struct Plain
    {
        const char* what;
        std::string gif;
        int frames;  // played
        int firstDelay, totalDelay;
    };
    // 97 frames at the slide's 180 x 240 hold what one picture may: of 250,
    // the first stands for two.
    const Plain plains[] = {
        {"three frames of 100 ms",
         GifBuilder(48, 24, {0xFF0000, 0x00FF00, 0x0000FF})
             .SolidFrame(0, 10)
             .SolidFrame(1, 10)
             .SolidFrame(2, 10)
             .Bytes(),
         3, 100, 300},
        {"250 frames of 200 x 150 at 40 ms", GifBuilder::MovingBox(250, 200, 150, {0x2050A0, 0xF0C020, 0x20A040}, 4),
         97, 80, 10000},
    };
    for (const Plain& plain : plains) {
        SCOPED_TRACE(plain.what);
        RefService::Reset();
        const std::string name = CMd5A().GetStringMd5(plain.gif) + ".gif";
        RefService::AddFile(name, plain.gif);
        Open();
        std::vector<int> framesSeen;
        int frameCount = 0, firstDelay = 0, totalDelay = 0;
        RunWhenTilesLoaded([&] {
            CategoryInfo page;
            page.category_id = L"2";
            page.slide_url = kBase + "/files/" + name;
            OpenPage(page);
            Then([&] { return slideOf()->GetFrameCount() > 1; },
                 [&] {
                     frameCount = slideOf()->GetFrameCount();
                     firstDelay = slideOf()->GetFrameDelay(0);
                     for (int i = 0; i < frameCount; ++i)
                         totalDelay += slideOf()->GetFrameDelay(i);
                     framesSeen.push_back(slideOf()->GetCurrentFrame());
                     Then(
                         [&] {
                             if (slideOf()->GetCurrentFrame() != framesSeen.back())
                                 framesSeen.push_back(slideOf()->GetCurrentFrame());
                             return framesSeen.size() >= 3;
                         },
                         [&] { Finish(); }, 10000);
                 },
                 30000);
        });
        EXPECT_EQ(frameCount, plain.frames);
        EXPECT_EQ(firstDelay, plain.firstDelay);
        EXPECT_EQ(totalDelay, plain.totalDelay);
        EXPECT_GE(framesSeen.size(), 3u) << "the slide plays";
        window.reset();
    }
    for (const char* hostile : {"progressive_jpeg", "overhanging_gif"}) {
        SCOPED_TRACE(hostile);
        RefService::Reset();
        RefService::AddFault(HeavyTiles(hostile, 1, 5000));
        Open();
        AnswerWatch watch(Handle());
        std::wstring slide;
        int frameCount = -1;
        bool standIn = false;
        RunWhenTilesLoaded([&] {
            OpenPage(RecordOf(List(L"all_game_tilelayout")->GetItemAt(0)));
            // Shown once the page's pictures came and the slide's, if the
            // cache took it, came back from the worker.
            Then(
                [&] {
                    slide = Control(L"game_ads_btn")->GetBkImage().GetData();
                    if (window->ArePagePicturesComing())
                        return false;
                    return slide == CSessionData::GetDefaultCategorySlideIcon() ||
                           (slide.find(L"\\cache\\") != std::wstring::npos &&
                            Images().GetReadyImage(slide.c_str(), ReadyImageKind::kAnimation) != nullptr);
                },
                [&] {
                    frameCount = slideOf()->GetFrameCount();
                    // The table holds the default under a picture that failed.
                    const LoadedImage* held = Images().GetReadyImage(slide.c_str(), ReadyImageKind::kAnimation);
                    standIn = slide == CSessionData::GetDefaultCategorySlideIcon() ||
                              (held != nullptr && held->laterFrames.empty());
                    RunFromTheLoopIn(500, [&] { Finish(); });
                },
                60000);
        });
        EXPECT_EQ(frameCount, 0);
        EXPECT_TRUE(standIn) << slide;
        EXPECT_LT(watch.Stop(), kAnswerBoundMs);
        window.reset();
    }
}

// One picture may stand for every field of a category: here the service names
// one plain animation (800 x 600, 30 frames on a flat blue canvas) as its
// tile, logo, background and slide. The page's background and logo show its
// first frame at their own sizes and the slide plays all its frames: neither
// drawing's picture nor its failure takes the other's place.
TEST_F(MainWndCatalogue, OnePictureAsEveryFieldOfACategoryShowsAsStillAndSlideAlike)
{
    Json::Value fault = RefService::Fault("/Box/Game/getGamesCategory", "costly_pictures");
    fault["picture"] = "animation";
    fault["count"] = 1;
    RefService::AddFault(fault);
    const auto slideOf = [this] {
        return static_cast<CGifAnimUI*>(Control(L"game_ads_btn")->GetInterface(L"GifAnim"));
    };
    const auto cached = [this](LPCWSTR control) {
        return std::wstring(Control(control)->GetBkImage().GetData()).find(L"\\cache\\") != std::wstring::npos;
    };
    // The canvas's colour as the table keeps it: blue, green, red, alpha.
    const auto isCanvas = [](const LoadedImage* image) {
        return image != nullptr && image->pixels != nullptr && image->pixels[0] == 0xA0 && image->pixels[1] == 0x50 &&
               image->pixels[2] == 0x20 && image->pixels[3] == 0xFF;
    };
    std::wstring background, logo, slide;
    bool backgroundShown = false, logoShown = false, backgroundSized = false;
    int frames = 0;
    const auto look = [&] {
        background = Control(L"root")->GetBkImage().GetData();
        logo = Control(L"game_pic")->GetBkImage().GetData();
        slide = Control(L"game_ads_btn")->GetBkImage().GetData();
        const LoadedImage* held = Images().GetImage(background.c_str());
        backgroundShown = isCanvas(held);
        const RECT place = Control(L"root")->GetPos();
        backgroundSized =
            held != nullptr && held->width >= place.right - place.left && held->height >= place.bottom - place.top;
        logoShown = isCanvas(Images().GetImage(logo.c_str()));
        frames = slideOf()->GetFrameCount();
        Finish();
    };
    Open();
    RunWhenTilesLoaded([&] {
        OpenPage(RecordOf(List(L"all_game_tilelayout")->GetItemAt(0)));
        // What shows once every drawing had its answer, or when the slide
        // never came.
        RunFromTheLoopWhen(
            [&] {
                return cached(L"root") && cached(L"game_pic") && cached(L"game_ads_btn") &&
                       !window->ArePagePicturesComing() && slideOf()->GetFrameCount() > 1 &&
                       Images().GetImage(Control(L"root")->GetBkImage().GetData()) != nullptr;
            },
            // A little longer: a failure of another drawing would come now.
            [&] { RunFromTheLoopIn(1000, look); }, look, 60000);
    });
    ASSERT_NE(background.find(L"\\cache\\"), std::wstring::npos);
    EXPECT_EQ(logo, background);
    EXPECT_EQ(slide, background);
    EXPECT_TRUE(backgroundShown) << "the background shows the picture, not a stand-in";
    EXPECT_TRUE(backgroundSized);
    EXPECT_TRUE(logoShown);
    EXPECT_EQ(frames, 30);
}

// However far the user scrolls through tiles of distinct large pictures, the
// window keeps decoded only about as many as it shows, each at the size it
// draws it: here 120 posters of 2048 x 2048 (16 MB each decoded whole).
TEST_F(MainWndCatalogue, ScrollingThroughManyLargeTilePicturesKeepsTheDecodedOnesBounded)
{
    constexpr size_t kGrowthBoundBytes = 48u << 20;
    constexpr int kTiles = 120;
    RefService::AddFault(HeavyTiles("distinct_png", kTiles));
    Open();
    size_t before = 0, largest = 0, tileCount = 0;
    bool lastShown = false;
    // Read when the scrolling ends, not when the page first shows: on a loaded
    // machine the wait ends before the last posters came, and their tiles
    // show the default until they do.
    const auto lastPosterShown = [&] {
        const std::wstring picture = Tiles().back().picture;
        return picture.compare(0, g_appFolder.size() + 6, g_appFolder + L"cache\\") == 0 && Decoded(picture);
    };
    int steps = 0;
    std::function<void()> scroll = [&] {
        largest = std::max(largest, CWindowManagerUI::DecodedImageBytes());
        CContainerUI* tiles = List(L"all_game_tilelayout");
        const SIZE at = tiles->GetScrollPos();
        // The last tile's poster may still be on its way on a loaded machine:
        // 120 of them are fetched and checked before any is decoded.
        if (at.cy >= tiles->GetScrollRange().cy || ++steps > 400) {
            Then(
                lastPosterShown,
                [&] {
                    lastShown = true;
                    largest = std::max(largest, CWindowManagerUI::DecodedImageBytes());
                    Finish();
                },
                180000);
            return;
        }
        tiles->SetScrollPos(SIZE{at.cx, at.cy + 60});
        RunFromTheLoopIn(150, scroll);
    };
    Then([&] { return IsWindowVisible(Handle()) != FALSE; },
         [&] {
             before = CWindowManagerUI::DecodedImageBytes();
             Then([&] { return SearchEnabled(); },
                  [&] {
                      tileCount = Tiles().size();
                      scroll();
                  },
                  60000);
         });
    window->ShowModal();
    ASSERT_EQ(tileCount, static_cast<size_t>(kTiles));
    EXPECT_GE(steps, 10) << "the tiles scrolled a long way";
    EXPECT_TRUE(lastShown);
    EXPECT_LT(largest - before, kGrowthBoundBytes) << "before " << before << ", at most " << largest;
}

// A picture whose header passes but whose data does not decode is no
// picture: its tile shows the skin's default in its place.
TEST_F(MainWndCatalogue, ATilePictureThatDoesNotDecodeShowsTheDefault)
{
    const std::string damaged = PngBuilder().Header(64, 64).Chunk("IDAT", "no deflate stream").End().Bytes();
    const std::string url = RefService::AddFile(CMd5A().GetStringMd5(damaged) + ".png", damaged)["url"].asString();
    Json::Value list = RefService::Fault("/Box/Game/getGamesCategory", "result");
    list["text"] = R"([{"category_id":"7","name":"坏图","server":"一区","big_icon":")" + url + R"("}])";
    RefService::AddFault(list);
    Open();
    std::wstring picture;
    bool sameAsDefault = false;
    RunWhenTilesLoaded([&] {
        picture = Tiles().front().picture;
        // Drawn by now once it decodes; a while longer for a worker.
        Then([&] { return Decoded(picture); },
             [&] {
                 const LoadedImage* shown = Images().GetImage(picture.c_str());
                 const LoadedImage* standard = Images().GetOrAddImage(L"/img/CategoryInfoBigIconDef.png");
                 sameAsDefault =
                     standard != nullptr && shown->width == standard->width && shown->height == standard->height &&
                     std::equal(shown->pixels, shown->pixels + shown->width * shown->height * 4, standard->pixels);
                 Finish();
             },
             10000);
    });
    EXPECT_EQ(picture, CacheFileOf(url));
    EXPECT_TRUE(sameAsDefault);
}

// Blue, green, red and alpha of the middle pixel of a picture the table holds.
std::vector<int> MiddleOf(const LoadedImage& image)
{
    const BYTE* p = image.pixels + (size_t(image.height / 2) * image.width + image.width / 2) * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool SamePixels(const LoadedImage& one, const LoadedImage& other)
{
    return one.width == other.width && one.height == other.height &&
           std::equal(one.pixels, one.pixels + size_t(one.width) * one.height * 4, other.pixels);
}

// A category list of one tile a picture for each of the pictures given.
void ServeTilesOf(const std::vector<std::pair<std::string, std::string>>& pictures)
{
    std::string text = "[";
    for (size_t i = 0; i < pictures.size(); ++i) {
        const auto& [name, bytes] = pictures[i];
        const std::string url = RefService::AddFile(name, bytes)["url"].asString();
        text += std::string(i ? "," : "") + R"({"category_id":"7)" + std::to_string(i) + R"(","name":"图)" +
                std::to_string(i) + R"(","server":"一区","big_icon":")" + url + R"("})";
    }
    Json::Value list = RefService::Fault("/Box/Game/getGamesCategory", "result");
    list["text"] = text + "]";
    RefService::AddFault(list);
}

// A photo as cameras write it, 4000 x 3000 and so past the picture limit at
// its own size, shows on its tile: its decoder scales it down by an eighth
// of its size as it decodes it, within the limit, at the tile's size.
TEST_F(MainWndCatalogue, APhotoLargerThanThePictureLimitShowsOnItsTile)
{
    const std::string photo = SolidJpeg(4000, 3000, JpegInk::kColour, {0x20, 0x80, 0xC0}, false);
    ServeTilesOf({{CMd5A().GetStringMd5(photo) + ".jpg", photo}});
    Open();
    std::wstring picture;
    std::vector<int> middle;
    RunWhenTilesLoaded([&] {
        picture = Tiles().front().picture;
        Then([&] { return Decoded(picture); },
             [&] {
                 if (const LoadedImage* shown = Images().GetReadyImage(picture.c_str(), ReadyImageKind::kStill))
                     middle = MiddleOf(*shown);
                 Finish();
             });
    });
    EXPECT_NE(picture.find(L"\\cache\\"), std::wstring::npos) << "the tile shows " << picture;
    ASSERT_EQ(middle.size(), 4u) << "no decoded picture for the tile";
    EXPECT_NEAR(middle[0], 0xC0, 3);
    EXPECT_NEAR(middle[1], 0x80, 3);
    EXPECT_NEAR(middle[2], 0x20, 3);
}

// Memory that runs out while one picture decodes (a 32-bit program has
// little room for a large one) fails that picture alone: it shows its
// default, and the window's other pictures still decode after it.
TEST_F(MainWndCatalogue, APictureWhoseDecodeRunsOutOfMemoryShowsItsDefaultAndTheOthersStillShow)
{
    const std::string red = PngBuilder()
                                .Header(8, 8)
                                .ImageData(RgbaScanlines(8, 8, std::vector<uint32_t>(64, 0xFF0000FFu).data()))
                                .End()
                                .Bytes();
    const std::string green = PngBuilder()
                                  .Header(8, 8)
                                  .ImageData(RgbaScanlines(8, 8, std::vector<uint32_t>(64, 0x00FF00FFu).data()))
                                  .End()
                                  .Bytes();
    ServeTilesOf({{CMd5A().GetStringMd5(red) + ".png", red}, {CMd5A().GetStringMd5(green) + ".png", green}});
    RunOutOfMemoryInNextPictureDecode();
    Open();
    std::vector<Tile> tiles;
    int defaults = 0;
    std::vector<std::vector<int>> colours;
    RunWhenTilesLoaded([&] {
        tiles = Tiles();
        Then([&] { return Decoded(tiles[0].picture) && Decoded(tiles[1].picture); },
             [&] {
                 const LoadedImage* standard = Images().GetOrAddImage(L"/img/CategoryInfoBigIconDef.png");
                 for (const Tile& tile : tiles) {
                     const LoadedImage* shown = Images().GetReadyImage(tile.picture.c_str(), ReadyImageKind::kStill);
                     if (shown != nullptr && standard != nullptr && SamePixels(*shown, *standard))
                         ++defaults;
                     else if (shown != nullptr)
                         colours.push_back(MiddleOf(*shown));
                 }
                 Finish();
             });
    });
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(defaults, 1) << "the picture whose decode ran out of memory shows the default";
    ASSERT_EQ(colours.size(), 1u) << "the other picture shows";
    EXPECT_TRUE(colours[0] == (std::vector<int>{0, 0, 0xFF, 0xFF}) ||
                colours[0] == (std::vector<int>{0, 0xFF, 0, 0xFF}))
        << colours[0][0] << "," << colours[0][1] << "," << colours[0][2];
}

// Memory that runs out between two pictures ends the worker: the picture it
// had in hand and those still waiting come all the same, from a worker that
// the window starts again, each as itself or as its default.
TEST_F(MainWndCatalogue, PicturesStillComeAfterTheirWorkerEndsForWantOfMemory)
{
    std::vector<std::pair<std::string, std::string>> pictures;
    for (uint32_t colour : {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu}) {
        const std::string png = PngBuilder()
                                    .Header(8, 8)
                                    .ImageData(RgbaScanlines(8, 8, std::vector<uint32_t>(64, colour).data()))
                                    .End()
                                    .Bytes();
        pictures.push_back({CMd5A().GetStringMd5(png) + ".png", png});
    }
    ServeTilesOf(pictures);
    RunOutOfMemoryHandingBackNextPicture();
    Open();
    std::vector<Tile> tiles;
    bool allCame = false;
    RunWhenTilesLoaded([&] {
        tiles = Tiles();
        const auto came = [&] {
            return std::all_of(tiles.begin(), tiles.end(), [&](const Tile& tile) { return Decoded(tile.picture); });
        };
        Then(came, [&] {
            allCame = true;
            Finish();
        });
    });
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_TRUE(allCame) << std::count_if(tiles.begin(), tiles.end(), [&](const Tile& tile) {
        return Decoded(tile.picture);
    }) << " of 3 pictures came";
}

// A picture named in every field of a category that does not decode shows,
// in each place, the default of that place: the tile's, the background's, the
// logo's and the slide's, whichever place asked first.
TEST_F(MainWndCatalogue, APictureThatDoesNotDecodeShowsEachPlacesOwnDefault)
{
    const std::string damaged = PngBuilder().Header(64, 64).Chunk("IDAT", "no deflate stream").End().Bytes();
    const std::string url = RefService::AddFile(CMd5A().GetStringMd5(damaged) + ".png", damaged)["url"].asString();
    Json::Value list = RefService::Fault("/Box/Game/getGamesCategory", "result");
    list["text"] = R"([{"category_id":"7","name":"坏图","server":"一区","big_icon":")" + url + R"(","slide_url":")" +
                   url + R"(","logo":")" + url + R"(","bg_img":")" + url + R"("}])";
    RefService::AddFault(list);
    // The size of what a control draws: its ready picture, or the skin's
    // image it names.
    const auto drawnSize = [this](LPCWSTR control, ReadyImageKind kind) {
        const std::wstring name = Control(control)->GetBkImage().GetData();
        const LoadedImage* image = Images().IsReadyImageName(name.c_str()) ? Images().GetReadyImage(name.c_str(), kind)
                                                                           : Images().GetOrAddImage(name.c_str());
        return image != nullptr ? SIZE{image->width, image->height} : SIZE{0, 0};
    };
    const auto defaultSize = [this](const std::wstring& name) {
        const LoadedImage* image = Images().GetOrAddImage(name.c_str());
        return image != nullptr ? SIZE{image->width, image->height} : SIZE{-1, -1};
    };
    struct Place
    {
        LPCWSTR control;
        ReadyImageKind kind;
        std::wstring defaultName;
        SIZE drawn = {}, expected = {};
    };
    std::vector<Place> places = {
        {L"root", ReadyImageKind::kStill, CSessionData::GetDefaultCategoryBgIcon()},
        {L"game_pic", ReadyImageKind::kStill, CSessionData::GetDefaultCategoryLogoIcon()},
        {L"game_ads_btn", ReadyImageKind::kAnimation, CSessionData::GetDefaultCategorySlideIcon()},
    };
    const auto look = [&] {
        for (Place& place : places) {
            place.drawn = drawnSize(place.control, place.kind);
            place.expected = defaultSize(place.defaultName);
        }
        Finish();
    };
    std::wstring tile;
    Open();
    RunWhenTilesLoaded([&] {
        tile = Tiles().front().picture;
        Then([&] { return Decoded(tile); },
             [&] {
                 OpenPage(RecordOf(List(L"all_game_tilelayout")->GetItemAt(0)));
                 RunFromTheLoopWhen(
                     [&] {
                         if (window->ArePagePicturesComing())
                             return false;
                         for (const Place& place : places) {
                             if (drawnSize(place.control, place.kind).cx == 0)
                                 return false;
                         }
                         return true;
                     },
                     [&] { RunFromTheLoopIn(1000, look); }, look, 30000);
             });
    });
    for (const Place& place : places) {
        SCOPED_TRACE(testing::Message() << std::wstring(place.control).c_str());
        EXPECT_EQ(place.drawn.cx, place.expected.cx);
        EXPECT_EQ(place.drawn.cy, place.expected.cy);
    }
}

// The longest tile and own category lists the client reads go in a step at a
// time: the window answers while they do, and both end in the list's order
// with the add entries last.
TEST_F(MainWndCatalogue, TheLongestTileAndOwnListsGoInWhileTheWindowTakesMessages)
{
    for (const char* path : {"/Box/Game/getGamesCategory", "/Box/Game/ownerGamesCategory"}) {
        Json::Value fault = RefService::Fault(path, "long_list_result");
        fault["entries"] = static_cast<Json::UInt>(kLongestList);
        fault["entry"] = R"({"category_id":"{n}","name":"类别{n}","server":"一区"})";
        RefService::AddFault(fault);
    }
    const int longest = static_cast<int>(kLongestList);
    bool tilesAnsweredBetween = false, ownAnsweredBetween = false;
    std::wstring lastTile, lastOwn, lastOwnIcon, afterOwn;
    Open();
    Then(
        [&] {
            const int tiles = List(L"all_game_tilelayout")->GetCount();
            // The add entry stands from the start.
            const int own = List(L"mygamelist_expand")->GetCount() - 1;
            tilesAnsweredBetween = tilesAnsweredBetween || (tiles > 0 && tiles < longest);
            ownAnsweredBetween = ownAnsweredBetween || (own > 0 && own < longest);
            return tiles == longest && own == longest && SearchEnabled();
        },
        [&] {
            lastTile = Tiles().back().name;
            lastOwn = List(L"mygamelist_expand")->GetItemAt(longest - 1)->GetText().GetData();
            lastOwnIcon = List(L"mygamelist")->GetItemAt(longest - 1)->GetToolTip().GetData();
            afterOwn = List(L"mygamelist_expand")->GetItemAt(longest)->GetName().GetData();
            Finish();
        },
        60000);
    window->ShowModal();
    EXPECT_TRUE(tilesAnsweredBetween);
    EXPECT_TRUE(ownAnsweredBetween);
    const std::wstring last = L"类别" + std::to_wstring(longest - 1);
    EXPECT_EQ(lastTile, last);
    EXPECT_EQ(lastOwn, last + L"一区");
    EXPECT_EQ(lastOwnIcon, last);
    EXPECT_EQ(afterOwn, L"add_my_game");
}

TEST_F(MainWndCatalogue, OwnCategoriesFillBothPanelsAndTheWideOneOpensOverTheNarrowOne)
{
    Open();
    std::vector<std::wstring> narrowNames, wideTexts, wideIcons;
    bool shownOverNarrow = false, keptOverItsButton = false, hiddenWhenLeft = true;
    std::wstring pageLogo;
    CategoryInfo record;
    Then([&] { return !window->IsAllGamesLoading() && List(L"mygamelist")->GetCount() == 3 && SearchEnabled(); },
         [&] {
             // The last picture of the last category is in, and its call has run.
             Then([&] { return !RecordOf(List(L"mygamelist_expand")->GetItemAt(1)).local_bg.empty(); },
                  [&] {
                      RunFromTheLoopIn(500, [&] {
                          for (CContainerUI* list : {List(L"mygamelist"), List(L"mygamelist_expand")}) {
                              for (int i = 0; i < list->GetCount(); ++i) {
                                  CControlUI* entry = list->GetItemAt(i);
                                  if (list == List(L"mygamelist")) {
                                      narrowNames.push_back(entry->GetName().GetData());
                                  } else {
                                      wideTexts.push_back(entry->GetText().GetData());
                                      wideIcons.push_back(entry->GetTag() ? RecordOf(entry).local_icon : L"");
                                  }
                              }
                          }
                          POINT narrow = CentreOf(Control(L"small_nav_layout")->GetPos());
                          PostMessageW(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(narrow.x, narrow.y));
                          RunFromTheLoopIn(300, [&] {
                              shownOverNarrow = Control(L"expand_nav_layout")->IsVisible();
                              POINT button = CentreOf(Control(L"all_game_btn_exp")->GetPos());
                              PostMessageW(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(button.x, button.y));
                              RunFromTheLoopIn(300, [&] {
                                  keptOverItsButton = Control(L"expand_nav_layout")->IsVisible();
                                  CControlUI* entry = List(L"mygamelist_expand")->GetItemAt(1);
                                  Click(entry);
                                  Then(
                                      [this] {
                                          return RefService::Journal("/Box/Game/getGames").size() == 1 &&
                                                 !window->ArePagePicturesComing();
                                      },
                                      [&] {
                                          pageLogo = Control(L"game_pic")->GetBkImage().GetData();
                                          record = *reinterpret_cast<CategoryInfo*>(
                                              List(L"mygamelist_expand")->GetItemAt(1)->GetTag());
                                          PostMessageW(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(700, 500));
                                          RunFromTheLoopIn(300, [&] {
                                              hiddenWhenLeft = Control(L"expand_nav_layout")->IsVisible();
                                              Finish();
                                          });
                                      });
                              });
                          });
                      });
                  });
         },
         30000);
    window->ShowModal();
    // The demo user's own categories are 1 and 3, in that order.
    EXPECT_EQ(narrowNames,
              (std::vector<std::wstring>{L"user_game_category_btn", L"user_game_category_btn", L"add_btn"}));
    ASSERT_EQ(wideTexts.size(), 3u);
    EXPECT_EQ(wideTexts[0], L"星海征途电信一区");
    EXPECT_EQ(wideTexts[1], L"Iron Harbor亚服");
    EXPECT_EQ(wideTexts[2], L"添加游戏");
    EXPECT_EQ(wideIcons[1], CacheFileOf(PicturePath(kCategories[2], L"icon")));
    EXPECT_TRUE(shownOverNarrow);
    EXPECT_TRUE(keptOverItsButton);
    EXPECT_FALSE(hiddenWhenLeft);
    const Json::Value games = RefService::Journal("/Box/Game/getGames");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(FormValue(games[0], "category_id"), L"3");
    EXPECT_EQ(pageLogo, CacheFileOf(PicturePath(kCategories[2], L"logo")));
    EXPECT_EQ(record.local_logo, pageLogo);
    EXPECT_EQ(record.local_bg, CacheFileOf(PicturePath(kCategories[2], L"bg")));
}

// The page of an own category whose batch still loads fetches its pictures
// for itself; the worker is writing the same record, so the page's paths
// reach the record only once the batch is done, and none is lost.
TEST_F(MainWndCatalogue, AnOwnCategoryOpenedWhileItsBatchLoadsGetsItsPathsAfterTheBatch)
{
    // Without tile pictures only the own-category worker fetches; it stops
    // long on the second category's first picture.
    CWindowMultiThreadManager::RefuseStartsOf({&CacheCategoryImagesThread<g_mainWnd>});
    Json::Value slow = RefService::Fault(PicturePath(kCategories[2], L"icon"), "slow");
    slow["seconds"] = 5.0;
    RefService::AddFault(slow);
    Open();
    CategoryInfo whileLoading, afterBatch;
    std::wstring pageLogo;
    auto second = [this] { return RecordOf(List(L"mygamelist_expand")->GetItemAt(1)); };
    Then(
        [&] {
            return SearchEnabled() && List(L"mygamelist_expand")->GetCount() == 3 &&
                   !RecordOf(List(L"mygamelist_expand")->GetItemAt(0)).local_bg.empty();
        },
        [&] {
            POINT narrow = CentreOf(Control(L"small_nav_layout")->GetPos());
            PostMessageW(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(narrow.x, narrow.y));
            RunFromTheLoopIn(300, [&] {
                Click(List(L"mygamelist_expand")->GetItemAt(1));
                Then(
                    [this] {
                        return RefService::Journal("/Box/Game/getGames").size() == 1 &&
                               !window->ArePagePicturesComing();
                    },
                    [&] {
                        pageLogo = Control(L"game_pic")->GetBkImage().GetData();
                        whileLoading = second();
                        Then([&] { return !second().local_bg.empty(); },
                             [&] {
                                 // The batch's last call has run by now.
                                 RunFromTheLoopIn(500, [&] {
                                     afterBatch = second();
                                     Finish();
                                 });
                             });
                    });
            });
        },
        30000);
    window->ShowModal();
    const Json::Value games = RefService::Journal("/Box/Game/getGames");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(FormValue(games[0], "category_id"), L"3");
    EXPECT_EQ(pageLogo, CacheFileOf(PicturePath(kCategories[2], L"logo")));
    for (const std::wstring* path :
         {&whileLoading.local_icon, &whileLoading.local_slide, &whileLoading.local_logo, &whileLoading.local_bg})
        EXPECT_EQ(*path, L"");
    EXPECT_EQ(afterBatch.local_icon, CacheFileOf(PicturePath(kCategories[2], L"icon")));
    EXPECT_EQ(afterBatch.local_logo, pageLogo);
    EXPECT_EQ(afterBatch.local_slide, CacheFileOf(PicturePath(kCategories[2], L"slide")));
    EXPECT_EQ(afterBatch.local_bg, CacheFileOf(PicturePath(kCategories[2], L"bg")));
}

// A page picture that a batch's worker is fetching from a server that has
// stopped sending shows its default while the page's own worker waits for
// that transfer; the page's other pictures come meanwhile.
TEST_F(MainWndCatalogue, APagePictureThatAWorkerIsFetchingFromAStalledServerShowsItsDefault)
{
    // Without tile pictures only the own-category worker fetches; it meets
    // the stall at the second category's logo.
    CWindowMultiThreadManager::RefuseStartsOf({&CacheCategoryImagesThread<g_mainWnd>});
    const std::string stalled = PicturePath(kCategories[2], L"logo");
    Json::Value stall = RefService::Fault(stalled, "stall");
    stall["seconds"] = 90;
    RefService::AddFault(stall);
    Open();
    std::wstring logo, background;
    Then([&] { return SearchEnabled() && Requests(stalled) == 1; },
         [&] {
             auto* category = new CategoryInfo;
             category->category_id = L"3";
             category->slide_url = kBase + PicturePath(kCategories[2], L"slide");
             category->logo = kBase + stalled;
             category->bg_img = kBase + PicturePath(kCategories[2], L"bg");
             window->PostMsg(Handle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
             Then(
                 [this] {
                     return RefService::Journal("/Box/Game/getGames").size() == 1 &&
                            std::wstring(Control(L"root")->GetBkImage().GetData()) ==
                                CacheFileOf(PicturePath(kCategories[2], L"bg"));
                 },
                 [&] {
                     logo = Control(L"game_pic")->GetBkImage().GetData();
                     background = Control(L"root")->GetBkImage().GetData();
                     Finish();
                 });
         },
         30000);
    window->ShowModal();
    EXPECT_EQ(logo, L"/img/CategoryInfoIconDef.png");
    EXPECT_EQ(background, CacheFileOf(PicturePath(kCategories[2], L"bg")));
    // Only the worker asked for the stalled picture.
    EXPECT_EQ(Requests(stalled), 1u);
}

// A picture host that never answers, or sends a few bytes a second, holds
// neither the window nor the page's other pictures: its picture shows the
// default while the others come.
TEST_F(MainWndCatalogue, APictureHostThatIsSilentOrTricklesHoldsThePageBrieflyAndShowsTheDefault)
{
    const std::string silent = RefService::SilentHost() + "/files/" + CMd5A().GetStringMd5("silent") + ".png";
    // 120 bytes at 2 bytes a second: a minute.
    const std::string trickled(120, 't');
    const std::string trickle =
        RefService::AddFile(CMd5A().GetStringMd5(trickled) + ".png", trickled)["url"].asString();
    Json::Value slowly = RefService::Fault(trickle.substr(kBase.size()), "throttle");
    slowly["rate"] = 2;
    RefService::AddFault(slowly);
    struct Page
    {
        std::string logo, background;
        std::wstring cached;  // the one of the two that comes
        DWORD limitMs;
        DWORD tookMs = 0;
        std::wstring shownLogo, shownBackground;
    };
    Page pages[] = {
        {silent, kBase + PicturePath(kCategories[2], L"bg"), CacheFileOf(PicturePath(kCategories[2], L"bg")), 25000},
        {kBase + PicturePath(kCategories[2], L"logo"), trickle, CacheFileOf(PicturePath(kCategories[2], L"logo")),
         45000},
    };
    Open();
    std::function<void(size_t)> open = [&](size_t i) {
        if (i == std::size(pages)) {
            Finish();
            return;
        }
        auto* category = new CategoryInfo;
        category->category_id = L"3";
        category->slide_url = kBase + PicturePath(kCategories[2], L"slide");
        category->logo = pages[i].logo;
        category->bg_img = pages[i].background;
        const DWORD start = GetTickCount();
        window->PostMsg(Handle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
        Then(
            [&, i] {
                return RefService::Journal("/Box/Game/getGames").size() == i + 1 &&
                       (std::wstring(Control(L"game_pic")->GetBkImage().GetData()) == pages[i].cached ||
                        std::wstring(Control(L"root")->GetBkImage().GetData()) == pages[i].cached);
            },
            [&, i, start] {
                pages[i].tookMs = GetTickCount() - start;
                pages[i].shownLogo = Control(L"game_pic")->GetBkImage().GetData();
                pages[i].shownBackground = Control(L"root")->GetBkImage().GetData();
                open(i + 1);
            },
            600000);
    };
    RunWhenTilesLoaded([&] { open(0); });
    EXPECT_EQ(pages[0].shownLogo, L"/img/CategoryInfoIconDef.png");
    EXPECT_EQ(pages[0].shownBackground, CacheFileOf(PicturePath(kCategories[2], L"bg")));
    EXPECT_EQ(pages[1].shownLogo, CacheFileOf(PicturePath(kCategories[2], L"logo")));
    EXPECT_EQ(pages[1].shownBackground, L"/img/CategoryInfoBgIconDef.png");
    for (const Page& page : pages)
        EXPECT_LT(page.tookMs, page.limitMs) << page.logo << " " << page.background;
}

// However its picture hosts send, the page does not hold the window: here all
// three pictures trickle (each would take a minute), and a message sent to
// the window while the page's workers fetch them is answered within the
// bound. The page shows its defaults.
TEST_F(MainWndCatalogue, APageWhosePicturesAllTrickleLeavesTheWindowAnswering)
{
    constexpr DWORD kAnswerBoundMs = 20000;
    // Far below the step's own bound, so that a page that never asks says so.
    constexpr DWORD kAskBoundMs = 300000;
    std::vector<std::string> trickles;
    for (char tag : {'s', 'l', 'b'}) {
        const std::string content(120, tag);
        trickles.push_back(RefService::AddFile(CMd5A().GetStringMd5(content) + ".png", content)["url"].asString());
        Json::Value slowly = RefService::Fault(trickles.back().substr(kBase.size()), "throttle");
        slowly["rate"] = 2;
        RefService::AddFault(slowly);
    }
    Open();
    std::thread prober;
    std::atomic<bool> probed{false};
    bool asked = false;
    bool answered = false;
    std::wstring logo, background;
    RunWhenTilesLoaded([&] {
        auto* category = new CategoryInfo;
        category->category_id = L"3";
        category->slide_url = trickles[0];
        category->logo = trickles[1];
        category->bg_img = trickles[2];
        // Once the page has asked for its first picture.
        prober = std::thread([&, hwnd = Handle(), first = trickles[0].substr(kBase.size())] {
            const DWORD start = GetTickCount();
            while (Requests(first) == 0 && GetTickCount() - start < kAskBoundMs)
                Sleep(20);
            asked = Requests(first) != 0;
            DWORD_PTR result = 0;
            answered = asked && SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerBoundMs, &result) != 0;
            probed = true;
        });
        window->PostMsg(Handle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
        Then([&] { return probed && RefService::Journal("/Box/Game/getGames").size() == 1; },
             [&] {
                 logo = Control(L"game_pic")->GetBkImage().GetData();
                 background = Control(L"root")->GetBkImage().GetData();
                 Finish();
             },
             600000);
    });
    if (prober.joinable())
        prober.join();
    EXPECT_TRUE(asked) << "the page never asked for its first picture";
    EXPECT_TRUE(answered);
    EXPECT_EQ(logo, L"/img/CategoryInfoIconDef.png");
    EXPECT_EQ(background, L"/img/CategoryInfoBgIconDef.png");
}

// The page's pictures come on a worker: while a picture host holds its
// answer the page shows the default and the window goes on, and the picture
// shows once it is sent. One that arrives after the user opened another page
// is dropped.
TEST_F(MainWndCatalogue, APagePictureShowsOnceItsHostSendsItAndOneOfAPageTheUserLeftIsDropped)
{
    // Without tile pictures nothing else fetches these categories' logos.
    CWindowMultiThreadManager::RefuseStartsOf({&CacheCategoryImagesThread<g_mainWnd>});
    const std::string held = PicturePath(kCategories[3], L"logo");
    const std::string late = PicturePath(kCategories[1], L"logo");
    RefService::AddFault(RefService::Fault(held, "stall"));
    Open();
    const auto openPage = [this](const wchar_t* id, const std::string& logo) {
        auto* category = new CategoryInfo;
        category->category_id = id;
        category->logo = logo.empty() ? std::string() : kBase + logo;
        window->PostMsg(Handle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
    };
    const auto logo = [this] { return std::wstring(Control(L"game_pic")->GetBkImage().GetData()); };
    std::wstring logoWhileHeld, logoSent, logoAfterLeaving;
    Then([this] { return SearchEnabled(); },
         [&] {
             openPage(L"4", held);
             Then([&] { return Requests(held) == 1; },
                  [&] {
                      logoWhileHeld = logo();
                      RefService::ClearFaults();
                      Then([&] { return logo() == CacheFileOf(held); },
                           [&] {
                               logoSent = logo();
                               RefService::AddFault(RefService::Fault(late, "stall"));
                               openPage(L"2", late);
                               Then([&] { return Requests(late) == 1; },
                                    [&] {
                                        openPage(L"1", "");
                                        Then([] { return Requests("/Box/Game/getGames") == 3; },
                                             [&] {
                                                 RefService::ClearFaults();
                                                 Then([&] { return FileExists(CacheFileOf(late)); },
                                                      [&] {
                                                          // Nothing tells when a dropped call has
                                                          // gone; a second is plenty for one that
                                                          // follows its file.
                                                          RunFromTheLoopIn(1000, [&] {
                                                              logoAfterLeaving = logo();
                                                              Finish();
                                                          });
                                                      });
                                             });
                                    });
                           });
                  });
         },
         30000);
    window->ShowModal();
    EXPECT_EQ(logoWhileHeld, L"/img/CategoryInfoIconDef.png");
    EXPECT_EQ(logoSent, CacheFileOf(held));
    EXPECT_EQ(logoAfterLeaving, L"/img/CategoryInfoIconDef.png");
}

// In add-my-game mode a tile adds its category (unless listed) and opens its
// page; any other click in between ends the mode.
TEST_F(MainWndCatalogue, AddingACategoryFromItsTile)
{
    Open();
    auto showWide = [this] {
        POINT narrow = CentreOf(Control(L"small_nav_layout")->GetPos());
        PostMessageW(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(narrow.x, narrow.y));
    };
    auto tileButton = [this](int index) {
        return static_cast<CContainerUI*>(List(L"all_game_tilelayout")->GetItemAt(index))->GetItemAt(3);
    };
    auto gamesAre = [](size_t n) { return [n] { return RefService::Journal("/Box/Game/getGames").size() == n; }; };
    std::wstring firstWide, firstNarrowTip, firstWideIcon;
    int wideCount = 0, wideAfterListed = 0;
    Then([&] { return SearchEnabled() && List(L"mygamelist_expand")->GetCount() == 3 && !window->IsAllGamesLoading(); },
         [&] {
             // Mode on, then the tile of 云梦山海: added and opened.
             showWide();
             RunFromTheLoopIn(300, [&] {
                 ClickNamed(L"add_my_game");
                 RunFromTheLoopIn(300, [&] {
                     Click(tileButton(3));
                     Then([&] { return List(L"mygamelist_expand")->GetCount() == 4 && gamesAre(1)(); },
                          [&] {
                              firstWide = List(L"mygamelist_expand")->GetItemAt(0)->GetText().GetData();
                              firstNarrowTip = List(L"mygamelist")->GetItemAt(0)->GetToolTip().GetData();
                              firstWideIcon = RecordOf(List(L"mygamelist_expand")->GetItemAt(0)).local_icon;
                              wideCount = List(L"mygamelist_expand")->GetCount();
                              // A listed category (Iron Harbor, by id) only opens.
                              showWide();
                              RunFromTheLoopIn(300, [&] {
                                  ClickNamed(L"add_my_game");
                                  RunFromTheLoopIn(300, [&] {
                                      Click(tileButton(2));
                                      Then(gamesAre(2), [&] {
                                          // Mode on, a click on min_btn ends it.
                                          showWide();
                                          RunFromTheLoopIn(300, [&] {
                                              ClickNamed(L"add_my_game");
                                              RunFromTheLoopIn(300, [&] {
                                                  ClickNamed(L"min_btn");
                                                  RunFromTheLoopIn(300, [&] {
                                                      ShowWindow(Handle(), SW_RESTORE);
                                                      RunFromTheLoopIn(300, [&] {
                                                          Click(tileButton(1));
                                                          Then(gamesAre(3), [&] {
                                                              RunFromTheLoopIn(800, [&] {
                                                                  wideAfterListed =
                                                                      List(L"mygamelist_expand")->GetCount();
                                                                  Finish();
                                                              });
                                                          });
                                                      });
                                                  });
                                              });
                                          });
                                      });
                                  });
                              });
                          });
                 });
             });
         },
         30000);
    window->ShowModal();
    const Json::Value adds = RefService::Journal("/Box/Game/addOwnerGamesCategory");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(FormValue(adds[0], "category_id"), L"4");
    EXPECT_EQ(firstWide, L"云梦山海双线");
    EXPECT_EQ(firstNarrowTip, L"云梦山海");
    EXPECT_EQ(firstWideIcon, CacheFileOf(PicturePath(kCategories[3], L"icon")));
    EXPECT_EQ(wideCount, 4);
    EXPECT_EQ(wideAfterListed, 4);
    const Json::Value games = RefService::Journal("/Box/Game/getGames");
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(FormValue(games[0], "category_id"), L"4");
    EXPECT_EQ(FormValue(games[1], "category_id"), L"3");
    EXPECT_EQ(FormValue(games[2], "category_id"), L"2");
}

// A second reply for a category the lists hold already adds nothing.
TEST_F(MainWndCatalogue, AnAddReplyForAListedCategoryAddsNoSecondPair)
{
    Open();
    int narrow = 0, wide = 0;
    Then([&] { return SearchEnabled() && List(L"mygamelist_expand")->GetCount() == 3; },
         [&] {
             for (int i = 0; i < 2; ++i) {
                 auto* record = new CategoryInfo;
                 record->category_id = L"4";
                 record->name = L"云梦山海";
                 window->PostMsg(Handle(), &CMainWnd::OnAddMyGameReply, reinterpret_cast<UINT_PTR>(record), 0);
             }
             RunFromTheLoopIn(300, [&] {
                 narrow = List(L"mygamelist")->GetCount();
                 wide = List(L"mygamelist_expand")->GetCount();
                 Finish();
             });
         });
    window->ShowModal();
    EXPECT_EQ(narrow, 4);
    EXPECT_EQ(wide, 4);
}

// A category added from the tiles is kept only while its entries show: an
// empty answer frees it with the entries it replaces; a new own list frees
// the entries it replaces, and one that lacks the added category (asked for
// before the add) keeps it listed with its record.
TEST_F(MainWndCatalogue, AnAddedCategoryGoesWithTheEntriesOfTheNextOwnList)
{
    for (const char* reply : {"", "[]"}) {
        SCOPED_TRACE(reply);
        Open();
        long ownRecords = -1, added = 0, released = 0;
        Then(
            [&] {
                return SearchEnabled() && List(L"mygamelist_expand")->GetCount() == 3 && !window->IsAllGamesLoading();
            },
            [&] {
                // The add entry aside, the entries carry the own batch's records.
                ownRecords = List(L"mygamelist_expand")->GetCount() - 1;
                const long before = CLiveRecordCount<CategoryInfo>::Live();
                auto* record = new CategoryInfo;
                record->category_id = L"4";
                record->name = L"云梦山海";
                window->PostMsg(Handle(), &CMainWnd::OnAddMyGameReply, reinterpret_cast<UINT_PTR>(record), 0);
                Then([this] { return List(L"mygamelist_expand")->GetCount() == 4; },
                     [&, before] {
                         added = CLiveRecordCount<CategoryInfo>::Live() - before;
                         const long withAdded = CLiveRecordCount<CategoryInfo>::Live();
                         window->PostMsg(Handle(), &CMainWnd::OnMyGamesReply,
                                         reinterpret_cast<UINT_PTR>(new OwnCategories(ReadOwnCategories(reply))), 0);
                         const int entriesAfter = std::string(reply).empty() ? 1 : 2;
                         Then([this, entriesAfter] { return List(L"mygamelist_expand")->GetCount() == entriesAfter; },
                              [&, withAdded] {
                                  released = withAdded - CLiveRecordCount<CategoryInfo>::Live();
                                  Finish();
                              });
                     });
            });
        window->ShowModal();
        EXPECT_EQ(added, 1);
        // An empty text keeps the finished batch until the next list and
        // frees the added category; "[]" releases the batch and keeps it.
        EXPECT_EQ(released, std::string(reply).empty() ? 1 : ownRecords);
    }
}

// Each failed request shows its box with the service's text (or the
// worker's own) and changes nothing else.
TEST_F(MainWndCatalogue, FailedRequestsShowTheirBoxAndChangeNothingElse)
{
    enum class Trigger
    {
        SignIn,    // the requests that follow the sign-in
        Search,    // "星海" searched on the loaded page
        AddTile,   // add-my-game mode, then the tile of 云梦山海
        OpenTile,  // the first tile
    };
    struct Case
    {
        const char* what;
        const char* path;
        Json::Value fault;  // beside path and kind
        const char* kind;
        Trigger trigger;
        const wchar_t* title;
        const wchar_t* text;
        size_t tiles;    // after the box
        int ownEntries;  // of the wide list after the box
    };
    auto withCode = [](int code, const char* message) {
        Json::Value fields;
        fields["code"] = code;
        fields["message"] = message;
        return fields;
    };
    Json::Value status500;
    status500["status"] = 500;
    Json::Value notJson;
    notJson["text"] = "这不是列表";
    const Case cases[] = {
        {"category request refused", "/Box/Game/getGamesCategory", withCode(10020, "分类暂不可用"), "code",
         Trigger::SignIn, L"游戏分类列表获取失败", L"分类暂不可用", 0, 3},
        {"category request 500 at both listeners", "/Box/Game/getGamesCategory", status500, "status", Trigger::SignIn,
         L"游戏分类列表获取失败", L"游戏分类列表获取失败！", 0, 3},
        {"search refused", "/Box/Game/searchGamesCategory", withCode(10020, "搜索暂不可用"), "code", Trigger::Search,
         L"游戏分类列表获取失败", L"搜索暂不可用", 4, 3},
        {"search unreadable", "/Box/Game/searchGamesCategory", Json::Value(), "not_json", Trigger::Search,
         L"游戏分类列表获取失败", L"游戏分类列表搜索失败！", 4, 3},
        {"my-games request refused", "/Box/Game/ownerGamesCategory", withCode(10020, "我的游戏暂不可用"), "code",
         Trigger::SignIn, L"我的游戏列表获取失败", L"我的游戏暂不可用", 4, 1},
        {"my-games reply unreadable", "/Box/Game/ownerGamesCategory", notJson, "result", Trigger::SignIn, L"数据错误",
         L"我的游戏分类列表解析异常！", 4, 1},
        {"add request refused", "/Box/Game/addOwnerGamesCategory", withCode(10020, "添加暂不可用"), "code",
         Trigger::AddTile, L"添加我的游戏列表失败", L"添加暂不可用", 4, 3},
        {"game-list request refused", "/Box/Game/getGames", withCode(10020, "游戏列表暂不可用"), "code",
         Trigger::OpenTile, L"游戏列表获取失败", L"游戏列表暂不可用", 4, 3},
    };
    const POINT ok = SkinControlCentre(L"msgbox.xml", L"msgbox_ok", {L"msgbox_cancel"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefService::Reset();
        Json::Value fault = c.fault.isNull() ? Json::Value(Json::objectValue) : c.fault;
        fault["path"] = c.path;
        fault["kind"] = c.kind;
        RefService::AddFault(fault);
        Open();
        std::wstring title, text;
        size_t tiles = 99;
        int ownEntries = -1, page = -1;
        auto boxShown = [] { return OwnVisibleWindow(L"CMsgBoxWnd") != nullptr; };
        // Read and answered once the shown box has laid itself out.
        auto answer = [&] {
            RunFromTheLoopIn(300, [&] {
                HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                title = MsgBoxText(box, L"msgbox_title");
                text = MsgBoxText(box, L"msgbox_text");
                PostClick(box, ok);
                Then([&] { return !boxShown() && !window->IsAllGamesLoading(); },
                     [&] {
                         RunFromTheLoopIn(500, [&] {
                             tiles = Tiles().size();
                             ownEntries = List(L"mygamelist_expand")->GetCount();
                             page = MainPage();
                             Finish();
                         });
                     });
            });
        };
        auto loaded = [this] {
            return SearchEnabled() && List(L"mygamelist_expand")->GetCount() == 3 && !window->IsAllGamesLoading();
        };
        switch (c.trigger) {
        case Trigger::SignIn:
            Then(boxShown, answer);
            break;
        case Trigger::Search:
            Then(loaded, [&] {
                ClickNamed(L"search_key");
                Type(L"星海");
                PressKey(VK_RETURN);
                Then(boxShown, answer);
            });
            break;
        case Trigger::AddTile:
            Then(loaded, [&] {
                const POINT narrow = CentreOf(Control(L"small_nav_layout")->GetPos());
                PostMessageW(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(narrow.x, narrow.y));
                RunFromTheLoopIn(300, [&] {
                    ClickNamed(L"add_my_game");
                    RunFromTheLoopIn(300, [&] {
                        Click(static_cast<CContainerUI*>(List(L"all_game_tilelayout")->GetItemAt(3))->GetItemAt(3));
                        Then(boxShown, answer);
                    });
                });
            });
            break;
        case Trigger::OpenTile:
            // The tiles have their places once a paint after the last
            // picture has laid them out.
            Then(loaded, [&] {
                RunFromTheLoopIn(300, [&] {
                    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                    Click(static_cast<CContainerUI*>(List(L"all_game_tilelayout")->GetItemAt(0))->GetItemAt(3));
                    Then(boxShown, answer);
                });
            });
            break;
        }
        window->ShowModal();
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(tiles, c.tiles);
        EXPECT_EQ(ownEntries, c.ownEntries);
        if (c.trigger == Trigger::AddTile) {
            // The page opens anyway.
            EXPECT_EQ(page, 0);
            EXPECT_EQ(RefService::Journal("/Box/Game/getGames").size(), 1u);
        }
        EXPECT_EQ(OwnWindow(L"CLoginWnd") != nullptr && IsWindowVisible(OwnWindow(L"CLoginWnd")), false);
    }
}

// A failure's message of half a million characters reaches the box cut to
// what a box can show, marked as cut.
TEST_F(MainWndCatalogue, AFailureMessageFarLongerThanABoxShowsReachesItCut)
{
    const std::wstring message = L"分类暂不可用。";
    Json::Value fault = RefService::Fault("/Box/Game/getGamesCategory", "long_message");
    fault["code"] = 10020;
    fault["message"] = WideToUtf8(message);
    fault["characters"] = 500000;
    RefService::AddFault(fault);
    Open();
    std::wstring text;
    Then([] { return OwnVisibleWindow(L"CMsgBoxWnd") != nullptr; },
         [&] {
             RunFromTheLoopIn(300, [&] {
                 text = MsgBoxText(OwnVisibleWindow(L"CMsgBoxWnd"), L"msgbox_text");
                 PostClick(OwnVisibleWindow(L"CMsgBoxWnd"),
                           SkinControlCentre(L"msgbox.xml", L"msgbox_ok", {L"msgbox_cancel"}));
                 Then([] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; }, [&] { Finish(); });
             });
         });
    window->ShowModal();
    std::wstring shown;
    while (shown.size() < kLongestShownText)
        shown += message;
    shown.resize(kLongestShownText);
    EXPECT_EQ(text, shown + L"\u2026");
}

// An empty or element-free reply leaves only the add entries and fetches no
// picture; an expired session on the own list brings the sign-in window.
TEST_F(MainWndCatalogue, EmptyOwnListsKeepTheAddEntries)
{
    for (const char* reply : {"", "[]"}) {
        SCOPED_TRACE(reply);
        RefService::Reset();
        Json::Value fault = RefService::Fault("/Box/Game/ownerGamesCategory", "result");
        fault["text"] = reply;
        RefService::AddFault(fault);
        // No tiles either, whose pictures would be requested too.
        Json::Value noTiles = RefService::Fault("/Box/Game/getGamesCategory", "result");
        noTiles["text"] = "[]";
        RefService::AddFault(noTiles);
        Open();
        std::vector<std::wstring> narrow, wide;
        Then([&] { return RefService::Journal("/Box/Game/getSoftwares").size() == 1; },
             [&] {
                 RunFromTheLoopIn(1500, [&] {
                     for (int i = 0; i < List(L"mygamelist")->GetCount(); ++i)
                         narrow.push_back(List(L"mygamelist")->GetItemAt(i)->GetName().GetData());
                     for (int i = 0; i < List(L"mygamelist_expand")->GetCount(); ++i)
                         wide.push_back(List(L"mygamelist_expand")->GetItemAt(i)->GetName().GetData());
                     Finish();
                 });
             });
        window->ShowModal();
        EXPECT_EQ(narrow, std::vector<std::wstring>{L"add_btn"});
        EXPECT_EQ(wide, std::vector<std::wstring>{L"add_my_game"});
        for (const DemoCategory& category : kCategories)
            EXPECT_EQ(Requests(PicturePath(category, L"icon")), 0u);
    }
}

// A session the service dropped while the own categories were asked for:
// their box, then the sign-in window. The box's button is measured before the
// window opens: measuring pumps the thread's messages, which would run the
// window's start-up, and the modal loops it opens, inside the measurement.
TEST_F(MainWndCatalogue, AnExpiredSessionOnTheOwnCategoriesSignsInAgain)
{
    RefService::Reset();
    Json::Value expired = RefService::Fault("/Box/Game/ownerGamesCategory", "code");
    expired["code"] = 10011;
    expired["message"] = "登录已失效";
    RefService::AddFault(expired);
    const POINT ok = SkinControlCentre(L"msgbox.xml", L"msgbox_ok", {L"msgbox_cancel"});
    Open();
    bool signInShown = false;
    std::function<void()> answerUntilSignIn = [&] {
        Then([] { return OwnVisibleWindow(L"CMsgBoxWnd") != nullptr || OwnVisibleWindow(L"CLoginWnd") != nullptr; },
             [&] {
                 if (HWND login = OwnVisibleWindow(L"CLoginWnd")) {
                     signInShown = true;
                     PostMessageW(login, WM_SYSCOMMAND, SC_CLOSE, 0);
                     return;
                 }
                 PostClick(OwnVisibleWindow(L"CMsgBoxWnd"), ok);
                 RunFromTheLoopIn(300, answerUntilSignIn);
             });
    };
    answerUntilSignIn();
    window->ShowModal();
    EXPECT_TRUE(signInShown);
}

}  // namespace
