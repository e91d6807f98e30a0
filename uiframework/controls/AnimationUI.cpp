// The GIF and APNG animations.

#include "controls/AnimationUI.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>

#include "core/AttributeValues.h"
#include "core/ControlExtras.h"
#include "core/GifDecoder.h"
#include "core/PremultipliedPixels.h"
#include "core/SkinFiles.h"
#include "core/SkinPainter.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// The decoders take the length of an image as an int.
constexpr uint64_t kMaxAnimationBytes = INT_MAX;
constexpr int kBytesPerPixel = 4;
constexpr unsigned kOpaqueAlpha = 255;

enum class ApngDispose : uint8_t
{
    None = 0,
    Background = 1,
    Previous = 2,
};

enum class ApngBlend : uint8_t
{
    Source = 0,
    Over = 1,
};

bool IsAllZero(const RECT& rc) { return rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0; }

// A frame's place on the canvas, as the directory gives it.
struct FrameRegion
{
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
};

// Calls step(canvas row, frame row or null, pixel count) for each row of the
// region inside the canvas; the frame pixel for canvas pixel (x, y) is the
// one at column x - x offset of row y - y offset. 64-bit: offsets and sizes
// are unsigned 32-bit.
template <class FramePixel, class RowStep>
void ForEachRegionRow(BYTE* canvas, FramePixel* frame, int canvasWidth, int canvasHeight, const FrameRegion& region,
                      RowStep step)
{
    const int left = static_cast<int>(std::min<int64_t>(region.x, canvasWidth));
    const int top = static_cast<int>(std::min<int64_t>(region.y, canvasHeight));
    const int right = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(region.x) + region.width, canvasWidth));
    const int bottom =
        static_cast<int>(std::min<int64_t>(static_cast<int64_t>(region.y) + region.height, canvasHeight));
    if (right <= left)
        return;
    const auto count = static_cast<size_t>(right - left);
    for (int y = top; y < bottom; ++y) {
        BYTE* to = canvas + (static_cast<size_t>(y) * canvasWidth + left) * kBytesPerPixel;
        FramePixel* from = nullptr;
        if (frame != nullptr) {
            const size_t row = static_cast<size_t>(y) - region.y;
            const size_t column = static_cast<size_t>(left) - region.x;
            from = frame + (row * region.width + column) * kBytesPerPixel;
        }
        step(to, from, count);
    }
}

// Pixels blended a block at a time: a fixed count the compiler spreads over
// vector registers.
constexpr size_t kBlendBlock = 8;

// One decoded RGBA pixel over a premultiplied BGRA one, two channels side by
// side in the halves of one word: each channel is the frame's share by its
// alpha plus the canvas's by the frame's transparency, rounded once, so that
// a colour over the same opaque colour stays exactly that colour (a mask
// colour stays masked). The frame's red and blue trade places to sit where
// the canvas keeps them, and its alpha counts as whole, which makes the
// alpha channel the frame's alpha plus the canvas's share. No sum passes
// 255 * 255 + 128, so no channel reaches into its neighbour.
inline uint32_t StraightOverPremultiplied(uint32_t rgba, uint32_t under)
{
    const uint32_t alpha = rgba >> 24;
    const uint32_t through = kOpaqueAlpha - alpha;
    const uint32_t redBlue = (rgba << 16 | rgba >> 16) & 0x00FF00FFu;
    const uint32_t greenWhole = (rgba >> 8 & 0xFFu) | kOpaqueAlpha << 16;
    uint32_t blueRed = redBlue * alpha + (under & 0x00FF00FFu) * through + 0x00800080u;
    uint32_t greenAlpha = greenWhole * alpha + (under >> 8 & 0x00FF00FFu) * through + 0x00800080u;
    blueRed = (blueRed + (blueRed >> 8 & 0x00FF00FFu)) >> 8 & 0x00FF00FFu;
    greenAlpha = (greenAlpha + (greenAlpha >> 8 & 0x00FF00FFu)) & 0xFF00FF00u;
    return blueRed | greenAlpha;
}

// The region's rows, decoded as RGBA, in the canvas's premultiplied form.
void PremultiplyFrameRegion(BYTE* canvas, int canvasWidth, int canvasHeight, const FrameRegion& region)
{
    ForEachRegionRow(canvas, static_cast<const BYTE*>(nullptr), canvasWidth, canvasHeight, region,
                     [](BYTE* row, const BYTE*, size_t count) { PremultiplyPixels(row, row, count, 0); });
}

