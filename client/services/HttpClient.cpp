#include "services/HttpClient.h"

#include "services/FileUtil.h"
#include "services/TextConvert.h"
#include "services/WindowMultiThreadManager.h"
#include "services/WriteLogFile.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
// A size probe that gets no connection, or no answer, within these times ends.
constexpr long kProbeConnectSeconds = 30;
constexpr long kProbeStallSeconds = 20;
// A package download that receives nothing for this long has broken off; the
// next start resumes it.
constexpr long kDownloadStallSeconds = 60;
// A web-service reply is read whole into memory; none is near this size.
constexpr size_t kMaxReplyBytes = 4 * 1024 * 1024;
// libcurl's default 16 KB receive buffer costs a socket wait and a read per
// 16 KB. Socket calls are dear (under Wine each is a server round trip): a
// plain-HTTP package download took about ten times as long as with this size.
// Over TLS libcurl reads one record (16 KB at most) at a time, so the pages
// of this buffer beyond that are never touched and cost nothing.
constexpr long kDownloadBufferBytes = 512 * 1024;
// Without read-ahead OpenSSL reads each TLS record with two socket reads (its
// header, then its body). With read-ahead one socket read takes in whatever
// has arrived, up to the read buffer's size, and OpenSSL never makes that
// buffer smaller than one whole record. A large buffer is what makes a fast
// transfer fast (a 200 MB package took 0.82 s with 512 KB, 3.07 s with one
// record, bench/package_throughput.sh), but a slow one walks its data through
// the whole buffer, which then stays resident for every running download
// (about 1 MB each, bench/rows.sh): under Wine a socket read touches every
// page of the buffer it is given, and the heap keeps those pages once the
// buffer is freed. So a download reads far ahead only while data comes fast,
// and never before: while it is slow, OpenSSL lets its buffer go whenever it
// holds nothing (libcurl asks for that), and the next one has the size chosen
// last; while it is fast, it keeps its wide buffer (FitReadAheadToSpeed).
constexpr size_t kTlsFastReadAheadBytes = 512 * 1024;
constexpr size_t kTlsOneRecordReadAheadBytes = 16 * 1024;
// A download is fast while a megabyte comes in under a quarter of a second
// (more than a record every 4 ms); looked at again after each megabyte, or
// each quarter of a second.
constexpr curl_off_t kPaceSampleBytes = 1024 * 1024;
constexpr DWORD kPaceSampleMs = 250;

// Any worker may have made an HTTPS request, and OpenSSL, linked in
// statically, frees a thread's state (its random generators, its error queue)
// only when the thread says that it ends: about 5 KB a worker otherwise.
[[maybe_unused]] const bool kWorkersFreeTlsState =
    (CWindowMultiThreadManager::SetThreadEndHook(&OPENSSL_thread_stop), true);

// Redirects followed in a row before a transfer fails: a picture or package
// host sends one or two (browsers give up after twenty).
constexpr long kMaxRedirects = 10;

// The error text of a transfer that a redirect elsewhere ended.
constexpr char kRedirectRefusedText[] = "A redirect to another host was not followed";

const char* const kFixedHeaders[] = {
    "Accept: */*",
    "Accept-Language: zh-CN",
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
    "Accept-Encoding: gzip, deflate",
};

// Transfer-information callback of every handle: a worker that is asked to
// stop ends its transfer at libcurl's next call, at least once a second.
int AbortOnStop(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return CWindowMultiThreadManager::IsStopRequested() ? 1 : 0;
}

void ListenForStop(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortOnStop);
}

// The same for a caller that may give up as well (a cancelled row's task).
int AbortOnStopOrGivingUp(void* givenUp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& asked = *static_cast<const std::function<bool()>*>(givenUp);
    return CWindowMultiThreadManager::IsStopRequested() || (asked && asked()) ? 1 : 0;
}

// Headers do not count as received bytes, so an answer that never comes
// counts as a stall.
void EndStalledTransfers(CURL* curl, long seconds)
{
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
}

// Addresses come from the web service: libcurl's other schemes (a local file,
// FTP) must stay out of reach, for the first request and for redirects.
void TakeWebSchemesOnly(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

// A host that redirects in a loop would hold a transfer until its time-out
// (minutes for a download); no host worth following sends more than a few
// redirects in a row.
void FollowRedirects(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
}

bool HasWebScheme(const std::string& url)
{
    return _strnicmp(url.c_str(), "http://", 7) == 0 || _strnicmp(url.c_str(), "https://", 8) == 0;
}

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::string UrlPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK)
        return std::string();
    const std::string copy(text);
    curl_free(text);
    return copy;
}

