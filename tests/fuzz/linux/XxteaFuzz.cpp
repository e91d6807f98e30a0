// Deciphering the reply's "data": a block of any bytes, under a key taken
// from the input's first bytes, and the same bytes as Base64 text.
#include "services/Base64.h"
#include "services/Xxtea.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t keyLength = size ? data[0] % 24 : 0;
    if (size < 1 + keyLength)
        return 0;
    const uint8_t* key = data + 1;
    const uint8_t* block = key + keyLength;
    const size_t blockLength = size - 1 - keyLength;
    size_t plainLength = 0;
    auto plain = XxteaDecrypt(block, blockLength, key, keyLength, plainLength);
    if (plain ? plainLength > blockLength || plain[plainLength] != 0 : plainLength != 0)
        abort();
    const std::string text =
        DecryptText(Base64Encode(block, int(blockLength)), std::string(reinterpret_cast<const char*>(key), keyLength));
    if (text.size() > blockLength)
        abort();
    return 0;
}
