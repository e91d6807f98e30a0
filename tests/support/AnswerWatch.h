#pragma once
// Watches how long a window takes to answer: a message sent again and again
// from a thread of its own, as long as the watch stands and the window
// answers at all (a window that is gone, or silent for two minutes, ends the
// watch; the silence that ended it counts).

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

class AnswerWatch
{
public:
    // afterAnswer, when given, runs on the watch's thread after each answer.
    explicit AnswerWatch(HWND window, std::function<void()> afterAnswer = nullptr);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // Ends the watch; the longest wait for an answer it saw.
    DWORD Stop();

private:
    std::atomic<bool> m_stop{false};
    std::atomic<DWORD> m_longestMs{0};
    std::thread m_thread;
};
