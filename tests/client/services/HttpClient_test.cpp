// The HTTP client against the reference web service over real HTTPS on
// loopback, with the service's file store, journal and faults.
#include "services/HttpClient.h"

#include "services/BuildSettings.h"
#include "services/FileUtil.h"
#include "HeapUse.h"
#include "RefService.h"
#include "ScratchFolder.h"
#include "TestPaths.h"
#include "services/TextConvert.h"
#include "services/WindowMultiThreadManager.h"
#include "services/WriteLogFile.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
const std::string kBase = std::string("https://") + CALVERIN_API_HOST;

// A fault written as JSON text, with the fields its kind takes.
void AddFault(const std::string& json)
{
    Json::Value fault;
    ASSERT_TRUE(Json::Reader().parse(json, fault, false)) << json;
    RefService::AddFault(fault);
}

// Content without zero bytes, as the control interface takes it as a text body.
std::string MakeContent(size_t size, unsigned seed)
{
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245 + 12345;
        content[i] = static_cast<char>(1 + (seed >> 16) % 255);
    }
    return content;
}

// Puts a file into the service's store and gives its address.
std::string ServeFile(const std::string& name, const std::string& content)
{
    return RefService::AddFile(name, content)["url"].asString();
}

using RefService::Header;
using RefService::Journal;

class HttpClientTest : public testing::Test
{
protected:
    void SetUp() override { RefService::Reset(); }
    ScratchFolder m_folder;
};
}  // namespace

TEST_F(HttpClientTest, PostCarriesTheFixedHeadersThenTheExtraLinesAndReturnsStatusAndBody)
{
    CHttpClient client;
    ASSERT_TRUE(client.InitLibCurl(nullptr));
    const char* body = "a=1&b=%E4";
    client.SetPostData(body);
    std::string out;
    const int status = client.Request(kBase + "/plain/post", kHttpPostOrDefault, out,
                                      "Userid: 5\r\nClientuuid: abc\r\nx\r\n;Lang: zh-cn", L"");
    client.Close();

    // An error status is no transfer failure: the server's body comes back.
    EXPECT_EQ(status, 404);
    EXPECT_EQ(out, "not found");
    const Json::Value journal = Journal("/plain/post");
    ASSERT_EQ(journal.size(), 1u);
    const Json::Value& entry = journal[0];
    EXPECT_EQ(entry["method"].asString(), "POST");
    EXPECT_EQ(entry["body"].asString(), body);
    // libcurl sends the Host line first, wherever the list has it.
    EXPECT_EQ(Header(entry, "Host"), CALVERIN_API_HOST);
    std::vector<std::string> lines;
    for (const Json::Value& header : entry["headers"])
        if (header[0].asString() != "Host")
            lines.push_back(header[0].asString() + ": " + header[1].asString());
    const std::vector<std::string> expected = {
        "Accept: */*",
        "Accept-Language: zh-CN",
        "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
        "Accept-Encoding: gzip, deflate",
        "Connection: Keep-Alive",
        "Userid: 5",
        "Clientuuid: abc",
        "Lang: zh-cn",
    };
    // libcurl adds the body's own headers after the caller's.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
}

TEST_F(HttpClientTest, GzipAnswerArrivesDecodedAndATargetFileGetsExactlyTheBody)
{
    const std::string content = MakeContent(5000, 1);
    const std::string url = ServeFile("plain.bin", content);
    AddFault(R"({"path": "/files/plain.bin", "kind": "gzip", "count": 1})");
    const std::wstring target = m_folder.WriteFile(L"got.bin", "old content that must go");

    CHttpClient client;
    ASSERT_TRUE(client.InitLibCurl(nullptr));
    std::string out;
    EXPECT_EQ(client.Request(url, kHttpGet, out, nullptr, target), 200);
    EXPECT_TRUE(out.empty()) << "the file alone takes the body";
    EXPECT_EQ(ScratchFolder::ReadFile(target), content);
    EXPECT_EQ(Journal("/files/plain.bin")[0]["fault"].asString(), "gzip");
}

