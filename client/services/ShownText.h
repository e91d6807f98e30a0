#pragma once
// How much of a text that the web service sends the client hands to a
// control: a failure's message, a name, a description. A reply may carry
// megabytes in one of them, while a window shows a few hundred characters
// at most: the message box's text, the longest that any window shows,
// wraps in five lines of its panel, about 110 Chinese or 225 Latin
// characters. Wrapping costs about the square of a text's length, so a
// whole long message would hold the window for minutes. Such a text is cut
// here, where it comes in on a worker, before any control gets it.

#include <cstddef>
#include <string>
#include <string_view>

// The most UTF-16 units of a service's text that reach a control: more than
// any of its windows shows, few enough to wrap in a blink.
inline constexpr size_t kLongestShownText = 500;

// The text as the client shows it: unchanged when it is no longer than
// kLongestShownText, else its first kLongestShownText units (one fewer when
// the last would split a surrogate pair) followed by "…".
std::wstring ShownText(std::wstring_view text);

// ShownText of a UTF-8 text, in UTF-8: for what the session keeps as bytes
// and shows or saves later (the user's name, the bound account).
std::string ShownUtf8Text(std::string_view utf8);
