// The picture cache against the reference web service's file store: pictures
// named by the digest of their content are fetched once and then served from
// "cache\" under the program folder; the batch workers fill their records and
// report each one to a real window.
// First: it brings libcurl's winsock2.h, which must come before windows.h.
#include "services/HttpClient.h"

#include "services/AppFolder.h"
#include "services/BuildSettings.h"
#include "services/FileUtil.h"
#include "services/ImageCache.h"
#include "services/Md5A.h"
#include "mainwindow/ShownPictureFormat.h"
#include "CanvasPictures.h"
#include "HeapUse.h"
#include "PngBuilder.h"
#include "ProgramFolder.h"
#include "RecordingWnd.h"
#include "RefService.h"
#include "ScratchFolder.h"
#include "TestPaths.h"
#include "services/TextConvert.h"
#include "services/UrlEncoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {
CRecordingWnd* g_testMainWnd = nullptr;

const std::string kBase = std::string("https://") + CALVERIN_API_HOST;

// A one-pixel PNG carrying the tag in a text chunk, which the decoder skips:
// pictures that differ in their tag differ in their digest. PNG because the
// cache keeps only the formats a service may send.
std::string PictureOf(const std::string& tag)
{
    const uint32_t grey = 0x404040ffu;
    PngBuilder png;
    png.Header(1, 1).Chunk("tEXt", "Comment" + std::string(1, '\0') + tag).ImageData(RgbaScanlines(1, 1, &grey)).End();
    return png.Bytes();
}

const std::string kPicture = PictureOf("unused content of a picture");

std::string DigestOf(const std::string& content) { return CMd5A().GetStringMd5(content); }

// A picture that the service answers at /files/NAME until the test's reset.
// The store takes any bytes where a fault's body takes only text; the names
// it refuses are ones the cache never asks for.
std::string ServePicture(const std::string& name, const std::string& content)
{
    if (!name.empty() && name != "..")
        RefService::AddFile(name, content);
    return kBase + "/files/" + name;
}

size_t RequestsFor(const std::string& url) { return RefService::Journal(url.substr(kBase.size())).size(); }

class ImageCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RefService::Reset();
        // As the main window does.
        SetPictureFormatCheck(&ShownPictureFormat);
        g_testMainWnd = &m_window;
    }
    void TearDown() override { g_testMainWnd = nullptr; }

    std::wstring CacheFile(const std::string& url, const wchar_t* extension = L".png") const
    {
        return m_programFolder.CacheFile(url, extension);
    }

    // Runs the worker over the batch until it has reported count records.
    void RunBatch(CWindowMultiThreadManager::ThreadProc worker, void* batch, size_t count)
    {
        m_calls.clear();
        ASSERT_NE(m_window.Threads().StartThread(worker, batch), 0u);
        ASSERT_TRUE(m_window.WaitForCalls(count));
    }

    ScopedProgramFolder m_programFolder;
    CallLog m_calls;
    CRecordingWnd m_window{&m_calls};
};

template <class Record>
struct Batch
{
    std::deque<Record*> list;
    std::vector<std::unique_ptr<Record>> records;

    Record& Add()
    {
        records.push_back(std::make_unique<Record>());
        list.push_back(records.back().get());
        return *records.back();
    }
};
}  // namespace

TEST_F(ImageCacheTest, CachedPictureIsUsedWithoutRequestAndAFileThatDoesNotMatchItsNameIsFetchedAgain)
{
    const std::string url = ServePicture(DigestOf(kPicture) + ".png", kPicture);
    const std::wstring cacheFile = CacheFile(url);

    EXPECT_EQ(CacheRemoteImage(url, UrlForm::kAsStored, L"/img/def.png"), cacheFile);
    EXPECT_EQ(ScratchFolder::ReadFile(cacheFile), kPicture);
    EXPECT_EQ(RequestsFor(url), 1u);

    EXPECT_EQ(CacheRemoteImage(url, UrlForm::kAsStored, L"/img/def.png"), cacheFile);
    EXPECT_EQ(RequestsFor(url), 1u);

    m_programFolder.WriteCacheFile(GetFileNamePart(Utf8ToWide(url)), "corrupt");
    EXPECT_EQ(CacheRemoteImage(url, UrlForm::kAsStored, L"/img/def.png"), cacheFile);
    EXPECT_EQ(ScratchFolder::ReadFile(cacheFile), kPicture);
    EXPECT_EQ(RequestsFor(url), 2u);
}

