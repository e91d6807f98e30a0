#pragma once
// Where a decoder puts the pixels of a picture from outside: the caller's
// memory, asked for once the decoder knows the size it will write. A worker
// that decodes one picture after another gives the same memory again, or the
// picture's own, and takes no fresh memory from the system for each picture
// (a Windows heap gives large blocks back when they are freed, and each page
// costs again when it is first written).

#include <cstddef>
#include <cstdlib>
#include <functional>

namespace CalUI {

// Memory for width x height pixels of 8-bit R, G, B, A, rows width x 4 bytes
// apart; null when there is none (the decode then fails).
using PicturePlace = std::function<unsigned char*(int width, int height)>;

// A decode into memory of its own (std::malloc; free with FreeImagePixels):
// `decode` takes the place and says whether the picture decoded. Null, with
// the memory freed, when it did not.
template <class Decode>
unsigned char* DecodeIntoNewMemory(Decode decode)
{
    unsigned char* pixels = nullptr;
    const PicturePlace place = [&pixels](int width, int height) {
        std::free(pixels);
        pixels = static_cast<unsigned char*>(std::malloc(size_t(width) * size_t(height) * 4));
        return pixels;
    };
    if (!decode(place)) {
        std::free(pixels);
        return nullptr;
    }
    return pixels;
}

}  // namespace CalUI