// Where whatever is sent to an address ends up.
struct Origin
{
    std::string scheme;
    std::string host;
    std::string port;

    explicit Origin(CURLU* url)
        : scheme(UrlPart(url, CURLUPART_SCHEME)), host(UrlPart(url, CURLUPART_HOST)), port(UrlPart(url, CURLUPART_PORT))
    {}
    bool operator==(const Origin& other) const
    {
        return !scheme.empty() && _stricmp(scheme.c_str(), other.scheme.c_str()) == 0 &&
               _stricmp(host.c_str(), other.host.c_str()) == 0 && port == other.port;
    }
};

// A location that cannot be read counts as leading elsewhere.
bool SameOrigin(const char* current, const std::string& location)
{
    UrlHandle url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, current, 0) != CURLUE_OK)
        return false;
    const Origin from(url.get());
    // Set over the current address, as libcurl does, a relative location is
    // read against it.
    if (curl_url_set(url.get(), CURLUPART_URL, location.c_str(),
                     CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;
    return Origin(url.get()) == from;
}

// The value of a "Location" header line; empty for any other line.
std::string LocationOf(const std::string& headerLine)
{
    static const char kName[] = "Location:";
    if (_strnicmp(headerLine.c_str(), kName, sizeof kName - 1) != 0)
        return std::string();
    const size_t first = headerLine.find_first_not_of(" \t", sizeof kName - 1);
    if (first == std::string::npos)
        return std::string();
    return headerLine.substr(first, headerLine.find_last_not_of(" \t\r\n") - first + 1);
}

void SwitchOffTlsChecks(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
}

// A download starts out reading one record ahead; ProgressBinding's look at
// its pace widens that once data comes fast.
CURLcode ReadTlsAhead(CURL*, void* sslContext, void*)
{
    auto* context = static_cast<SSL_CTX*>(sslContext);
    SSL_CTX_set_read_ahead(context, 1);
    SSL_CTX_set_default_read_buffer_len(context, kTlsOneRecordReadAheadBytes);
    return CURLE_OK;
}

// Fewer, larger socket reads for a large body. libcurl is built to count what
// read-ahead holds as data waiting, so no record waits for the next packet.
void ReadInLargeBlocks(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kDownloadBufferBytes);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &ReadTlsAhead);
}

void CreateFolderOf(const std::wstring& path)
{
    if (path.find_first_of(L"\\/") != std::wstring::npos)
        CreateFolderTree(GetFolderPart(path));
}

std::string HostLine(const std::string& url)
{
    const size_t first = url.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    const std::string trimmed = url.substr(first, url.find_last_not_of(' ') - first + 1);
    const size_t scheme = trimmed.find("://");
    if (scheme == std::string::npos)
        return "";
    const size_t hostStart = scheme + 3;
    return "Host: " + trimmed.substr(hostStart, trimmed.find('/', hostStart) - hostStart);
}

// Pieces of the block between CR, LF and ";"; pieces shorter than two
// characters are no header lines and are dropped.
curl_slist* AppendExtraHeaders(curl_slist* list, const char* block)
{
    const std::string text(block);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n;", start);
        if (end == std::string::npos)
            end = text.size();
        if (end - start >= 2)
            list = curl_slist_append(list, text.substr(start, end - start).c_str());
        start = end + 1;
    }
    return list;
}

bool AppendToFile(const std::wstring& path, const char* data, size_t bytes)
{
    FILE* file = _wfopen(path.c_str(), L"ab+");
    if (!file)
        return false;
    const bool written = fwrite(data, 1, bytes, file) == bytes;
    return fclose(file) == 0 && written;
}

// What DownloadFile hands to libcurl as write data.
struct FileWriteTarget
{
    FILE* file;
    bool bounded;  // an announced size leaves the file this much room
    int64_t room;
    bool overran;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* target)
{
    auto* to = static_cast<FileWriteTarget*>(target);
    const size_t bytes = size * count;
    // A short count makes libcurl end the transfer with a write error.
    if (to->bounded) {
        if (static_cast<uint64_t>(bytes) > static_cast<uint64_t>(to->room)) {
            to->overran = true;
            return 0;
        }
        to->room -= static_cast<int64_t>(bytes);
    }
    return fwrite(data, 1, bytes, to->file);
}

