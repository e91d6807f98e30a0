#pragma once
// What a queued call belongs to: the session in which its work was started
// and, where a newer request of the same line replaces an older one, the
// request. A window that receives the call drops it, before any handler runs,
// once that session has ended or a newer request of the line has been made
// (CMsgDispatch::IsCurrentCall).

#include <cstddef>

// The requests of which only the newest counts.
enum class RequestLine : unsigned char
{
    kNone,          // the call stands for its session only
    kCategoryList,  // the tiles of the all-games page: a search, or every category
    kGamePage,      // the lists of the game page opened last
};
constexpr size_t kRequestLineCount = 3;

struct CallStamp
{
    unsigned session = 0;
    RequestLine line = RequestLine::kNone;
    unsigned request = 0;  // within its line; 0 for RequestLine::kNone
};
