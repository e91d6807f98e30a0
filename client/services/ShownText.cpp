/*
 * Cuts a service's text to kLongestShownText UTF-16 units and an ellipsis; the UTF-8 form converts
 * to UTF-16, cuts and converts back, so its limit counts units rather than bytes.
 */
#include "services/ShownText.h"

#include "services/TextConvert.h"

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

std::string ShownUtf8Text(std::string_view utf8)
{
    // No more bytes than the limit's units: unchanged, whatever the bytes are.
    if (utf8.size() <= kLongestShownText)
        return std::string(utf8);
    return WideToUtf8(ShownText(Utf8ToWide(utf8)));
}
