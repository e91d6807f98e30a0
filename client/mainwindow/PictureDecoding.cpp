// First: it brings libcurl's winsock2.h, which must come before windows.h.
#include "services/HttpClient.h"

#include "mainwindow/PictureDecoding.h"

#include "services/FileUtil.h"

#include <atomic>
#include <new>
#include <utility>

namespace {

#ifdef CALVERIN_TEST_HOOKS
// Test-only switches. Each is consumed with exchange(false), so one call to a hook affects exactly
// one later picture, on whichever worker reaches it first.
std::atomic<bool> g_nextDecodeRunsOut{false};
std::atomic<bool> g_nextHandingBackRunsOut{false};
#endif

// Picks the decoder by the kind asked: kAnimation goes to DecodeReadyAnimation and any other kind
// to DecodeReadyPicture. Both scale to request.size and reuse the worker's scratch.
std::unique_ptr<CalUI::ReadyPicture> DecodePictureBytes(const PictureRequest& request, const std::string& bytes,
                                                        CalUI::ReadyPictureScratch& scratch)
{
#ifdef CALVERIN_TEST_HOOKS
    if (g_nextDecodeRunsOut.exchange(false))
        throw std::bad_alloc();
#endif
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    // The caller reads only files no larger than kMaxPictureBytes, and this narrowing to int
    // relies on that bound.
    const int size = static_cast<int>(bytes.size());
    return request.kind == CalUI::ReadyImageKind::kAnimation
               ? CalUI::DecodeReadyAnimation(data, size, request.size.cx, request.size.cy, scratch)
               : CalUI::DecodeReadyPicture(data, size, request.size.cx, request.size.cy, scratch);
}

}  // namespace

// Returns true only when the queue was idle. m_working is set under the same lock, so of two Adds
// racing on an idle queue only one asks for a worker.
bool CPictureDecodeQueue::Add(PictureRequest request)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.push_back(std::move(request));
    const bool start = !m_working;
    m_working = true;
    return start;
}

// The oldest requests beyond kKeptRequests leave from the front as dropped, and then the newest is
// taken from the back. With 30 queued, 6 are dropped, the newest is taken and 23 stay. Clearing
// m_working under the lock once the queue is empty means the next Add sees it idle and starts a
// worker.
bool CPictureDecodeQueue::Take(PictureRequest& request, std::vector<PictureRequest>& dropped)
{
    std::lock_guard<std::mutex> guard(m_lock);
    dropped.clear();
    while (m_requests.size() > kKeptRequests) {
        dropped.push_back(std::move(m_requests.front()));
        m_requests.pop_front();
    }
    if (m_requests.empty()) {
        m_working = false;
        return false;
    }
    request = std::move(m_requests.back());
    m_requests.pop_back();
    return true;
}

// All waiting requests are moved out for the caller to hand back. m_working is reset so that the
// next Add asks for a worker again.
std::vector<PictureRequest> CPictureDecodeQueue::WorkerNotStarted()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<PictureRequest> gone(std::make_move_iterator(m_requests.begin()),
                                     std::make_move_iterator(m_requests.end()));
    m_requests.clear();
    m_working = false;
    return gone;
}

// The requests stay queued; only m_working is cleared, so the next Add returns true.
void CPictureDecodeQueue::WorkerEnded()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_working = false;
}

DecodedPicture DecodePictureFile(const PictureRequest& request, CalUI::ReadyPictureScratch& scratch)
{
    // Starts as kFailed with no picture, so every early return reports a failure.
    DecodedPicture decoded{request.path, request.kind, PictureOutcome::kFailed, nullptr};
    std::string bytes;
    // The cache checked the file's size when it took it; it is read again
    // here, and a file grown since counts as none.
    if (GetLocalFileSize(request.path) > kMaxPictureBytes || !ReadFileBytes(request.path, bytes))
        return decoded;
    // Only bad_alloc is caught here; any other exception leaves for the worker's own catch.
    try {
        decoded.picture = DecodePictureBytes(request, bytes, scratch);
    } catch (const std::bad_alloc&) {
        // What the decode held is unwound, and the worker's buffers go too:
        // the next picture has that room.
        scratch = CalUI::ReadyPictureScratch();
        return decoded;
    }
    // A decoder that returns null without throwing leaves the outcome kFailed.
    if (decoded.picture)
        decoded.outcome = PictureOutcome::kDecoded;
#ifdef CALVERIN_TEST_HOOKS
    // The hook throws after the decode, so the decoded picture is lost on its way out and the
    // worker's hand-back path runs.
    if (g_nextHandingBackRunsOut.exchange(false))
        throw std::bad_alloc();
#endif
    return decoded;
}

#ifdef CALVERIN_TEST_HOOKS
void RunOutOfMemoryInNextPictureDecode() { g_nextDecodeRunsOut = true; }
void RunOutOfMemoryHandingBackNextPicture() { g_nextHandingBackRunsOut = true; }
#endif
