// ShownText.cpp also cuts UTF-8 text, through the client's conversions, which
// are Windows' own and do not build here. The targets of this project cut
// wide text only; the UTF-8 road is fuzzed under Wine, through the real
// conversions (service_fuzz's shown_utf8_text). A target that reached it
// here would stop at once rather than fuzz a stand-in.
#include "services/TextConvert.h"

#include <cstdlib>

std::string WideToUtf8(std::wstring_view) { std::abort(); }

std::wstring Utf8ToWide(std::string_view) { std::abort(); }
