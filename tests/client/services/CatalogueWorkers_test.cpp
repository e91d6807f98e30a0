// The catalogue workers against the reference web service, with the results
// arriving on a real window that stands in for the main window.
#include "services/BuildSettings.h"
#include "services/CatalogueWorkers.h"
#include "services/FileUtil.h"
#include "services/ImageCache.h"
#include "services/Md5A.h"
#include "mainwindow/ShownPictureFormat.h"
#include "ProgramFolder.h"
#include "RecordingWnd.h"
#include "RefService.h"
#include "ScratchFolder.h"
#include "services/SessionData.h"
#include "services/TextConvert.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
// The workers below are instantiated on this variable. SetUp points it at the fixture's recording
// window, so the workers' results land there, and TearDown clears it.
CRecordingWnd* g_testMainWnd = nullptr;

// The service root that the picture addresses in the added-category test are built on.
const std::string kBase = std::string("https://") + CALVERIN_API_HOST;
const char kDemoToken[] = "5f0c2a9e7b1d4c38a6e2f9d1b0c7a345";
const char kCategoriesPath[] = "/Box/Game/getGamesCategory";
const char kSearchPath[] = "/Box/Game/searchGamesCategory";

// An add as the window starts it: with the token of the session signed in.
OwnCategoryAdd* AddOf(CategoryInfo category) { return new OwnCategoryAdd{std::move(category), kDemoToken}; }

// A journal entry keeps the reply body as a JSON text under "result". It is parsed here so the
// records can be compared with what the service sent.
Json::Value ParsedResult(const Json::Value& journalEntry)
{
    Json::Value value;
    ParseJsonText(journalEntry["result"].asString(), value);
    return value;
}

// Queues a fault for one reply on the path, with a count of 1, so the next worker run there
// receives the given text as its result.
void AddResultFault(const char* path, const std::string& text)
{
    Json::Value fault = RefService::Fault(path, "result");
    fault["text"] = text;
    fault["count"] = 1;
    RefService::AddFault(fault);
}

// Queues, for one reply, a refusal carrying the given code and message in place of the normal
// reply.
void AddCodeFault(const char* path, int code, const std::string& message)
{
    Json::Value fault = RefService::Fault(path, "code");
    fault["code"] = code;
    fault["message"] = message;
    fault["count"] = 1;
    RefService::AddFault(fault);
}

// The ids in list order, so order and content are checked together.
std::vector<std::wstring> IdsOf(const std::vector<CategoryInfo>& categories)
{
    std::vector<std::wstring> ids;
    for (const CategoryInfo& record : categories)
        ids.push_back(record.category_id);
    return ids;
}

class CatalogueWorkersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The service is reset before each test, so Journal(path)[0] is this test's first request
        // on that path.
        RefService::Reset();
        g_sessionData.SetToken(kDemoToken);
        // As the main window does.
        SetPictureFormatCheck(&ShownPictureFormat);
        g_testMainWnd = &m_window;
    }
    void TearDown() override
    {
        // Clearing the window pointer and the token keeps the next test from starting with this
        // test's session.
        g_testMainWnd = nullptr;
        g_sessionData.SetToken("");
    }

    // Runs the worker to its end and gives every call it queued.
    const CallLog& Run(CWindowMultiThreadManager::ThreadProc worker, void* param)
    {
        m_calls.clear();
        // A zero id means no thread was started.
        const DWORD id = m_window.Threads().StartThread(worker, param);
        EXPECT_NE(id, 0u);
        // While GetThreadProc still finds the thread, the window's queued calls are taken in short
        // waits. A last wait then catches a call queued just as the worker ended.
        while (m_window.Threads().GetThreadProc(id))
            m_window.WaitForCalls(SIZE_MAX, 20);
        m_window.WaitForCalls(SIZE_MAX, 50);
        // The reference is to m_calls, which the next Run clears. A test therefore copies whatever
        // it needs before running again, as picked is copied below.
        return m_calls;
    }

    ScopedProgramFolder m_programFolder;
    CallLog m_calls;
    // Declared after m_calls, so the pointer it is built with already refers to a constructed log.
    CRecordingWnd m_window{&m_calls};
};
}  // namespace