// A URL names a picture by the digest its file name starts with; a name
// whose stem is no lower-case digest names none: nothing is fetched and the
// record gets the default at once. A download that does not match its digest
// stays apart from the pictures until the next attempt replaces it.
TEST_F(ImageCacheTest, PicturesThatCannotBeHadGiveTheDefault)
{
    const std::string digest = DigestOf(kPicture);
    struct Case
    {
        const char* what;
        std::string path;    // after "/files/"
        std::string served;  // empty: the service has no such file
        size_t requests;     // of each attempt
        bool downloadStays;
    };
    const Case cases[] = {
        {"no dot in the name", digest, kPicture, 0, false},
        {"nothing after the last slash", "", kPicture, 0, false},
        {"only dots", "..", kPicture, 0, false},
        {"dots after a backslash", "x\\..", kPicture, 0, false},
        {"a device name", "CON.png", kPicture, 0, false},
        {"a device name in lower case", "nul.txt", kPicture, 0, false},
        {"an over-long name", std::string(252, 'a') + ".png", kPicture, 0, false},
        {"the digest in capitals", ChangeCase(true, digest) + ".png", kPicture, 0, false},
        {"a short plain stem", "logo.png", kPicture, 0, false},
        {"one digit short", digest.substr(1) + ".png", kPicture, 0, false},
        {"nothing before the first dot", ".png", kPicture, 0, false},
        {"content that does not match", DigestOf("other") + ".png", kPicture, 1, true},
        {"a file the service lacks", DigestOf("missing") + ".png", "", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefService::Reset();
        const std::string url = c.served.empty() ? kBase + "/files/" + c.path : ServePicture(c.path, c.served);
        EXPECT_EQ(CacheRemoteImage(url, UrlForm::kAsStored, L"/img/def.png"), L"/img/def.png");
        EXPECT_EQ(RequestsFor(url), c.requests);
        EXPECT_EQ(CacheRemoteImage(url, UrlForm::kAsStored, L"/img/def.png"), L"/img/def.png");
        EXPECT_EQ(RequestsFor(url), 2 * c.requests);
        if (c.requests) {
            EXPECT_FALSE(FileExists(CacheFile(url)));
            EXPECT_EQ(FileExists(m_programFolder.DownloadFile(url)), c.downloadStays);
            if (c.downloadStays) {
                EXPECT_EQ(ScratchFolder::ReadFile(m_programFolder.DownloadFile(url)), c.served);
            }
        }
    }
    // Nothing that was refused left a file of its own in the cache.
    size_t cached = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(g_appFolder + L"cache")))
        cached += entry.path().filename().string().find(digest) == std::string::npos ? 0 : 1;
    EXPECT_EQ(cached, 0u);
    EXPECT_EQ(CacheRemoteImage("", UrlForm::kAsStored, L"/img/def.png"), L"/img/def.png");
}

// What follows the digest in the service's name reaches no path: the
// picture is kept under the digest and the extension of the format its
// content has, whatever the name says (draw settings, another file, a
// stream), and a picture found under another format's name goes and is
// fetched again into its own.
TEST_F(ImageCacheTest, APictureIsKeptUnderItsDigestAndTheExtensionOfItsFormat)
{
    const std::string animation = ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\plain-animation.gif"));
    const std::string jpeg = ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\solid-blue.jpg"));
    ASSERT_FALSE(animation.empty());
    ASSERT_FALSE(jpeg.empty());
    struct Case
    {
        const char* what;
        const std::string& content;
        std::string tail;  // of the service's name, after the digest
        const wchar_t* extension;
        bool cachedUnderTheServicesName;  // before the look-up
    };
    const Case cases[] = {
        {"draw settings", kPicture,
         ".a='b' dest='-30000,-30000,30,30' source='0,0,1,1' xtiled='true' ytiled='true'.png", L".png", false},
        {"another file", kPicture, ".x' file='C:bk.png' res='1' restype='PNG' y='.png", L".png", false},
        {"a stream after the extension", kPicture, ".png:hidden", L".png", false},
        {"a name ending in a dot", kPicture, ".png.", L".png", false},
        {"several dots", kPicture, ".a_b.jpeg", L".png", false},
        {"a GIF named as a PNG", animation, ".png", L".gif", true},
        {"a JPEG named as a GIF", jpeg, ".gif", L".jpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefService::Reset();
        const std::string name = DigestOf(c.content) + c.tail;
        RefService::AddFile(UrlEncode(name), c.content);
        const std::string url = kBase + "/files/" + name;
        if (c.cachedUnderTheServicesName)
            m_programFolder.WriteCacheFile(Utf8ToWide(name), c.content);
        const std::wstring kept = CacheFile(url, c.extension);
        EXPECT_EQ(CacheRemoteImage(url, UrlForm::kPathEncoded, L"/img/def.png"), kept);
        EXPECT_EQ(ScratchFolder::ReadFile(kept), c.content);
        EXPECT_EQ(RefService::Journal("/files/" + UrlEncodePath(name)).size(), 1u);
        // The only file of the picture is the one of the program's name.
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(g_appFolder + L"cache")))
            files += entry.path().filename().string().find(DigestOf(c.content)) == 0 ? 1 : 0;
        EXPECT_EQ(files, 1u);
        std::filesystem::remove(kept);
    }
}