TEST_F(HttpClientTest, RequestsThatCannotBeMadeSayWhy)
{
    std::string out = "untouched";
    CHttpClient uninitialised;
    EXPECT_EQ(uninitialised.Request(kBase + "/plain/x", kHttpGet, out, nullptr, L""), 0);
    EXPECT_EQ(out, "InitLibCurl is not invoked");

    CHttpClient client;
    ASSERT_TRUE(client.InitLibCurl(nullptr));
    const std::wstring target = m_folder.WriteFile(L"stale.bin", "stale");
    out = "untouched";
    EXPECT_EQ(client.Request("", kHttpGet, out, nullptr, target), 0);
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES) << "the target goes even so";

    // Nothing listens on port 1.
    EXPECT_EQ(client.Request("https://127.0.0.1:1/x", kHttpGet, out, nullptr, L""), 0);
    EXPECT_EQ(out, curl_easy_strerror(CURLE_COULDNT_CONNECT));
}

TEST_F(HttpClientTest, SizeProbeFollowsRedirectsAndFailsOnErrorStatusesAndStalls)
{
    const std::string content = MakeContent(123457, 2);
    const std::string url = ServeFile("probe.bin", content);
    AddFault(R"({"path": "/files/moved.bin", "kind": "redirect", "location": ")" + url + R"("})");
    ServeFile("broken.bin", "x");
    AddFault(R"({"path": "/files/broken.bin", "kind": "status", "status": 500})");
    ServeFile("stalled.bin", content);
    // Answers long after the probe has given up.
    AddFault(R"({"path": "/files/stalled.bin", "kind": "slow", "seconds": 90, "count": 1})");

    struct Case
    {
        std::string url;
        int64_t size;
    };
    const Case cases[] = {
        {url, 123457},
        {kBase + "/files/moved.bin", 123457},
        {kBase + "/files/missing.bin", 0},
        {kBase + "/files/broken.bin", 0},
        {"https://127.0.0.1:1/nothing", 0},
        {kBase + "/files/stalled.bin", 0},
    };
    CHttpClient client;
    for (const Case& c : cases)
        EXPECT_EQ(client.GetRemoteFileSize(c.url), c.size) << c.url;
    EXPECT_EQ(Journal("/files/probe.bin")[0]["method"].asString(), "HEAD");
}

namespace {
struct Progress
{
    int64_t expected = -1;
    int64_t lastReceived = 0;
    int calls = 0;
    bool abortOnData = false;
};

bool RecordProgress(void* user, int64_t expected, int64_t received, double)
{
    auto* progress = static_cast<Progress*>(user);
    ++progress->calls;
    if (received > 0)
        progress->expected = expected;
    progress->lastReceived = received;
    return !(progress->abortOnData && received > 0);
}
}  // namespace

TEST_F(HttpClientTest, DownloadResumesFromTheLocalSizeAndReportsThisTransfersProgress)
{
    const std::string content = MakeContent(300000, 3);
    const std::string url = ServeFile("pkg.zip", content);
    const std::wstring local = m_folder.WriteFile(L"pkg.zip", content.substr(0, 1000));

    Progress progress;
    CHttpClient client;
    EXPECT_TRUE(client.DownloadFile(&progress, url.c_str(), local, &RecordProgress));
    EXPECT_TRUE(ScratchFolder::ReadFile(local) == content);
    EXPECT_EQ(Header(Journal("/files/pkg.zip")[0], "Range"), "bytes=1000-");
    EXPECT_EQ(progress.expected, 299000);
    EXPECT_EQ(progress.lastReceived, 299000);
}

