#pragma once
// The game catalogue for the main window: the category lists (all, search
// results, the user's own), adding a category to the user's own list, and the
// game, plug-in and accelerator lists. Every list is read, counted and parsed
// here, so that the main window takes only ready records: category lists as
// heap CategoryInfo records, the item lists with each item's installed look
// (ItemLists.h). Each run queues exactly one result call on the main window
// (the session-expiry call of the own-category workers comes on top), except
// that a category list text that is not JSON, and an empty list of all
// categories, queue nothing. The workers are started as
// &GetGamesCategoryThread<g_mainWnd> and so on (WindowCalls.h).

#include "services/ImageCache.h"
#include "services/ItemLists.h"
#include "services/ItemRecords.h"
#include "services/RequestProtocol.h"
#include "services/WindowCalls.h"

#include <memory>
#include <string>

// The texts of the sign-in's three requests when they get no readable answer.
inline constexpr wchar_t kCategoriesFailedText[] = L"游戏分类列表获取失败！";
inline constexpr wchar_t kOwnCategoriesFailedText[] = L"我的游戏分类列表获取失败！";
inline constexpr wchar_t kSoftwaresFailedText[] = L"加速器列表获取失败！";

// A category list with its records, until it is queued.
struct CategoryListDelete
{
    void operator()(CategoryList* list) const;
};
typedef std::unique_ptr<CategoryList, CategoryListDelete> CategoryListPtr;

// The records of a category list text in list order (the values of an object
// in the byte order of their keys; any other root gives an empty list). Null
// when the text is not JSON. Throws std::runtime_error for an element that is
// neither an object nor null, and for a list longer than kLongestList.
CategoryListPtr ParseCategoryList(const std::string& listText);

// The user's own categories as the main window takes them.
struct OwnCategories
{
    ListReading reading = ListReading::kUnreadable;  // unreadable also for an element of the wrong kind
    CategoryListPtr categories;                      // with kRead
};
OwnCategories ReadOwnCategories(const std::string& listText);

// What a catalogue request came to.
struct CatalogueOutcome
{
    enum class Kind
    {
        kSuccess,
        kRefused,     // the service's own failure code: message holds its text
        kUnreadable,  // message holds the worker's fixed text
        kSilent,      // a category list text that is not JSON: nothing to report
    };
    Kind kind = Kind::kUnreadable;
    std::wstring message;
    int code = 0;                // the service's code of a refusal
    std::string listText;        // the deciphered "data" of a list reply
    CategoryListPtr categories;  // of a category reply
};

// Sends one catalogue request; failureText stands for every unreadable reply,
// which is logged with its body.
CatalogueOutcome RequestListText(const char* path, const RequestParams& params, const wchar_t* failureText);
CatalogueOutcome RequestCategories(const char* path, const RequestParams& params, const wchar_t* failureText);
// The token is the one of the session that asked for the add.
CatalogueOutcome RequestAddOwnCategory(const std::wstring& categoryId, const std::string& token,
                                       const wchar_t* failureText);

// The failure call of every catalogue worker; the codes of an expired
// session are failures like any other here.
template <auto& MainWnd>
void QueueCatalogueFailure(const CatalogueOutcome& outcome, WindowHandler<WindowOf<MainWnd>> failed)
{
    QueueMessage(MainWnd, failed, 0, outcome.message);
}

// The requests that need the user's token answer for the session they were
// sent in: their refusal for an expired session also drops that session.
template <auto& MainWnd>
void QueueOwnCategoryFailure(const CatalogueOutcome& outcome, const CallStamp& stamp,
                             WindowHandler<WindowOf<MainWnd>> failed)
{
    QueueStampedMessage(MainWnd, stamp, failed, 0, outcome.message);
    if (outcome.kind == CatalogueOutcome::Kind::kRefused && IsSessionExpiredCode(outcome.code))
        QueueStampedCall(MainWnd, stamp, &WindowOf<MainWnd>::OnSessionExpired, 0, 0);
}

template <auto& MainWnd>
void QueueCategoryOutcome(CatalogueOutcome& outcome, UINT_PTR second, bool queueEmptyList)
{
    using Wnd = WindowOf<MainWnd>;
    if (outcome.kind == CatalogueOutcome::Kind::kSilent)
        return;
    if (outcome.kind != CatalogueOutcome::Kind::kSuccess)
        return QueueCatalogueFailure<MainWnd>(outcome, &Wnd::OnCategoryListFailed);
    if (outcome.categories->empty() && !queueEmptyList)
        return;
    QueueCall(MainWnd, &Wnd::OnCategoryListReply, std::move(outcome.categories), second);
}

// The game and plug-in list workers: (first, heap read list) on success,
// (first, message) on failure, so that the window knows whose list failed.
template <auto& MainWnd, class First, class List>
void QueueItemListOutcome(CatalogueOutcome& outcome, WindowHandler<WindowOf<MainWnd>> done,
                          WindowHandler<WindowOf<MainWnd>> failed, std::unique_ptr<First> first,
                          List (*read)(const std::string&))
{
    if (outcome.kind != CatalogueOutcome::Kind::kSuccess) {
        QueueCall(MainWnd, failed, std::move(first), std::make_unique<std::wstring>(outcome.message));
        return;
    }
    QueueCall(MainWnd, done, std::move(first), std::make_unique<List>(read(outcome.listText)));
}

