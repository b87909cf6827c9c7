#pragma once
// Shift-JIS byte rules for text that is not drawn: file names and paths. A
// two-byte character's second byte may be 0x5C, the byte of "\" (as in
// "ソ", "表", "能"), so a path separator can only be recognised by walking the
// text from its start, one character at a time.

#include <cstddef>
#include <string>

bool isShiftJisLeadByte(unsigned char c);   // 0x81 to 0x9F, 0xE0 to 0xFC
bool isShiftJisTrailByte(unsigned char c);  // 0x40 to 0x7E, 0x80 to 0xFC

// Bytes of the character that starts at text[at]: 2 for a lead byte followed
// by a trail byte, otherwise 1 (a lead byte cut off or followed by a stray
// byte stands alone).
std::size_t shiftJisCharLength(const std::string& text, std::size_t at);

// The text with every "\" of its own turned into "/"; the second bytes of
// two-byte characters stay as they are.
std::string backslashesToSlashes(const std::string& text);
