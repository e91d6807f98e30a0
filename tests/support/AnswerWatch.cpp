#include "AnswerWatch.h"

#include <algorithm>
#include <utility>

namespace {
// Far past any answer the tests wait for: a window silent so long is hung.
constexpr UINT kHungMs = 120000;
constexpr DWORD kPauseMs = 10;
}  // namespace

AnswerWatch::AnswerWatch(HWND window, std::function<void()> afterAnswer)
    : m_thread([this, window, afterAnswer = std::move(afterAnswer)] {
          while (!m_stop) {
              const DWORD sent = GetTickCount();
              DWORD_PTR result = 0;
              const bool answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kHungMs, &result) != 0;
              // A window that never answered was silent at least that long.
              m_longestMs = std::max<DWORD>(m_longestMs, GetTickCount() - sent);
              if (!answered)
                  return;
              if (afterAnswer)
                  afterAnswer();
              Sleep(kPauseMs);
          }
      })
{}

AnswerWatch::~AnswerWatch() { Stop(); }

DWORD AnswerWatch::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_longestMs;
}
