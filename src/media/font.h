#pragma once
// The game's one bitmap font: a monochrome glyph table covering the 256
// one-byte characters and JIS X 0208, unpacked once at start-up from the
// run-length packed "fonts/K12-1_6x12.f1b" and drawn pixel by pixel in one
// colour straight into an SDL surface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Color;

// How the bytes of a text are read.
enum class FontEncoding { SHIFT_JIS = 0, EUC = 1, JIS = 2 };

// The glyph table holds the 256 one-byte characters, then the 96 x 96 JIS
// rows and cells (rows and cells 0x21 to 0x7E are the ones in use).
constexpr int kOneByteGlyphs = 256;
constexpr int kGlyphCount = kOneByteGlyphs + 96 * 96;

// Table entry of JIS row r and cell c; row 0x21, cell 0x21 is entry 352.
// Bytes that are not a JIS row or cell may give an index outside the table.
constexpr int jisGlyphIndex(int row, int cell) { return row * 96 + cell - 2849; }

// Owned by its loader's caller (the Game); never changed by drawing.
struct BitmapFont {
    std::int32_t height = 0;     // glyph height k in pixels, also the full width
    std::int32_t halfWidth = 0;  // k / 2, the width of a one-byte character
    std::int32_t rowBytes = 0;   // bytes per glyph row: k rounded up to 8, over 8
    std::int32_t glyphBytes = 0; // k x rowBytes
    FontEncoding encoding = FontEncoding::JIS;
    // kGlyphCount glyphs of glyphBytes each. A glyph's rows are stored bottom
    // row first; the top bit of a row's first byte is its leftmost pixel.
    std::vector<unsigned char> glyphs;
};

// Font heights a file may declare. A bigger one would ask for tens of
// megabytes of table, which no game font needs.
constexpr int kMinFontHeight = 1;
constexpr int kMaxFontHeight = 64;

// Reads a packed font file. Returns null after a line on standard error when
// the file cannot be opened ("cant open [path]") or its height is out of range.
std::unique_ptr<BitmapFont> loadFont(const std::string& path, int size);

void setEncoding(BitmapFont& font, FontEncoding encoding);

// The one rule for where characters begin in Shift-JIS and EUC text, shared
// by drawing and by every measure or line cutter that must agree with it:
// printable ASCII (0x20 to 0x7E) is one byte, and so in Shift-JIS are the
// half-width katakana 0xA1 to 0xDF; every other byte, a control byte
// included, begins a two-byte character. JIS text switches by escapes
// instead and is not covered.
bool beginsTwoByteCharacter(FontEncoding encoding, unsigned char b);

// Draws the zero-terminated text (null draws nothing) with its top-left corner
// at (x, y). Pixels falling outside the surface are skipped. Returns 0, or -1
// when the surface needed a lock and could not get one (nothing is drawn).
int drawString(const BitmapFont& font, int x, int y, SDL_Surface* surface, const char* text,
               const SDL_Color& colour);

// Byte count times halfWidth; a null text counts as halfWidth.
int stringWidth(const BitmapFont& font, const char* text);

// Releases the glyph table and the record; the pointer is null afterwards.
void freeFont(std::unique_ptr<BitmapFont>& font);

// Unpacks run-length packets (control c < 128: c + 1 literal bytes follow;
// c >= 128: the next byte c - 127 times), stopping after `limit` bytes. A
// packet cut short by the end of the data gives what is there.
std::vector<unsigned char> unpackRuns(const unsigned char* data, std::size_t size,
                                      std::size_t limit);