// Megabytes that come fast are read far ahead into a buffer the connection
// keeps, where records straddle the end of every socket read; the package
// must still arrive byte for byte, and so must a resumed one.
TEST_F(HttpClientTest, APackageThatComesFastArrivesWholeThroughTheWideReadAhead)
{
    const std::string content = MakeContent(12 * 1024 * 1024 + 777, 11);
    const std::string url = ServeFile("fast.zip", content);
    for (const size_t alreadyHere : {size_t{0}, size_t{4097}}) {
        SCOPED_TRACE(alreadyHere);
        const std::wstring local = m_folder.WriteFile(L"fast.zip", content.substr(0, alreadyHere));
        Progress progress;
        CHttpClient client;
        EXPECT_TRUE(client.DownloadFile(&progress, url.c_str(), local, &RecordProgress));
        EXPECT_TRUE(ScratchFolder::ReadFile(local) == content);
        EXPECT_EQ(progress.lastReceived, static_cast<int64_t>(content.size() - alreadyHere));
    }
}

TEST_F(HttpClientTest, StoppedOrRefusedDownloadKeepsWhatItHadForALaterResume)
{
    const std::string content = MakeContent(200000, 4);
    const std::string url = ServeFile("slow.zip", content);
    const std::wstring local = m_folder.File(L"slow.zip");
    CHttpClient client;

    AddFault(R"({"path": "/files/slow.zip", "kind": "throttle", "rate": 20000, "count": 1})");
    Progress aborting;
    aborting.abortOnData = true;
    EXPECT_FALSE(client.DownloadFile(&aborting, url.c_str(), local, &RecordProgress));
    const std::string partial = ScratchFolder::ReadFile(local);
    ASSERT_GT(partial.size(), 0u);
    ASSERT_LT(partial.size(), content.size());
    EXPECT_TRUE(partial == content.substr(0, partial.size()));

    // An error answer adds nothing to the file.
    AddFault(R"({"path": "/files/slow.zip", "kind": "status", "status": 503, "count": 1})");
    Progress refused;
    EXPECT_FALSE(client.DownloadFile(&refused, url.c_str(), local, &RecordProgress));
    EXPECT_TRUE(ScratchFolder::ReadFile(local) == partial);
    EXPECT_FALSE(client.DownloadFile(&refused, (kBase + "/files/none.zip").c_str(), local, &RecordProgress));
    EXPECT_TRUE(ScratchFolder::ReadFile(local) == partial);

    Progress finishing;
    EXPECT_TRUE(client.DownloadFile(&finishing, url.c_str(), local, &RecordProgress));
    EXPECT_TRUE(ScratchFolder::ReadFile(local) == content);
    EXPECT_FALSE(client.DownloadFile(&finishing, "", local, &RecordProgress));
}

TEST_F(HttpClientTest, DownloadThatCannotBeStoredFails)
{
    // A small body stays in the file buffer until the file is closed.
    const std::wstring diskFull = FullDiskFileIn(m_folder, L"small.zip");
    ASSERT_FALSE(diskFull.empty());
    const std::string url = ServeFile("small.zip", MakeContent(100, 5));

    Progress progress;
    EXPECT_FALSE(CHttpClient().DownloadFile(&progress, url.c_str(), diskFull, &RecordProgress));
}

// A package server that stops sending ends the download as a broken
// transfer, with what arrived kept for the next start.
TEST_F(HttpClientTest, DownloadThatReceivesNothingForAMinuteFailsAndKeepsItsBytes)
{
    const std::string content = MakeContent(100000, 7);
    const std::string url = ServeFile("stops.zip", content);
    const std::wstring local = m_folder.WriteFile(L"stops.zip", content.substr(0, 1000));
    // Sends its body only long after the download must have given up.
    AddFault(R"({"path": "/files/stops.zip", "kind": "stall", "seconds": 200, "count": 1})");

    Progress progress;
    CHttpClient client;
    EXPECT_FALSE(client.DownloadFile(&progress, url.c_str(), local, &RecordProgress));
    EXPECT_TRUE(ScratchFolder::ReadFile(local) == content.substr(0, 1000));
    RefService::ClearFaults();
    EXPECT_TRUE(client.DownloadFile(&progress, url.c_str(), local, &RecordProgress));
    EXPECT_TRUE(ScratchFolder::ReadFile(local) == content);
}

