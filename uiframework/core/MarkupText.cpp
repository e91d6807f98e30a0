// Text with inline tags: one-letter tags in <> or {} for colour, bold,
// italic, underline, named fonts, links, images, paragraphs, line heights,
// vertical alignment, selection, raw sections, line breaks and skips. Each
// line is measured first and then drawn, so that its height and width are
// known before its first character is drawn.

#include "core/SkinPainter.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "core/AttributeValues.h"
#include "core/ClipGuard.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// Values for the "v" tag's stack. Alignment() falls back to kAlignBottom when the stack is empty,
// so text and images sit on the line's bottom by default.
constexpr int kAlignTop = 0;
constexpr int kAlignCenter = 4;
constexpr int kAlignBottom = 8;

// Fonts added for tag variants get ids from here on, for the whole process.
int g_nextMarkupFontId = 30000;

// Only lower-case letters name tags, so "<B>" is shown as text.
bool IsTagLetter(WCHAR ch) { return ch >= L'a' && ch <= L'z'; }

// Used by PlaceRun's word-break search: every other character, digits and punctuation included,
// counts as a boundary.
bool IsAsciiLetter(WCHAR ch) { return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z'); }

bool IsTagClose(WCHAR ch) { return ch == L'>' || ch == L'}'; }

bool IsTagOpen(WCHAR ch) { return ch == L'<' || ch == L'{'; }

// Past the next '>' or '}', or at the end of the text.
LPCWSTR AfterTagClose(LPCWSTR p)
{
    while (*p != 0 && !IsTagClose(*p))
        ++p;
    return *p != 0 ? p + 1 : p;
}

// Matches only the first three characters ("</r" or "{/r"). The caller skips everything up to the
// closing bracket with AfterTagClose.
bool IsRawEnd(LPCWSTR p) { return IsTagOpen(p[0]) && p[1] == L'/' && p[2] == L'r'; }

// "<{>" and "<}>" stand for a brace, "{<}" and "{>}" for an angle bracket.
WCHAR EscapedBracket(LPCWSTR p)
{
    if (p[0] == L'<' && (p[1] == L'{' || p[1] == L'}') && p[2] == L'>')
        return p[1];
    if (p[0] == L'{' && (p[1] == L'<' || p[1] == L'>') && p[2] == L'}')
        return p[1];
    return 0;
}

// One tag as ReadTag finds it. `next` is where reading goes on after it. The handlers move the
// position there unless the tag has to be read again at the start of the next line.
struct MarkupTag
{
    WCHAR letter = 0;
    bool closing = false;
    CUIString argument;  // what follows the letter's blank, up to the closing character
    LPCWSTR next = nullptr;
};

// An opening tag is an opening bracket, one lower-case letter, then a blank or a closing bracket.
// "<b>" gives letter b with an empty argument, and "<c #FF0000>" gives letter c with argument
// "#FF0000". "<ab>" is no tag: the function returns false and the caller shows it as text. A
// closing tag needs only the slash and a letter; anything after it up to the bracket is ignored.
// An unclosed tag runs to the end of the text.
bool ReadTag(LPCWSTR p, MarkupTag& tag)
{
    if (!IsTagOpen(p[0]))
        return false;
    if (p[1] == L'/' && IsTagLetter(p[2])) {
        tag.letter = p[2];
        tag.closing = true;
        tag.next = AfterTagClose(p + 3);
        return true;
    }
    if (!IsTagLetter(p[1]) || (p[2] != L' ' && !IsTagClose(p[2])))
        return false;
    tag.letter = p[1];
    tag.closing = false;
    LPCWSTR argument = p[2] == L' ' ? p + 3 : p + 2;
    LPCWSTR end = argument;
    while (*end != 0 && !IsTagClose(*end))
        ++end;
    tag.argument.Assign(argument, static_cast<int>(end - argument));
    tag.next = *end != 0 ? end + 1 : end;
    return true;
}

// Only blanks and tabs count, so "<i >" still means italic and not an image.
bool IsBlankText(LPCWSTR text)
{
    while (*text == L' ' || *text == L'\t')
        ++text;
    return *text == 0;
}

// Drops the alpha byte and reorders the channels into a COLORREF. For example, 0xFF336699 gives
// red 0x33, green 0x66 and blue 0x99.
COLORREF RgbOf(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// The part of the renderer's state that a line's measuring pass changes and
// its drawing pass starts from again.
struct LineState
{
    // The next character to read. A tag that has to wait for the next line leaves it on the tag's
    // opening bracket.
    LPCWSTR position = nullptr;
    // Opening tags push onto these stacks and closing tags pop them. An empty stack means the base
    // font, the base colour, no paragraph spacing and bottom alignment.
    std::vector<FontInfo*> fonts;
    std::vector<COLORREF> colors;
    std::vector<int> spacings;
    std::vector<int> alignments;
    bool raw = false;
    bool selection = false;
    bool inLink = false;
    // Top-left corner of the open link's rectangle in the current line. It moves to the next
    // line's left edge when a link carries on past a line's end.
    POINT linkStart = {0, 0};
    CUIString linkText;
    // Index of the next link entry. It keeps counting past m_linkEntries, so LinkCount reports
    // every link in the text even when the arrays are smaller.
    int linkIndex = 0;
};

// Each line is processed twice from the same LineState. Measure records the line height, the line
// width and the link rectangles; Draw only outputs.
enum class Pass
{
    Measure,
    Draw
};

// Walks the text line by line, and each line in two passes over the same characters. With
// DT_CALCRECT only the measuring pass runs. The link arrays are written only while measuring, and
// never past m_linkEntries entries.
class MarkupRenderer
{
public:
    MarkupRenderer(HDC dc, CWindowManagerUI* manager, const RECT& box, COLORREF color, RECT* linkRects,
                   CUIString* linkTexts, int linkEntries, int fontId, UINT format)
        : m_dc(dc),
          m_manager(manager),
          m_box(box),
          m_baseColor(color),
          m_linkRects(linkRects),
          m_linkTexts(linkTexts),
          m_linkEntries(linkEntries),
          m_baseFont(manager->GetFontInfo(fontId)),
          m_format(format),
          m_measuring((format & DT_CALCRECT) != 0)
    {
        // Runs before any pass writes the link arrays, so it tests the mouse against the
        // rectangles the caller's arrays held from an earlier call.
        FindHoveredLink();
    }

    void Render(LPCWSTR text);

    // Measuring mode: the box down to the last line or image, and no wider
    // than the widest position reached.
    RECT MeasuredBox() const
    {
        // m_widest is an absolute x, because Advance counts from m_box.left. It is clamped to the
        // box's right edge and not offset.
        RECT measured = m_box;
        // The last image may reach below its line, for example after a "y" tag lowered the line
        // height, so the lower of the two bottoms wins.
        measured.bottom = std::max(m_lastLineBottom, m_lastImageBottom);
        measured.right = std::min(static_cast<int>(m_box.right), m_widest);
        return measured;
    }

    int LinkCount() const { return m_state.linkIndex; }

private:
    bool Single() const { return (m_format & DT_SINGLELINE) != 0; }
    bool Drawing() const { return m_pass == Pass::Draw; }
    bool Recording() const { return m_pass == Pass::Measure; }

    void FindHoveredLink();
    void RenderLine();
    void ProcessLine();
    void EndLineLinks();

    // Placing text; each returns true when the line ends after it.
    bool PlaceText(LPCWSTR lineStart);
    bool PlaceRun(LPCWSTR chars, int length, bool atLineStart, int& consumed);
    int TextTop();

    bool PlaceImage(const CUIString& argument);

    // Tags; each returns true when the line ends at it.
    bool HandleTag(const MarkupTag& tag);
    bool HandleOpening(const MarkupTag& tag);
    bool HandleClosing(const MarkupTag& tag);
    void StartLink(const CUIString& text);
    void EndLink();
    void PushStyleVariant(bool bold, bool underline, bool italic);
    void PushNamedFont(const CUIString& argument);
    FontInfo* FindOrAddFont(LPCWSTR face, int size, bool bold, bool underline, bool italic, bool strikeout);

    // The current font, colour, paragraph spacing and alignment.
    FontInfo* CurrentFont() const { return m_state.fonts.empty() ? m_baseFont : m_state.fonts.back(); }
    const TEXTMETRICW& Metrics(FontInfo* font);
    int FontHeight();
    int TopSpacing() const { return m_state.spacings.empty() ? 0 : m_state.spacings.back(); }
    // Text and images align to the line's bottom unless a "v" tag says otherwise.
    int Alignment() const { return m_state.alignments.empty() ? kAlignBottom : m_state.alignments.back(); }
    void PushFont(FontInfo* font);
    void PopFont();
    void SelectCurrentFont();
    void PushColor(COLORREF color);
    void PopColor();
    void ApplySelection();
    void RaiseLineHeight(int height);
    void Advance(int width);

    HDC m_dc;
    CWindowManagerUI* m_manager;
    RECT m_box;
    COLORREF m_baseColor;
    RECT* m_linkRects;
    CUIString* m_linkTexts;
    int m_linkEntries;
    FontInfo* m_baseFont;
    UINT m_format;
    bool m_measuring;

    // Set when the mouse lies in one of the caller's link rectangles. A link whose text equals
    // m_hoveredLinkText is then coloured as hovered.
    bool m_hasHoveredLink = false;
    CUIString m_hoveredLinkText;

    LineState m_state;
    Pass m_pass = Pass::Measure;
    int m_x = 0;
    int m_y = 0;
    int m_lineHeight = 0;
    int m_lineWidth = 0;
    // Horizontal offset for DT_CENTER and DT_RIGHT lines. It is added only when drawing and is 0
    // while measuring.
    int m_shift = 0;
    // First link entry of the current line; EndLineLinks stretches entries from here on down to
    // the line's bottom.
    int m_lineLinkFirst = 0;
    int m_widest = 0;
    int m_lastLineBottom = 0;
    int m_lastImageBottom = 0;
};

void MarkupRenderer::FindHoveredLink()
{
    // The first rectangle that holds the mouse decides the hovered text.
    const POINT mouse = m_manager->GetMousePos();
    for (int i = 0; i < m_linkEntries; ++i) {
        if (PtInRect(&m_linkRects[i], mouse)) {
            m_hasHoveredLink = true;
            m_hoveredLinkText = m_linkTexts[i];
            return;
        }
    }
}

const TEXTMETRICW& MarkupRenderer::Metrics(FontInfo* font)
{
    // A tmHeight of 0 marks metrics not yet read. They are cached in the manager's FontInfo, so
    // later renders reuse them.
    if (font->textMetrics.tmHeight == 0) {
        HGDIOBJ old = SelectObject(m_dc, font->font);
        GetTextMetricsW(m_dc, &font->textMetrics);
        SelectObject(m_dc, old);
    }
    return font->textMetrics;
}

int MarkupRenderer::FontHeight()
{
    const TEXTMETRICW& metrics = Metrics(CurrentFont());
    return metrics.tmHeight + metrics.tmExternalLeading;
}

void MarkupRenderer::Render(LPCWSTR text)
{
    m_state.position = text;
    SelectCurrentFont();
    SetBkMode(m_dc, TRANSPARENT);
    SetTextColor(m_dc, m_baseColor);
    SetBkColor(m_dc, RgbOf(m_manager->GetDefaultSelectedBkColor()));
    m_x = m_box.left;
    m_y = m_box.top;
    m_lineHeight = FontHeight();
    // Each RenderLine consumes at least the line's end. A single-line text stops after its first
    // line even when text remains.
    while (*m_state.position != 0) {
        RenderLine();
        if (Single())
            break;
        m_x = m_box.left;
        m_y += m_lineHeight;
        // Only drawing stops at the box's bottom. A line starting below it is neither measured nor
        // drawn, so its links are not counted.
        if (!m_measuring && m_y >= m_box.bottom)
            break;
        // A new line starts as tall as the current font plus any open paragraph's spacing; images
        // and tags can raise it while measuring.
        m_lineHeight = FontHeight() + TopSpacing();
    }
}

void MarkupRenderer::RenderLine()
{
    // The measuring pass changes the stacks, the position and the link index. Restoring this copy
    // lets the draw pass replay exactly the same tags.
    const LineState start = m_state;
    m_pass = Pass::Measure;
    m_shift = 0;
    ProcessLine();
    // m_lineHeight is not reset before the draw pass. That pass draws against the height the
    // measuring pass reached.
    m_lastLineBottom = m_y + m_lineHeight;
    if (m_measuring)
        return;

    // The device context's font, colour and background mode were changed by the measuring pass's
    // tags, so they are set again from the restored state.
    m_state = start;
    m_x = m_box.left;
    SelectCurrentFont();
    SetTextColor(m_dc, m_state.colors.empty() ? m_baseColor : m_state.colors.back());
    ApplySelection();
    if (!Single()) {
        const int boxWidth = m_box.right - m_box.left;
        if ((m_format & DT_CENTER) != 0)
            m_shift = (boxWidth - m_lineWidth) / 2;
        else if ((m_format & DT_RIGHT) != 0)
            m_shift = boxWidth - m_lineWidth;
    }
    m_pass = Pass::Draw;
    ProcessLine();
}

// Reads tags and text runs until a newline, the text's end, or a tag or run that ends the line. A
// newline is consumed; a tag that waits for the next line is not.
void MarkupRenderer::ProcessLine()
{
    const LPCWSTR lineStart = m_state.position;
    m_lineLinkFirst = m_state.linkIndex;
    m_lineWidth = 0;
    for (;;) {
        LPCWSTR& p = m_state.position;
        if (*p == 0)
            break;
        if (*p == L'\n') {
            ++p;
            break;
        }
        // In a raw section only the raw end is looked for, so tags and escapes are shown as they
        // are written.
        if (m_state.raw && IsRawEnd(p)) {
            m_state.raw = false;
            p = AfterTagClose(p + 3);
            continue;
        }
        MarkupTag tag;
        // An escape such as "<{>" would otherwise read as a tag; PlaceText turns it into its
        // single bracket.
        if (!m_state.raw && EscapedBracket(p) == 0 && ReadTag(p, tag)) {
            if (HandleTag(tag))
                break;
            continue;
        }
        if (PlaceText(lineStart))
            break;
    }
    EndLineLinks();
}

// A link still open at the line's end goes on in the next line under the same
// text; every rectangle of this line reaches down to the line's bottom.
void MarkupRenderer::EndLineLinks()
{
    // The line's bottom is final only after the whole line has been measured, which is why the
    // rectangles are completed here and not when each link closes.
    const int lineBottom = m_y + m_lineHeight;
    if (m_state.inLink) {
        if (Recording() && m_state.linkIndex < m_linkEntries) {
            m_linkRects[m_state.linkIndex] = RECT{m_state.linkStart.x, m_state.linkStart.y,
                                                  std::min(m_x, static_cast<int>(m_box.right)), lineBottom};
            // The continuation gets the same text, so a link broken over lines gives one entry per
            // line, all with its text.
            if (m_state.linkIndex + 1 < m_linkEntries)
                m_linkTexts[m_state.linkIndex + 1] = m_state.linkText;
        }
        // Incremented in both passes. The draw pass starts again from the saved state, so both
        // passes reach the same index.
        ++m_state.linkIndex;
        m_state.linkStart = POINT{m_box.left, lineBottom};
    }
    if (Recording())
        for (int i = m_lineLinkFirst; i < std::min(m_state.linkIndex, m_linkEntries); ++i)
            m_linkRects[i].bottom = lineBottom;
}

bool MarkupRenderer::PlaceText(LPCWSTR lineStart)
{
    LPCWSTR& p = m_state.position;
    // At the line's start PlaceRun must place at least one character, so that an overlong word
    // cannot stop the text from advancing.
    const bool atLineStart = p == lineStart;
    int consumed = 0;
    bool lineEnds;
    // The three-character escape is skipped whole when its one bracket was placed (consumed 1).
    // When nothing fits, the position stays put (consumed 0).
    if (WCHAR escaped = EscapedBracket(p); escaped != 0 && !m_state.raw) {
        lineEnds = PlaceRun(&escaped, 1, atLineStart, consumed);
        p += consumed * 3;
        return lineEnds;
    }
    int length = 1;
    // A lone blank is a run of its own. Other runs go on through blanks up to a newline or a
    // possible tag; a raw section's run stops only at the raw end. Length starts at 1, so a
    // bracket that opened no tag is shown instead of being read again forever.
    if (*p != L' ' || m_state.raw) {
        while (p[length] != 0 && p[length] != L'\n' && !(m_state.raw ? IsRawEnd(p + length) : IsTagOpen(p[length])))
            ++length;
    }
    lineEnds = PlaceRun(p, length, atLineStart, consumed);
    p += consumed;
    return lineEnds;
}

// Places as much of the run as fits before the right edge. A run that
// overflows keeps at least its first character, goes back to its last word
// boundary with DT_WORDBREAK and makes room for "..." with DT_END_ELLIPSIS;
// a line never ends without having consumed something.
bool MarkupRenderer::PlaceRun(LPCWSTR chars, int length, bool atLineStart, int& consumed)
{
    const int room = m_box.right - m_x;
    SIZE size = {0, 0};
    bool overflows = false;
    int count = length;
    int fit = length;
    // Only a run that may reach the edge needs to know how much of it fits.
    if (m_x + length * Metrics(CurrentFont()).tmMaxCharWidth >= m_box.right) {
        GetTextExtentExPointW(m_dc, chars, length, std::max(room, 0), &fit, nullptr, &size);
        overflows = size.cx > room;
    } else {
        GetTextExtentPoint32W(m_dc, chars, length, &size);
    }
    if (overflows) {
        // Example: "hello world" with room for 7 characters ("hello w"). The last boundary is
        // after the blank, at 6. DT_WORDBREAK places "hello " and DT_END_ELLIPSIS then takes 2
        // off, leaving "hell" and the dots.
        count = std::max(fit, 1);
        int boundary = 0;
        for (int i = 0; i < fit; ++i)
            if (!IsAsciiLetter(chars[i]))
                boundary = i + 1;
        if ((m_format & DT_WORDBREAK) != 0 && boundary > 0)
            count = boundary;
        if ((m_format & DT_END_ELLIPSIS) != 0)
            count = std::max(count - 2, 0);
        // Only later in a line may a run place nothing. The line then ends and the run is tried
        // again at the next line's start.
        if (count == 0 && atLineStart)
            count = 1;
        GetTextExtentPoint32W(m_dc, chars, count, &size);
    }
    consumed = count;
    if (Drawing()) {
        const int top = TextTop();
        if (count > 0)
            TextOutW(m_dc, m_x + m_shift, top, chars, count);
        if (overflows && (m_format & DT_END_ELLIPSIS) != 0)
            TextOutW(m_dc, m_x + m_shift + size.cx, top, L"...", 3);
    }
    // With an ellipsis the line is filled to the right edge, which also ends it.
    if (overflows && (m_format & DT_END_ELLIPSIS) != 0)
        Advance(m_box.right - m_x);
    else
        Advance(size.cx);
    return overflows || m_x >= m_box.right;
}

// An image name with an optional frame count and index, or an image
// attribute string naming a file or resource.
struct InlineImage
{
    CUIString name;
    CUIString type;
    int frames = 1;
    int index = 0;

    explicit InlineImage(const CUIString& argument)
    {
        // Either form names a file or resource through the image attribute parser; anything else
        // is the short "name frames index" form.
        if (argument.Find(L"file='") >= 0 || argument.Find(L"res='") >= 0) {
            ImageDrawInfo info;
            info.attributeText = argument;
            type = info.Parse().resourceType;
            name = info.imageName;
            return;
        }
        LPCWSTR p = argument;
        while (*p == L' ')
            ++p;
        LPCWSTR nameEnd = p;
        while (*nameEnd != 0 && *nameEnd != L' ')
            ++nameEnd;
        name.Assign(p, static_cast<int>(nameEnd - p));
        LPWSTR end = nullptr;
        // "icons.png 4 2" gives 4 frames and index 2. A missing or non-positive count becomes 1
        // frame, and an index outside 0..frames-1 becomes 0.
        frames = std::max(1, static_cast<int>(wcstol(nameEnd, &end, 10)));
        index = static_cast<int>(wcstol(end, nullptr, 10));
        if (index < 0 || index >= frames)
            index = 0;
    }
};

// An image that does not fit ends the line unless it starts one or the text
// is a single line.
bool MarkupRenderer::PlaceImage(const CUIString& argument)
{
    // An image the manager cannot load is skipped and the line goes on.
    const InlineImage inlineImage(argument);
    LoadedImage* image = m_manager->GetOrAddImage(
        inlineImage.name, inlineImage.type.IsEmpty() ? nullptr : static_cast<LPCWSTR>(inlineImage.type), 0, false);
    if (image == nullptr)
        return false;
    // Frames lie side by side. A 64-pixel-wide strip of 4 frames gives 16-pixel frames, and index
    // 2 takes source x 32 to 48.
    const int frameWidth = image->width / inlineImage.frames;
    const int frameHeight = image->height;
    // The tag is not consumed, so the line ends and the image is tried again at the next line's
    // start, where it is placed even if too wide.
    if (m_x + frameWidth > m_box.right && m_x != m_box.left && !Single())
        return true;
    RaiseLineHeight(frameHeight);
    if (Drawing()) {
        int bottom = m_y + m_lineHeight;
        if (frameHeight < m_lineHeight && Alignment() == kAlignCenter)
            bottom -= (m_lineHeight - frameHeight) / 2;
        else if (frameHeight < m_lineHeight && Alignment() == kAlignTop)
            bottom = m_y + frameHeight;
        const RECT dest = {m_x + m_shift, bottom - frameHeight, m_x + m_shift + frameWidth, bottom};
        const RECT source = {frameWidth * inlineImage.index, 0, frameWidth * (inlineImage.index + 1), frameHeight};
        CSkinPainter::DrawBitmap(m_dc, image->bitmap, dest, m_box, source, RECT{0, 0, 0, 0}, image->alpha);
    }
    Advance(frameWidth);
    // Records the last image placed, not the lowest.
    m_lastImageBottom = m_y + frameHeight;
    return false;
}

int MarkupRenderer::TextTop()
{
    // Example: for a line raised to 30 by an image and a 16-pixel font, 14 pixels are free. Top
    // draws at y, centre at y + 7 and bottom at y + 14.
    const int free = m_lineHeight - FontHeight();
    switch (Alignment()) {
    case kAlignTop:
        return m_y;
    case kAlignCenter:
        return m_y + free / 2;
    default:
        return m_y + free;
    }
}

void MarkupRenderer::Advance(int width)
{
    m_x += width;
    m_widest = std::max(m_widest, m_x);
    m_lineWidth = m_x - m_box.left;
}

void MarkupRenderer::RaiseLineHeight(int height)
{
    // Lines only grow while measuring; drawing keeps the measured height.
    if (Recording())
        m_lineHeight = std::max(m_lineHeight, height);
}

bool MarkupRenderer::HandleTag(const MarkupTag& tag) { return tag.closing ? HandleClosing(tag) : HandleOpening(tag); }

bool MarkupRenderer::HandleOpening(const MarkupTag& tag)
{
    LPCWSTR& p = m_state.position;
    const CUIString& argument = tag.argument;
    switch (tag.letter) {
    case L'p':
        // A paragraph starts its own line: the tag waits for the next one.
        if (m_x != m_box.left)
            return true;
        // Spacing in pixels, added above each line of the paragraph until "</p>".
        m_state.spacings.push_back(_wtoi(argument));
        RaiseLineHeight(TopSpacing() + FontHeight());
        break;
    case L'n':
        p = tag.next;
        return true;
    case L'a':
        StartLink(argument);
        break;
    case L'b':
        PushStyleVariant(true, false, false);
        break;
    case L'u':
        PushStyleVariant(false, true, false);
        break;
    case L'i':
        if (IsBlankText(argument))
            PushStyleVariant(false, false, true);
        else if (PlaceImage(argument))
            return true;  // tried again at the start of the next line
        break;
    case L'c':
        PushColor(CSkinPainter::ToDrawingColor(ParseColorValue(argument)));
        break;
    case L'f':
        PushNamedFont(argument);
        break;
    case L'r':
        m_state.raw = true;
        break;
    case L's':
        // Selection toggles, so "<s>" and "</s>" both switch it. While it is on, the background is
        // painted with the colour Render set.
        m_state.selection = !m_state.selection;
        ApplySelection();
        break;
    case L'v':
        // Any argument other than "center" or "top" (compared without case) means bottom.
        m_state.alignments.push_back(argument.CompareNoCase(L"center") == 0 ? kAlignCenter
                                     : argument.CompareNoCase(L"top") == 0  ? kAlignTop
                                                                            : kAlignBottom);
        break;
    case L'x':
        Advance(_wtoi(argument));
        break;
    case L'y':
        // Sets the line height while measuring, lowering it too; later images and paragraphs can
        // still raise it.
        if (Recording())
            m_lineHeight = _wtoi(argument);
        break;
    default:
        break;
    }
    p = tag.next;
    return false;
}

bool MarkupRenderer::HandleClosing(const MarkupTag& tag)
{
    m_state.position = tag.next;
    switch (tag.letter) {
    case L'a':
        EndLink();
        // Pops the underlined variant StartLink pushed, after EndLink has popped the link colour.
        PopFont();
        break;
    case L'b':
    case L'f':
    case L'i':
    case L'u':
        PopFont();
        break;
    case L'c':
        PopColor();
        break;
    case L'p': {
        // The tag is consumed before the check, so unlike the opening tag it ends the current line
        // and is not read again.
        const bool endsLine = m_x != m_box.left;
        if (!m_state.spacings.empty())
            m_state.spacings.pop_back();
        RaiseLineHeight(FontHeight() + TopSpacing());
        return endsLine;
    }
    case L's':
        m_state.selection = !m_state.selection;
        ApplySelection();
        break;
    case L'v':
        if (!m_state.alignments.empty())
            m_state.alignments.pop_back();
        break;
    default:
        break;
    }
    return false;
}

void MarkupRenderer::StartLink(const CUIString& text)
{
    // The text goes into the entry's slot as the link opens; EndLink or EndLineLinks fills the
    // rectangle at the same index.
    if (Recording() && m_state.linkIndex < m_linkEntries)
        m_linkTexts[m_state.linkIndex] = text;
    const bool hovered = m_hasHoveredLink && m_hoveredLinkText == text;
    PushColor(CSkinPainter::ToDrawingColor(hovered ? m_manager->GetDefaultLinkHoverFontColor()
                                                   : m_manager->GetDefaultLinkFontColor()));
    PushStyleVariant(false, true, false);
    m_state.inLink = true;
    m_state.linkStart = POINT{m_x, m_y};
    m_state.linkText = text;
}

// A closing tag without an open link records nothing.
void MarkupRenderer::EndLink()
{
    if (m_state.inLink) {
        if (Recording() && m_state.linkIndex < m_linkEntries)
            m_linkRects[m_state.linkIndex] = RECT{m_state.linkStart.x, m_state.linkStart.y,
                                                  std::min(m_x, static_cast<int>(m_box.right)), m_y + FontHeight()};
        ++m_state.linkIndex;
        m_state.inLink = false;
    }
    PopColor();
}

void MarkupRenderer::PushStyleVariant(bool bold, bool underline, bool italic)
{
    FontInfo* current = CurrentFont();
    // A font that already has the asked style pushes nothing.
    if ((bold && current->bold) || (underline && current->underline) || (italic && current->italic))
        return;
    FontInfo* variant = FindOrAddFont(current->faceName, current->size, current->bold || bold,
                                      current->underline || underline, current->italic || italic, current->strikeout);
    if (variant != nullptr)
        PushFont(variant);
}

// "f" names a font id, or a face with an optional size (10 when absent) and
// any of the words bold, underline, italic and strikeout.
void MarkupRenderer::PushNamedFont(const CUIString& argument)
{
    LPCWSTR p = argument;
    while (*p == L' ')
        ++p;
    // A leading digit makes the whole argument a font id. Otherwise the face is the first word, so
    // a face containing blanks cannot be named. "Arial 12 bold italic" gives Arial at 12, bold and
    // italic, with the style words matched anywhere after the size and without case.
    if (*p >= L'0' && *p <= L'9') {
        PushFont(m_manager->GetFontInfo(_wtoi(p)));
        return;
    }
    LPCWSTR faceEnd = p;
    while (*faceEnd != 0 && *faceEnd != L' ')
        ++faceEnd;
    const CUIString face(p, static_cast<int>(faceEnd - p));
    LPCWSTR rest = faceEnd;
    while (*rest == L' ')
        ++rest;
    LPWSTR sizeEnd = nullptr;
    int size = static_cast<int>(wcstol(rest, &sizeEnd, 10));
    if (sizeEnd == rest)
        size = 10;
    CUIString styles = sizeEnd;
    styles.MakeLower();
    FontInfo* font = FindOrAddFont(face, size, styles.Find(L"bold") >= 0, styles.Find(L"underline") >= 0,
                                   styles.Find(L"italic") >= 0, styles.Find(L"strikeout") >= 0);
    if (font != nullptr)
        PushFont(font);
}

FontInfo* MarkupRenderer::FindOrAddFont(LPCWSTR face, int size, bool bold, bool underline, bool italic, bool strikeout)
{
    HFONT font = m_manager->FindFont(face, size, bold, underline, italic, strikeout);
    // A font with the same face, size and styles is reused. Otherwise it is added under the next
    // id of the process-wide counter.
    if (font == nullptr)
        font = m_manager->AddFont(g_nextMarkupFontId++, face, size, bold, underline, italic, strikeout, false);
    return font != nullptr ? m_manager->GetFontInfoByHandle(font) : nullptr;
}

void MarkupRenderer::PushFont(FontInfo* font)
{
    m_state.fonts.push_back(font);
    SelectCurrentFont();
}

// Leaving italic text keeps the slanted last letter clear of what follows.
void MarkupRenderer::PopFont()
{
    if (m_state.fonts.empty())
        return;
    FontInfo* leaving = m_state.fonts.back();
    m_state.fonts.pop_back();
    // Moves x by half of the space's C spacing when the text goes from italic back to upright.
    if (leaving->italic && !CurrentFont()->italic) {
        ABC abc = {};
        if (GetCharABCWidthsW(m_dc, L' ', L' ', &abc))
            Advance(abc.abcC / 2);
    }
    SelectCurrentFont();
}

void MarkupRenderer::SelectCurrentFont() { SelectObject(m_dc, CurrentFont()->font); }

void MarkupRenderer::PushColor(COLORREF color)
{
    m_state.colors.push_back(color);
    SetTextColor(m_dc, color);
}

void MarkupRenderer::PopColor()
{
    if (!m_state.colors.empty())
        m_state.colors.pop_back();
    SetTextColor(m_dc, m_state.colors.empty() ? m_baseColor : m_state.colors.back());
}

// OPAQUE fills behind each TextOutW with the background colour set in Render.
void MarkupRenderer::ApplySelection() { SetBkMode(m_dc, m_state.selection ? OPAQUE : TRANSPARENT); }

// Moves the box's edges to the measured text for single-line horizontal
// alignment and for vertical alignment.
void AlignBox(HDC dc, CWindowManagerUI* manager, RECT& box, LPCWSTR text, COLORREF color, int fontId, UINT format)
{
    const bool single = (format & DT_SINGLELINE) != 0;
    const int boxWidth = box.right - box.left;
    const int boxHeight = box.bottom - box.top;
    // A single line is measured in a box wide enough not to wrap; other text is measured in the
    // real box's size, so it wraps as it will when drawn. With no link arrays, nothing is
    // recorded.
    const RECT layout = single ? RECT{0, 0, 9999, 100} : RECT{0, 0, boxWidth, boxHeight};
    MarkupRenderer measurer(dc, manager, layout, color, nullptr, nullptr, 0, fontId, format | DT_CALCRECT);
    measurer.Render(text);
    const RECT measured = measurer.MeasuredBox();
    const int width = measured.right - measured.left;
    const int height = measured.bottom - measured.top;
    // Example: for a box at left 100 and 200 wide, with text 80 wide, centring gives left 160 and
    // right 240.
    if (single && (format & DT_CENTER) != 0) {
        box.left = box.left + boxWidth / 2 - width / 2;
        box.right = box.left + width;
    } else if (single && (format & DT_RIGHT) != 0) {
        box.left = box.right - width;
    }
    // Example: for a box at top 0 and 100 high, with text 30 high, DT_VCENTER gives top 35 and
    // bottom 65.
    if ((format & DT_VCENTER) != 0) {
        box.top = box.top + boxHeight / 2 - height / 2;
        box.bottom = box.top + height;
    } else if ((format & DT_BOTTOM) != 0) {
        box.top = box.bottom - height;
    }
}

}  // namespace

void CSkinPainter::DrawMarkupText(HDC dc, CWindowManagerUI* manager, RECT& rc, LPCWSTR text, DWORD color,
                                  RECT* linkRects, CUIString* linkTexts, int& linkCount, int fontId, UINT format,
                                  LanguageTokens tokens)
{
    // On entry linkCount is the capacity of both arrays; without both arrays nothing is recorded.
    // It is set to 0 before the early return, so a skipped call reports no links.
    const int linkEntries = linkRects != nullptr && linkTexts != nullptr ? std::max(linkCount, 0) : 0;
    linkCount = 0;
    if (text == nullptr || *text == 0 || manager == nullptr || IsRectEmpty(&rc))
        return;
    CUIString shown = text;
    // Texts marked Kept are shown with their "%{n}" tokens as written.
    if (tokens == LanguageTokens::Replaced)
        CWindowManagerUI::ReplaceLanguageTokens(shown);
    const COLORREF baseColor = ToDrawingColor(color);
    HGDIOBJ oldFont = SelectObject(dc, manager->GetFontInfo(fontId)->font);

    // Measuring only: rc becomes the measured box, and the link arrays are filled as if drawn in
    // rc.
    if ((format & DT_CALCRECT) != 0) {
        MarkupRenderer measurer(dc, manager, rc, baseColor, linkRects, linkTexts, linkEntries, fontId, format);
        measurer.Render(shown);
        rc = measurer.MeasuredBox();
        linkCount = measurer.LinkCount();
    } else {
        // AlignBox may move rc's edges, so the caller gets the box the text was drawn in. The clip
        // below then uses that box.
        if ((format & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM)) != 0)
            AlignBox(dc, manager, rc, shown, baseColor, fontId, format);
        CClipGuard clip;
        CClipGuard::ClipRect(dc, rc, clip);
        MarkupRenderer renderer(dc, manager, rc, baseColor, linkRects, linkTexts, linkEntries, fontId, format);
        renderer.Render(shown);
        linkCount = renderer.LinkCount();
    }
    SelectObject(dc, oldFont);
}

}  // namespace CalUI
