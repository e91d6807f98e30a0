// What the client's main window keeps of the game pages and the category
// tiles it has shown: 40 game pages of a generated catalogue, each with its
// own background (1200 x 800, 3.7 MB decoded), logo, advertisement and game
// and plug-in row icons, are opened one after the other in the client's own
// main window, each shown until every one of its pictures has been drawn;
// then 40 lists of category tiles, each tile with a picture of its own, are
// shown the same way on the page of all games, as searches bring them. For
// each run the process's private bytes and the framework's count of decoded
// picture bytes after the first and after the 40th.
//   page_memory_bench   (bench/page_memory.sh runs it beside its service)
// The pictures lie valid in the picture cache, so no page fetches any; the
// pages' list requests are not made: their replies are handed to the window
// as its workers hand them over. The start-up chain runs against the service
// until the sign-in window shows. Under Wine a process's private bytes are its
// resident anonymous memory.
// First: curl brings winsock2.h, which must come before windows.h.
#include "services/HttpClient.h"

#include "PngBuilder.h"
#include "ScratchAppFolder.h"
#include "core/ContainerUI.h"
#include "core/TabLayoutUI.h"
#include "core/WindowManagerUI.h"
#include "core/WindowShadow.h"
#include "dialogs/SkinResource.h"
#include "mainwindow/ItemRows.h"
#include "mainwindow/MainWnd.h"
#include "services/AppFolder.h"
#include "services/CatalogueWorkers.h"
#include "services/FileUtil.h"
#include "services/Md5A.h"
#include "services/TextConvert.h"
#include "services/WindowMultiThreadManager.h"
#include "services/WriteLogFile.h"

#include <windows.h>

#include <objbase.h>
#include <ole2.h>
#include <psapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace CalUI;

namespace {

constexpr WORD kSkinResourceId = 101;
constexpr int kPages = 40;
constexpr int kGameRows = 6;
constexpr int kPluginRows = 3;
constexpr int kTileLists = 40;
constexpr int kTilesPerList = 4;  // as many as the page shows without scrolling
constexpr LONG kTilePictureWidth = 278;
constexpr LONG kTilePictureHeight = 398;
constexpr double kAimMb = 10;
constexpr DWORD kSignInWaitMs = 15000;
constexpr DWORD kPageWaitMs = 30000;
constexpr UINT kStepEveryMs = 50;
constexpr char kBase[] = "https://pictures.invalid/";

double Mb(double bytes) { return bytes / (1024.0 * 1024.0); }

double PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX memory = {sizeof memory};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    // Wine leaves PrivateUsage 0; the commit charge is the same figure.
    return static_cast<double>(memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage);
}

// Where the client keeps the picture of that URL.
std::wstring CacheFileOf(const std::string& url)
{
    return g_appFolder + L"cache\\" + Utf8ToWide(url.substr(url.rfind('/') + 1));
}

// A picture of its own for every page and row: a gradient in the seed's colour.
std::string PictureBytes(uint32_t width, uint32_t height, uint32_t seed)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] =
                (seed * 2654435761u ^ (x * 255 / width) << 24 ^ (y * 255 / height) << 16) | 0xFF;
    }
    PngBuilder png;
    png.Header(width, height).ImageData(RgbaScanlines(width, height, pixels.data())).End();
    return png.Bytes();
}

// Writes the picture into the cache under its MD5 name and gives its URL.
std::string CachedPicture(uint32_t width, uint32_t height, uint32_t seed)
{
    const std::string bytes = PictureBytes(width, height, seed);
    const std::string name = CMd5A().GetStringMd5(bytes) + ".png";
    WriteStringToFile(bytes, CacheFileOf(kBase + name));
    return kBase + name;
}

struct Page
{
    CategoryInfo category;
    std::string games;    // the game list's reply text
    std::string plugins;  // the plug-in list's reply text
    // What the page and the first row of each list show once they are this page's.
    std::wstring background, firstGameIcon, firstPluginIcon;
};