TEST_F(HttpClientTest, DownloadToFileKeepsOnlyWhole2xxAnswersAndLogsTheOthers)
{
    g_logFile.SetLogPath(m_folder.File(L"log.txt"), 1024);
    const std::string content = MakeContent(40000, 5);
    const std::string url = ServeFile("pic.png", content);
    ServeFile("multi.png", "x");
    AddFault(R"({"path": "/files/multi.png", "kind": "raw", "status": 300, "body": "choices"})");
    ServeFile("cut.png", content);
    AddFault(R"({"path": "/files/cut.png", "kind": "truncate", "bytes": 20000})");

    struct Case
    {
        std::string url;
        bool kept;
        std::string content;
        const wchar_t* logged;
    };
    const Case cases[] = {
        {url, true, content, nullptr},
        {kBase + "/files/multi.png", false, "", L"cached.png,300"},
        // Cut off after a good status line: half a picture is no picture.
        {kBase + "/files/cut.png", false, "", L"cached.png,200"},
        {kBase + "/files/absent.png", false, "", L"cached.png,404"},
        {"https://127.0.0.1:1/absent.png", false, "", L"cached.png,0"},
    };
    bool overwrite = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::wstring local = m_folder.WriteFile(L"cached.png", "previous");
        EXPECT_EQ(DownloadToFile(c.url.c_str(), local.c_str(), overwrite), c.kept);
        EXPECT_EQ(FileExists(local), c.kept);
        EXPECT_TRUE(ScratchFolder::ReadFile(local) == c.content);
        if (c.logged) {
            const std::string log = ScratchFolder::ReadFile(m_folder.File(L"log.txt"));
            const std::wstring logText(reinterpret_cast<const wchar_t*>(log.data()), log.size() / 2);
            EXPECT_NE(logText.find(c.logged), std::wstring::npos);
        }
    }
    const std::string log = ScratchFolder::ReadFile(m_folder.File(L"log.txt"));
    const std::wstring logText(reinterpret_cast<const wchar_t*>(log.data()), log.size() / 2);
    EXPECT_NE(logText.find(L"/files/absent.png下载失败"), std::wstring::npos);
    g_logFile.SetLogPath(L"", 1024);

    // An existing file is kept when the caller does not overwrite.
    const std::wstring kept = m_folder.WriteFile(L"kept.png", "mine");
    bool keep = false;
    EXPECT_TRUE(DownloadToFile(url.c_str(), kept.c_str(), keep));
    EXPECT_EQ(ScratchFolder::ReadFile(kept), "mine");
}

namespace {
// The most of its memory that the process has ever had resident.
SIZE_T PeakResidentBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}
}  // namespace

// A picture goes to its file as it comes, up to the largest size a picture
// may have; a web-service reply, which is read whole, has a bound.
TEST_F(HttpClientTest, FileDownloadsKeepNothingInMemoryAndOversizedRepliesAreRefused)
{
    constexpr size_t kLargePicture = kMaxPictureBytes;
    AddFault(R"({"path": "/files/large.png", "kind": "large", "bytes": )" + std::to_string(kLargePicture) + "}");
    const std::wstring local = m_folder.File(L"large.png");
    const SIZE_T peakBefore = PeakResidentBytes();
    bool overwrite = true;
    EXPECT_TRUE(DownloadToFile((kBase + "/files/large.png").c_str(), local.c_str(), overwrite));
    const SIZE_T peakAfter = PeakResidentBytes();
    EXPECT_EQ(GetLocalFileSize(local), static_cast<int64_t>(kLargePicture));
    EXPECT_LT(peakAfter, peakBefore + 16 * 1024 * 1024) << "grew by " << (peakAfter - peakBefore) / 1024 << " KB";
    DeleteFileW(local.c_str());

    struct Case
    {
        size_t bytes;
        bool readable;
    };
    for (const Case c : {Case{1024 * 1024, true}, Case{16 * 1024 * 1024, false}}) {
        SCOPED_TRACE(c.bytes);
        AddFault(R"({"path": "/Box/big/reply", "kind": "large", "count": 1, "bytes": )" + std::to_string(c.bytes) +
                 "}");
        CHttpClient client;
        ASSERT_TRUE(client.InitLibCurl(nullptr));
        std::string out;
        EXPECT_EQ(client.Request(kBase + "/Box/big/reply", kHttpGet, out, nullptr, L""), 200);
        EXPECT_EQ(client.TransferFailed(), !c.readable);
        EXPECT_EQ(out.size(), c.readable ? c.bytes : std::strlen(curl_easy_strerror(CURLE_WRITE_ERROR)));
    }
}

