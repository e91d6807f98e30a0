// The game page of one category: its three pictures, its title and the
// request of its lists, opened from a tile or from the user's own category.

#include "mainwindow/MainWnd.h"

#include <memory>
#include <string>

#include "services/CatalogueWorkers.h"
#include "services/ImageCache.h"
#include "services/SessionData.h"
#include "services/TextConvert.h"

#include "controls/AnimationUI.h"
#include "core/ContainerUI.h"
#include "core/TabLayoutUI.h"

using namespace CalUI;

bool CMainWnd::IsGamePageLoading() const { return m_gameIcons.IsLoading() || m_pluginIcons.IsLoading(); }

void CMainWnd::OnOpenGamePage(UINT_PTR category, UINT_PTR)
{
    const std::unique_ptr<CategoryInfo> posted(reinterpret_cast<CategoryInfo*>(category));
    if (!posted)
        return;
    // The page's pictures go only to the page: the tile's record stays as its
    // batch left it.
    ShowGamePage(*posted, CSessionData::GetDefaultCategoryIcon());
}

// The entry's record is copied before the overlay's loop: a reply handled
// meanwhile may rebuild the entries and free their records.
void CMainWnd::OnMyGameClick(CControlUI* sender)
{
    auto* record = sender != nullptr ? reinterpret_cast<CategoryInfo*>(sender->GetTag()) : nullptr;
    std::unique_ptr<CategoryInfo> page =
        record != nullptr ? std::make_unique<CategoryInfo>(CopyListRecord(*record)) : nullptr;
    // The entry is the signed-in user's own: a click whose session ends while
    // it waits opens no page for the next user.
    const SessionScope session(*this);
    WaitWhileLoading(WaitMode::GamePage);
    if (!session.Holds())
        return;
    SelectMainPage(MainPage::Game);
    if (!page)
        return;
    ShowGamePage(*page, CSessionData::GetDefaultCategoryLogoIcon());
    // A reply handled in the overlay's loop may have rebuilt the entries and
    // freed their records: the record is to take the pictures only while the
    // entry (whole until its click is over) is still listed.
    auto* entries = static_cast<CContainerUI*>(m_manager.FindControl(L"mygamelist_expand"));
    if (entries != nullptr && entries->GetItemIndex(sender) >= 0)
        m_pagePictures.ownRecord = record;
}

void CMainWnd::ShowGamePage(const CategoryInfo& category, const std::wstring& logoDefault)
{
    SelectMainPage(MainPage::Game);
    if (CControlUI* games = m_manager.FindControl(L"game_opt"))
        games->SetAttribute(L"selected", L"true");
    if (CControlUI* tab = m_manager.FindControl(L"game_child_page_tab"))
        static_cast<CTabLayoutUI*>(tab)->SelectItem(0, true);
    // The page's lists answer this opening only: a page opened later
    // replaces it, and what came for this one is dropped then.
    StartStampedWorker(NewRequest(RequestLine::kGamePage), &GetGamesThread<g_mainWnd>,
                       std::make_unique<CategoryInfo>(category));

    // The slide link goes out only through the web-link opener.
    if (CControlUI* ads = m_manager.FindControl(L"game_ads_btn"))
        ads->SetUserData(Utf8ToWide(category.slide_target_url).c_str());

    // Each picture has a worker of its own: this thread never waits for a
    // picture host, nor one picture for another.
    m_pagePictures = GamePagePictures{m_pagePictures.page + 1, 0, nullptr, CategoryInfo()};
    m_pagePictures.paths.category_id = category.category_id;
    FetchPagePicture(PagePictureKind::kSlide, category.slide_url, CSessionData::GetDefaultCategorySlideIcon());
    FetchPagePicture(PagePictureKind::kLogo, category.logo, logoDefault);
    FetchPagePicture(PagePictureKind::kBackground, category.bg_img, CSessionData::GetDefaultCategoryBgIcon());
}

namespace {

// The slide plays its frames; the logo and background are stills.
ReadyImageKind DrawnKindOf(PagePictureKind kind)
{
    return kind == PagePictureKind::kSlide ? ReadyImageKind::kAnimation : ReadyImageKind::kStill;
}

std::wstring& LocalPathOf(CategoryInfo& category, PagePictureKind kind)
{
    switch (kind) {
    case PagePictureKind::kSlide:
        return category.local_slide;
    case PagePictureKind::kLogo:
        return category.local_logo;
    case PagePictureKind::kBackground:
        break;
    }
    return category.local_bg;
}

}  // namespace

CControlUI* CMainWnd::PagePictureControl(PagePictureKind kind)
{
    switch (kind) {
    case PagePictureKind::kSlide:
        return m_manager.FindControl(L"game_ads_btn");
    case PagePictureKind::kLogo:
        return m_manager.FindControl(L"game_pic");
    case PagePictureKind::kBackground:
        break;
    }
    return m_manager.FindControl(L"root");
}

