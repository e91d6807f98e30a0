/*
 * Encodes bytes as Base64 text with '=' padding, and decodes such text back. Decoding uses a
 * 256-entry table built at compile time from the alphabet. The table maps each character to its
 * 6-bit value, or to -1 when the character is not in the alphabet.
 */
#include "services/Base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

constexpr std::array<int, 256> MakeDecodeTable()
{
    std::array<int, 256> table{};
    // Every byte starts as not in the alphabet, so decoding stops at any foreign character, '='
    // included.
    table.fill(kNotInAlphabet);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<int, 256> kDecodeTable = MakeDecodeTable();

}  // namespace

std::string Base64Encode(const void* data, int length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    if (length <= 0)
        return text;
    // Four characters per started group of three bytes: for 4 bytes this reserves (4 + 2) / 3 * 4
    // = 8.
    text.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
    int i = 0;
    // Only whole groups of three are encoded here: with length 4 the loop takes bytes 0 to 2,
    // stops at i = 3 and leaves rest = 1.
    for (; i + 2 < length; i += 3) {
        unsigned group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        text += kAlphabet[group >> 6 & 63];
        text += kAlphabet[group & 63];
    }
    int rest = length - i;
    if (rest > 0) {
        unsigned group = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        // One leftover byte yields two characters and "==", two leftover bytes yield three
        // characters and "=".
        text += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
        text += '=';
    }
    return text;
}

std::string Base64Decode(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    unsigned group = 0;
    int count = 0;
    for (char c : text) {
        int value = kDecodeTable[static_cast<unsigned char>(c)];
        // Padding and everything after the first foreign character are ignored.
        if (value == kNotInAlphabet)
            break;
        group = group << 6 | value;
        if (++count == 4) {
            bytes += static_cast<char>(group >> 16);
            bytes += static_cast<char>(group >> 8);
            bytes += static_cast<char>(group);
            group = 0;
            count = 0;
        }
    }
    // Two or three trailing characters carry one or two bytes. With 2 characters the 12 bits are
    // shifted by 12 to fill 24, and only the top byte is kept. A single leftover character carries
    // no whole byte and is dropped.
    if (count >= 2) {
        group <<= 6 * (4 - count);
        bytes += static_cast<char>(group >> 16);
        if (count == 3)
            bytes += static_cast<char>(group >> 8);
    }
    return bytes;
}
