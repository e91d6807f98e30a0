#pragma once
// The picture cache: every picture that a web-service list names by URL is kept
// in "cache\" under the program folder. The URL's file name only tells which
// content to fetch: its stem, up to the first dot, is the MD5 of the content
// (32 lower-case hexadecimal digits). The cache file's name is the program's
// own, made from that digest and the format the content turns out to have
// ("<digest>.jpg", ".png" or ".gif"), so the name alone still tells whether a
// cached file is good and nothing else of the service's name ever reaches a
// path or a window. A picture that cannot be had is replaced by a default
// image of the skin.
//
// The five workers fill the local picture paths of a batch that the main window
// built from a list reply, and queue one call per record as soon as its
// pictures are ready. The main window owns the batch and keeps it alive until
// the call of the last index; the workers only write the local path fields.
// They are started as &CacheGameIconsThread<g_mainWnd> and so on
// (WindowCalls.h), and stop between pictures when their window goes.

#include "services/CritLock.h"
#include "services/ItemRecords.h"
#include "services/SessionData.h"
#include "services/WindowCalls.h"
#include "services/WindowMultiThreadManager.h"

#include <deque>
#include <memory>
#include <string>
#include <utility>

// How the URL field becomes the download address.
enum class UrlForm
{
    kAsStored,
    kPathEncoded,  // through UrlEncodePath
};

// The local path of one picture: its cache file when that is valid, if need
// be after fetching it again; otherwise the default. A cache file is valid
// when its content has the digest that its name gives and is a picture that
// the windows may show (within the framework's picture limit) in the format
// its extension names. A download lands in "<digest>.download" first and
// takes its picture's name only once it is that picture: one that does not
// match its digest stays there and is replaced at the next attempt; one that
// matches but is no picture, or is larger than any picture, is deleted. A
// URL whose file name has no dot, or whose stem is no lower-case digest, can
// name no cache file: nothing is fetched and its default comes at once.
// A name of the cache that leads elsewhere (a link) is neither read nor
// deleted: the fetched picture takes that name over, and while the
// download's name is one, nothing is fetched and the default comes.
//
// A worker waits while another thread fetches the same picture. Only workers
// call it: the window's thread never waits for a picture host.
std::wstring CacheRemoteImage(const std::string& url, UrlForm form, const std::wstring& defaultPath);

// The formats in which the windows show a service's picture.
enum class PictureFormat
{
    kNone,  // no picture that the windows would decode
    kJpeg,
    kPng,
    kGif,
};

// The format of bytes that the windows showing them would decode, judged by
// the framework (which this layer does not name) from the picture's header
// and its limit, without decoding it: cheap on any thread.
using PictureFormatCheck = PictureFormat (*)(const unsigned char* data, int size);
// Set by the main window before it looks up any picture. Until then no file
// counts as a picture.
void SetPictureFormatCheck(PictureFormatCheck check);

// The five pictures of a category, in the order icon, big icon, slide, logo,
// background, each into its local path field.
void CacheCategoryImages(CategoryInfo& record);

// Picture workers write the local picture paths of list records while the
// window's thread may copy those records whole: every such write and copy
// holds this lock (StorePicturePath, CopyListRecord).
CCritLock& PicturePathLock();

// A picture worker's write of one local picture path of a list record.
inline void StorePicturePath(std::wstring& field, std::wstring path)
{
    CCritLockGuard guard(&PicturePathLock());
    field = std::move(path);
}

// A copy of a list record whose pictures a worker may still be fetching.
template <class Record>
Record CopyListRecord(const Record& record)
{
    CCritLockGuard guard(&PicturePathLock());
    return record;
}

// Runs the step over every record in list order and queues (param, index)
// after each; ends early when the window's workers are being stopped.
template <class Record, class Step, class Queue>
void CacheBatch(const std::deque<Record*>& list, Step step, Queue queue)
{
    for (size_t index = 0; index < list.size(); ++index) {
        if (CWindowMultiThreadManager::IsStopRequested())
            return;
        step(*list[index]);
        queue(index);
    }
}