// A frame's bitmap, its pixels not yet written: a 32-bit top-down DIB
// section; null when it cannot be made.
HBITMAP NewFrameBitmap(int width, int height, BYTE** bits)
{
    HBITMAP bitmap = CSkinPainter::CreateARGB32Bitmap(nullptr, width, -height, bits);
    if (bitmap != nullptr && *bits == nullptr) {
        ::DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

}  // namespace

bool ReadAnimationImageBytes(LPCWSTR name, std::vector<BYTE>& bytes)
{
    bytes.clear();
    if (name == nullptr || *name == 0)
        return false;
    if (ReadSkinFile(name, kMaxAnimationBytes, bytes) != SkinFileResult::Ok) {
        bytes.clear();
        if (ReadWholeFile(name, kMaxAnimationBytes, bytes) != SkinFileResult::Ok)
            bytes.clear();
    }
    return !bytes.empty();
}

AnimFrame::AnimFrame(int frameIndex, HBITMAP frameBitmap, int delay)
    : index(frameIndex), bitmap(frameBitmap), delayMs(delay)
{}

AnimFrame::~AnimFrame()
{
    if (bitmap != nullptr)
        ::DeleteObject(bitmap);
}

// ---- The GIF animation ------------------------------------------------------------

CGifAnimUI::CGifAnimUI() = default;

CGifAnimUI::~CGifAnimUI() { StopFrameTimer(); }

LPCWSTR CGifAnimUI::GetClass() const { return L"GifAnim"; }

void* CGifAnimUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, L"GifAnim") == 0)
        return this;
    return CLabelUI::GetInterface(name);
}

// The skin builder lends its manager while it applies attributes and takes it
// back: a timer started then would outlive a tree that never joins a window.
void CGifAnimUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init)
{
    if (manager != m_manager) {
        StopFrameTimer();
        m_joined = false;
    }
    CLabelUI::SetManager(manager, parent, init);
}

void CGifAnimUI::OnInit()
{
    CLabelUI::OnInit();
    m_joined = m_manager != nullptr;
    StartFrameTimer();
}

void CGifAnimUI::SetVisible(bool show)
{
    CLabelUI::SetVisible(show);
    if (IsVisible() && m_autoPlay) {
        Play();
        StartFrameTimer();
    } else {
        Stop();
    }
}

void CGifAnimUI::OnEvent(UIEvent& event)
{
    if (event.type == UIEventType::Timer) {
        OnFrameTimer(event.wParam);
        return;
    }
    CLabelUI::OnEvent(event);
}

void CGifAnimUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    if (_wcsicmp(name, L"bkimage") == 0)
        SetAnimImage(value);
    else if (_wcsicmp(name, L"autoplay") == 0)
        SetAutoPlay(IsTrueValue(value));
    else if (std::wcscmp(name, L"autosize") == 0)
        SetAutoSize(IsTrueValue(value));
    else
        CLabelUI::SetAttribute(name, value);
}

void CGifAnimUI::PaintBkImage(HDC hdc)
{
    if (m_frames.empty()) {
        if (!PaintReadyFrame(hdc))
            CLabelUI::PaintBkImage(hdc);
        return;
    }
    const AnimFrame& frame = *m_frames[static_cast<size_t>(m_currentFrame) % m_frames.size()];
    DrawFrame(hdc, frame.bitmap, SIZE{m_frameWidth, m_frameHeight});
}

RECT CGifAnimUI::BackgroundDest(const ImageDrawInfo& record) const
{
    const RECT& offsets = record.dest;
    if (IsAllZero(offsets))
        return m_pos;
    return RECT{m_pos.left + offsets.left, m_pos.top + offsets.top, std::min(m_pos.left + offsets.right, m_pos.right),
                std::min(m_pos.top + offsets.bottom, m_pos.bottom)};
}

const ImageDrawInfo* CGifAnimUI::Placement() const { return m_extras != nullptr ? m_extras->bkImage.Get() : nullptr; }

void CGifAnimUI::DrawFrame(HDC hdc, HBITMAP bitmap, SIZE size)
{
    // Frames handed straight to DecodeFrames come without a placement: the
    // whole frame then fills the control.
    static const ImageDrawInfo kNoPlacement;
    const ImageDrawInfo* placed = Placement();
    const ImageDrawInfo& record = placed != nullptr ? *placed : kNoPlacement;
    // A ready picture is scaled to the control already: all of it is drawn.
    RECT source = placed != nullptr && m_readyName.IsEmpty() ? record.source : RECT{0, 0, size.cx, size.cy};
    source.right = std::min<LONG>(source.right, size.cx);
    source.bottom = std::min<LONG>(source.bottom, size.cy);
    CSkinPainter::DrawBitmap(hdc, bitmap, BackgroundDest(record), m_paintRect, source, record.corners, true,
                             record.fade, record.hole, record.xTiled, record.yTiled);
}

