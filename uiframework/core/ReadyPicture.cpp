#include "core/ReadyPicture.h"

#include "core/GifDecoder.h"
#include "core/ImageDecode.h"
#include "core/PictureLimit.h"
#include "core/PremultipliedPixels.h"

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

void Store(float value, float* out) { *out = value; }
void Store(float value, BYTE* out) { *out = BYTE(std::clamp(std::lround(value), 0L, 255L)); }

// Where a pass reads and writes its pixels, in channel values: a pixel is
// `along` from the next one of its line, and a line `across` from the next.
struct Layout
{
    size_t along;
    size_t across;
};

// Scales each of `lines` lines of pixels along one axis by its taps.
template <class In, class Out>
void ScaleLines(const In* source, Layout from, const std::vector<Taps>& axis, size_t lines, Out* out, Layout to)
{
    for (size_t line = 0; line < lines; ++line) {
        for (size_t i = 0; i < axis.size(); ++i) {
            const Taps& taps = axis[i];
            float sum[kChannels] = {};
            for (size_t k = 0; k < taps.weights.size(); ++k) {
                const In* pixel = source + line * from.across + (taps.first + k) * from.along;
                for (int c = 0; c < kChannels; ++c)
                    sum[c] += pixel[c] * taps.weights[k];
            }
            for (int c = 0; c < kChannels; ++c)
                Store(sum[c], out + line * to.across + i * to.along + c);
        }
    }
}

// Premultiplied BGRA of sourceWidth x sourceHeight into the picture's size,
// one axis after the other. The axis scaled first is the one that leaves the
// smaller picture between the passes: a picture one pixel wide and thousands
// tall scaled across first would take the output's width times its height.
void Resample(const BYTE* source, int sourceWidth, int sourceHeight, ReadyPicture& picture)
{
    const size_t width = size_t(picture.width);
    const size_t height = size_t(picture.height);
    const std::vector<Taps> across = AxisTaps(sourceWidth, picture.width);
    const std::vector<Taps> down = AxisTaps(sourceHeight, picture.height);
    picture.pixels.resize(width * height * kChannels);
    BYTE* out = picture.pixels.data();
    if (width * sourceHeight <= sourceWidth * height) {
        // Between the passes: width x sourceHeight.
        std::vector<float> between(width * sourceHeight * kChannels);
        ScaleLines(source, Layout{kChannels, size_t(sourceWidth) * kChannels}, across, sourceHeight, between.data(),
                   Layout{kChannels, width * kChannels});
        ScaleLines(between.data(), Layout{width * kChannels, kChannels}, down, width, out,
                   Layout{width * kChannels, kChannels});
    } else {
        // Between the passes: sourceWidth x height.
        std::vector<float> between(size_t(sourceWidth) * height * kChannels);
        ScaleLines(source, Layout{size_t(sourceWidth) * kChannels, kChannels}, down, sourceWidth, between.data(),
                   Layout{size_t(sourceWidth) * kChannels, kChannels});
        ScaleLines(between.data(), Layout{kChannels, size_t(sourceWidth) * kChannels}, across, height, out,
                   Layout{kChannels, width * kChannels});
    }
}

bool HasTranslucentPixel(const std::vector<BYTE>& pixels)
{
    for (size_t i = kChannels - 1; i < pixels.size(); i += kChannels) {
        if (pixels[i] != 0xFF)
            return true;
    }
    return false;
}

bool IsDrawableSize(int width, int height)
{
    return width > 0 && height > 0 && IsWithinPictureLimit({uint32_t(width), uint32_t(height), 1});
}

// A copy of the frame's RGBA pixels premultiplied and scaled into the
// picture's size; the picture's own pixels are the frame's then. The frame
// itself stays as it is: the next frame is drawn over it.
void AddFrame(const BYTE* rgba, int sourceWidth, int sourceHeight, std::vector<BYTE>& premultiplied,
              ReadyPicture& picture)
{
    const size_t pixels = size_t(sourceWidth) * sourceHeight;
    premultiplied.resize(pixels * kChannels);
    PremultiplyPixels(rgba, premultiplied.data(), pixels, 0);
    Resample(premultiplied.data(), sourceWidth, sourceHeight, picture);
    picture.alpha = picture.alpha || HasTranslucentPixel(picture.pixels);
}

// The frames kept of `count` when no more than `kept` fit: each stands for an
// even share of the file's frames, from the first of its share on.
int ShareStart(int share, int count, int kept) { return int(int64_t(share) * count / kept); }

// How long a kept frame shows: the frames it stands for one after another.
int ShareDelay(const GifFrameReader& gif, int from, int to)
{
    if (to - from == 1)
        return gif.FrameDelay(from);
    int delay = 0;
    for (int i = from; i < to; ++i) {
        const int own = gif.FrameDelay(i);
        delay += own > 0 ? own : kDefaultFrameDelayMs;
    }
    return delay;
}

}  // namespace

std::unique_ptr<ReadyPicture> DecodeReadyPicture(const BYTE* data, int size, int width, int height)
{
    if (!IsDrawableSize(width, height))
        return nullptr;
    int sourceWidth = 0;
    int sourceHeight = 0;
    std::unique_ptr<unsigned char, PixelsDeleter> rgba(
        DecodeOutsidePictureRgba(data, size, width, height, &sourceWidth, &sourceHeight));
    if (!rgba || sourceWidth <= 0 || sourceHeight <= 0)
        return nullptr;
    // In place: each block is read whole before it is written back.
    PremultiplyPixels(rgba.get(), rgba.get(), size_t(sourceWidth) * sourceHeight, 0);
    auto picture = std::make_unique<ReadyPicture>();
    picture->width = width;
    picture->height = height;
    Resample(rgba.get(), sourceWidth, sourceHeight, *picture);
    picture->alpha = HasTranslucentPixel(picture->pixels);
    return picture;
}

std::unique_ptr<ReadyPicture> DecodeReadyAnimation(const BYTE* data, int size, int width, int height)
{
    if (!IsGifSignature(data, size))
        return DecodeReadyPicture(data, size, width, height);
    if (!IsDrawableSize(width, height))
        return nullptr;
    // The decoder refuses what is past its bounds on frames and pixels before
    // it decodes a pixel.
    GifFrameReader gif;
    if (!gif.Open(data, size))
        return nullptr;
    const int count = gif.FrameCount();
    const int kept = int(std::min<uint64_t>(count, kMaxReadyAnimationPixels / (uint64_t(width) * height)));
    auto picture = std::make_unique<ReadyPicture>();
    picture->width = width;
    picture->height = height;
    std::vector<BYTE> premultiplied;
    int index = 0;
    for (int share = 0; share < kept; ++share) {
        const int from = ShareStart(share, count, kept);
        // Every frame is drawn, over the ones before it, up to the share's first.
        const BYTE* frame = nullptr;
        for (; index <= from; ++index)
            frame = gif.NextFrame();
        if (frame == nullptr)
            return nullptr;
        if (share > 0)
            picture->laterFrames.push_back(std::move(picture->pixels));
        AddFrame(frame, gif.Width(), gif.Height(), premultiplied, *picture);
        if (count > 1)
            picture->frameDelays.push_back(ShareDelay(gif, from, ShareStart(share + 1, count, kept)));
    }
    if (kept > 1) {
        // Each frame went behind the one after it: the first is the
        // picture's own pixels, the others follow it.
        picture->laterFrames.push_back(std::move(picture->pixels));
        picture->pixels = std::move(picture->laterFrames.front());
        picture->laterFrames.erase(picture->laterFrames.begin());
    }
    return picture;
}

}  // namespace CalUI