template <auto& MainWnd, class Record>
void CacheIconBatch(void* param, WindowHandler<WindowOf<MainWnd>> handler, UrlForm form,
                    std::wstring (*defaultIcon)(const Record&))
{
    const auto& list = *static_cast<std::deque<Record*>*>(param);
    CacheBatch(
        list,
        [&](Record& record) {
            StorePicturePath(record.local_icon, CacheRemoteImage(record.icon, form, defaultIcon(record)));
        },
        [&](size_t index) { QueueCall(MainWnd, handler, reinterpret_cast<UINT_PTR>(param), index); });
}

inline std::wstring DefaultIconOf(const PluginInfo&) { return CSessionData::GetDefaultPluginIcon(); }
inline std::wstring DefaultIconOf(const GameInfo&) { return CSessionData::GetDefaultGameIcon(); }
inline std::wstring DefaultIconOf(const JiasuqiInfo& record)
{
    return CSessionData::GetJiasuqiIcon(record.software_id);
}

// Parameter: the main window's batch, a heap list of PluginInfo pointers.
template <auto& MainWnd>
void CachePluginIconsThread(void* param)
{
    CacheIconBatch<MainWnd, PluginInfo>(param, &WindowOf<MainWnd>::OnPluginIconReady, UrlForm::kPathEncoded,
                                        &DefaultIconOf);
}

// Parameter: the main window's batch, a heap list of GameInfo pointers.
template <auto& MainWnd>
void CacheGameIconsThread(void* param)
{
    CacheIconBatch<MainWnd, GameInfo>(param, &WindowOf<MainWnd>::OnGameIconReady, UrlForm::kAsStored, &DefaultIconOf);
}

// Parameter: the main window's batch, a heap list of JiasuqiInfo pointers.
template <auto& MainWnd>
void CacheJiasuqiIconsThread(void* param)
{
    CacheIconBatch<MainWnd, JiasuqiInfo>(param, &WindowOf<MainWnd>::OnJiasuqiIconReady, UrlForm::kPathEncoded,
                                         &DefaultIconOf);
}

// Parameter: the main window's batch of the user's own categories.
template <auto& MainWnd>
void CacheMyGameImagesThread(void* param)
{
    CacheBatch(*static_cast<CategoryList*>(param), &CacheCategoryImages, [&](size_t index) {
        QueueCall(MainWnd, &WindowOf<MainWnd>::OnMyGameIconReady, reinterpret_cast<UINT_PTR>(param), index);
    });
}

// The three pictures of a game page.
enum class PagePictureKind
{
    kSlide,
    kLogo,
    kBackground,
};

// One picture of the game page of that number (the window counts its
// openings), and once fetched its local path.
struct PagePicture
{
    unsigned page = 0;
    PagePictureKind kind = PagePictureKind::kSlide;
    std::string url;
    std::wstring defaultPath;
    std::wstring path;
};

// Parameter: a heap PagePicture, which goes on with its local path to the
// window's OnPagePictureReady, a call of the session the worker began in
// (WorkerStamp).
template <auto& MainWnd>
void CachePagePictureThread(void* param)
{
    std::unique_ptr<PagePicture> picture(static_cast<PagePicture*>(param));
    picture->path = CacheRemoteImage(picture->url, UrlForm::kAsStored, picture->defaultPath);
    QueueStampedCall(MainWnd, WorkerStamp(), &WindowOf<MainWnd>::OnPagePictureReady, std::move(picture), 0);
}

// Parameter: a heap OwnedListRef naming the tile page's batch, which the
// main window frees with the batch.
template <auto& MainWnd>
void CacheCategoryImagesThread(void* param)
{
    CacheBatch(*static_cast<OwnedListRef<CategoryInfo>*>(param)->list, &CacheCategoryImages, [&](size_t index) {
        QueueCall(MainWnd, &WindowOf<MainWnd>::OnAllGamesTileImageReady, reinterpret_cast<UINT_PTR>(param), index);
    });
}
