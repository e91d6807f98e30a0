#include "core/ReadyPicture.h"

#include "core/ImageDecode.h"
#include "core/PictureLimit.h"
#include "core/SkinPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace CalUI {

namespace {

constexpr int kChannels = 4;

struct PixelsDeleter
{
    void operator()(unsigned char* p) const { FreeImagePixels(p); }
};

// The source pixels one output pixel of an axis takes, from `first` on, with
// weights that add up to 1.
struct Taps
{
    int first = 0;
    std::vector<float> weights;
};

// Shrinking: each output pixel covers sourceLength / length source pixels,
// and each of them counts by how much of it lies under the output pixel.
Taps CoveredTaps(int index, int sourceLength, int length)
{
    const double scale = double(sourceLength) / length;
    const double from = index * scale;
    const double to = std::min<double>(sourceLength, (index + 1) * scale);
    Taps taps;
    taps.first = int(from);
    for (int source = taps.first; source < to; ++source) {
        const double covered = std::min<double>(source + 1, to) - std::max<double>(source, from);
        taps.weights.push_back(float(covered / (to - from)));
    }
    return taps;
}

// Growing: the two source pixels whose centres lie either side of the output
// pixel's centre, blended by distance; the edges repeat.
Taps BlendedTaps(int index, int sourceLength, int length)
{
    const double centre = (index + 0.5) * sourceLength / length - 0.5;
    const double clamped = std::clamp(centre, 0.0, double(sourceLength - 1));
    Taps taps;
    taps.first = std::min(int(clamped), sourceLength - 1);
    const float beyond = float(clamped - taps.first);
    taps.weights.push_back(1.0f - beyond);
    if (beyond > 0.0f)
        taps.weights.push_back(beyond);
    return taps;
}

std::vector<Taps> AxisTaps(int sourceLength, int length)
{
    std::vector<Taps> axis;
    axis.reserve(length);
    for (int i = 0; i < length; ++i)
        axis.push_back(length <= sourceLength ? CoveredTaps(i, sourceLength, length)
                                              : BlendedTaps(i, sourceLength, length));
    return axis;
}

BYTE ToByte(float value) { return BYTE(std::clamp(std::lround(value), 0L, 255L)); }

// Premultiplied BGRA of sourceWidth x sourceHeight into the picture's size:
// the rows across first, then the columns down.
void Resample(const BYTE* source, int sourceWidth, int sourceHeight, ReadyPicture& picture)
{
    const std::vector<Taps> across = AxisTaps(sourceWidth, picture.width);
    const std::vector<Taps> down = AxisTaps(sourceHeight, picture.height);
    std::vector<float> rows(size_t(picture.width) * sourceHeight * kChannels);
    for (int y = 0; y < sourceHeight; ++y) {
        const BYTE* row = source + size_t(y) * sourceWidth * kChannels;
        float* out = rows.data() + size_t(y) * picture.width * kChannels;
        for (const Taps& taps : across) {
            float sum[kChannels] = {};
            for (size_t k = 0; k < taps.weights.size(); ++k) {
                const BYTE* pixel = row + size_t(taps.first + int(k)) * kChannels;
                for (int c = 0; c < kChannels; ++c)
                    sum[c] += pixel[c] * taps.weights[k];
            }
            out = std::copy(sum, sum + kChannels, out);
        }
    }
    picture.pixels.resize(size_t(picture.width) * picture.height * kChannels);
    const size_t stride = size_t(picture.width) * kChannels;
    for (int y = 0; y < picture.height; ++y) {
        const Taps& taps = down[y];
        BYTE* out = picture.pixels.data() + y * stride;
        for (size_t x = 0; x < stride; ++x) {
            float sum = 0.0f;
            for (size_t k = 0; k < taps.weights.size(); ++k)
                sum += rows[(taps.first + k) * stride + x] * taps.weights[k];
            out[x] = ToByte(sum);
        }
    }
}

bool HasTranslucentPixel(const ReadyPicture& picture)
{
    for (size_t i = kChannels - 1; i < picture.pixels.size(); i += kChannels) {
        if (picture.pixels[i] != 0xFF)
            return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<ReadyPicture> DecodeReadyPicture(const BYTE* data, int size, int width, int height)
{
    if (width <= 0 || height <= 0 || !IsWithinPictureLimit({uint32_t(width), uint32_t(height), 1}))
        return nullptr;
    int sourceWidth = 0;
    int sourceHeight = 0;
    std::unique_ptr<unsigned char, PixelsDeleter> rgba(DecodeImageRgba(data, size, &sourceWidth, &sourceHeight));
    if (!rgba || sourceWidth <= 0 || sourceHeight <= 0)
        return nullptr;
    // In place: each block is read whole before it is written back.
    CSkinPainter::PremultiplyPixels(rgba.get(), rgba.get(), size_t(sourceWidth) * sourceHeight, 0);
    auto picture = std::make_unique<ReadyPicture>();
    picture->width = width;
    picture->height = height;
    Resample(rgba.get(), sourceWidth, sourceHeight, *picture);
    picture->alpha = HasTranslucentPixel(*picture);
    return picture;
}

}  // namespace CalUI