// A picture is counted once decoded: a small gzip stream that decodes to more
// than any picture may hold is refused, and nothing of it stays on disk.
TEST_F(HttpClientTest, APictureThatDecodesLargerThanAnyPictureLeavesNoFile)
{
    struct Case
    {
        int64_t decodedBytes;
        bool kept;
    };
    for (const Case c :
         {Case{kMaxPictureBytes, true}, Case{kMaxPictureBytes + 1, false}, Case{4 * kMaxPictureBytes, false}}) {
        SCOPED_TRACE(c.decodedBytes);
        AddFault(R"({"path": "/files/packed.png", "kind": "gzip_large", "count": 1, "bytes": )" +
                 std::to_string(c.decodedBytes) + "}");
        const std::wstring local = m_folder.File(L"packed.png");
        bool overwrite = true;
        EXPECT_EQ(DownloadToFile((kBase + "/files/packed.png").c_str(), local.c_str(), overwrite), c.kept);
        EXPECT_EQ(GetLocalFileSize(local), c.kept ? c.decodedBytes : 0);
        DeleteFileW(local.c_str());
    }
}

// A host that redirects in a loop ends every kind of transfer after a few
// rounds, with the transfer failed, rather than at its time-out.
TEST_F(HttpClientTest, ARedirectLoopEndsEveryTransferAfterAFewRounds)
{
    AddFault(R"({"path": "/files/loop.bin", "kind": "redirect", "location": ")" + kBase + R"(/files/loop.bin"})");
    const std::string loop = kBase + "/files/loop.bin";
    const size_t mostRounds = 11;  // the first request and ten redirects

    CHttpClient client;
    ASSERT_TRUE(client.InitLibCurl(nullptr));
    std::string out;
    EXPECT_EQ(client.Request(loop, kHttpGet, out, nullptr, L""), 302);
    EXPECT_TRUE(client.TransferFailed());
    EXPECT_EQ(out, curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS));
    client.Close();
    EXPECT_LE(Journal("/files/loop.bin").size(), mostRounds);

    bool overwrite = true;
    EXPECT_FALSE(DownloadToFile(loop.c_str(), m_folder.File(L"picture.png").c_str(), overwrite));
    EXPECT_FALSE(FileExists(m_folder.File(L"picture.png")));
    CHttpClient downloader;
    EXPECT_EQ(downloader.GetRemoteFileSize(loop), 0);
    Progress progress;
    EXPECT_FALSE(downloader.DownloadFile(&progress, loop.c_str(), m_folder.File(L"package.zip"), &RecordProgress));
    EXPECT_LE(Journal("/files/loop.bin").size(), 4 * mostRounds);
}

// A file address, or a redirect to another scheme, reaches nothing: not even
// when "https://" stands further on in the address.
TEST_F(HttpClientTest, TransfersTakeOnlyHttpAndHttpsForRequestsAndRedirects)
{
    const std::wstring secret = m_folder.WriteFile(L"secret.txt", "secret");
    std::string fileUrl = "file:///" + WideToUtf8(secret) + "#https://x";
    std::replace(fileUrl.begin(), fileUrl.end(), '\\', '/');
    AddFault(R"({"path": "/files/to-ftp.png", "kind": "redirect", "location": "ftp://127.0.0.1:1/x.png"})");
    const std::string toFtp = kBase + "/files/to-ftp.png";

    for (const std::string& url : {fileUrl, toFtp}) {
        SCOPED_TRACE(url);
        CHttpClient client;
        ASSERT_TRUE(client.InitLibCurl(nullptr));
        std::string out;
        client.Request(url, kHttpGet, out, nullptr, L"");
        EXPECT_TRUE(client.TransferFailed());
        EXPECT_NE(out, "secret");
        EXPECT_EQ(client.GetRemoteFileSize(url), 0);
        const std::wstring copy = m_folder.File(L"copy.txt");
        Progress progress;
        EXPECT_FALSE(client.DownloadFile(&progress, url.c_str(), copy, &RecordProgress));
        EXPECT_NE(ScratchFolder::ReadFile(copy), "secret");
    }
    CHttpClient client;
    ASSERT_TRUE(client.InitLibCurl(nullptr));
    std::string out;
    client.Request(toFtp, kHttpGet, out, nullptr, L"");
    EXPECT_EQ(out, curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL));
}

