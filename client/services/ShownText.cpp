#include "services/ShownText.h"

namespace {

constexpr wchar_t kCutMark[] = L"\u2026";

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::wstring ShownText(std::wstring_view text)
{
    if (text.size() <= kLongestShownText)
        return std::wstring(text);
    size_t kept = kLongestShownText;
    if (IsHighSurrogate(text[kept - 1]))
        --kept;
    return std::wstring(text.substr(0, kept)) + kCutMark;
}