TEST_F(CatalogueWorkersTest, AllCategoriesArriveAsRecordsInReplyOrderWithTheStartNumber)
{
    // The 7 given as the worker's parameter must come back as the call's second value.
    const CallLog& calls = Run(&GetGamesCategoryThread<g_testMainWnd>, reinterpret_cast<void*>(7));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "OnCategoryListReply");
    EXPECT_EQ(calls[0].second, 7u);
    const Json::Value sent = ParsedResult(RefService::Journal(kCategoriesPath)[0]);
    ASSERT_EQ(calls[0].categories.size(), sent.size());
    EXPECT_EQ(IdsOf(calls[0].categories), (std::vector<std::wstring>{L"1", L"2", L"3", L"4"}));
    for (Json::ArrayIndex i = 0; i < sent.size(); ++i) {
        const CategoryInfo& record = calls[0].categories[i];
        EXPECT_EQ(WideToUtf8(record.name), sent[i]["name"].asString());
        EXPECT_EQ(WideToUtf8(record.server), sent[i]["server"].asString());
        EXPECT_EQ(record.icon, sent[i]["icon"].asString());
        EXPECT_EQ(record.big_icon, sent[i]["big_icon"].asString());
        EXPECT_EQ(record.slide_url, sent[i]["slide_url"].asString());
        EXPECT_EQ(record.slide_target_url, sent[i]["slide_target_url"].asString());
        EXPECT_EQ(record.logo, sent[i]["logo"].asString());
        EXPECT_EQ(record.bg_img, sent[i]["bg_img"].asString());
        // The list worker leaves every local picture path empty. Only an added category comes back
        // with cached pictures, as the last test shows.
        EXPECT_TRUE(record.local_icon.empty() && record.local_big_icon.empty() && record.local_slide.empty() &&
                    record.local_logo.empty() && record.local_bg.empty());
    }
    EXPECT_EQ(calls[0].categories[0].name, L"星海征途");
    EXPECT_EQ(calls[0].categories[0].server, L"电信一区");
}

