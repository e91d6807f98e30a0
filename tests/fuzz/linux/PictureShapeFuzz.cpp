// The header checks a picture cache runs on every file a service sends,
// whatever its format: the shape it declares and whether it may be decoded.
#include "core/ImageDecode.h"
#include "core/PictureLimit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CalUI::PictureShape shape;
    if (CalUI::ReadPictureShape(data, int(size), &shape)) {
        volatile bool within = CalUI::IsWithinPictureLimit(shape);
        (void)within;
    }
    volatile bool decodable = CalUI::CanDecodeImage(data, int(size));
    (void)decodable;
    return 0;
}