std::string ListEntry(const char* idKey, int id, const std::string& icon)
{
    const std::string number = std::to_string(id);
    return "{\"" + std::string(idKey) + "\":\"" + number + "\",\"name\":\"item " + number +
           "\",\"detail\":\"\",\"size\":\"1048576\",\"server\":\"\",\"version\":\"\",\"file_url\":\"" + kBase + number +
           ".zip\",\"icon\":\"" + icon + "\"}";
}

std::string ListText(const char* idKey, int firstId, int rows, uint32_t seed, std::wstring& firstIcon)
{
    std::string text = "[";
    for (int row = 0; row < rows; ++row) {
        const std::string icon = CachedPicture(60, 60, seed + row);
        if (row == 0)
            firstIcon = CacheFileOf(icon);
        text += (row ? "," : "") + ListEntry(idKey, firstId + row, icon);
    }
    return text + "]";
}

Page MakePage(int index)
{
    Page page;
    CategoryInfo& category = page.category;
    category.category_id = std::to_wstring(9000 + index);
    category.name = L"Game " + std::to_wstring(index);
    const uint32_t seed = 1000u * (index + 1);
    category.bg_img = CachedPicture(1200, 800, seed);
    category.logo = CachedPicture(220, 160, seed + 1);
    category.slide_url = CachedPicture(560, 190, seed + 2);
    page.background = CacheFileOf(category.bg_img);
    page.games = ListText("game_id", 100 * index, kGameRows, seed + 100, page.firstGameIcon);
    page.plugins = ListText("plugins_id", 100 * index, kPluginRows, seed + 200, page.firstPluginIcon);
    return page;
}

// A list of categories whose tiles each show a picture of their own.
CategoryList* MakeTileList(int index)
{
    auto* list = new CategoryList;
    for (int i = 0; i < kTilesPerList; ++i) {
        auto* category = new CategoryInfo;
        const int number = 20000 + index * kTilesPerList + i;
        category->category_id = std::to_wstring(number);
        category->name = L"Tile " + std::to_wstring(number);
        category->big_icon = CachedPicture(kTilePictureWidth, kTilePictureHeight, static_cast<uint32_t>(number));
        list->push_back(category);
    }
    return list;
}

bool SignInWindowShown()
{
    HWND window = FindWindowW(L"CLoginWnd", nullptr);
    return window != nullptr && IsWindowVisible(window);
}

struct Figures
{
    double privateBytes = 0;
    double pictureBytes = 0;
};

Figures Measure() { return {PrivateBytes(), static_cast<double>(CWindowManagerUI::DecodedImageBytes())}; }

void PrintGrowth(const char* what, int count, const Figures& first, const Figures& last)
{
    std::printf("  private bytes after the first %s %.2f MB, after the %dth %.2f MB: %+.2f MB (aim: within %+.0f MB)\n",
                what, Mb(first.privateBytes), count, Mb(last.privateBytes), Mb(last.privateBytes - first.privateBytes),
                kAimMb);
    std::printf("  decoded picture bytes after the first %s %.2f MB, after the %dth %.2f MB: %+.2f MB\n", what,
                Mb(first.pictureBytes), count, Mb(last.pictureBytes), Mb(last.pictureBytes - first.pictureBytes));
}

// Steps the pages from inside the main window's modal loops.
class PageRun
{
public:
    explicit PageRun(CMainWnd& window) : m_window(window)
    {
        for (int i = 0; i < kPages; ++i)
            m_pages.push_back(MakePage(i));
        Enter(State::SignIn);
    }