TEST_F(CatalogueWorkersTest, CategoryListTextsOfEveryShape)
{
    struct Case
    {
        const char* text;
        // Ids of the list queued by the search; "failed" for the failure text,
        // nothing at all for no call.
        std::vector<std::wstring> ids;
        bool failed;
        bool silent;
    };
    const Case cases[] = {
        {"[]", {}, false, false},
        {R"([{"category_id": 12, "name": "甲"}, null, {"category_id": true}])", {L"12", L"", L"true"}, false, false},
        {R"({"b": {"category_id": "2"}, "a": {"category_id": "1"}})", {L"1", L"2"}, false, false},
        {"5", {}, false, false},
        {"null", {}, false, false},
        {R"([{"category_id": 1}, 7])", {}, true, false},
        {R"([{"category_id": 1}, [1]])", {}, true, false},
        {"not json", {}, false, true},
        {"", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AddResultFault(kSearchPath, c.text);
        const CallLog& search = Run(&SearchGamesCategoryThread<g_testMainWnd>, new std::wstring(L"x"));
        if (c.silent) {
            EXPECT_TRUE(search.empty());
        } else if (c.failed) {
            ASSERT_EQ(search.size(), 1u);
            EXPECT_EQ(search[0].handler, "OnCategoryListFailed");
            EXPECT_EQ(search[0].text, L"游戏分类列表搜索失败！");
        } else {
            ASSERT_EQ(search.size(), 1u);
            EXPECT_EQ(search[0].handler, "OnCategoryListReply");
            EXPECT_EQ(search[0].second, 0u);
            EXPECT_EQ(IdsOf(search[0].categories), c.ids);
        }

        // All categories: the same, except that an empty list is not reported.
        AddResultFault(kCategoriesPath, c.text);
        const CallLog& all = Run(&GetGamesCategoryThread<g_testMainWnd>, reinterpret_cast<void*>(1));
        // Unlike the search, the all-categories worker reports nothing for an empty list. For
        // example, "[]" gives one call from the search but none here.
        if (c.silent || (!c.failed && c.ids.empty()))
            EXPECT_TRUE(all.empty());
        else if (c.failed)
            EXPECT_EQ(all.at(0).text, L"游戏分类列表获取失败！");
        else
            EXPECT_EQ(IdsOf(all.at(0).categories), c.ids);
    }
}

TEST_F(CatalogueWorkersTest, MembersAreReadAsText)
{
    AddResultFault(kSearchPath, R"([{"name": false, "server": 12.5, "icon": [1], "logo": {"a": 1}, "bg_img": null}])");
    const CallLog& calls = Run(&SearchGamesCategoryThread<g_testMainWnd>, new std::wstring(L"x"));
    const CategoryInfo& record = calls.at(0).categories.at(0);
    // A boolean or number member becomes its text (false gives "false", 12.5 gives "12.5");
    // arrays, objects and null become empty.
    EXPECT_EQ(record.name, L"false");
    EXPECT_EQ(record.server, L"12.5");
    EXPECT_EQ(record.icon, "");
    EXPECT_EQ(record.logo, "");
    EXPECT_EQ(record.bg_img, "");
}

TEST_F(CatalogueWorkersTest, SearchTextTravelsEncodedAndFindsTheCategory)
{
    const CallLog& calls = Run(&SearchGamesCategoryThread<g_testMainWnd>, new std::wstring(L"星海 电信"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(IdsOf(calls[0].categories), std::vector<std::wstring>{L"1"});
    const Json::Value entry = RefService::Journal(kSearchPath)[0];
    // The keywords travel UTF-8 percent-encoded, with the space sent as "+".
    EXPECT_EQ(RefService::BodyValue(entry, "keywords"), "%E6%98%9F%E6%B5%B7+%E7%94%B5%E4%BF%A1");
    // The journal's sign_ok shows that the service accepted the request's signature.
    EXPECT_TRUE(entry["sign_ok"].asBool());
}

// The main window takes the lists ready: the worker reads them into records
// in list order, and gives each game and plug-in its installed look as
// config.ini and its install folder say (an accelerator's comes from its
// uninstall entry, which the test prefix lacks).
TEST_F(CatalogueWorkersTest, ListsReachTheMainWindowReadWithTheirInstalledLooks)
{
    const std::wstring config = g_sessionData.GetConfigIniPath();
    ScratchFolder installed;
    installed.WriteFile(L"game.exe", "MZ");
    // Both sections are marked installed with a folder holding game.exe, which is what gives them
    // their installed look.
    for (LPCWSTR section : {L"game_102", L"plugin_1001"}) {
        WritePrivateProfileStringW(section, L"installed", L"1", config.c_str());
        WritePrivateProfileStringW(section, L"install_path", installed.File(L"").c_str(), config.c_str());
    }
    // Marked, but its folder holds nothing.
    WritePrivateProfileStringW(L"game_101", L"installed", L"1", config.c_str());

    CategoryInfo category;
    category.category_id = L"1";
    category.name = L"星海征途";
    const CallLog& games = Run(&GetGamesThread<g_testMainWnd>, new CategoryInfo(category));
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].handler, "OnGameListReply");
    EXPECT_EQ(games[0].categories.at(0).name, L"星海征途");
    EXPECT_EQ(RefService::BodyValue(RefService::Journal("/Box/Game/getGames")[0], "category_id"), "1");
    EXPECT_EQ(games[0].reading, ListReading::kRead);
    ASSERT_EQ(games[0].games.size(), 2u);
    EXPECT_EQ(games[0].games[0].game_id, L"101");
    EXPECT_EQ(games[0].games[1].game_id, L"102");
    EXPECT_EQ(games[0].installed, (std::vector<bool>{false, true}));

    const CallLog& plugins = Run(&GetGamesPluginsThread<g_testMainWnd>, new std::wstring(L"1"));
    ASSERT_EQ(plugins.size(), 1u);
    EXPECT_EQ(plugins[0].handler, "OnPluginListReply");
    EXPECT_EQ(plugins[0].text, L"1");
    ASSERT_EQ(plugins[0].plugins.size(), 1u);
    EXPECT_EQ(plugins[0].plugins[0].plugins_id, L"1001");
    EXPECT_EQ(plugins[0].installed, std::vector<bool>{true});

    const CallLog& softwares = Run(&GetSoftwaresThread<g_testMainWnd>, reinterpret_cast<void*>(1));
    ASSERT_EQ(softwares.size(), 1u);
    EXPECT_EQ(softwares[0].handler, "OnJiasuqiListReply");
    EXPECT_EQ(softwares[0].second, 1u);
    ASSERT_EQ(softwares[0].programs.size(), 3u);
    EXPECT_EQ(softwares[0].programs[2].software_id, L"3");
    EXPECT_EQ(softwares[0].programs[2].type, 3);
    EXPECT_EQ(softwares[0].installed, (std::vector<bool>{false, false, false}));

    const CallLog& own = Run(&OwnerGamesCategoryThread<g_testMainWnd>, nullptr);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].handler, "OnMyGamesReply");
    EXPECT_EQ(RefService::BodyValue(RefService::Journal("/Box/Game/ownerGamesCategory")[0], "token"), kDemoToken);
    EXPECT_EQ(own[0].reading, ListReading::kRead);
    EXPECT_FALSE(own[0].categories.empty());

    // A null key deletes the whole section, so later tests see nothing installed.
    for (LPCWSTR section : {L"game_101", L"game_102", L"plugin_1001"})
        WritePrivateProfileStringW(section, nullptr, nullptr, config.c_str());
}