namespace {
struct Transfers
{
    std::string slowUrl, throttledUrl;
    std::wstring local;
    int requestStatus = -1;
    std::string requestOut;
    int64_t probedSize = -1;
    int downloaded = -1;
};

void RequestSlowly(void* param)
{
    auto* t = static_cast<Transfers*>(param);
    CHttpClient client;
    client.InitLibCurl(nullptr);
    t->requestStatus = client.Request(t->slowUrl, kHttpGet, t->requestOut, nullptr, L"");
}

void ProbeSlowly(void* param)
{
    auto* t = static_cast<Transfers*>(param);
    t->probedSize = CHttpClient().GetRemoteFileSize(t->slowUrl);
}

void DownloadSlowly(void* param)
{
    auto* t = static_cast<Transfers*>(param);
    Progress progress;
    t->downloaded = CHttpClient().DownloadFile(&progress, t->throttledUrl.c_str(), t->local, &RecordProgress);
}
}  // namespace

// A window that goes while its workers wait for the network does not wait for
// the network: every kind of transfer ends on the stop request.
namespace {
// How many requests of the path reached the listener "other".
size_t ArrivedElsewhere(const std::string& path)
{
    size_t count = 0;
    for (const Json::Value& entry : Journal(path))
        count += entry["listener"].asString() == "other" ? 1 : 0;
    return count;
}
}  // namespace

