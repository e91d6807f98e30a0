// Replies that rebuild the tiles or the own-category entries while a click
// on one of them waits in the wait overlay, in the real main window signed in
// to the reference service by the demo user's saved token. The clicked
// control goes with the rebuild, yet the code that delivered its click goes
// on with it after the handler: it must be freed once, after that, and the
// click must still open the page it asked for. The heaps are checked, and a
// heap found damaged ends the program.

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ClientSettings.h"
#include "FailingCreate.h"
#include "ProcessWindows.h"
#include "RefService.h"
#include "ReleaseUnderWay.h"
#include "ScratchFolder.h"
#include "SkinPlaces.h"
#include "TestPaths.h"
#include "ThreadTimerAction.h"
#include "core/ContainerUI.h"
#include "core/DelegateList.h"
#include "core/TabLayoutUI.h"
#include "mainwindow/MainWnd.h"
#include "services/AppFolder.h"
#include "services/CatalogueWorkers.h"
#include "services/ItemRecords.h"
#include "services/Md5A.h"
#include "services/TextConvert.h"

using namespace CalUI;

namespace {

const char kDemoToken[] = "5f0c2a9e7b1d4c38a6e2f9d1b0c7a345";

// Where the service serves a shipped picture, named as the cache keeps it.
std::string ServedPicture(const std::wstring& shipped, const std::string& folder)
{
    const std::wstring file = SourceTreePath(L"tests\\refservice\\files\\" + shipped);
    return "/files/" + folder + "/" + CMd5A().GetFileMd5(file) + ".png";
}

POINT CentreOf(const RECT& rc) { return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

// The clicked control's end: how often it was destroyed, and whether that
// came while the main window still handled the release that clicked it.
struct Fate
{
    bool OnDestroy(void*)
    {
        ++destructions;
        destroyedUnderWay = destroyedUnderWay || release->Depth() > 0;
        return true;
    }
    const ReleaseUnderWay* release = nullptr;
    int destructions = 0;
    bool destroyedUnderWay = false;
};

class MainWndRepliesDuringClicks : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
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
        // 星海征途's game page keeps loading its row icons for a while, so a
        // click that opens another page waits in the overlay meanwhile.
        for (const wchar_t* icon : {L"icons\\xinghai.png", L"icons\\xinghai_test.png"}) {
            Json::Value slow = RefService::Fault(ServedPicture(icon, "icons"), "slow");
            slow["seconds"] = 2.0;
            RefService::AddFault(slow);
        }
        window = std::make_unique<CMainWnd>();
        ASSERT_NE(window->Create(nullptr, L"Calverin", 0x96CF0000, 0, 0, 0, 0, 0, nullptr), nullptr);
        window->CenterWindow();
    }

    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\calverin"); }

    HWND Handle() const { return window->GetWindowHandle(); }
    CControlUI* Control(LPCWSTR name) const { return window->FindControl(name); }
    CContainerUI* List(LPCWSTR name) const { return static_cast<CContainerUI*>(Control(name)); }
    CControlUI* TileButton(int index) const
    {
        return static_cast<CContainerUI*>(List(L"all_game_tilelayout")->GetItemAt(index))->GetItemAt(3);
    }
    void Click(CControlUI* control) { PostClick(Handle(), CentreOf(control->GetPos())); }

    void Then(std::function<bool()> ready, std::function<void()> action, DWORD limitMs = 30000)
    {
        RunFromTheLoopWhen(
            ready, action,
            [this] {
                ADD_FAILURE() << "a step never came";
                window->Close(0);
            },
            limitMs);
    }

    // Opens 星海征途's page from its tile once the tiles have their
    // pictures, then runs `action` while that page still loads its icons.
    void WhileTheFirstPageLoads(std::function<void()> action)
    {
        Then([this] { return Control(L"search_key")->IsEnabled(); },
             [this, action] {
                 // The tiles were built just now: clicked once laid out.
                 RunFromTheLoopIn(500, [this, action] {
                     Click(TileButton(0));
                     Then([this] { return List(L"game_list")->GetCount() > 0 && window->IsGamePageLoading(); }, action);
                 });
             });
    }

    // Shows the wide navigation over the narrow one, then runs `action`.
    void WithTheWideNavigation(std::function<void()> action)
    {
        const POINT narrow = CentreOf(Control(L"small_nav_layout")->GetPos());
        PostMessageW(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(narrow.x, narrow.y));
        RunFromTheLoopIn(300, action);
    }

    // Which categories' game lists were asked for, in order.
    static std::string GameListsAsked()
    {
        std::string ids;
        for (const Json::Value& entry : RefService::Journal("/Box/Game/getGames"))
            ids += RefService::BodyValue(entry, "category_id");
        return ids;
    }

