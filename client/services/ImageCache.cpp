// First: it brings libcurl's winsock2.h, which must come before windows.h.
#include "services/HttpClient.h"

#include "services/ImageCache.h"

#include "services/AppFolder.h"
#include "services/FileUtil.h"
#include "services/Md5A.h"
#include "services/SafeNames.h"
#include "services/TextConvert.h"
#include "services/UrlEncoding.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include <atomic>

namespace {
// How often a worker that waits for another thread's fetch looks whether it is
// being stopped.
constexpr std::chrono::milliseconds kStopCheckInterval(100);

// Workers of different kinds may want the same picture at once. A second one
// waits until the first has written the file; afterwards it finds the file
// valid and fetches nothing. The lock is never held across a transfer, so
// a worker that is being stopped sees at once that a fetch is under way.
struct CacheFileState
{
    std::mutex lock;
    std::condition_variable fetchEnded;
    bool fetching = false;
    // Threads that look at the file now; guarded by the table's lock.
    int users = 0;
};

struct CacheFileTable
{
    std::mutex lock;
    std::map<std::wstring, CacheFileState> states;
};

CacheFileTable& StateTable()
{
    static CacheFileTable table;
    return table;
}

// A file's state lives while a thread looks at the file, fetches it or waits
// for another's fetch, and goes with the last of them: the service may name
// new pictures all the time.
class CacheFileUse
{
public:
    explicit CacheFileUse(const std::wstring& path)
    {
        CacheFileTable& table = StateTable();
        std::lock_guard<std::mutex> guard(table.lock);
        m_entry = table.states.try_emplace(path).first;
        ++m_entry->second.users;
    }
    ~CacheFileUse()
    {
        CacheFileTable& table = StateTable();
        std::lock_guard<std::mutex> guard(table.lock);
        if (--m_entry->second.users == 0)
            table.states.erase(m_entry);
    }
    CacheFileUse(const CacheFileUse&) = delete;
    CacheFileUse& operator=(const CacheFileUse&) = delete;

