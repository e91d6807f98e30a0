#include "core/ReadyPicture.h"

#include "core/GifDecoder.h"
#include "core/ImageDecode.h"
#include "core/PictureLimit.h"
#include "core/PremultipliedPixels.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace CalUI {

namespace {

constexpr int kChannels = 4;

// A buffer of the scratch at least `count` long: it only ever grows, so that
// the next picture finds its memory written already.
template <class T>
T* AtLeast(std::vector<T>& buffer, size_t count)
{
    if (buffer.size() < count)
        buffer.resize(count);
    return buffer.data();
}

// The source pixels that each output pixel of an axis takes: output pixel i
// takes count[i] pixels from first[i] on, with the weights from start[i] on,
// which add up to 1.
struct AxisTaps
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<size_t> start;
    std::vector<float> weights;

    size_t Length() const { return first.size(); }
    void Add(int from, const float* taken, int taps)
    {
        first.push_back(from);
        count.push_back(taps);
        start.push_back(weights.size());
        weights.insert(weights.end(), taken, taken + taps);
    }
};

// Shrinking: each output pixel covers sourceLength / length source pixels,
// and each of them counts by how much of it lies under the output pixel.
void AddCoveredTaps(AxisTaps& axis, int index, int sourceLength, int length)
{
    const double scale = double(sourceLength) / length;
    const double from = index * scale;
    const double to = std::min<double>(sourceLength, (index + 1) * scale);
    const int first = int(from);
    const size_t before = axis.weights.size();
    for (int source = first; source < to; ++source) {
        const double covered = std::min<double>(source + 1, to) - std::max<double>(source, from);
        axis.weights.push_back(float(covered / (to - from)));
    }
    axis.first.push_back(first);
    axis.count.push_back(int(axis.weights.size() - before));
    axis.start.push_back(before);
}

// Growing: the two source pixels whose centres lie either side of the output
// pixel's centre, blended by distance; the edges repeat.
void AddBlendedTaps(AxisTaps& axis, int index, int sourceLength, int length)
{
    const double centre = (index + 0.5) * sourceLength / length - 0.5;
    const double clamped = std::clamp(centre, 0.0, double(sourceLength - 1));
    const int first = std::min(int(clamped), sourceLength - 1);
    const float beyond = float(clamped - first);
    const float weights[] = {1.0f - beyond, beyond};
    axis.Add(first, weights, beyond > 0.0f ? 2 : 1);
}

AxisTaps TapsOf(int sourceLength, int length)
{
    AxisTaps axis;
    for (int i = 0; i < length; ++i) {
        if (length <= sourceLength)
            AddCoveredTaps(axis, i, sourceLength, length);
        else
            AddBlendedTaps(axis, i, sourceLength, length);
    }
    return axis;
}

// One row scaled along itself: `axis.Length()` pixels from the source row's.
template <class In>
void ScaleRow(const In* source, const AxisTaps& axis, float* out)
{
    for (size_t i = 0; i < axis.Length(); ++i, out += kChannels) {
        const In* pixel = source + size_t(axis.first[i]) * kChannels;
        const float* weight = axis.weights.data() + axis.start[i];
        float sum[kChannels] = {};
        for (int k = 0; k < axis.count[i]; ++k, pixel += kChannels) {
            for (int c = 0; c < kChannels; ++c)
                sum[c] += float(pixel[c]) * weight[k];
        }
        std::copy(sum, sum + kChannels, out);
    }
}

// Output row `index` of a scaling down the rows: the source rows that it
// takes, weighted, value by value (`values` in a row).
template <class In>
void BlendRows(const In* rows, size_t values, const AxisTaps& axis, size_t index, float* out)
{
    std::fill(out, out + values, 0.0f);
    const float* weight = axis.weights.data() + axis.start[index];
    const In* row = rows + size_t(axis.first[index]) * values;
    for (int k = 0; k < axis.count[index]; ++k, row += values) {
        for (size_t x = 0; x < values; ++x)
            out[x] += float(row[x]) * weight[k];
    }
}

// The values are never negative: adding a half and cutting rounds them.
void StoreRow(const float* values, size_t count, BYTE* out)
{
    for (size_t x = 0; x < count; ++x)
        out[x] = BYTE(std::min(int(values[x] + 0.5f), 255));
}

