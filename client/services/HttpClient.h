#pragma once
// The client's only way onto the network: synchronous HTTP(S) transfers over
// one libcurl easy handle each, with TLS checking switched off. A transfer that
// runs on a worker thread ends early once the worker is asked to stop
// (CWindowMultiThreadManager), so no worker outlives its window waiting for a
// server.

#include "services/ProgressCallbacks.h"

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <string>

// Method codes of CHttpClient::Request.
enum HttpMethod
{
    kHttpPostOrDefault = 0,  // the POST that SetPostData set up, else a GET
    kHttpGet = 1,
    kHttpPatch = 3,
};

// Whether a header line of a redirect's answer is a "Location" that leads
// from the current address (null: not known) to another scheme, host or
// port; false for any other line. The location comes from the server: it
// is read as libcurl reads it to follow it.
bool LocationLeavesOrigin(const std::string& headerLine, const char* current);

// Lives for one call sequence on one thread: InitLibCurl, SetPostData,
// Request (twice for a retry), Close.
class CHttpClient
{
public:
    CHttpClient() = default;
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // Makes the handle with the fixed options and 30 s time-outs; false when
    // libcurl cannot make one. A non-empty cookie file is read and written.
    bool InitLibCurl(const char* cookieFile);
    bool SetTimeout(long totalSeconds, long connectSeconds);
    // A transfer that receives nothing for that many seconds ends.
    void SetStallLimit(long seconds);
    // A body for the target file that grows beyond this many bytes, counted
    // after decoding, fails the transfer.
    void SetTargetFileCap(int64_t bytes) { m_targetFileCap = bytes; }
    // Sets up a POST of the body, which is not copied: it must stay valid
    // until the request has been performed. An empty body sets up nothing.
    void SetPostData(const char* body);

    // Returns the HTTP status, 0 when no response arrived. out gets the body,
    // or the error text when the transfer failed; an HTTP error status is no
    // failure here. A non-empty target file is replaced by the body, which
    // then goes only there: out stays empty. Without one, a body beyond a
    // few megabytes fails the transfer (no reply of the service is that big).
    // Redirects are followed; but a request that carries extra header lines
    // or a POST body (credentials, for the web service) follows one only
    // within its own scheme, host and port: a redirect elsewhere fails the
    // transfer, with the 3xx status, before anything is sent there.
    int Request(const std::string& url, int method, std::string& out, const char* extraHeaders,
                const std::wstring& targetFile);
    // Whether the last Request's transfer broke off (no connection, a reset,
    // a time-out, a stall): its status may still be that of headers that had
    // arrived, but out holds the error text, not a body.
    bool TransferFailed() const { return m_transferFailed; }
    long GetResponseCode();
    void Close();

    // The remote file's size from a HEAD request that follows redirects:
    // -1 when the answer names no length, 0 when the request fails, answers a
    // status outside 200 to 299, stalls, or is stopped, or once `givenUp`
    // (asked at least once a second while the request runs) answers true.
    int64_t GetRemoteFileSize(const std::string& url, const std::function<bool()>& givenUp = {});

    // Appends the remote file to the local one, asking for the range from the
    // local file's size on. False when the transfer fails, the server answers
    // an error status (nothing of that answer reaches the file) or the
    // callback returns false, or nothing arrives for a minute; the bytes
    // received so far stay for a resume. The announced size (the size check's
    // figure; -1: none) is the whole file's: a body that would make the file
    // longer fails the transfer at that size, and the local file is deleted
    // whole, earlier parts included: the server sends another file than it
    // announced.
    bool DownloadFile(void* user, const char* url, const std::wstring& localFile, DownloadProgressCallback callback,
                      int64_t announcedSize = -1);
    // Whether the last DownloadFile failed because the server answered the
    // asked range with the whole file or refused it (416); nothing of that
    // answer reached the file.
    bool RangeRefused() const { return m_rangeRefused; }

private:
    bool Perform(const char* fullUrl, int method, const char* extraHeaders);
    bool RedirectLeavesOrigin(const std::string& headerLine);
    static size_t WriteBody(char* data, size_t size, size_t count, void* self);
    static size_t WriteHeader(char* data, size_t size, size_t count, void* self);

    std::string m_responseHeaders;
    std::string m_responseBody;
    CURL* m_curl = nullptr;
    std::string m_errorText;
    std::wstring m_targetFile;
    int64_t m_targetFileCap = INT64_MAX;
    int64_t m_targetFileBytes = 0;
    bool m_transferFailed = false;
    bool m_rangeRefused = false;
    bool m_postBodySet = false;
    // Set per Request: whether a redirect may lead only within the origin.
    bool m_keepToOrigin = false;
    bool m_redirectRefused = false;
};

// No picture of the service comes near this size. A picture's body is
// counted once decoded: a gzip stream of a few megabytes can decode to
// gigabytes.
constexpr int64_t kMaxPictureBytes = 32 * 1024 * 1024;

// Limits of a DownloadToFile. Time limits are in seconds; connecting includes
// the TLS handshake. A non-zero stall limit ends a transfer that receives
// nothing for that many seconds, an answer that never comes included. A
// picture worker's fetch keeps the defaults.
struct FetchLimits
{
    long totalSeconds = 300;
    long connectSeconds = 30;
    long stallSeconds = 30;
    int64_t maxBytes = kMaxPictureBytes;
};

// Fetches the URL into the file with a GET. An existing file is kept when
// overwrite is false and replaced otherwise. A transfer that breaks off, runs
// over a limit, or answers a status outside 200 to 299 deletes the file and
// is logged. True when the file exists afterwards.
bool DownloadToFile(const char* url, const wchar_t* localFile, bool& overwrite, const FetchLimits& limits = {});
