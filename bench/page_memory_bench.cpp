// What the client's main window keeps of the game pages it has shown: 40 game
// pages of a generated catalogue, each with its own background (1200 x 800,
// 3.7 MB decoded), logo, advertisement and game and plug-in row icons, are
// opened one after the other in the client's own main window, each shown until
// every one of its pictures has been drawn; then the process's private bytes
// and the framework's count of decoded picture bytes after the first page and
// after the 40th.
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
        case State::Done:
            return;
        }
        if (now - m_since > kPageWaitMs) {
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
                         reinterpret_cast<UINT_PTR>(new std::string(page.games)));
        m_window.PostMsg(handle, &CMainWnd::OnPluginListReply,
                         reinterpret_cast<UINT_PTR>(new std::wstring(page.category.category_id)),
                         reinterpret_cast<UINT_PTR>(new std::string(page.plugins)));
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
        const Figures last = Measure();
        std::printf("page_memory_bench: %d game pages, each with a 1200 x 800 background, a logo, an advertisement, "
                    "%d game and %d plug-in row icons of its own\n",
                    kPages, kGameRows, kPluginRows);
        std::printf("  private bytes after the first page %.2f MB, after the %dth %.2f MB: %+.2f MB (aim: within "
                    "%+.0f MB)\n",
                    Mb(m_first.privateBytes), kPages, Mb(last.privateBytes),
                    Mb(last.privateBytes - m_first.privateBytes), kAimMb);
        std::printf("  decoded picture bytes after the first page %.2f MB, after the %dth %.2f MB: %+.2f MB\n",
                    Mb(m_first.pictureBytes), kPages, Mb(last.pictureBytes),
                    Mb(last.pictureBytes - m_first.pictureBytes));
        Finish();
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
