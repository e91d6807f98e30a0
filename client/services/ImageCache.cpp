// First: it brings libcurl's winsock2.h, which must come before windows.h.
#include "services/HttpClient.h"

#include "services/ImageCache.h"

#include "services/AppFolder.h"
#include "services/FileUtil.h"
#include "services/Md5A.h"
#include "services/SafeNames.h"
#include "services/TextConvert.h"
#include "services/UrlEncoding.h"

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

// The part of the name before its first dot; the digest the content must have.
std::string StemOf(const std::wstring& name) { return WideToUtf8(name.substr(0, name.find(L'.'))); }

enum class CacheFileCheck
{
    kValid,
    kStale,     // missing, unreadable, or not the content its name gives
    kUnusable,  // larger than any picture, or its content is none (or one past the limit)
};

std::atomic<PictureDecodeCheck> g_pictureDecodeCheck{nullptr};

bool IsPicture(const std::string& content)
{
    const PictureDecodeCheck check = g_pictureDecodeCheck;
    return check != nullptr &&
           check(reinterpret_cast<const unsigned char*>(content.data()), static_cast<int>(content.size()));
}

// The size comes first: a file larger than any picture is never read (its
// digest alone would hold the window's thread for seconds).
CacheFileCheck CheckCacheFile(const std::wstring& path, const std::string& stem)
{
    if (GetLocalFileSize(path) > kMaxPictureBytes)
        return CacheFileCheck::kUnusable;
    std::string content;
    if (!ReadFileBytes(path, content) || CMd5A().GetStringMd5(content) != stem)
        return CacheFileCheck::kStale;
    return IsPicture(content) ? CacheFileCheck::kValid : CacheFileCheck::kUnusable;
}

// A file of the cache that nothing may show goes: the page would show nothing
// instead of the default, and its bytes are of no use at the next attempt.
bool IsValidCacheFile(const std::wstring& path, const std::string& stem)
{
    const CacheFileCheck check = CheckCacheFile(path, stem);
    if (check == CacheFileCheck::kUnusable)
        DeleteFileW(path.c_str());
    return check == CacheFileCheck::kValid;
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
    const std::wstring name = GetFileNamePart(Utf8ToWide(url));
    // A name the service gives becomes a file of the cache only where it
    // cannot reach beyond that file. A stem that is no lower-case digest
    // never passes the check below, so its picture is fetched each time.
    if (name.find(L'.') == std::wstring::npos || !IsSafeFileName(name))
        return defaultPath;
    const std::string stem = StemOf(name);
    const std::wstring path = g_appFolder + L"cache\\" + name;
    // Declared before the guard: the state outlives the lock held on it.
    const CacheFileUse use(path);
    CacheFileState& state = use.State();
    std::unique_lock<std::mutex> guard(state.lock);
    if (!WaitForOtherFetch(state, guard))
        return defaultPath;
    if (IsValidCacheFile(path, stem))
        return path;
    state.fetching = true;
    guard.unlock();
    const bool fetched = FetchCacheFile(url, form, path);
    guard.lock();
    state.fetching = false;
    state.fetchEnded.notify_all();
    return fetched && IsValidCacheFile(path, stem) ? path : defaultPath;
}
}  // namespace

void SetPictureDecodeCheck(PictureDecodeCheck check) { g_pictureDecodeCheck = check; }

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