// A name of the cache may be a link to a file elsewhere, which Wine deletes
// when asked to delete the link, and which the link's name would show as
// the picture: nothing is deleted through it or read as the picture, and
// the picture is kept under its name all the same where it can be.
TEST_F(ImageCacheTest, ALinkInTheCacheTakesNothingElsewhereWithIt)
{
    const std::string digest = DigestOf(kPicture);
    const struct
    {
        const char* what;
        std::string target;  // the linked file's content
        const wchar_t* linked;
        bool shown;  // the picture, rather than the default
    } cases[] = {
        {"the picture's name, to another file", "the user's own file", L".png", true},
        {"the picture's name, to a file larger than any picture", std::string(kMaxPictureBytes + 1, 'x'), L".png",
         true},
        {"another format's name", "the user's own file", L".gif", true},
        {"the picture's name, to the picture", kPicture, L".png", true},
        {"the download's name", "the user's own file", L".download", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RefService::Reset();
        ScratchFolder elsewhere;
        const std::wstring target = elsewhere.WriteFile(L"own.dat", c.target);
        ASSERT_TRUE(m_programFolder.LinkCacheFileOnHost(Utf8ToWide(digest) + c.linked, HostPathOf(target)));
        const std::string url = ServePicture(digest + ".png", kPicture);

        const std::wstring path = CacheRemoteImage(url, UrlForm::kAsStored, L"/img/def.png");

        EXPECT_TRUE(ScratchFolder::ReadFile(target) == c.target) << "the linked file changed or went";
        if (c.shown) {
            EXPECT_EQ(path, CacheFile(url));
            EXPECT_TRUE(ScratchFolder::ReadFile(path) == kPicture);
        } else {
            EXPECT_EQ(path, L"/img/def.png");
        }
        for (const wchar_t* extension : {L".png", L".gif", L".download"}) {
            const std::wstring file = CacheFile(url, extension);
            if (ScratchFolder::ReadFile(file) == kPicture)
                DeleteFileW(file.c_str());
        }
    }
}

TEST_F(ImageCacheTest, IconWorkersFillEachRecordAndSecondRunMakesNoPictureRequest)
{
    // The demo games: two share one picture.
    const std::string shared = ServePicture(DigestOf(kPicture) + ".png", kPicture);
    const std::string own = ServePicture(DigestOf(PictureOf("own")) + ".png", PictureOf("own"));
    Batch<GameInfo> games;
    games.Add().icon = shared;
    games.Add().icon = own;
    games.Add().icon = shared;
    games.Add().icon = kBase + "/files/noextension";

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        for (auto& record : games.records)
            record->local_icon.clear();
        RunBatch(&CacheGameIconsThread<g_testMainWnd>, &games.list, 4);
        ASSERT_EQ(m_calls.size(), 4u);
        for (size_t index = 0; index < 4; ++index) {
            EXPECT_EQ(m_calls[index].handler, "OnGameIconReady");
            EXPECT_EQ(m_calls[index].first, reinterpret_cast<UINT_PTR>(&games.list));
            EXPECT_EQ(m_calls[index].second, index);
        }
        EXPECT_EQ(m_calls[0].text, CacheFile(shared));
        EXPECT_EQ(m_calls[1].text, CacheFile(own));
        EXPECT_EQ(m_calls[2].text, CacheFile(shared));
        EXPECT_EQ(m_calls[3].text, L"/img/GameIconDef.png");
        EXPECT_EQ(RequestsFor(shared), 1u);
        EXPECT_EQ(RequestsFor(own), 1u);
    }
}

