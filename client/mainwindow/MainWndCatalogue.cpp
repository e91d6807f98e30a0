// The all-games page: one tile per category with its picture, the search,
// and the add-my-game mode of a tile click.

#include "mainwindow/MainWnd.h"

#include <memory>
#include <string>

#include "services/CatalogueWorkers.h"
#include "services/ImageCache.h"
#include "services/SessionData.h"
#include "services/WindowCalls.h"

#include "controls/ButtonUI.h"
#include "controls/LabelUI.h"
#include "core/ContainerUI.h"
#include "core/TabLayoutUI.h"

using namespace CalUI;

namespace {

constexpr WCHAR kTileLayout[] = L"all_game_tilelayout";
constexpr DWORD kTileNameColour = 0xFFFFFFFF;
constexpr DWORD kTileServerColour = 0xFFA1A1A1;
constexpr int kTileServerFont = 2;

template <class Control>
Control* AddFloatChild(CContainerUI* parent, LPCWSTR pos)
{
    auto* child = new Control;
    child->SetAttribute(L"float", L"true");
    child->SetAttribute(L"pos", pos);
    parent->Add(child);
    return child;
}

}  // namespace

void CMainWnd::SelectMainPage(MainPage page)
{
    if (CControlUI* tab = m_manager.FindControl(L"maintable"))
        static_cast<CTabLayoutUI*>(tab)->SelectItem(static_cast<int>(page), true);
}

CControlUI* CMainWnd::FindControl(LPCWSTR name) { return m_manager.FindControl(name); }

bool CMainWnd::IsAllGamesLoading() const { return m_tileBatches.IsLoading(); }

bool CMainWnd::IsAddMyGameMode() const { return m_signedIn.addMyGameMode; }
void CMainWnd::SetAddMyGameMode(bool on) { m_signedIn.addMyGameMode = on; }

void CMainWnd::OnCategoryListReply(UINT_PTR categories, UINT_PTR)
{
    CategoryListPtr list(reinterpret_cast<CategoryList*>(categories));
    auto* tiles = static_cast<CContainerUI*>(m_manager.FindControl(kTileLayout));
    // A list that comes while the tiles still wait for pictures is dropped
    // with its records; the tiles keep theirs.
    if (!list || tiles == nullptr || m_tileBatches.IsLoading())
        return;
    // The old tiles go before their batch: the release lets go only of the
    // pictures that nothing shows, and tiles still standing show theirs, which
    // then stayed in the window's table for good.
    m_tiles.ForgetAll();
    tiles->RemoveAll();
    m_tileBatches.ReleaseFinished();
    if (list->empty())
        return;
    auto holder = std::make_shared<OwnedListRef<CategoryInfo>>();
    holder->list = list.get();
    CategoryList* records = list.release();
    // The batch counts as loading from now on: a newer list waits for it.
    m_tileBatches.Add(records, holder);
    PendingPlacement placement;
    placement.count = records->size();
    placement.placeOne = [this, tiles, records](size_t index) { AddCategoryTile(tiles, (*records)[index]); };
    placement.placedAll = [this, tiles = holder.get()] { StartTilePictures(tiles); };
    placement.dropped = [this, records] { m_tileBatches.FinishUnwalked(records); };
    PlaceInSteps(Placement::kCategoryTiles, std::move(placement));
}

// The tiles answered a request of the ended session (every category, or its
// user's search): the next sign-in asks for its own, and their pictures
// still coming hold up none of its lists.
void CMainWnd::ClearTiles()
{
    m_tileBatches.RetireUnfinished();
    DropPlacement(Placement::kCategoryTiles);
    m_tiles.ForgetAll();
    if (auto* tiles = static_cast<CContainerUI*>(m_manager.FindControl(kTileLayout)))
        tiles->RemoveAll();
}

void CMainWnd::StartTilePictures(OwnedListRef<CategoryInfo>* tiles)
{
    if (m_threads.StartThread(&CacheCategoryImagesThread<g_mainWnd>, tiles) == 0) {
        // No picture will come: the tiles keep their empty pictures and the
        // page must not wait for them.
        m_tileBatches.FinishNewest();
        EnableSearch();
    }
    WaitWhileLoading(WaitMode::AllGames);
}

void CMainWnd::AddCategoryTile(CContainerUI* tiles, CategoryInfo* category)
{
    auto* tile = new CContainerUI;
    tile->SetTag(reinterpret_cast<UINT_PTR>(category));
    tiles->Add(tile);
    m_tiles.Note(tile);
    AddFloatChild<CControlUI>(tile, L"0,0,139,199");
    auto* name = AddFloatChild<CLabelUI>(tile, L"0,209,139,229");
    name->SetTextColor(kTileNameColour);
    name->SetLiteralText(category->name.c_str());
    auto* server = AddFloatChild<CLabelUI>(tile, L"0,229,139,249");
    server->SetTextColor(kTileServerColour);
    server->SetFont(kTileServerFont);
    server->SetLiteralText(category->server.c_str());
    server->SetLiteralToolTip(category->server.c_str());
    AddFloatChild<CButtonUI>(tile, L"0,0,139,251")->SetName(L"game_category_btn");
}