// How far a TLS download reads ahead, and whether it keeps its read buffer.
enum class TlsReadAhead
{
    kOneRecord,  // one record, buffer let go whenever empty
    kWidening,   // the next buffer is made wide
    kWide,       // wide, and kept
};

// What DownloadFile hands to libcurl as progress data.
struct ProgressBinding
{
    void* user;
    CURL* curl;
    DownloadProgressCallback callback;
    // Where the current look at the transfer's pace began.
    DWORD paceTick;
    curl_off_t paceBytes;
    TlsReadAhead readAhead;
};

SSL* TlsConnectionOf(CURL* curl)
{
    curl_tlssessioninfo* tls = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_TLS_SSL_PTR, &tls) != CURLE_OK || tls == nullptr ||
        tls->backend != CURLSSLBACKEND_OPENSSL)
        return nullptr;
    return static_cast<SSL*>(tls->internals);
}

// A slow transfer reads one record ahead into a buffer that OpenSSL lets go
// whenever it holds nothing, so an idle download keeps no read buffer. A fast
// one reads far ahead, and then keeps its buffer: let go and made again for
// every socket read, its fresh pages cost a page fault each (about 80,000 for
// a 200 MB package, the largest part of what TLS added to a download's time).
// A kept buffer also completes a record cut by the end of a socket read with
// the next full read (deps-patches/openssl-read-ahead.patch). The buffer takes
// a new size only when OpenSSL makes it, so a transfer that turns fast first
// lets its one-record buffer go once, and keeps the next.
void FitReadAheadToSpeed(ProgressBinding& binding, bool fast)
{
    SSL* connection = TlsConnectionOf(binding.curl);
    if (connection == nullptr)
        return;
    if (!fast) {
        SSL_set_default_read_buffer_len(connection, kTlsOneRecordReadAheadBytes);
        SSL_set_mode(connection, SSL_MODE_RELEASE_BUFFERS);
        binding.readAhead = TlsReadAhead::kOneRecord;
    } else if (binding.readAhead == TlsReadAhead::kOneRecord) {
        SSL_set_default_read_buffer_len(connection, kTlsFastReadAheadBytes);
        binding.readAhead = TlsReadAhead::kWidening;
    } else if (binding.readAhead == TlsReadAhead::kWidening) {
        SSL_clear_mode(connection, SSL_MODE_RELEASE_BUFFERS);
        binding.readAhead = TlsReadAhead::kWide;
    }
}

// The pace is taken from the first bytes of the body on: the connection and
// the handshake say nothing about it.
void FitReadAheadToPace(ProgressBinding& binding, curl_off_t received)
{
    const DWORD now = GetTickCount();
    if (received == 0) {
        binding.paceTick = now;
        return;
    }
    const bool fast = received - binding.paceBytes >= kPaceSampleBytes;
    if (!fast && now - binding.paceTick < kPaceSampleMs)
        return;
    binding.paceTick = now;
    binding.paceBytes = received;
    FitReadAheadToSpeed(binding, fast);
}

int ReportProgress(void* data, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* binding = static_cast<ProgressBinding*>(data);
    if (CWindowMultiThreadManager::IsStopRequested())
        return 1;
    FitReadAheadToPace(*binding, received);
    if (!binding->callback)
        return 0;
    curl_off_t speed = 0;
    if (curl_easy_getinfo(binding->curl, CURLINFO_SPEED_DOWNLOAD_T, &speed) != CURLE_OK)
        speed = 0;
    return binding->callback(binding->user, expected, received, static_cast<double>(speed)) ? 0 : 1;
}
}  // namespace

bool LocationLeavesOrigin(const std::string& headerLine, const char* current)
{
    const std::string location = LocationOf(headerLine);
    if (location.empty())
        return false;
    return !current || !SameOrigin(current, location);
}

CHttpClient::~CHttpClient() { Close(); }