TEST_F(ImageCacheTest, PluginAndAcceleratorIconsAreFetchedPathEncodedGameIconsAsStored)
{
    const std::string name = DigestOf(kPicture) + ".a_b.png";
    const std::string url = ServePicture(name, kPicture);
    const std::string encodedPath = "/files/" + DigestOf(kPicture) + ".a%5Fb.png";
    Batch<PluginInfo> plugins;
    plugins.Add().icon = url;
    RunBatch(&CachePluginIconsThread<g_testMainWnd>, &plugins.list, 1);
    EXPECT_EQ(m_calls[0].handler, "OnPluginIconReady");
    EXPECT_EQ(m_calls[0].text, CacheFile(url));
    EXPECT_EQ(RefService::Journal(encodedPath).size(), 1u);

    // Accelerators without a picture fall back by their id.
    Batch<JiasuqiInfo> accelerators;
    for (const wchar_t* id : {L"1", L"2", L"3", L"9"})
        accelerators.Add().software_id = id;
    accelerators.records[0]->icon = url;
    std::filesystem::remove(CacheFile(url));
    RunBatch(&CacheJiasuqiIconsThread<g_testMainWnd>, &accelerators.list, 4);
    EXPECT_EQ(m_calls[0].text, CacheFile(url));
    EXPECT_EQ(m_calls[1].text, L"/img/pellinor.png");
    EXPECT_EQ(m_calls[2].text, L"/img/tamsk.png");
    EXPECT_EQ(m_calls[3].text, L"/img/tamsk.png");
    EXPECT_EQ(m_calls[3].handler, "OnJiasuqiIconReady");
    EXPECT_EQ(RefService::Journal(encodedPath).size(), 2u);

    Batch<GameInfo> games;
    games.Add().icon = url;
    std::filesystem::remove(CacheFile(url));
    RunBatch(&CacheGameIconsThread<g_testMainWnd>, &games.list, 1);
    EXPECT_EQ(m_calls[0].text, CacheFile(url));
    // Game icons go as stored: the one request whose path is the plain name.
    size_t plain = 0;
    for (const Json::Value& entry : RefService::Journal("/files/" + name))
        plain += entry["path"].asString() == "/files/" + name ? 1 : 0;
    EXPECT_EQ(plain, 1u);
}

TEST_F(ImageCacheTest, CategoryWorkersReportEachRecordWithAllFivePictures)
{
    auto serve = [](const std::string& tag, const char* extension) {
        return ServePicture(DigestOf(PictureOf(tag)) + extension, PictureOf(tag));
    };
    const std::string big = serve("big", ".png");
    const std::string logo = serve("logo", ".jpg");
    Batch<CategoryInfo> categories;
    CategoryInfo& full = categories.Add();
    full.icon = serve("icon", ".png");
    full.big_icon = big;
    full.slide_url = serve("slide", ".png");
    full.slide_target_url = kBase + "/files/pages/x.html";
    full.logo = logo;
    full.bg_img = serve("bg", ".png");
    CategoryInfo& sparse = categories.Add();
    sparse.big_icon = big;
    sparse.logo = kBase + "/files/" + DigestOf("gone") + ".png";

    OwnedListRef<CategoryInfo> holder{&categories.list};
    RunBatch(&CacheCategoryImagesThread<g_testMainWnd>, &holder, 2);
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[0].handler, "OnAllGamesTileImageReady");
    EXPECT_EQ(m_calls[0].first, reinterpret_cast<UINT_PTR>(&holder));
    const CategoryInfo& first = m_calls[0].categories.at(0);
    EXPECT_EQ(first.local_icon, CacheFile(full.icon));
    EXPECT_EQ(first.local_big_icon, CacheFile(big));
    EXPECT_EQ(first.local_slide, CacheFile(full.slide_url));
    EXPECT_EQ(first.local_logo, CacheFile(logo));
    EXPECT_EQ(first.local_bg, CacheFile(full.bg_img));
    const CategoryInfo& second = m_calls[1].categories.at(0);
    EXPECT_EQ(second.local_icon, L"/img/CategoryInfoIconDef.png");
    EXPECT_EQ(second.local_big_icon, CacheFile(big));
    EXPECT_EQ(second.local_slide, L"/img/CategoryInfoSlideIconDef.png");
    EXPECT_EQ(second.local_logo, L"/img/CategoryInfoLogoIconDef.png");
    EXPECT_EQ(second.local_bg, L"/img/CategoryInfoBgIconDef.png");
    EXPECT_EQ(RequestsFor(big), 1u);

    RunBatch(&CacheMyGameImagesThread<g_testMainWnd>, &categories.list, 2);
    EXPECT_EQ(m_calls[1].handler, "OnMyGameIconReady");
    EXPECT_EQ(m_calls[1].second, 1u);
    EXPECT_EQ(m_calls[0].categories.at(0).local_logo, CacheFile(logo));
    EXPECT_EQ(RequestsFor(big), 1u);
    EXPECT_EQ(RequestsFor(logo), 1u);
}