// A package or picture host may hand its files out from another host, and
// nothing of the user's goes with a plain fetch. A request that carries header
// lines or a body of its own (the web service's credentials) goes nowhere
// but to its own scheme, host and port.
TEST_F(HttpClientTest, FetchesFollowARedirectToAnotherHostRequestsWithTheirOwnDataDoNot)
{
    const std::string content = MakeContent(70000, 9);
    ServeFile("cdn.bin", content);
    const std::string elsewhere = RefService::OtherHost("http");
    AddFault(R"({"path": "/files/moved.bin", "kind": "redirect", "location": ")" + elsewhere + R"(/files/cdn.bin"})");
    const std::string moved = kBase + "/files/moved.bin";

    bool overwrite = true;
    EXPECT_TRUE(DownloadToFile(moved.c_str(), m_folder.File(L"picture.png").c_str(), overwrite));
    EXPECT_TRUE(ScratchFolder::ReadFile(m_folder.File(L"picture.png")) == content);
    CHttpClient downloader;
    EXPECT_EQ(downloader.GetRemoteFileSize(moved), 70000);
    Progress progress;
    EXPECT_TRUE(downloader.DownloadFile(&progress, moved.c_str(), m_folder.File(L"package.zip"), &RecordProgress));
    EXPECT_TRUE(ScratchFolder::ReadFile(m_folder.File(L"package.zip")) == content);
    EXPECT_EQ(ArrivedElsewhere("/files/cdn.bin"), 3u);

    struct Case
    {
        const char* name;
        int status;
        const char* headerLines;
        const char* body;
        const char* scheme;
        RefService::OtherHostAddress address;
    };
    using RefService::OtherHostAddress;
    const Case cases[] = {
        {"header lines, GET", 302, "Userid: 5\r\nClientuuid: abc", nullptr, "http", OtherHostAddress::kOther},
        {"body", 307, nullptr, "login_password=secret", "http", OtherHostAddress::kOther},
        {"both, over TLS", 308, "Userid: 5", "login_password=secret", "https", OtherHostAddress::kOther},
        {"both, another port", 307, "Userid: 5", "login_password=secret", "https", OtherHostAddress::kApi},
        {"both, down to plain http", 307, "Userid: 5", "login_password=secret", "http", OtherHostAddress::kApi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefService::Reset();
        const std::string target = RefService::OtherHost(c.scheme, c.address) + "/Box/User/login";
        AddFault(R"({"path": "/Box/User/login", "kind": "redirect", "status": )" + std::to_string(c.status) +
                 R"(, "location": ")" + target + R"("})");
        CHttpClient client;
        ASSERT_TRUE(client.InitLibCurl(nullptr));
        if (c.body)
            client.SetPostData(c.body);
        std::string out;
        EXPECT_EQ(
            client.Request(kBase + "/Box/User/login", c.body ? kHttpPostOrDefault : kHttpGet, out, c.headerLines, L""),
            c.status);
        EXPECT_TRUE(client.TransferFailed());
        EXPECT_EQ(out, "A redirect to another host was not followed");
        EXPECT_EQ(ArrivedElsewhere("/Box/User/login"), 0u);
        EXPECT_EQ(Journal("/Box/User/login").size(), 1u);
    }
}

TEST_F(HttpClientTest, TransfersOfAStoppedWorkerEndAtOnce)
{
    const std::string content = MakeContent(200000, 6);
    Transfers t;
    t.slowUrl = ServeFile("waiting.bin", content);
    t.throttledUrl = ServeFile("trickle.bin", content);
    t.local = m_folder.File(L"trickle.bin");
    AddFault(R"({"path": "/files/waiting.bin", "kind": "slow", "seconds": 90})");
    AddFault(R"({"path": "/files/trickle.bin", "kind": "throttle", "rate": 1000})");

    {
        CWindowMultiThreadManager threads;
        threads.StartThread(&RequestSlowly, &t);
        threads.StartThread(&ProbeSlowly, &t);
        threads.StartThread(&DownloadSlowly, &t);
        // Wait until all three requests have reached the service.
        for (int i = 0; i < 200 && (Journal("/files/waiting.bin").size() < 2 || Journal("/files/trickle.bin").empty());
             ++i)
            Sleep(50);
        threads.TerminateAll();
    }
    EXPECT_EQ(t.requestStatus, 0);
    EXPECT_EQ(t.requestOut, curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK));
    EXPECT_EQ(t.probedSize, 0);
    EXPECT_EQ(t.downloaded, 0);
    RefService::ClearFaults();
}

namespace {
void ProbeOnce(void* url) { CHttpClient().GetRemoteFileSize(*static_cast<const std::string*>(url)); }

// Runs the workers one after the other, each to its end.
void RunProbes(CWindowMultiThreadManager& threads, const std::string& url, int count)
{
    for (int i = 0; i < count; ++i) {
        const DWORD id = threads.StartThread(&ProbeOnce, const_cast<std::string*>(&url));
        ASSERT_NE(id, 0u);
        while (threads.GetThreadProc(id) != nullptr)
            Sleep(1);
    }
}
}  // namespace

// Each worker's HTTPS request leaves TLS state on its thread; a worker that
// ends takes it along, so a long-running client does not grow with every
// request it ever made.
TEST_F(HttpClientTest, WorkersThatMadeHttpsRequestsLeaveTheHeapAsTheyFoundIt)
{
    const std::string url = ServeFile("probe.bin", "probe");
    CWindowMultiThreadManager threads;
    // What the first requests set up once for the process stays.
    RunProbes(threads, url, 20);
    const size_t before = HeapBytesInUse();
    constexpr int kWorkers = 200;
    RunProbes(threads, url, kWorkers);
    const size_t after = HeapBytesInUse();
    EXPECT_LT(after, before + kWorkers * 256)
        << "grew by " << (static_cast<long long>(after) - static_cast<long long>(before)) / kWorkers
        << " bytes a worker";
    EXPECT_EQ(Journal("/files/probe.bin").size(), 20u + kWorkers);
}