// Parameter: an integer, passed on beside the list. An empty list is not
// reported.
template <auto& MainWnd>
void GetGamesCategoryThread(void* param)
{
    CatalogueOutcome outcome =
        RequestCategories("/Box/Game/getGamesCategory", {TimestampParam()}, kCategoriesFailedText);
    QueueCategoryOutcome<MainWnd>(outcome, reinterpret_cast<UINT_PTR>(param), false);
}

// Parameter: heap wide string with the search text, freed here.
template <auto& MainWnd>
void SearchGamesCategoryThread(void* param)
{
    const std::wstring keywords = *std::unique_ptr<std::wstring>(static_cast<std::wstring*>(param));
    CatalogueOutcome outcome =
        RequestCategories("/Box/Game/searchGamesCategory", {TextParam("keywords", keywords), TimestampParam()},
                          L"游戏分类列表搜索失败！");
    QueueCategoryOutcome<MainWnd>(outcome, 0, true);
}

// Parameter: none. Success queues (heap OwnCategories, 0). Every call
// belongs to the session the worker started in.
template <auto& MainWnd>
void OwnerGamesCategoryThread(void*)
{
    using Wnd = WindowOf<MainWnd>;
    const CallStamp stamp = WorkerStamp();
    CatalogueOutcome outcome =
        RequestListText("/Box/Game/ownerGamesCategory",
                        {TextParam("token", g_sessionData.GetToken()), TimestampParam()}, kOwnCategoriesFailedText);
    if (outcome.kind != CatalogueOutcome::Kind::kSuccess)
        return QueueOwnCategoryFailure<MainWnd>(outcome, stamp, &Wnd::OnMyGamesFailed);
    QueueStampedCall(MainWnd, stamp, &Wnd::OnMyGamesReply,
                     std::make_unique<OwnCategories>(ReadOwnCategories(outcome.listText)), 0);
}

// The parameter of an add to the user's own categories: the category and the
// token of the session that asked for it.
struct OwnCategoryAdd
{
    CategoryInfo category;
    std::string token;
};

// Parameter: heap OwnCategoryAdd, freed here. On success the category's
// pictures are cached and a copy of it goes to the main window. Every call
// belongs to the session the window started the worker in, and a worker that
// gets to run only once that session is over sends nothing: the add was
// another user's.
template <auto& MainWnd>
void AddOwnerGamesCategoryThread(void* param)
{
    using Wnd = WindowOf<MainWnd>;
    const CallStamp stamp = WorkerStamp();
    const std::unique_ptr<OwnCategoryAdd> add(static_cast<OwnCategoryAdd*>(param));
    if (g_sessionData.SessionNumber() != stamp.session)
        return;
    const CatalogueOutcome outcome =
        RequestAddOwnCategory(add->category.category_id, add->token, L"添加我的游戏分类列表失败！");
    if (outcome.kind != CatalogueOutcome::Kind::kSuccess)
        return QueueOwnCategoryFailure<MainWnd>(outcome, stamp, &Wnd::OnAddMyGameFailed);
    CacheCategoryImages(add->category);
    QueueStampedCall(MainWnd, stamp, &Wnd::OnAddMyGameReply, std::make_unique<CategoryInfo>(add->category), 0);
}

// Parameter: heap CategoryInfo, the chosen category, freed here. Queues
// (copy of the category, heap ReadItemList<GameInfo> or message).
template <auto& MainWnd>
void GetGamesThread(void* param)
{
    const CategoryInfo category = *std::unique_ptr<CategoryInfo>(static_cast<CategoryInfo*>(param));
    CatalogueOutcome outcome =
        RequestListText("/Box/Game/getGames", {TextParam("category_id", category.category_id), TimestampParam()},
                        L"游戏列表获取失败！");
    QueueItemListOutcome<MainWnd>(outcome, &WindowOf<MainWnd>::OnGameListReply, &WindowOf<MainWnd>::OnGameListFailed,
                                  std::make_unique<CategoryInfo>(category), &ReadGameList);
}

// Parameter: heap wide string with the category id, freed here. Queues
// (heap wide string with the id, heap ReadItemList<PluginInfo> or message).
template <auto& MainWnd>
void GetGamesPluginsThread(void* param)
{
    const std::wstring categoryId = *std::unique_ptr<std::wstring>(static_cast<std::wstring*>(param));
    CatalogueOutcome outcome = RequestListText(
        "/Box/Game/getGamesPlugins", {TextParam("category_id", categoryId), TimestampParam()}, L"插件列表获取失败！");
    QueueItemListOutcome<MainWnd>(outcome, &WindowOf<MainWnd>::OnPluginListReply,
                                  &WindowOf<MainWnd>::OnPluginListFailed, std::make_unique<std::wstring>(categoryId),
                                  &ReadPluginList);
}

// Parameter: the first-sign-in flag, passed on beside the heap
// ReadItemList<JiasuqiInfo>. The flag is the sign-in's: the calls belong to
// the session the window started the worker in.
template <auto& MainWnd>
void GetSoftwaresThread(void* param)
{
    using Wnd = WindowOf<MainWnd>;
    const CallStamp stamp = WorkerStamp();
    CatalogueOutcome outcome = RequestListText("/Box/Game/getSoftwares", {TimestampParam()}, kSoftwaresFailedText);
    if (outcome.kind != CatalogueOutcome::Kind::kSuccess)
        return QueueStampedMessage(MainWnd, stamp, &Wnd::OnJiasuqiListFailed, 0, outcome.message);
    QueueStampedCall(MainWnd, stamp, &Wnd::OnJiasuqiListReply,
                     std::make_unique<ReadItemList<JiasuqiInfo>>(ReadJiasuqiList(outcome.listText)),
                     reinterpret_cast<UINT_PTR>(param));
}