bool CHttpClient::InitLibCurl(const char* cookieFile)
{
    m_errorText.clear();
    m_curl = curl_easy_init();
    if (!m_curl)
        return false;
    SwitchOffTlsChecks(m_curl);
    TakeWebSchemesOnly(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CHttpClient::WriteBody);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &CHttpClient::WriteHeader);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_HEADER, 0L);
    FollowRedirects(m_curl);
    ListenForStop(m_curl);
    if (cookieFile && *cookieFile) {
        curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, cookieFile);
        curl_easy_setopt(m_curl, CURLOPT_COOKIEJAR, cookieFile);
    }
    SetTimeout(30, 30);
    return true;
}

bool CHttpClient::SetTimeout(long totalSeconds, long connectSeconds)
{
    if (m_curl) {
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, totalSeconds);
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    }
    return true;
}

void CHttpClient::SetStallLimit(long seconds)
{
    if (m_curl)
        EndStalledTransfers(m_curl, seconds);
}

void CHttpClient::SetPostData(const char* body)
{
    const size_t length = body ? strlen(body) : 0;
    if (length > 0 && m_curl) {
        m_postBodySet = true;
        curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body);
        // The _LARGE form: a long holds only 32 bits, also in the 64-bit build.
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
    }
}

int CHttpClient::Request(const std::string& url, int method, std::string& out, const char* extraHeaders,
                         const std::wstring& targetFile)
{
    m_targetFile = targetFile;
    m_targetFileBytes = 0;
    m_transferFailed = false;
    m_keepToOrigin = extraHeaders != nullptr || (m_postBodySet && method != kHttpGet);
    m_redirectRefused = false;
    if (!targetFile.empty())
        DeleteFileW(targetFile.c_str());
    if (url.empty())
        return 0;
    CreateFolderOf(targetFile);
    const std::string fullUrl = HasWebScheme(url) ? url : "http://" + url;
    const bool ok = Perform(fullUrl.c_str(), method, extraHeaders);
    m_transferFailed = !ok;
    const int status = static_cast<int>(GetResponseCode());
    if (ok)
        out = m_responseBody;
    else
        out = m_curl ? m_errorText : "InitLibCurl is not invoked";
    return status;
}

bool CHttpClient::Perform(const char* fullUrl, int method, const char* extraHeaders)
{
    m_responseHeaders.clear();
    m_responseBody.clear();
    if (!m_curl)
        return false;

    curl_slist* headers = nullptr;
    for (const char* line : kFixedHeaders)
        headers = curl_slist_append(headers, line);
    const std::string hostLine = HostLine(fullUrl);
    if (!hostLine.empty())
        headers = curl_slist_append(headers, hostLine.c_str());
    headers = curl_slist_append(headers, "Connection: Keep-Alive");
    if (method == kHttpPatch)
        headers = curl_slist_append(headers, "X-HTTP-Method-Override: PATCH");
    if (extraHeaders)
        headers = AppendExtraHeaders(headers, extraHeaders);

    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(m_curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    if (method == kHttpGet)
        curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
    else if (method == kHttpPatch)
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, "PATCH");
    curl_easy_setopt(m_curl, CURLOPT_URL, fullUrl);
    const CURLcode result = curl_easy_perform(m_curl);
    // The handle must not keep pointing at the list it is about to lose.
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (result != CURLE_OK) {
        m_errorText = m_redirectRefused ? kRedirectRefusedText : curl_easy_strerror(result);
        return false;
    }
    return true;
}

