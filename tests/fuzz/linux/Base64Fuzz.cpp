// Base64 as the reply's "data" arrives: any text decodes, and what the
// client's own encoder writes decodes back to the bytes it was given.
#include "services/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = Base64Decode(text);
    if (decoded.size() > size / 4 * 3 + 2)
        abort();
    if (Base64Decode(Base64Encode(data, int(size))) != text)
        abort();
    return 0;
}