    CacheFileState& State() const { return m_entry->second; }

private:
    std::map<std::wstring, CacheFileState>::iterator m_entry;
};

// False when the worker is stopped first.
bool WaitForOtherFetch(CacheFileState& state, std::unique_lock<std::mutex>& guard)
{
    while (state.fetching) {
        if (CWindowMultiThreadManager::IsStopRequested())
            return false;
        state.fetchEnded.wait_for(guard, kStopCheckInterval);
    }
    return true;
}

// A digest as the cache names its files by: 32 lower-case hexadecimal digits.
bool IsDigest(const std::wstring& text)
{
    constexpr size_t kDigestDigits = 32;
    return text.size() == kDigestDigits && std::all_of(text.begin(), text.end(), [](wchar_t c) {
               return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
           });
}

// The digest that a URL's file name gives its content: the name's part
// before its first dot. Empty when the name has no dot or that part is no
// digest: such a name names no cache file.
std::wstring DigestOfName(const std::wstring& name)
{
    const size_t dot = name.find(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    std::wstring stem = name.substr(0, dot);
    return IsDigest(stem) ? stem : std::wstring();
}

std::atomic<PictureFormatCheck> g_pictureFormatCheck{nullptr};

PictureFormat FormatOf(const std::string& content)
{
    const PictureFormatCheck check = g_pictureFormatCheck;
    return check != nullptr
               ? check(reinterpret_cast<const unsigned char*>(content.data()), static_cast<int>(content.size()))
               : PictureFormat::kNone;
}

struct FormatName
{
    PictureFormat format;
    const wchar_t* extension;
};
constexpr FormatName kFormatNames[] = {
    {PictureFormat::kJpeg, L".jpg"},
    {PictureFormat::kPng, L".png"},
    {PictureFormat::kGif, L".gif"},
};

const wchar_t* ExtensionOf(PictureFormat format)
{
    for (const FormatName& name : kFormatNames) {
        if (name.format == format)
            return name.extension;
    }
    return nullptr;
}

// The files of one picture in the cache: "<digest>" and an extension, all of
// the program's making.
class CachePlace
{
public:
    explicit CachePlace(const std::wstring& digest)
        : m_digest(WideToUtf8(digest)), m_stem(g_appFolder + L"cache\\" + digest)
    {}

    const std::wstring& Stem() const { return m_stem; }
    const std::string& Digest() const { return m_digest; }
    std::wstring Download() const { return m_stem + L".download"; }
    std::wstring PictureFile(PictureFormat format) const { return m_stem + ExtensionOf(format); }

private:
    std::string m_digest;
    std::wstring m_stem;
};

enum class CacheFileCheck
{
    kValid,
    kStale,     // missing, unreadable, or not the content its name gives
    kUnusable,  // larger than any picture, or its content is none (or one past the limit)
};

// What a file holds, against the digest it must have. The size comes first:
// a file larger than any picture is never read (its digest alone would hold
// a worker for seconds). `format` receives the picture's format when valid.
CacheFileCheck CheckCacheFile(const std::wstring& path, const std::string& digest, PictureFormat& format)
{
    if (GetLocalFileSize(path) > kMaxPictureBytes)
        return CacheFileCheck::kUnusable;
    std::string content;
    if (!ReadFileBytes(path, content) || CMd5A().GetStringMd5(content) != digest)
        return CacheFileCheck::kStale;
    format = FormatOf(content);
    return format != PictureFormat::kNone ? CacheFileCheck::kValid : CacheFileCheck::kUnusable;
}

// The picture's file when one of its format's name holds it. A file under a
// picture's name that is not that picture goes: nothing may show it, and
// the page would show nothing instead of the default.
std::wstring FindCachedPicture(const CachePlace& place)
{
    for (const FormatName& name : kFormatNames) {
        const std::wstring path = place.Stem() + name.extension;
        // A name that leads elsewhere is no file of the cache: deleting by
        // it would delete someone else's file (Wine follows a file link even
        // then). The picture, once fetched, takes the name over.
        if (!FileExists(path) || IsLinkedName(path))
            continue;
        PictureFormat format = PictureFormat::kNone;
        if (CheckCacheFile(path, place.Digest(), format) == CacheFileCheck::kValid && format == name.format)
            return path;
        DeleteFileW(path.c_str());
    }
    return std::wstring();
}

// A fetched file becomes its picture's file once it is that picture. One
// that does not match its digest stays for the next attempt to replace; one
// that matches but is no picture is of no use then either.
std::wstring KeepDownload(const CachePlace& place)
{
    const std::wstring download = place.Download();
    PictureFormat format = PictureFormat::kNone;
    switch (CheckCacheFile(download, place.Digest(), format)) {
    case CacheFileCheck::kValid: {
        const std::wstring path = place.PictureFile(format);
        return MoveFileExW(download.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ? path : std::wstring();
    }
    case CacheFileCheck::kUnusable:
        DeleteFileW(download.c_str());
        return std::wstring();
    default:
        return std::wstring();
    }
}

bool FetchCacheFile(const std::string& url, UrlForm form, const std::wstring& path)
{
    // Picture addresses are direct download addresses (CDN type "0"), which
    // need no address request.
    const std::string address = form == UrlForm::kPathEncoded ? UrlEncodePath(url) : url;
    if (address.empty())
        return false;
    bool overwrite = true;
    return DownloadToFile(address.c_str(), path.c_str(), overwrite);
}

std::wstring CachePicture(const std::string& url, UrlForm form, const std::wstring& defaultPath)
{
    // The service's name goes no further than this: what reaches a path, and
    // the windows, is the digest checked here and an extension of ours.
    const std::wstring digest = DigestOfName(GetFileNamePart(Utf8ToWide(url)));
    if (digest.empty())
        return defaultPath;
    const CachePlace place(digest);
    // Declared before the guard: the state outlives the lock held on it.
    const CacheFileUse use(place.Stem());
    CacheFileState& state = use.State();
    std::unique_lock<std::mutex> guard(state.lock);
    if (!WaitForOtherFetch(state, guard))
        return defaultPath;
    const std::wstring cached = FindCachedPicture(place);
    if (!cached.empty())
        return cached;
    // The fetch deletes what has the download's name first: never through a
    // link.
    if (IsLinkedName(place.Download()))
        return defaultPath;
    state.fetching = true;
    guard.unlock();
    const bool fetched = FetchCacheFile(url, form, place.Download());
    guard.lock();
    const std::wstring kept = fetched ? KeepDownload(place) : std::wstring();
    state.fetching = false;
    state.fetchEnded.notify_all();
    return kept.empty() ? defaultPath : kept;
}
}  // namespace

void SetPictureFormatCheck(PictureFormatCheck check) { g_pictureFormatCheck = check; }

std::wstring CacheRemoteImage(const std::string& url, UrlForm form, const std::wstring& defaultPath)
{
    return CachePicture(url, form, defaultPath);
}

CCritLock& PicturePathLock()
{
    static CCritLock lock;
    return lock;
}

void CacheCategoryImages(CategoryInfo& record)
{
    StorePicturePath(record.local_icon,
                     CacheRemoteImage(record.icon, UrlForm::kAsStored, CSessionData::GetDefaultCategoryIcon()));
    StorePicturePath(record.local_big_icon,
                     CacheRemoteImage(record.big_icon, UrlForm::kAsStored, CSessionData::GetDefaultCategoryBigIcon()));
    StorePicturePath(record.local_slide, CacheRemoteImage(record.slide_url, UrlForm::kAsStored,
                                                          CSessionData::GetDefaultCategorySlideIcon()));
    StorePicturePath(record.local_logo,
                     CacheRemoteImage(record.logo, UrlForm::kAsStored, CSessionData::GetDefaultCategoryLogoIcon()));
    StorePicturePath(record.local_bg,
                     CacheRemoteImage(record.bg_img, UrlForm::kAsStored, CSessionData::GetDefaultCategoryBgIcon()));
}
