/*
 * Walks Shift-JIS text one character at a time, so that a byte equal to a backslash inside a
 * two-byte character is left alone.
 */
#include "util/sjis.h"

bool isShiftJisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool isShiftJisTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

std::size_t shiftJisCharLength(const std::string& text, std::size_t at) {
    if (at + 1 < text.size() && isShiftJisLeadByte(static_cast<unsigned char>(text[at])) &&
        isShiftJisTrailByte(static_cast<unsigned char>(text[at + 1])))
        return 2;
    return 1;
}

std::string backslashesToSlashes(const std::string& text) {
    std::string out = text;
    // For 0x83 0x5C 0x5C the first step is 2 bytes, so just the final byte becomes a slash.
    for (std::size_t i = 0; i < out.size(); i += shiftJisCharLength(out, i))
        if (out[i] == '\\')
            out[i] = '/';
    return out;
}