void CMainWnd::OnAllGamesTileImageReady(UINT_PTR holder, UINT_PTR index)
{
    const CategoryList* list = reinterpret_cast<OwnedListRef<CategoryInfo>*>(holder)->list;
    if (!m_tileBatches.Contains(list) || index >= list->size())
        return;
    const CategoryInfo* category = (*list)[index];
    NoteServerPicture(category->local_big_icon, CSessionData::GetDefaultCategoryBigIcon());
    if (auto* tile = static_cast<CContainerUI*>(m_tiles.Find(category)))
        tile->GetItemAt(0)->SetBkImage(category->local_big_icon.c_str());
    if (m_tileBatches.FinishIfLast(list, index))
        EnableSearch();
}

void CMainWnd::EnableSearch()
{
    for (LPCWSTR name : {L"search_key", L"search_game_btn"}) {
        if (CControlUI* control = m_manager.FindControl(name))
            control->SetEnabled(true);
    }
}

void CMainWnd::WaitWhileLoading(WaitMode mode)
{
    auto stillLoading = [this, mode] { return mode == WaitMode::AllGames ? IsAllGamesLoading() : IsGamePageLoading(); };
    if (!stillLoading() || !IsAlive())
        return;
    CWaitWnd overlay(mode, stillLoading);
    overlay.RunOver(m_hWnd);
    if (overlay.TimeRanOut() && IsAlive())
        StopWaitingForPictures(mode);
}

void CMainWnd::SearchGames()
{
    CControlUI* box = m_manager.FindControl(L"search_key");
    if (box == nullptr || box->GetText().IsEmpty())
        return;
    SelectMainPage(MainPage::AllGames);
    // Only the newest search, or the list of every category that an emptied
    // box asked for since, may become the page.
    StartStampedWorker(NewRequest(RequestLine::kCategoryList), &SearchGamesCategoryThread<g_mainWnd>,
                       std::make_unique<std::wstring>(box->GetText().GetData()));
}

// An emptied search box brings every category back; the box emptied at the
// end of a session brings nothing.
void CMainWnd::OnTextChanged(const NotifyMsg& msg)
{
    if (!IsNotifyFrom(msg, L"search_key") || !msg.sender->GetText().IsEmpty() || !m_session.IsSignedIn())
        return;
    SelectMainPage(MainPage::AllGames);
    m_threads.StartThread(&GetGamesCategoryThread<g_mainWnd>, nullptr, {NewRequest(RequestLine::kCategoryList)});
}

bool CMainWnd::OnKeyDown(WPARAM key)
{
    CControlUI* focus = m_manager.GetFocus();
    if (key != VK_RETURN || focus == nullptr || focus->GetName() != L"search_key")
        return false;
    SearchGames();
    return true;
}

// The category is copied before the overlay's loop: a reply handled meanwhile
// may rebuild the tiles and free the sender.
void CMainWnd::OnCategoryTileClick(CControlUI* sender)
{
    CControlUI* tile = sender != nullptr ? sender->GetParent() : nullptr;
    const auto* record = tile != nullptr ? reinterpret_cast<const CategoryInfo*>(tile->GetTag()) : nullptr;
    if (record == nullptr)
        return;
    // The tile's pictures may still be coming.
    const CategoryInfo category = CopyListRecord(*record);
    const bool adding = IsAddMyGameMode();
    // An add goes to the user's own list: a click whose session ends while
    // it waits adds nothing to the next user's.
    const SessionScope session(*this);
    WaitWhileLoading(WaitMode::GamePage);
    if (!session.Holds())
        return;
    if (adding && !MyGamesHoldId(category.category_id))
        StartWorker(&AddOwnerGamesCategoryThread<g_mainWnd>,
                    std::make_unique<OwnCategoryAdd>(OwnCategoryAdd{category, g_sessionData.GetToken()}));
    QueueCall(this, &CMainWnd::OnOpenGamePage, std::make_unique<CategoryInfo>(category), 0);
}

void CMainWnd::OnAllGamesClick() { SelectMainPage(MainPage::AllGames); }

// The mode itself is set after the click, as after every click.
void CMainWnd::OnAddMyGameClick() { SelectMainPage(MainPage::AllGames); }

void CMainWnd::OnAllAppsClick() { SelectMainPage(MainPage::AllApps); }

bool CMainWnd::OnCatalogueClick(const NotifyMsg& msg)
{
    if (IsNotifyFrom(msg, L"game_category_btn"))
        OnCategoryTileClick(msg.sender);
    else if (IsNotifyFrom(msg, L"all_game_btn_exp"))
        OnAllGamesClick();
    else if (IsNotifyFrom(msg, L"add_my_game"))
        OnAddMyGameClick();
    else if (IsNotifyFrom(msg, L"all_apps_btn"))
        OnAllAppsClick();
    else if (IsNotifyFrom(msg, L"mygamelist_btn"))
        OnMyGameClick(msg.sender);
    else if (IsNotifyFrom(msg, L"search_game_btn"))
        SearchGames();
    else
        return false;
    return true;
}