bool CGifAnimUI::PaintReadyFrame(HDC hdc)
{
    if (m_readyName.IsEmpty() || m_manager == nullptr)
        return false;
    const ImageDrawInfo* placed = Placement();
    const LoadedImage* image = m_manager->FindReadyImage(
        m_readyName, placed != nullptr ? BackgroundDest(*placed) : m_pos, ReadyImageKind::kAnimation);
    if (image == nullptr) {
        // While the frames come, the picture drawn still elsewhere, if the
        // table holds it: asked for by those drawings, not by this one.
        if (const LoadedImage* still = m_manager->GetReadyImage(m_readyName, ReadyImageKind::kStill))
            DrawFrame(hdc, still->bitmap, SIZE{still->width, still->height});
        return true;
    }
    m_frameWidth = image->width;
    m_frameHeight = image->height;
    // A picture of one frame, or the stand-in of frames that could not be made.
    if (image->laterFrames.empty()) {
        DrawFrame(hdc, image->bitmap, SIZE{image->width, image->height});
        return true;
    }
    // The frames came after the image was set: they start playing now.
    if (m_awaitingReady) {
        m_awaitingReady = false;
        if (m_autoPlay && !m_playing) {
            m_playing = true;
            m_resting = false;
            m_loopsPlayed = 0;
            StartFrameTimer();
        }
    }
    const size_t index = static_cast<size_t>(m_currentFrame) % (image->laterFrames.size() + 1);
    DrawFrame(hdc, index == 0 ? image->bitmap : image->laterFrames[index - 1], SIZE{image->width, image->height});
    return true;
}

void CGifAnimUI::SetAnimImage(LPCWSTR text)
{
    if (text == nullptr)
        text = L"";
    if (m_animText == text)
        return;
    m_animText = text;
    Stop();
    // The new image starts at its first frame, after a paused one too.
    m_currentFrame = 0;
    m_readyName.Empty();
    if (m_frames.empty()) {
        ImageDrawInfo* record = m_extras != nullptr ? m_extras->bkImage.Get() : nullptr;
        if (record != nullptr && record->image != nullptr)
            record->Clear();
    } else {
        DeleteFrames();
    }
    const bool loaded = LoadAnimData(text);
    Invalidate();
    if (!loaded) {
        SetBkImage(text);
        return;
    }
    if (m_autoSize)
        SetAutoSize(true);
    if (m_autoPlay && !m_frames.empty())
        Play();
}

void CGifAnimUI::SetAutoPlay(bool autoPlay)
{
    if (m_autoPlay == autoPlay)
        return;
    m_autoPlay = autoPlay;
    if (autoPlay)
        Play();
    else
        Stop();
}

bool CGifAnimUI::IsAutoPlay() const { return m_autoPlay; }

void CGifAnimUI::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    if (autoSize && !m_frames.empty()) {
        SetFixedWidth(m_frameWidth);
        SetFixedHeight(m_frameHeight);
    }
}

bool CGifAnimUI::IsAutoSize() const { return m_autoSize; }

void CGifAnimUI::Play()
{
    if (m_playing)
        return;
    // The table let go of the ready frames while the control was hidden:
    // they play when they come.
    if (GetFrameCount() == 0) {
        m_awaitingReady = !m_readyName.IsEmpty();
        return;
    }
    m_loopsPlayed = 0;
    m_playing = true;
    m_resting = false;
    StartFrameTimer();
    Invalidate();
}

void CGifAnimUI::Pause()
{
    if (!m_playing || GetFrameCount() == 0)
        return;
    StopFrameTimer();
    Invalidate();
    m_playing = false;
    m_resting = false;
}

void CGifAnimUI::Stop()
{
    if (!m_playing)
        return;
    StopFrameTimer();
    m_currentFrame = 0;
    Invalidate();
    m_playing = false;
    m_resting = false;
    m_loopsPlayed = 0;
}