TEST_F(ImageCacheTest, ClosingTheWindowEndsTheBatchBetweenPictures)
{
    // The service has no such file; it says so after a long delay.
    const std::string slow = kBase + "/files/" + DigestOf("slow") + ".png";
    Json::Value fault = RefService::Fault(slow.substr(kBase.size()), "slow");
    fault["seconds"] = 30;
    RefService::AddFault(fault);
    const std::string later = ServePicture(DigestOf("later") + ".png", "later");
    Batch<GameInfo> games;
    games.Add().icon = slow;
    games.Add().icon = later;
    {
        CallLog calls;
        CRecordingWnd closing(&calls);
        g_testMainWnd = &closing;
        ASSERT_NE(closing.Threads().StartThread(&CacheGameIconsThread<g_testMainWnd>, &games.list), 0u);
        while (RequestsFor(slow) == 0)
            Sleep(20);
    }
    EXPECT_TRUE(games.records[1]->local_icon.empty());
    EXPECT_EQ(RequestsFor(later), 0u);
}

TEST_F(ImageCacheTest, WorkersWantingTheSamePictureAtOnceFetchItOnce)
{
    // A picture of the demo catalogue, sent slowly the first time: in about two seconds.
    const std::string content = ScratchFolder::ReadFile(SourceTreePath(L"tests\\refservice\\files\\icons\\plugin.png"));
    ASSERT_FALSE(content.empty());
    const std::string url = kBase + "/files/icons/" + DigestOf(content) + ".png";
    Json::Value fault = RefService::Fault(url.substr(kBase.size()), "throttle");
    fault["rate"] = static_cast<Json::UInt>(content.size() / 2);
    fault["count"] = 1;
    RefService::AddFault(fault);
    Batch<GameInfo> games;
    games.Add().icon = url;
    Batch<PluginInfo> plugins;
    plugins.Add().icon = url;

    ASSERT_NE(m_window.Threads().StartThread(&CacheGameIconsThread<g_testMainWnd>, &games.list), 0u);
    ASSERT_NE(m_window.Threads().StartThread(&CachePluginIconsThread<g_testMainWnd>, &plugins.list), 0u);
    ASSERT_TRUE(m_window.WaitForCalls(2));
    EXPECT_EQ(m_calls[0].text, CacheFile(url));
    EXPECT_EQ(m_calls[1].text, CacheFile(url));
    EXPECT_EQ(RequestsFor(url), 1u);
}

// A picture's state lives only while its fetch runs or someone waits for it:
// a service that names its pictures anew all the time does not make the
// cache grow for the whole session.
TEST_F(ImageCacheTest, PicturesLookedUpLeaveNoStateBehind)
{
    // Valid cache files, found without a request as most pictures are.
    constexpr size_t kPictures = 1000;
    std::vector<std::string> urls;
    for (size_t i = 0; i < kPictures; ++i) {
        const std::string content = PictureOf("picture " + std::to_string(i));
        urls.push_back(kBase + "/files/" + DigestOf(content) + ".png");
        m_programFolder.WriteCacheFile(GetFileNamePart(Utf8ToWide(urls.back())), content);
    }
    // What the first look-up sets up once for the process stays.
    EXPECT_EQ(CacheRemoteImage(urls[0], UrlForm::kAsStored, L"/img/def.png"), CacheFile(urls[0]));
    const size_t before = HeapBytesInUse();
    size_t found = 0;
    for (const std::string& url : urls)
        found += CacheRemoteImage(url, UrlForm::kAsStored, L"/img/def.png") == L"/img/def.png" ? 0 : 1;
    const size_t after = HeapBytesInUse();
    EXPECT_EQ(found, kPictures);
    EXPECT_LT(after, before + kPictures * 16)
        << "grew by " << (static_cast<long long>(after) - static_cast<long long>(before)) / kPictures
        << " bytes a picture";
}