// libcurl follows a redirect once its answer's headers are in; a header line
// refused here ends the transfer before that.
bool CHttpClient::RedirectLeavesOrigin(const std::string& headerLine)
{
    const long status = GetResponseCode();
    if (status < 300 || status > 399)
        return false;
    char* current = nullptr;
    if (curl_easy_getinfo(m_curl, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK)
        current = nullptr;
    return LocationLeavesOrigin(headerLine, current);
}

long CHttpClient::GetResponseCode()
{
    long status = 0;
    if (!m_curl || curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return 0;
    return status;
}

void CHttpClient::Close()
{
    if (m_curl) {
        curl_easy_cleanup(m_curl);
        m_curl = nullptr;
    }
}

// A short count makes libcurl end the transfer with a write error: a file that
// cannot take the chunk, or a reply too big to be one of the service's.
size_t CHttpClient::WriteBody(char* data, size_t size, size_t count, void* self)
{
    auto* client = static_cast<CHttpClient*>(self);
    const size_t bytes = size * count;
    if (!client->m_targetFile.empty()) {
        client->m_targetFileBytes += static_cast<int64_t>(bytes);
        if (client->m_targetFileBytes > client->m_targetFileCap)
            return 0;
        return AppendToFile(client->m_targetFile, data, bytes) ? bytes : 0;
    }
    if (client->m_responseBody.size() + bytes > kMaxReplyBytes)
        return 0;
    client->m_responseBody.append(data, bytes);
    return bytes;
}

size_t CHttpClient::WriteHeader(char* data, size_t size, size_t count, void* self)
{
    auto* client = static_cast<CHttpClient*>(self);
    const std::string line(data, size * count);
    if (client->m_keepToOrigin && client->RedirectLeavesOrigin(line)) {
        client->m_redirectRefused = true;
        return 0;
    }
    client->m_responseHeaders.append(line);
    return line.size();
}

int64_t CHttpClient::GetRemoteFileSize(const std::string& url, const std::function<bool()>& givenUp)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return 0;
    SwitchOffTlsChecks(curl);
    TakeWebSchemesOnly(curl);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    FollowRedirects(curl);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kProbeConnectSeconds);
    EndStalledTransfers(curl, kProbeStallSeconds);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortOnStopOrGivingUp);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &givenUp);

    int64_t size = 0;
    long status = 0;
    curl_off_t length = -1;
    if (curl_easy_perform(curl) == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
        status >= 200 && status <= 299 &&
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        size = length;
    curl_easy_cleanup(curl);
    return size;
}

bool CHttpClient::DownloadFile(void* user, const char* url, const std::wstring& localFile,
                               DownloadProgressCallback callback, int64_t announcedSize)
{
    m_rangeRefused = false;
    if (!url || !*url)
        return false;
    CreateFolderOf(localFile);
    const int64_t resumeFrom = GetLocalFileSize(localFile);
    FILE* file = _wfopen(localFile.c_str(), L"ab+");
    if (!file)
        return false;
    CURL* curl = curl_easy_init();
    if (!curl) {
        fclose(file);
        return false;
    }

    ProgressBinding binding = {user, curl, callback, GetTickCount(), 0, TlsReadAhead::kOneRecord};
    FileWriteTarget target = {file, announcedSize >= 0, std::max<int64_t>(announcedSize - resumeFrom, 0), false};
    curl_easy_setopt(curl, CURLOPT_URL, url);
    SwitchOffTlsChecks(curl);
    TakeWebSchemesOnly(curl);
    EndStalledTransfers(curl, kDownloadStallSeconds);
    curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
    FollowRedirects(curl);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &binding);
    // An error page must never be appended to the partial file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeFrom));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    ReadInLargeBlocks(curl);

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A 416 to a resume comes as an HTTP error or, when the answer names no
    // range, as no error at all; either way nothing of it was written.
    m_rangeRefused = resumeFrom > 0 && (result == CURLE_RANGE_ERROR || status == 416);
    curl_easy_cleanup(curl);
    const bool stored = CloseWrittenFile(file);
    // The disk takes no more than was announced, and what came is no part of
    // the announced file.
    if (target.overran) {
        DeleteFileW(localFile.c_str());
        return false;
    }
    return stored && result == CURLE_OK && status >= 200 && status <= 399;
}

bool DownloadToFile(const char* url, const wchar_t* localFile, bool& overwrite, const FetchLimits& limits)
{
    if (!url || !*url)
        return false;
    const std::wstring path = localFile ? localFile : L"";
    if (FileExists(path)) {
        if (!overwrite)
            return true;
        DeleteFileW(path.c_str());
    }
    CHttpClient client;
    client.InitLibCurl(nullptr);
    client.SetTimeout(limits.totalSeconds, limits.connectSeconds);
    if (limits.stallSeconds > 0)
        client.SetStallLimit(limits.stallSeconds);
    client.SetTargetFileCap(limits.maxBytes);
    std::string body;
    const int status = client.Request(url, kHttpGet, body, nullptr, path);
    // Half a picture, or a page that says where the picture is, is no picture.
    if (client.TransferFailed() || status < 200 || status > 299)
        DeleteFileW(path.c_str());
    client.Close();
    if (FileExists(path))
        return true;
    WRITE_LOG_FORMAT(L"%s下载失败%s,%ld", AnsiToWide(url).c_str(), path.c_str(), static_cast<long>(status));
    return false;
}
