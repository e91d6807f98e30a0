#pragma once
// The window's pictures of the cache, decoded on a worker. The window's image
// table asks for a picture at the size a control draws it
// (CWindowManagerUI::SetReadyImageSource); the request goes on this queue, and
// one worker at a time takes the newest request first (what the user came to
// last is what shows now), reads the file, decodes it and scales it to that
// size, and queues the window's OnPictureDecoded with the outcome. Nothing
// that a server sent is decoded on the window's thread.
//
// The queue keeps only the newest kKeptRequests requests: an older one goes
// back to the window as dropped, so that its control asks again when it is
// drawn again. The window owns the queue and stops its workers before it goes;
// a worker ends between pictures when it is stopped.
//
// A picture for which memory runs out (a 32-bit program has little room for
// a large one) fails alone and shows its default; a worker that ends all the
// same (memory that runs out between two pictures ends it, see
// CWindowMultiThreadManager::StartThread) leaves its queue to the next
// worker and hands the picture in hand back as dropped: the window asks for
// it again as it draws it, and that request starts the next worker.

#include "services/WindowCalls.h"
#include "services/WindowMultiThreadManager.h"

#include "core/ReadyImageTable.h"
#include "core/ReadyPicture.h"

#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct PictureRequest
{
    std::wstring path;
    SIZE size = {0, 0};
    CalUI::ReadyImageKind kind = CalUI::ReadyImageKind::kStill;
};

enum class PictureOutcome
{
    kDecoded,
    kFailed,   // no picture: unreadable, damaged, or past a decoder's bound
    kDropped,  // never decoded: newer requests pushed it out
};

// What the worker queues for one request; the call owns it.
struct DecodedPicture
{
    std::wstring path;
    CalUI::ReadyImageKind kind = CalUI::ReadyImageKind::kStill;  // as asked
    PictureOutcome outcome = PictureOutcome::kFailed;
    std::unique_ptr<CalUI::ReadyPicture> picture;  // for kDecoded only
};

class CPictureDecodeQueue
{
public:
    static constexpr size_t kKeptRequests = 24;

    // True when the caller must start a worker for the queue: none runs now.
    [[nodiscard]] bool Add(PictureRequest request);
    // The newest request, with the requests that the bound pushes out;
    // false once none is left, and then the worker ends (the next Add asks
    // for a new one).
    bool Take(PictureRequest& request, std::vector<PictureRequest>& dropped);
    // The worker the last Add asked for could not start: its requests go.
    std::vector<PictureRequest> WorkerNotStarted();
    // The worker ended before Take had no more for it: the requests stay for
    // the worker that the next Add starts.
    void WorkerEnded();

private:
    std::mutex m_lock;
    std::deque<PictureRequest> m_requests;
    bool m_working = false;
};

// The request's file decoded and scaled to its size: every frame of an
// animation when asked for one. `scratch` is the worker's, kept from one
// picture to the next.
DecodedPicture DecodePictureFile(const PictureRequest& request, CalUI::ReadyPictureScratch& scratch);

#ifdef CALVERIN_TEST_HOOKS
// Test builds only: the next picture that a worker decodes runs out of memory
// (std::bad_alloc) before its first byte is decoded.
void RunOutOfMemoryInNextPictureDecode();
// Test builds only: the next picture that a worker decodes is lost as it is
// handed back (std::bad_alloc out of the worker): the worker ends.
void RunOutOfMemoryHandingBackNextPicture();
#endif

// Tells the window that a picture it asked for comes from no worker: it asks
// again when a control still draws it.
template <auto& MainWnd>
void HandBackDropped(const PictureRequest& request)
{
    QueueCall(
        MainWnd, &WindowOf<MainWnd>::OnPictureDecoded,
        std::make_unique<DecodedPicture>(DecodedPicture{request.path, request.kind, PictureOutcome::kDropped, nullptr}),
        0);
}

// Parameter: the window's CPictureDecodeQueue.
template <auto& MainWnd>
void DecodePicturesThread(void* param)
{
    auto& queue = *static_cast<CPictureDecodeQueue*>(param);
    PictureRequest request;
    bool inHand = false;
    std::vector<PictureRequest> dropped;
    CalUI::ReadyPictureScratch scratch;
    try {
        while (!CWindowMultiThreadManager::IsStopRequested() && queue.Take(request, dropped)) {
            inHand = true;
            for (PictureRequest& old : dropped)
                HandBackDropped<MainWnd>(old);
            QueueCall(MainWnd, &WindowOf<MainWnd>::OnPictureDecoded,
                      std::make_unique<DecodedPicture>(DecodePictureFile(request, scratch)), 0);
            inHand = false;
        }
    } catch (...) {
        queue.WorkerEnded();
        // The window asks for the picture in hand again as it draws it, and
        // that asking starts the worker that takes the pictures still
        // waiting: none waits for a worker that nothing starts.
        if (inHand)
            HandBackDropped<MainWnd>(request);
        throw;
    }
}