void CGifAnimUI::OnFrameTimer(UINT_PTR timerId)
{
    if (timerId != kAnimationTimerId)
        return;
    StopFrameTimer();
    Invalidate();
    // A tick already on its way when the animation stopped moves nothing.
    if (!m_playing)
        return;
    // The table let go of the ready frames: they play again when they come.
    const int count = GetFrameCount();
    if (count == 0) {
        m_playing = false;
        m_awaitingReady = true;
        return;
    }
    if (m_loopCount > 0) {
        if (m_currentFrame == 0)
            ++m_loopsPlayed;
        if (m_loopsPlayed > m_loopCount) {
            m_resting = true;
            return;
        }
    }
    m_currentFrame = (m_currentFrame + 1) % count;
    StartFrameTimer();
}

bool CGifAnimUI::LoadAnimData(LPCWSTR text)
{
    if (text == nullptr || *text == 0)
        return false;
    // The image is this control's own: the record carries only the placement.
    ImageDrawInfo& record = Extras().bkImage.Make();
    record.image = nullptr;
    record.parsed = false;
    record.attributeText = text;
    if (m_autoSource)
        record.source = RECT{0, 0, 0, 0};
    m_autoSource = false;
    const ImageLoadRequest request = record.Parse();
    // Another thread decodes a ready picture, never this one: it shows as the
    // plain background image until the window's table has its frames.
    if (m_manager != nullptr && m_manager->IsReadyImageName(record.imageName)) {
        m_readyName = record.imageName;
        m_awaitingReady = true;
        m_loopCount = 0;  // a GIF loops without end
        return false;
    }

    std::vector<BYTE> bytes;
    if (!ReadAnimationImageBytes(record.imageName, bytes))
        return false;
    const bool decoded = DecodeFrames(bytes.data(), static_cast<int>(bytes.size()), request.mask);
    if (IsAllZero(record.source)) {
        record.source = RECT{0, 0, m_frameWidth, m_frameHeight};
        m_autoSource = true;
    }
    return decoded;
}

// One frame at a time, each drawn by the reader straight into its own
// bitmap over the bitmap before: the frames' bitmaps are the only memory
// that grows with their number, each is written once where its frame draws
// over the whole picture, and nothing is converted twice. A bitmap that
// cannot be made, or a frame that cannot be drawn into its bitmap, fails the
// image as a damaged one does: the frames made before it go too, the last of
// them never drawn.
bool CGifAnimUI::DecodeFrames(const BYTE* data, int size, DWORD mask)
{
    const size_t framesBefore = m_frames.size();
    try {
        GifFrameReader gif;
        if (!gif.Open(data, size))
            return false;
        gif.GivePremultipliedFrames(mask);
        m_frameWidth = gif.Width();
        m_frameHeight = gif.Height();
        m_loopCount = 0;
        int i = 0;
        for (; i < gif.FrameCount(); ++i) {
            BYTE* bits = nullptr;
            HBITMAP bitmap = NewFrameBitmap(m_frameWidth, m_frameHeight, &bits);
            if (bitmap == nullptr)
                break;
            m_frames.push_back(std::make_unique<AnimFrame>(i, bitmap, gif.FrameDelay(i)));
            gif.NextFrameInto(bits);
        }
        if (i == gif.FrameCount())
            return true;
    } catch (const std::bad_alloc&) {
    }
    m_frames.erase(m_frames.begin() + static_cast<std::ptrdiff_t>(framesBefore), m_frames.end());
    return false;
}

int CGifAnimUI::GetFrameCount() const
{
    if (!m_frames.empty())
        return static_cast<int>(m_frames.size());
    const LoadedImage* ready = ReadyFrames();
    return ready != nullptr ? static_cast<int>(ready->laterFrames.size()) + 1 : 0;
}

const LoadedImage* CGifAnimUI::ReadyFrames() const
{
    if (m_readyName.IsEmpty() || m_manager == nullptr)
        return nullptr;
    const LoadedImage* image = m_manager->GetReadyImage(m_readyName, ReadyImageKind::kAnimation);
    return image != nullptr && !image->laterFrames.empty() ? image : nullptr;
}
int CGifAnimUI::GetCurrentFrame() const { return m_currentFrame; }

int CGifAnimUI::GetFrameDelay(int index) const
{
    if (index < 0 || index >= GetFrameCount())
        return -1;
    if (m_frames.empty()) {
        const std::vector<int>& delays = ReadyFrames()->frameDelays;
        return static_cast<size_t>(index) < delays.size() ? delays[static_cast<size_t>(index)] : 0;
    }
    return m_frames[static_cast<size_t>(index)]->delayMs;
}

SIZE CGifAnimUI::GetFrameSize() const { return SIZE{m_frameWidth, m_frameHeight}; }
bool CGifAnimUI::IsPlaying() const { return m_playing; }

