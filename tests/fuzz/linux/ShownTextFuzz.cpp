// Cutting a service's text for a control: never longer than the bound, a
// head of the text, and never the half of a surrogate pair cut from its
// other half. The input's byte pairs are UTF-16 units, as the client holds
// text.
#include "services/ShownText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring text(size / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = wchar_t(data[2 * i] | data[2 * i + 1] << 8);
    const std::wstring shown = ShownText(text);
    if (text.size() <= kLongestShownText) {
        if (shown != text)
            abort();
        return 0;
    }
    const std::wstring kept = shown.substr(0, shown.size() - 1);
    const auto isHigh = [](wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isLow = [](wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    if (kept.size() > kLongestShownText || kept.empty() || text.compare(0, kept.size(), kept) != 0 ||
        (isHigh(kept.back()) && isLow(text[kept.size()])))
        abort();
    return 0;
}