// However long a list, the worker reads no more of it than the count of its
// entries: one longer than the client reads reaches the main window as
// unreadable, without records, as a text that is no JSON does; an empty text
// stays an empty list.
TEST_F(CatalogueWorkersTest, ListsLongerThanTheClientReadsReachTheMainWindowUnreadable)
{
    struct Case
    {
        const char* path;
        std::function<void*()> param;
        CWindowMultiThreadManager::ThreadProc worker;
        // Only the own-category worker carries categories, so only its list is checked empty.
        bool ownCategories = false;
    };
    // Each param lambda makes a fresh object per run, since every Run hands its parameter to a new
    // worker.
    const Case cases[] = {
        {"/Box/Game/getGames", [] { return new CategoryInfo{L"1"}; }, &GetGamesThread<g_testMainWnd>},
        {"/Box/Game/getGamesPlugins", [] { return new std::wstring(L"1"); }, &GetGamesPluginsThread<g_testMainWnd>},
        {"/Box/Game/getSoftwares", [] { return nullptr; }, &GetSoftwaresThread<g_testMainWnd>},
        {"/Box/Game/ownerGamesCategory", [] { return nullptr; }, &OwnerGamesCategoryThread<g_testMainWnd>, true},
    };
    struct Reply
    {
        const char* what;
        Json::Value fault;
        ListReading reading;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Json::Value tooLong = RefService::Fault(c.path, "long_list_result");
        tooLong["entries"] = 1000000;
        Json::Value notJson = RefService::Fault(c.path, "result");
        notJson["text"] = "{not json";
        Json::Value empty = RefService::Fault(c.path, "empty_data");
        // A list a million entries long and a text that is not JSON both arrive as kUnreadable; an
        // empty text arrives as kEmpty. None of them carries records.
        for (const Reply& reply : {Reply{"a million entries", tooLong, ListReading::kUnreadable},
                                   Reply{"no JSON", notJson, ListReading::kUnreadable},
                                   Reply{"an empty text", empty, ListReading::kEmpty}}) {
            SCOPED_TRACE(reply.what);
            Json::Value fault = reply.fault;
            fault["count"] = 1;
            RefService::AddFault(fault);
            const CallLog& calls = Run(c.worker, c.param());
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].reading, reply.reading);
            EXPECT_TRUE(calls[0].games.empty());
            EXPECT_TRUE(calls[0].plugins.empty());
            EXPECT_TRUE(calls[0].programs.empty());
            if (c.ownCategories) {
                EXPECT_TRUE(calls[0].categories.empty());
            }
        }
    }
}