HBITMAP CGifAnimUI::CreateFrameBitmap(const BYTE* premultiplied, int width, int height, DWORD mask)
{
    BYTE* bits = nullptr;
    HBITMAP bitmap = NewFrameBitmap(width, height, &bits);
    if (bitmap == nullptr)
        return nullptr;
    const size_t pixels = static_cast<size_t>(width) * height;
    if (mask == 0) {
        std::copy(premultiplied, premultiplied + pixels * kBytesPerPixel, bits);
        return bitmap;
    }
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, premultiplied + i * kBytesPerPixel, sizeof pixel);
        if (pixel == mask)
            pixel = 0;
        std::memcpy(bits + i * kBytesPerPixel, &pixel, sizeof pixel);
    }
    return bitmap;
}

void CGifAnimUI::DeleteFrames()
{
    m_frames.clear();
    m_currentFrame = 0;
}

void CGifAnimUI::StartFrameTimer()
{
    if (m_joined && m_manager != nullptr && m_playing && !m_resting && m_visible && GetFrameCount() > 0)
        m_manager->SetTimer(this, kAnimationTimerId, static_cast<UINT>(CurrentDelay()));
}

void CGifAnimUI::StopFrameTimer()
{
    if (m_manager != nullptr)
        m_manager->KillTimer(this, kAnimationTimerId);
}

int CGifAnimUI::CurrentDelay() const
{
    const int delay = GetFrameDelay(m_currentFrame);
    return delay > 0 ? delay : kDefaultFrameDelayMs;
}

// ---- The APNG animation -----------------------------------------------------------

LPCWSTR CApngAnimUI::GetClass() const { return L"ApngAnim"; }

void* CApngAnimUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, L"ApngAnim") == 0)
        return this;
    return CGifAnimUI::GetInterface(name);
}

int CApngAnimUI::FrameDelayMs(const ApngFrameRecord& record)
{
    const double denominator = record.delay_den != 0 ? record.delay_den : 100.0;
    return static_cast<int>(record.delay_num / denominator * 1000.0);
}

bool CApngAnimUI::DecodeFrames(const BYTE* data, int size, DWORD mask) { return ComposeApngFrames(data, size, mask); }

