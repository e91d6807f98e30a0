// The walk over a JPEG's markers that judges its decoding work.
#include "core/JpegScans.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CalUI::JpegWork work = CalUI::ReadJpegWork(data, int(size));
    volatile bool within = CalUI::IsWithinJpegWorkLimit(work);
    (void)within;
    return 0;
}