    void Step()
    {
        const DWORD now = GetTickCount();
        switch (m_state) {
        case State::SignIn:
            if (SignInWindowShown() || now - m_since > kSignInWaitMs)
                Open(0);
            return;
        case State::GameRows:
            if (PagePicturesDrawn() && RowIconsDrawn(L"game_list", kGameRows, m_pages[m_page].firstGameIcon)) {
                // The plug-in rows are drawn on their own tab.
                SelectTab(1);
                Enter(State::PluginRows);
                return;
            }
            break;
        case State::PluginRows:
            if (RowIconsDrawn(L"plugin_list", kPluginRows, m_pages[m_page].firstPluginIcon)) {
                PageDone();
                return;
            }
            break;
        case State::Tiles:
            if (TilesDrawn()) {
                TileListDone();
                return;
            }
            break;
        case State::Done:
            return;
        }
        if (now - m_since > kPageWaitMs) {
            if (m_state == State::Tiles)
                std::printf("page_memory_bench: tile list %d never showed all its pictures\n", m_tileList + 1);
            else
                std::printf("page_memory_bench: page %d never showed all its pictures\n", m_page + 1);
            Finish();
        }
    }

private:
    enum class State
    {
        SignIn,
        GameRows,
        PluginRows,
        Tiles,
        Done,
    };

    void Enter(State state)
    {
        m_state = state;
        m_since = GetTickCount();
    }

    void Open(int index)
    {
        m_page = index;
        const Page& page = m_pages[index];
        const HWND handle = m_window.GetWindowHandle();
        m_window.PostMsg(handle, &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(new CategoryInfo(page.category)),
                         0);
        m_window.PostMsg(handle, &CMainWnd::OnGameListReply,
                         reinterpret_cast<UINT_PTR>(new CategoryInfo(page.category)),
                         reinterpret_cast<UINT_PTR>(new ReadItemList<GameInfo>(ReadGameList(page.games))));
        m_window.PostMsg(handle, &CMainWnd::OnPluginListReply,
                         reinterpret_cast<UINT_PTR>(new std::wstring(page.category.category_id)),
                         reinterpret_cast<UINT_PTR>(new ReadItemList<PluginInfo>(ReadPluginList(page.plugins))));
        Enter(State::GameRows);
    }

    void PageDone()
    {
        SelectTab(0);
        if (m_page == 0)
            m_first = Measure();
        if (m_page + 1 < kPages) {
            Open(m_page + 1);
            return;
        }
        std::printf("page_memory_bench: %d game pages, each with a 1200 x 800 background, a logo, an advertisement, "
                    "%d game and %d plug-in row icons of its own\n",
                    kPages, kGameRows, kPluginRows);
        PrintGrowth("page", kPages, m_first, Measure());
        std::fflush(stdout);
        SelectMainPage(MainPage::AllGames);
        ShowTileList(0);
    }

    void ShowTileList(int index)
    {
        m_tileList = index;
        m_tiles = MakeTileList(index);
        m_window.PostMsg(m_window.GetWindowHandle(), &CMainWnd::OnCategoryListReply,
                         reinterpret_cast<UINT_PTR>(m_tiles), 0);
        Enter(State::Tiles);
    }

    void TileListDone()
    {
        if (m_tileList == 0)
            m_firstTiles = Measure();
        if (m_tileList + 1 < kTileLists) {
            ShowTileList(m_tileList + 1);
            return;
        }
        std::printf("page_memory_bench: %d lists of %d category tiles, each tile with a %ld x %ld picture of its own\n",
                    kTileLists, kTilesPerList, kTilePictureWidth, kTilePictureHeight);
        PrintGrowth("list", kTileLists, m_firstTiles, Measure());
        Finish();
    }

    // Every tile of the list last handed over shows its picture, drawn, and
    // the wait overlay is gone: a list handled inside an overlay still open
    // would open one more inside it, as a user's search never does. The
    // list's records are the tiles' tags until the window takes the next one.
    bool TilesDrawn()
    {
        if (m_window.IsAllGamesLoading() || FindWindowW(L"CWaitWnd", nullptr) != nullptr)
            return false;
        auto* tiles = static_cast<CContainerUI*>(m_window.FindControl(L"all_game_tilelayout"));
        if (tiles->GetCount() != kTilesPerList ||
            tiles->GetItemAt(0)->GetTag() != reinterpret_cast<UINT_PTR>(m_tiles->front()))
            return false;
        for (int i = 0; i < tiles->GetCount(); ++i) {
            const CUIString picture = static_cast<CContainerUI*>(tiles->GetItemAt(i))->GetItemAt(0)->GetBkImage();
            if (picture.IsEmpty() || !Drawn(picture))
                return false;
        }
        return true;
    }