TEST_F(CatalogueWorkersTest, RefusalsPassTheServiceMessageAndUnreadableRepliesTheFixedText)
{
    struct Case
    {
        const char* path;
        std::function<void*()> param;
        CWindowMultiThreadManager::ThreadProc worker;
        const char* failedHandler;
        const wchar_t* fixedText;
        // Set only for the two own-category workers, the ones sent with the session's token.
        bool needsToken;  // the codes of an expired session drop it
    };
    const Case cases[] = {
        {kCategoriesPath, [] { return nullptr; }, &GetGamesCategoryThread<g_testMainWnd>, "OnCategoryListFailed",
         L"游戏分类列表获取失败！", false},
        {kSearchPath, [] { return new std::wstring(L"x"); }, &SearchGamesCategoryThread<g_testMainWnd>,
         "OnCategoryListFailed", L"游戏分类列表搜索失败！", false},
        {"/Box/Game/ownerGamesCategory", [] { return nullptr; }, &OwnerGamesCategoryThread<g_testMainWnd>,
         "OnMyGamesFailed", L"我的游戏分类列表获取失败！", true},
        {"/Box/Game/addOwnerGamesCategory", [] { return AddOf(CategoryInfo{L"2"}); },
         &AddOwnerGamesCategoryThread<g_testMainWnd>, "OnAddMyGameFailed", L"添加我的游戏分类列表失败！", true},
        {"/Box/Game/getGames", [] { return new CategoryInfo{L"1"}; }, &GetGamesThread<g_testMainWnd>,
         "OnGameListFailed", L"游戏列表获取失败！", false},
        {"/Box/Game/getGamesPlugins", [] { return new std::wstring(L"1"); }, &GetGamesPluginsThread<g_testMainWnd>,
         "OnPluginListFailed", L"插件列表获取失败！", false},
        {"/Box/Game/getSoftwares", [] { return nullptr; }, &GetSoftwaresThread<g_testMainWnd>, "OnJiasuqiListFailed",
         L"加速器列表获取失败！", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (int code : {10010, 10011, 10016}) {
            SCOPED_TRACE(code);
            AddCodeFault(c.path, code, "服务维护中");
            const CallLog& refused = Run(c.worker, c.param());
            // The session is dropped only by a worker that needs the token, and only for codes
            // other than 10010. For example, ownerGamesCategory with 10011 queues its failure and
            // then OnSessionExpired; getGames with 10011 queues only its failure.
            const bool drops = c.needsToken && code != 10010;
            ASSERT_EQ(refused.size(), drops ? 2u : 1u);
            EXPECT_EQ(refused[0].handler, c.failedHandler);
            EXPECT_EQ(refused[0].text, L"服务维护中");
            if (drops) {
                EXPECT_EQ(refused[1].handler, "OnSessionExpired");
            }
        }

        // A reply that is not JSON gives the worker's fixed failure text, not a service message.
        Json::Value fault = RefService::Fault(c.path, "not_json");
        fault["count"] = 1;
        RefService::AddFault(fault);
        const CallLog& unreadable = Run(c.worker, c.param());
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_EQ(unreadable[0].handler, c.failedHandler);
        EXPECT_EQ(unreadable[0].text, c.fixedText);
    }
}

TEST_F(CatalogueWorkersTest, OwnCategoryRequestsDropTheSessionOnlyForItsCodes)
{
    struct Case
    {
        int code;
        bool expires;
    };
    // 10011, 10013 and 10016 end the session; 10010 and 10017 do not. The same holds for both
    // own-category workers.
    for (const Case c :
         {Case{10010, false}, Case{10011, true}, Case{10013, true}, Case{10016, true}, Case{10017, false}}) {
        SCOPED_TRACE(c.code);
        AddCodeFault("/Box/Game/ownerGamesCategory", c.code, "登录已过期");
        const CallLog& own = Run(&OwnerGamesCategoryThread<g_testMainWnd>, nullptr);
        ASSERT_EQ(own.size(), c.expires ? 2u : 1u);
        EXPECT_EQ(own[0].handler, "OnMyGamesFailed");
        EXPECT_EQ(own[0].text, L"登录已过期");
        if (c.expires) {
            EXPECT_EQ(own[1].handler, "OnSessionExpired");
        }

        AddCodeFault("/Box/Game/addOwnerGamesCategory", c.code, "登录已过期");
        const CallLog& add = Run(&AddOwnerGamesCategoryThread<g_testMainWnd>, AddOf(CategoryInfo{L"2"}));
        ASSERT_EQ(add.size(), c.expires ? 2u : 1u);
        EXPECT_EQ(add[0].handler, "OnAddMyGameFailed");
        if (c.expires) {
            EXPECT_EQ(add[1].handler, "OnSessionExpired");
        }
    }
}

TEST_F(CatalogueWorkersTest, AddedCategoryComesBackWithItsPicturesCachedAndJoinsTheOwnList)
{
    const CallLog& all = Run(&GetGamesCategoryThread<g_testMainWnd>, nullptr);
    // Copied, because the next Run clears the log that all refers to.
    CategoryInfo picked = all.at(0).categories.at(1);
    picked.bg_img = kBase + "/files/category/nodigest";

    const CallLog& added = Run(&AddOwnerGamesCategoryThread<g_testMainWnd>, AddOf(picked));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].handler, "OnAddMyGameReply");
    const CategoryInfo& record = added[0].categories.at(0);
    EXPECT_EQ(record.category_id, picked.category_id);
    const std::string pictures[] = {picked.icon, picked.big_icon, picked.slide_url, picked.logo};
    const std::wstring local[] = {record.local_icon, record.local_big_icon, record.local_slide, record.local_logo};
    // Each of the four pictures is cached at the path CacheFile gives. The file name in its
    // address must equal the MD5 of the cached bytes plus ".png".
    for (size_t i = 0; i < 4; ++i) {
        const std::wstring name = GetFileNamePart(Utf8ToWide(pictures[i]));
        EXPECT_EQ(local[i], m_programFolder.CacheFile(pictures[i]));
        EXPECT_EQ(Utf8ToWide(CMd5A().GetFileMd5(local[i])) + L".png", name);
    }
    EXPECT_EQ(record.local_bg, L"/img/CategoryInfoBgIconDef.png");
    EXPECT_EQ(RefService::BodyValue(RefService::Journal("/Box/Game/addOwnerGamesCategory")[0], "category_id"), "2");
    // The token is the one the add was given.
    EXPECT_EQ(RefService::BodyValue(RefService::Journal("/Box/Game/addOwnerGamesCategory")[0], "token"),
              g_sessionData.GetToken());

    const CallLog& own = Run(&OwnerGamesCategoryThread<g_testMainWnd>, nullptr);
    bool found = false;
    for (const CategoryInfo& category : own.at(0).categories)
        found = found || category.category_id == L"2";
    EXPECT_TRUE(found);

    // An id the service does not list fails the add, with a text that is not empty.
    const CallLog& unknown = Run(&AddOwnerGamesCategoryThread<g_testMainWnd>, AddOf(CategoryInfo{L"99"}));
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].handler, "OnAddMyGameFailed");
    EXPECT_FALSE(unknown[0].text.empty());
}