// Premultiplied BGRA of sourceWidth x sourceHeight into the picture's size,
// one axis after the other, each pass going along rows. The axis scaled
// first is the one that leaves the smaller picture between the passes: a
// picture one pixel wide and thousands tall scaled across first would take
// the output's width times its height.
void Resample(const BYTE* source, int sourceWidth, int sourceHeight, ReadyPicture& picture,
              ReadyPictureScratch& scratch)
{
    const AxisTaps across = TapsOf(sourceWidth, picture.width);
    const AxisTaps down = TapsOf(sourceHeight, picture.height);
    const size_t sourceRow = size_t(sourceWidth) * kChannels;
    const size_t outRow = size_t(picture.width) * kChannels;
    const size_t height = size_t(picture.height);
    picture.pixels.resize(outRow * height);
    BYTE* out = picture.pixels.data();
    if (size_t(picture.width) * sourceHeight <= size_t(sourceWidth) * height) {
        // Between the passes: width x sourceHeight, then one row blended.
        float* rows = AtLeast(scratch.between, outRow * (size_t(sourceHeight) + 1));
        float* blended = rows + outRow * sourceHeight;
        for (size_t y = 0; y < size_t(sourceHeight); ++y)
            ScaleRow(source + y * sourceRow, across, rows + y * outRow);
        for (size_t y = 0; y < height; ++y) {
            BlendRows(rows, outRow, down, y, blended);
            StoreRow(blended, outRow, out + y * outRow);
        }
    } else {
        // Between the passes: sourceWidth x height, then one row scaled.
        float* rows = AtLeast(scratch.between, sourceRow * height + outRow);
        float* scaled = rows + sourceRow * height;
        for (size_t y = 0; y < height; ++y) {
            BlendRows(source, sourceRow, down, y, rows + y * sourceRow);
            ScaleRow(rows + y * sourceRow, across, scaled);
            StoreRow(scaled, outRow, out + y * outRow);
        }
    }
}

// Scaled pixels are read again for it: a translucent pixel of the source
// may leave none in the mean.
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

std::unique_ptr<ReadyPicture> NewPicture(int width, int height)
{
    auto picture = std::make_unique<ReadyPicture>();
    picture->width = width;
    picture->height = height;
    return picture;
}

// A frame's RGBA pixels premultiplied into the picture's size: straight into
// the picture's pixels when the frame has that size, else through the
// scratch's buffer, scaled. The picture's own pixels are the frame's then;
// the frame itself stays as it is (the next frame is drawn over it).
void AddFrame(const BYTE* rgba, int sourceWidth, int sourceHeight, ReadyPicture& picture, ReadyPictureScratch& scratch)
{
    const size_t pixels = size_t(sourceWidth) * sourceHeight;
    bool translucent = false;
    if (sourceWidth == picture.width && sourceHeight == picture.height) {
        picture.pixels.resize(pixels * kChannels);
        translucent = PremultiplyPixels(rgba, picture.pixels.data(), pixels, 0);
    } else {
        BYTE* premultiplied = AtLeast(scratch.decoded, pixels * kChannels);
        PremultiplyPixels(rgba, premultiplied, pixels, 0);
        Resample(premultiplied, sourceWidth, sourceHeight, picture, scratch);
        translucent = HasTranslucentPixel(picture.pixels);
    }
    picture.alpha = picture.alpha || translucent;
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
    ReadyPictureScratch scratch;
    return DecodeReadyPicture(data, size, width, height, scratch);
}

std::unique_ptr<ReadyPicture> DecodeReadyPicture(const BYTE* data, int size, int width, int height,
                                                 ReadyPictureScratch& scratch)
{
    if (!IsDrawableSize(width, height))
        return nullptr;
    auto picture = NewPicture(width, height);
    // A picture that its decoder gives at the size drawn is decoded straight
    // into the picture's own pixels, and nothing scales it; any other into
    // the scratch's buffer, and scaled from there.
    const PicturePlace place = [&](int decodedWidth, int decodedHeight) {
        const size_t bytes = size_t(decodedWidth) * decodedHeight * kChannels;
        if (decodedWidth != width || decodedHeight != height)
            return AtLeast(scratch.decoded, bytes);
        picture->pixels.resize(bytes);
        return picture->pixels.data();
    };
    int sourceWidth = 0;
    int sourceHeight = 0;
    if (!DecodeOutsidePictureInto(data, size, width, height, place, &sourceWidth, &sourceHeight) || sourceWidth <= 0 ||
        sourceHeight <= 0)
        return nullptr;
    const size_t pixels = size_t(sourceWidth) * sourceHeight;
    if (sourceWidth == width && sourceHeight == height) {
        BYTE* own = picture->pixels.data();
        picture->alpha = PremultiplyPixels(own, own, pixels, 0);
        return picture;
    }
    BYTE* decoded = scratch.decoded.data();
    PremultiplyPixels(decoded, decoded, pixels, 0);
    Resample(decoded, sourceWidth, sourceHeight, *picture, scratch);
    picture->alpha = HasTranslucentPixel(picture->pixels);
    return picture;
}

std::unique_ptr<ReadyPicture> DecodeReadyAnimation(const BYTE* data, int size, int width, int height)
{
    ReadyPictureScratch scratch;
    return DecodeReadyAnimation(data, size, width, height, scratch);
}

std::unique_ptr<ReadyPicture> DecodeReadyAnimation(const BYTE* data, int size, int width, int height,
                                                   ReadyPictureScratch& scratch)
{
    if (!IsGifSignature(data, size))
        return DecodeReadyPicture(data, size, width, height, scratch);
    if (!IsDrawableSize(width, height))
        return nullptr;
    // The decoder refuses what is past its bounds on frames and pixels before
    // it decodes a pixel.
    GifFrameReader gif;
    if (!gif.Open(data, size))
        return nullptr;
    const int count = gif.FrameCount();
    const int kept = int(std::min<uint64_t>(count, kMaxReadyAnimationPixels / (uint64_t(width) * height)));
    auto picture = NewPicture(width, height);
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
        AddFrame(frame, gif.Width(), gif.Height(), *picture, scratch);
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