    static std::string archive;
    ScratchFolder folder;
    std::unique_ptr<CMainWnd> window;
};

std::string MainWndRepliesDuringClicks::archive;

// A search that finds nothing empties the tile page while the clicked tile
// waits for the first page: the tile and its button go.
TEST_F(MainWndRepliesDuringClicks, ASearchReplyEmptyingTheTilesDuringATilesClick)
{
    std::unique_ptr<ReleaseUnderWay> release;
    Fate fate;
    bool overlaySeen = false;
    WhileTheFirstPageLoads([&] {
        WithTheWideNavigation([&] {
            Click(Control(L"all_game_btn_exp"));
            Then([this] { return static_cast<CTabLayoutUI*>(Control(L"maintable"))->GetSelectedIndex() == 1; },
                 [&] {
                     release = std::make_unique<ReleaseUnderWay>(Handle());
                     fate.release = release.get();
                     CControlUI* button = TileButton(1);
                     button->AddHook(UIHook::Destroy, CDelegate<Fate, Fate>(&fate, &Fate::OnDestroy));
                     Click(button);
                     Then([] { return VisibleWindowOf(GetCurrentProcessId(), L"CWaitWnd") != nullptr; },
                          [&] {
                              overlaySeen = true;
                              window->PostMsg(Handle(), &CMainWnd::OnCategoryListReply,
                                              reinterpret_cast<UINT_PTR>(new CategoryList), 1);
                              Then([&] { return GameListsAsked() == "12"; },
                                   [&] { RunFromTheLoopIn(300, [&] { window->Close(0); }); });
                          });
                 });
        });
    });
    window->ShowModal();
    release.reset();
    EXPECT_TRUE(overlaySeen);
    EXPECT_EQ(List(L"all_game_tilelayout")->GetCount(), 0);
    EXPECT_EQ(fate.destructions, 1);
    EXPECT_FALSE(fate.destroyedUnderWay) << "the button went while its click was being delivered";
    EXPECT_EQ(GameListsAsked(), "12");
    EXPECT_TRUE(ProcessHeapsAreWhole());
}

// The user's own categories come again while the clicked entry waits for the
// first page: both lists are rebuilt, the entry goes.
TEST_F(MainWndRepliesDuringClicks, AnOwnCategoryReplyRebuildingTheEntriesDuringAnEntrysClick)
{
    std::unique_ptr<ReleaseUnderWay> release;
    Fate fate;
    bool overlaySeen = false;
    std::string ownReply;
    auto ownListReady = [this] {
        CContainerUI* wide = List(L"mygamelist_expand");
        if (wide->GetCount() < 3)
            return false;
        for (int i = 0; i + 1 < wide->GetCount(); ++i) {
            if (reinterpret_cast<const CategoryInfo*>(wide->GetItemAt(i)->GetTag())->local_icon.empty())
                return false;
        }
        return true;
    };
    Then(ownListReady, [&] {
        ownReply = RefService::Journal("/Box/Game/ownerGamesCategory")[0]["result"].asString();
        WhileTheFirstPageLoads([&] {
            WithTheWideNavigation([&] {
                release = std::make_unique<ReleaseUnderWay>(Handle());
                fate.release = release.get();
                CControlUI* entry = List(L"mygamelist_expand")->GetItemAt(1);
                entry->AddHook(UIHook::Destroy, CDelegate<Fate, Fate>(&fate, &Fate::OnDestroy));
                const std::string id = WideToUtf8(reinterpret_cast<const CategoryInfo*>(entry->GetTag())->category_id);
                Click(entry);
                Then([] { return VisibleWindowOf(GetCurrentProcessId(), L"CWaitWnd") != nullptr; },
                     [&, id] {
                         overlaySeen = true;
                         window->PostMsg(Handle(), &CMainWnd::OnMyGamesReply,
                                         reinterpret_cast<UINT_PTR>(new OwnCategories(ReadOwnCategories(ownReply))), 0);
                         Then([&, id] { return GameListsAsked() == "1" + id; },
                              [&] { RunFromTheLoopIn(300, [&] { window->Close(0); }); });
                     });
            });
        });
    });
    window->ShowModal();
    release.reset();
    EXPECT_TRUE(overlaySeen);
    EXPECT_EQ(fate.destructions, 1);
    EXPECT_FALSE(fate.destroyedUnderWay) << "the entry went while its click was being delivered";
    EXPECT_EQ(GameListsAsked().size(), 2u);
    EXPECT_TRUE(ProcessHeapsAreWhole());
}

}  // namespace
