// First: it brings libcurl's winsock2.h, which must come before windows.h.
#include "services/HttpClient.h"

#include "mainwindow/PictureDecoding.h"

#include "services/FileUtil.h"

#include <utility>

bool CPictureDecodeQueue::Add(PictureRequest request)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.push_back(std::move(request));
    const bool start = !m_working;
    m_working = true;
    return start;
}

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

std::vector<PictureRequest> CPictureDecodeQueue::WorkerNotStarted()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<PictureRequest> gone(std::make_move_iterator(m_requests.begin()),
                                     std::make_move_iterator(m_requests.end()));
    m_requests.clear();
    m_working = false;
    return gone;
}

DecodedPicture DecodePictureFile(const PictureRequest& request)
{
    DecodedPicture decoded{request.path, request.kind, PictureOutcome::kFailed, nullptr};
    std::string bytes;
    // The cache checked the file's size when it took it; it is read again
    // here, and a file grown since counts as none.
    if (GetLocalFileSize(request.path) > kMaxPictureBytes || !ReadFileBytes(request.path, bytes))
        return decoded;
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    decoded.picture = request.kind == CalUI::ReadyImageKind::kAnimation
                          ? CalUI::DecodeReadyAnimation(data, size, request.size.cx, request.size.cy)
                          : CalUI::DecodeReadyPicture(data, size, request.size.cx, request.size.cy);
    if (decoded.picture)
        decoded.outcome = PictureOutcome::kDecoded;
    return decoded;
}