// A file whose name is the digest of its content is still no picture when it
// does not decode as one, when it is larger than any picture may be, or when
// its header declares more pixels or more decoding work than the picture
// limit allows: it goes from the cache (unread when it is too large) and the
// record gets the default. A plain animation is a picture.
TEST_F(ImageCacheTest, FilesThatMatchTheirNameButCannotBeShownAreDroppedForTheDefault)
{
    const std::string page = "<html><body>not a picture</body></html>";
    // Both start as a picture; the decoder reads no further than its pixel.
    std::string largest = PictureOf("");
    largest.resize(static_cast<size_t>(kMaxPictureBytes), 'x');
    const std::string oversized = largest + "x";
    // Tiny files whose headers declare more pixels than any picture may have.
    const std::string hugeGif = CanvasGif(4096, 4096);
    const std::string hugePng = GreyPng(4096, 4096);
    const std::string manyFrames = CanvasGif(1000, 1000, 40);
    // Seconds of decoding each in a few kilobytes.
    const std::string manyScans = ProgressiveJpeg(2048, 2048, 1000);
    const std::string overhanging = OverhangingGif(64, 64, 65535, 65535);
    const std::string animation = ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\plain-animation.gif"));
    struct Case
    {
        const char* what;
        const std::string& content;
        bool served;  // by the service; otherwise only in the cache
        bool kept;
        size_t requests;
    };
    const Case cases[] = {
        {"a page served under its digest", page, true, false, 1},
        {"a page found in the cache", page, false, false, 1},
        {"a cached picture larger than any", oversized, false, false, 1},
        {"a cached picture of the largest size", largest, false, true, 0},
        {"a cached GIF declaring 4096 x 4096", hugeGif, false, false, 1},
        {"a cached PNG declaring 4096 x 4096", hugePng, false, false, 1},
        {"a cached GIF of 40 frames of 1000 x 1000", manyFrames, false, false, 1},
        {"a progressive JPEG of 1000 scans", manyScans, true, false, 1},
        {"a GIF whose frame reaches 65535 x 65535 past its 64 x 64 canvas", overhanging, true, false, 1},
        {"a plain animation of 30 frames of 800 x 600", animation, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefService::Reset();
        const std::string name = DigestOf(c.content) + ".png";
        // The store takes any bytes; a fault's body only text.
        const std::string url =
            c.served ? RefService::AddFile(name, c.content)["url"].asString() : kBase + "/files/" + name;
        if (!c.served)
            m_programFolder.WriteCacheFile(Utf8ToWide(name), c.content);
        // Kept under the extension of its format.
        const std::wstring kept = CacheFile(url, &c.content == &animation ? L".gif" : L".png");
        EXPECT_EQ(CacheRemoteImage(url, UrlForm::kAsStored, L"/img/def.png"), c.kept ? kept : L"/img/def.png");
        EXPECT_EQ(FileExists(kept), c.kept);
        EXPECT_FALSE(FileExists(m_programFolder.DownloadFile(url)));
        EXPECT_EQ(RequestsFor(url), c.requests);
    }
}

// A picture host that stops sending holds a worker's batch only for a while:
// its record gets the default and the batch goes on.
TEST_F(ImageCacheTest, AWorkersFetchFromAHostThatStopsSendingEndsWithTheDefault)
{
    const std::string held =
        RefService::AddFile(DigestOf(PictureOf("held")) + ".png", PictureOf("held"))["url"].asString();
    Json::Value stall = RefService::Fault(held.substr(kBase.size()), "stall");
    stall["seconds"] = 900;
    RefService::AddFault(stall);
    const std::string after = ServePicture(DigestOf(PictureOf("after")) + ".png", PictureOf("after"));
    Batch<GameInfo> games;
    games.Add().icon = held;
    games.Add().icon = after;
    m_calls.clear();
    ASSERT_NE(m_window.Threads().StartThread(&CacheGameIconsThread<g_testMainWnd>, &games.list), 0u);
    ASSERT_TRUE(m_window.WaitForCalls(2, 120000));
    EXPECT_EQ(m_calls[0].text, L"/img/GameIconDef.png");
    EXPECT_EQ(m_calls[1].text, CacheFile(after));
}