    void Finish()
    {
        m_state = State::Done;
        std::fflush(stdout);
        RemoveScratchAppFolder(g_appFolder);
        TerminateProcess(GetCurrentProcess(), 0);
    }

    CWindowManagerUI& Manager() { return *m_window.FindControl(L"root")->GetManager(); }

    bool Drawn(const CUIString& path) { return !path.IsEmpty() && Manager().GetImage(path) != nullptr; }

    // A picture drawn is decoded in the window's table; the advertisement
    // is a still picture, drawn as the button's background.
    bool PagePicturesDrawn()
    {
        if (m_pages[m_page].background != m_window.FindControl(L"root")->GetBkImage().GetData())
            return false;
        for (LPCWSTR name : {L"root", L"game_pic", L"game_ads_btn"}) {
            if (!Drawn(m_window.FindControl(name)->GetBkImage()))
                return false;
        }
        return true;
    }

    // Every row of this page's list has its icon drawn.
    bool RowIconsDrawn(LPCWSTR listName, int count, const std::wstring& firstIcon)
    {
        auto* rows = static_cast<CContainerUI*>(m_window.FindControl(listName)->GetInterface(L"Container"));
        if (m_window.IsGamePageLoading() || rows->GetCount() != count ||
            firstIcon != RowChildOf(rows->GetItemAt(0), RowChild::kIcon)->GetBkImage().GetData())
            return false;
        for (int i = 0; i < rows->GetCount(); ++i) {
            if (!Drawn(RowChildOf(rows->GetItemAt(i), RowChild::kIcon)->GetBkImage()))
                return false;
        }
        return true;
    }

    void SelectMainPage(MainPage page)
    {
        static_cast<CTabLayoutUI*>(m_window.FindControl(L"maintable"))->SelectItem(static_cast<int>(page), true);
    }

    void SelectTab(int index)
    {
        static_cast<CTabLayoutUI*>(m_window.FindControl(L"game_child_page_tab"))->SelectItem(index, true);
    }

    CMainWnd& m_window;
    std::vector<Page> m_pages;
    State m_state = State::SignIn;
    DWORD m_since = 0;
    int m_page = 0;
    Figures m_first;
    int m_tileList = 0;
    const CategoryList* m_tiles = nullptr;  // the window's once handed over
    Figures m_firstTiles;
};

PageRun* g_run = nullptr;

void CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD) { g_run->Step(); }

}  // namespace

int main()
{
    g_appFolder = ScratchAppFolder(L"page_memory_bench");
    g_logFile.SetLogPath(g_appFolder + L"log.txt", 1024);
    CreateFolderTree(g_appFolder + L"cache");
    CoInitialize(nullptr);
    OleInitialize(nullptr);
    curl_global_init(CURL_GLOBAL_ALL);
    CGdiplusSession gdiplus;
    CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
    if (!SupplySkinArchive(kSkinResourceId))
        return 1;
    // The bench hands the pages' list replies over itself.
    CWindowMultiThreadManager::RefuseStartsOf({&GetGamesThread<g_mainWnd>, &GetGamesPluginsThread<g_mainWnd>});

    CMainWnd mainWnd;
    PageRun run(mainWnd);
    g_run = &run;
    mainWnd.Create(nullptr, L"Calverin", 0x96CF0000, 0, 0, 0, 0, 0, nullptr);
    mainWnd.CenterWindow();
    SetTimer(nullptr, 1, kStepEveryMs, &StepTimer);
    mainWnd.ShowModal();
    return 0;
}