// The default shows until the picture comes.
void CMainWnd::FetchPagePicture(PagePictureKind kind, const std::string& url, const std::wstring& defaultPath)
{
    LocalPathOf(m_pagePictures.paths, kind) = defaultPath;
    LocalPathOf(m_pagePictures.defaults, kind) = defaultPath;
    if (CControlUI* control = PagePictureControl(kind))
        ShowPagePicture(control, defaultPath);
    auto picture = std::make_unique<PagePicture>(PagePicture{m_pagePictures.page, kind, url, defaultPath, L""});
    if (StartWorker(&CachePagePictureThread<g_mainWnd>, std::move(picture)) != 0)
        ++m_pagePictures.coming;
}

void CMainWnd::OnPagePictureReady(UINT_PTR picture, UINT_PTR)
{
    const std::unique_ptr<PagePicture> ready(reinterpret_cast<PagePicture*>(picture));
    if (!ready || ready->page != m_pagePictures.page)
        return;
    LocalPathOf(m_pagePictures.paths, ready->kind) = ready->path;
    // Not noted as a picture of the list's default: the table holds one
    // stand-in for a picture, and the page's controls show their own.
    const bool failed = m_failedPictures.count({ready->path, DrawnKindOf(ready->kind)}) != 0;
    if (CControlUI* control = PagePictureControl(ready->kind))
        ShowPagePicture(control, failed ? ready->defaultPath : ready->path);
    if (--m_pagePictures.coming == 0 && m_pagePictures.ownRecord != nullptr)
        StorePagePictures(m_pagePictures.ownRecord, m_pagePictures.paths);
}

void CMainWnd::ShowPageDefaultsFor(const std::wstring& path, ReadyImageKind drawn)
{
    for (PagePictureKind kind : {PagePictureKind::kSlide, PagePictureKind::kLogo, PagePictureKind::kBackground}) {
        CControlUI* control = PagePictureControl(kind);
        if (control != nullptr && DrawnKindOf(kind) == drawn && control->GetBkImage().GetData() == path)
            ShowPagePicture(control, LocalPathOf(m_pagePictures.defaults, kind));
    }
}

bool CMainWnd::ArePagePicturesComing() const { return m_pagePictures.coming > 0; }

// The previous game's picture is decoded in the window's table (a
// background alone is 3.7 MB): it goes unless something else shows it.
void CMainWnd::ShowPagePicture(CControlUI* control, const std::wstring& path)
{
    const std::wstring previous = control->GetBkImage().GetData();
    if (auto* animation = static_cast<CGifAnimUI*>(control->GetInterface(L"GifAnim")))
        animation->SetAnimImage(path.c_str());
    else
        control->SetBkImage(path.c_str());
    LetGoPictures({previous});
}

// The record's batch worker writes the same fields while its batch loads:
// the page's paths wait for the batch's end. A record that is gone by now
// (a newer list replaced it) takes nothing; nor does another one made at its
// address since, which its category id tells apart.
void CMainWnd::StorePagePictures(CategoryInfo* record, const CategoryInfo& pictures)
{
    bool done = false;
    bool added = false;
    for (const auto& own : m_addedMyGames)
        added = added || own.get() == record;
    if (!added && !m_myGameBatches.Holds(record, done))
        return;
    if (record->category_id != pictures.category_id)
        return;
    if (!added && !done) {
        m_pendingPagePictures.emplace_back(record, pictures);
        return;
    }
    record->local_slide = pictures.local_slide;
    record->local_logo = pictures.local_logo;
    record->local_bg = pictures.local_bg;
}

void CMainWnd::ApplyPendingPagePictures(const CategoryList* finishedBatch)
{
    std::vector<std::pair<CategoryInfo*, CategoryInfo>> pending;
    pending.swap(m_pendingPagePictures);
    for (const auto& [record, pictures] : pending) {
        bool held = false;
        for (const CategoryInfo* category : *finishedBatch)
            held = held || category == record;
        if (held) {
            record->local_slide = pictures.local_slide;
            record->local_logo = pictures.local_logo;
            record->local_bg = pictures.local_bg;
        }
    }
}

// The title and the plug-in request; the game rows follow with the item
// lists.
void CMainWnd::OnGameListReply(UINT_PTR category, UINT_PTR readList)
{
    const std::unique_ptr<CategoryInfo> posted(reinterpret_cast<CategoryInfo*>(category));
    std::unique_ptr<ReadItemList<GameInfo>> list(reinterpret_cast<ReadItemList<GameInfo>*>(readList));
    if (!posted)
        return;
    if (CControlUI* title = m_manager.FindControl(L"game_name_lab"))
        title->SetLiteralText((posted->name + posted->server).c_str());
    StartStampedWorker(CurrentRequest(RequestLine::kGamePage), &GetGamesPluginsThread<g_mainWnd>,
                       std::make_unique<std::wstring>(posted->category_id));
    BuildGameRows(posted->category_id, std::move(list));
}

void CMainWnd::OnSelectChanged(const NotifyMsg& msg)
{
    int page = -1;
    if (IsNotifyFrom(msg, L"game_opt"))
        page = 0;
    else if (IsNotifyFrom(msg, L"plugin_opt"))
        page = 1;
    else if (IsNotifyFrom(msg, L"article_opt"))
        page = 2;
    CControlUI* tab = m_manager.FindControl(L"game_child_page_tab");
    if (page >= 0 && tab != nullptr)
        static_cast<CTabLayoutUI*>(tab)->SelectItem(page, true);
}
