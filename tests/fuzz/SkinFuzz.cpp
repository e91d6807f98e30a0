// Mutation fuzzer for the skin readers: the ZIP reader, the markup reader and
// the image decoders (APNG/PNG, GIF and the other stb_image formats), in the
// loop of MutationLoop.h.

#include "core/ApngDecoder.h"
#include "core/GifDecoder.h"
#include "core/ImageDecode.h"
#include "core/SkinArchive.h"
#include "core/SkinMarkup.h"

#include "GifBuilder.h"
#include "MutationLoop.h"
#include "PngBuilder.h"
#include "ScratchFolder.h"
#include "TestPaths.h"
#include "ZipWriter.h"

#include <windows.h>

#include <string>
#include <vector>

using namespace CalUI;

namespace {

// The skin fixture archive, plus a built archive with a local extra block on one entry and, on the
// other, a name with a drive and ".." parts stored deflated under a password.
std::vector<std::string> ZipSeeds()
{
    return {
        ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\skin.zip")),
        BuildZip(
            {{.name = "a.txt", .data = "hello", .localExtra = ExtraBlock("UT", "\x03" + Le32Bytes(1) + Le32Bytes(2))},
             {.name = "C:\\..\\b.xml", .data = std::string(300, 'b'), .deflate = true, .password = "pw"}}),
    };
}

// A window layout with entities, a document with a UTF-8 byte-order mark, a comment and a
// processing instruction, and a document with a UTF-16LE byte-order mark. The last is built with
// an explicit length so its zero bytes are kept.
std::vector<std::string> MarkupSeeds()
{
    return {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window size=\"400,300\" caption=\"0,0,0,30\">\n"
        "  <Font id=\"0\" name=\"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91\" size=\"12\" />\n"
        "  <VerticalLayout bkimage=\"img/bk.png\">\n    <Label name=\"msg_lab\" text=\"a &amp; b\" />\n"
        "  </VerticalLayout>\n</Window>\n",
        "\xEF\xBB\xBF<a x=\"&amp;&lt;\"><!-- c --><b/><?p?><c y=\"1\">t&gt;</c></a>",
        std::string("\xFF\xFE<\0a\0/\0>\0", 10),
    };
}

// Small GIFs that reach every disposal method, frames at offsets, local
// palettes, interlacing and frames without a control block.
std::vector<std::string> GifSeeds()
{
    // The local palette shared by two frames of the second GIF.
    const std::vector<uint32_t> local = {0xFFFF00, 0x00FFFF, 0xFF00FF, 0x000000};
    // Builds side times side palette indices that cycle through 0 to 3, starting from shift;
    // square(2, 1) gives 1, 2, 3, 0.
    auto square = [](int side, int shift) {
        std::vector<uint8_t> indices(size_t(side) * side);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = uint8_t((i + shift) % 4);
        return indices;
    };
    // Each frame sits at its own offset, and together they use the Background, Previous and
    // Unspecified disposals; one frame also has a transparent index.
    std::string disposals =
        GifBuilder(8, 6, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 2)
            .Frame({.indices = square(3, 0), .left = 1, .top = 1, .width = 3, .height = 3})
            .Frame({.indices = square(2, 1),
                    .left = 5,
                    .top = 3,
                    .width = 2,
                    .height = 2,
                    .delayHundredths = 5,
                    .dispose = GifDispose::Background})
            .Frame({.indices = square(4, 2),
                    .left = 4,
                    .top = 2,
                    .width = 4,
                    .height = 4,
                    .transparentIndex = 1,
                    .dispose = GifDispose::Previous})
            .Frame({.indices = square(2, 3), .width = 2, .height = 2, .dispose = GifDispose::Previous})
            .Frame({.indices = square(1, 0),
                    .left = 7,
                    .top = 5,
                    .width = 1,
                    .height = 1,
                    .dispose = GifDispose::Unspecified})
            .Bytes();
    // The first frame fills the top six rows and is interlaced with a local palette. The second
    // frame has no control block and sits at top 6, its 3 rows reaching row 9. The third frame is
    // interlaced, transparent and uses Background disposal.
    std::string palettes =
        GifBuilder(6, 9, {0x102030, 0x405060, 0x708090, 0xA0B0C0})
            .Frame({.indices = square(6, 0), .width = 6, .height = 6, .interlaced = true, .localPalette = local})
            .Frame({.indices = square(3, 1),
                    .left = 2,
                    .top = 6,
                    .width = 3,
                    .height = 3,
                    .control = false,
                    .localPalette = local})
            .Frame({.indices = square(5, 2),
                    .left = 1,
                    .top = 4,
                    .width = 5,
                    .height = 5,
                    .transparentIndex = 0,
                    .dispose = GifDispose::Background,
                    .interlaced = true})
            .Bytes();
    return {disposals, palettes};
}

std::vector<std::string> ImageSeeds()
{
    const uint32_t pixels[] = {0xFF0000FF, 0x00FF0080, 0x0000FFFF, 0xFFFFFF00};
    // A frame control comes before the image data, which under the APNG format makes the default
    // image the first frame; a second frame control and its frame data follow.
    std::string apng = PngBuilder()
                           .Header(2, 2)
                           .AnimationControl(2, 0)
                           .FrameControl(0, 2, 2, 0, 0, 1, 10, 2, 1)
                           .ImageData(RgbaScanlines(2, 2, pixels))
                           .FrameControl(1, 1, 1, 1, 1)
                           .FrameData(2, RgbaScanlines(1, 1, pixels))
                           .End()
                           .Bytes();
    // A palette PNG with a PLTE chunk of three colours, a one-byte tRNS chunk and 40 bytes of
    // image data.
    std::string palette = PngBuilder()
                              .Header(5, 3, 2, 3, 1)
                              .Chunk("PLTE", std::string("\xFF\0\0\0\xFF\0\0\0\xFF", 9))
                              .Chunk("tRNS", "\x80")
                              .ImageData(std::string(40, '\1'))
                              .End()
                              .Bytes();
    std::vector<std::string> seeds = {
        apng,
        palette,
        ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\bk.png")),
        ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\two-frames.gif")),
        std::string("BM") + std::string(52, '\0'),
    };
    for (std::string& gif : GifSeeds())
        seeds.push_back(std::move(gif));
    return seeds;
}

// Opens the input as an archive with a fixed password and gets the entry count through index -1.
// It then unzips each entry into a 4096-byte buffer, piece by piece, and finally looks up two
// names.
void RunZip(const std::string& input)
{
    ZipHandle* zip = OpenZipMemory(input.data(), unsigned(input.size()), "Cv!2024");
    if (!zip)
        return;
    ZipEntry all = {};
    GetZipItem(zip, -1, &all);
    std::vector<char> buffer(4096);
    // The caps of 16 entries and 64 pieces bound the work one input can cause.
    for (int i = 0; i < all.index && i < 16; ++i) {
        ZipEntry entry = {};
        if (GetZipItem(zip, i, &entry) != ZipResult::Ok)
            continue;
        for (int piece = 0; piece < 64; ++piece)
            if (UnzipItemToMemory(zip, i, buffer.data(), unsigned(buffer.size())) != ZipResult::More)
                break;
    }
    int index = -1;
    FindZipItem(zip, L"login.xml", true, &index, nullptr);
    // This name mixes separators and starts with one, which exercises the name matching.
    FindZipItem(zip, L"/IMG\\bk.png", false, nullptr, &all);
    CloseZip(zip);
}

// Visits siblings, and recursively their children, down to depth 64. Each attribute is read with a
// limit of 15, one less than the buffer, so long values take the truncation path.
void Walk(CSkinMarkupNode node, int depth)
{
    wchar_t value[16];
    for (; node.IsSet() && depth < 64; node = node.NextSibling()) {
        for (int i = 0; i < node.AttrCount(); ++i)
            node.FindAttr(node.AttrName(i), value, 15);
        if (node.HasChild())
            Walk(node.FirstChild(), depth + 1);
    }
}

// encoding is index % 3 (see main), so an input's index also picks its encoding setting.
void RunMarkup(const std::string& input, int encoding)
{
    CSkinMarkup markup;
    if (markup.LoadFromBytes(reinterpret_cast<const BYTE*>(input.data()), DWORD(input.size()), encoding))
        Walk(markup.RootNode(), 0);
}

// Feeds the same bytes to the APNG block loader, the frame-by-frame reader, the generic RGBA
// decoder and the GIF loader. Every returned block is released through FreeImagePixels.
void RunImage(const std::string& input)
{
    auto data = reinterpret_cast<const unsigned char*>(input.data());
    int size = int(input.size()), width = 0, height = 0, count = 0, plays = 0;
    bool separate = false;
    const ApngFrameRecord* frames = nullptr;
    if (unsigned char* block = LoadApngFrames(data, size, &frames, &width, &height, &count, &plays, &separate)) {
        // Summing into a volatile keeps the reads from being dropped. Reading byte width × height
        // × 4 - 1 touches the end of the block the loader returned.
        volatile uint32_t sum = 0;
        for (int i = 0; frames && i < count; ++i)
            sum = sum + frames[i].width + frames[i].delay_den;
        sum = sum + block[size_t(width) * height * 4 - 1];
        FreeImagePixels(block);
    }
    // Frame by frame, as the animation reads them.
    ApngFrameReader reader;
    if (reader.Open(data, size)) {
        // One canvas is sized for the whole image, and each frame is decoded into it with its own
        // width as the row stride.
        std::vector<unsigned char> pixels(size_t(reader.Width()) * reader.Height() * 4);
        if (!reader.DefaultIsFrame())
            reader.DecodeDefaultImage(pixels.data(), size_t(reader.Width()) * 4);
        for (uint32_t i = 0; i < reader.FrameCount(); ++i)
            reader.DecodeFrame(i, pixels.data(), size_t(reader.Frame(i).width) * 4);
    }
    FreeImagePixels(DecodeImageRgba(data, size, &width, &height));
    int* delays = nullptr;
    // The GIF loader returns the pixels and, through delays, a separate array; both are freed.
    unsigned char* gif = LoadGifFrames(data, size, &delays, &width, &height, &count, &plays);
    FreeImagePixels(gif);
    FreeImagePixels(delays);
}

}  // namespace

int main(int argc, char** argv)
{
    // Only skin_markup uses the index, to pick one of three encodings; the other readers ignore
    // it.
    return RunMutationLoop(argc, argv, [] {
        return std::vector<FuzzReader>{
            {"skin_zip", ZipSeeds(), [](const std::string& input, int) { RunZip(input); }},
            {"skin_markup", MarkupSeeds(), [](const std::string& input, int index) { RunMarkup(input, index % 3); }},
            {"skin_image", ImageSeeds(), [](const std::string& input, int) { RunImage(input); }},
        };
    });
}