// The canvases of a large image may not fit the 32-bit program's memory:
// such an image fails as a damaged one does, and no exception leaves the
// window procedure that set it.
bool CApngAnimUI::ComposeApngFrames(const BYTE* data, int size, DWORD mask)
{
    try {
        return ComposeFrames(data, size, mask);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CApngAnimUI::ComposeFrames(const BYTE* data, int size, DWORD mask)
{
    ApngFrameReader reader;
    if (!reader.Open(data, size))
        return false;
    const int width = static_cast<int>(reader.Width());
    const int height = static_cast<int>(reader.Height());
    const size_t stride = static_cast<size_t>(width) * kBytesPerPixel;
    const size_t canvasBytes = stride * height;
    const uint32_t count = reader.FrameCount();
    // Frames blended over the canvas are decoded here first; so is a default
    // image outside the animation, which is only checked. A still PNG shows
    // as the plain background image, which decodes it once, there.
    std::vector<BYTE> decoded;
    if (count > 0 && !reader.DefaultIsFrame()) {
        decoded.resize(canvasBytes);
        if (!reader.DecodeDefaultImage(decoded.data(), stride))
            return false;
    }
    std::vector<BYTE> canvas(count > 0 ? canvasBytes : 0, 0);
    std::vector<BYTE> saved;  // the region of a frame disposed to what was before it
    std::vector<std::unique_ptr<AnimFrame>> frames;
    for (uint32_t i = 0; i < count; ++i) {
        ApngFrameRecord record = reader.Frame(i);
        // The first frame has nothing beneath it to blend with or go back to.
        if (i == 0) {
            record.blend_op = static_cast<uint8_t>(ApngBlend::Source);
            if (record.dispose_op == static_cast<uint8_t>(ApngDispose::Previous))
                record.dispose_op = static_cast<uint8_t>(ApngDispose::Background);
        }
        const auto dispose = static_cast<ApngDispose>(record.dispose_op);
        const FrameRegion region = {record.x_offset, record.y_offset, record.width, record.height};
        const size_t frameStride = static_cast<size_t>(record.width) * kBytesPerPixel;
        const size_t frameBytes = frameStride * record.height;
        if (dispose == ApngDispose::Previous) {
            saved.resize(frameBytes);
            ForEachRegionRow(canvas.data(), saved.data(), width, height, region,
                             [](const BYTE* canvasRow, BYTE* savedRow, size_t pixels) {
                                 std::copy(canvasRow, canvasRow + pixels * kBytesPerPixel, savedRow);
                             });
        }
        // A frame that replaces its region is decoded straight into the canvas.
        if (record.blend_op == static_cast<uint8_t>(ApngBlend::Over)) {
            if (decoded.size() < frameBytes)
                decoded.resize(frameBytes);
            if (!reader.DecodeFrame(i, decoded.data(), frameStride))
                return false;
            BlendFrameOver(canvas.data(), decoded.data(), width, height, record.x_offset, record.y_offset, record.width,
                           record.height);
        } else if (!reader.DecodeFrame(i, canvas.data() + record.y_offset * stride + record.x_offset * kBytesPerPixel,
                                       stride)) {
            return false;
        } else {
            PremultiplyFrameRegion(canvas.data(), width, height, region);
        }
        HBITMAP bitmap = CreateFrameBitmap(canvas.data(), width, height, mask);
        if (bitmap == nullptr)
            return false;
        auto frame = std::make_unique<AnimFrame>(static_cast<int>(i), bitmap, FrameDelayMs(record));
        frame->record = record;
        frames.push_back(std::move(frame));
        if (dispose == ApngDispose::Previous)
            CopyFrameRegion(canvas.data(), saved.data(), width, height, record.x_offset, record.y_offset, record.width,
                            record.height);
        else if (dispose == ApngDispose::Background)
            ClearFrameRegion(canvas.data(), width, height, record.x_offset, record.y_offset, record.width,
                             record.height);
    }
    m_frames.reserve(m_frames.size() + frames.size());  // the moves below cannot fail
    m_frameWidth = width;
    m_frameHeight = height;
    m_loopCount = static_cast<int>(reader.PlayCount());
    for (auto& frame : frames)
        m_frames.push_back(std::move(frame));
    return true;
}

void CApngAnimUI::BlendFrameOver(BYTE* canvas, const BYTE* frame, int canvasWidth, int canvasHeight, UINT x, UINT y,
                                 UINT frameWidth, UINT frameHeight)
{
    const FrameRegion region = {x, y, frameWidth, frameHeight};
    ForEachRegionRow(canvas, frame, canvasWidth, canvasHeight, region, [](BYTE* to, const BYTE* from, size_t count) {
        size_t i = 0;
        for (; i + kBlendBlock <= count; i += kBlendBlock) {
            uint32_t under[kBlendBlock];
            uint32_t over[kBlendBlock];
            std::memcpy(under, to + i * kBytesPerPixel, sizeof under);
            std::memcpy(over, from + i * kBytesPerPixel, sizeof over);
            for (size_t k = 0; k < kBlendBlock; ++k)
                under[k] = StraightOverPremultiplied(over[k], under[k]);
            std::memcpy(to + i * kBytesPerPixel, under, sizeof under);
        }
        for (; i < count; ++i) {
            uint32_t under;
            uint32_t over;
            std::memcpy(&under, to + i * kBytesPerPixel, sizeof under);
            std::memcpy(&over, from + i * kBytesPerPixel, sizeof over);
            under = StraightOverPremultiplied(over, under);
            std::memcpy(to + i * kBytesPerPixel, &under, sizeof under);
        }
    });
}

void CApngAnimUI::CopyFrameRegion(BYTE* canvas, const BYTE* frame, int canvasWidth, int canvasHeight, UINT x, UINT y,
                                  UINT frameWidth, UINT frameHeight)
{
    const FrameRegion region = {x, y, frameWidth, frameHeight};
    ForEachRegionRow(canvas, frame, canvasWidth, canvasHeight, region, [](BYTE* to, const BYTE* from, size_t count) {
        std::copy(from, from + count * kBytesPerPixel, to);
    });
}

void CApngAnimUI::ClearFrameRegion(BYTE* canvas, int canvasWidth, int canvasHeight, UINT x, UINT y, UINT frameWidth,
                                   UINT frameHeight)
{
    const FrameRegion region = {x, y, frameWidth, frameHeight};
    ForEachRegionRow(canvas, static_cast<const BYTE*>(nullptr), canvasWidth, canvasHeight, region,
                     [](BYTE* to, const BYTE*, size_t count) { std::fill(to, to + count * kBytesPerPixel, BYTE{0}); });
}

}  // namespace CalUI
