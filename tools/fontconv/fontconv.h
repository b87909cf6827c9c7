#pragma once
// The font converter's pieces: a reader for the BDF glyphs of a fixed-cell
// bitmap font, the layout of those glyphs into the game's glyph table, and
// the run-length packing that the game's font reader undoes.

#include <istream>
#include <string>
#include <vector>

struct BdfGlyph {
    int encoding = -1;  // the font's code point; for JIS X 0208 row * 256 + cell
    int width = 0;      // BBX, pixels
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;
    std::vector<std::vector<unsigned char>> rows;  // top row first, leftmost pixel in the top bit
};

struct BdfFont {
    int boxWidth = 0;  // FONTBOUNDINGBOX, pixels
    int boxHeight = 0;
    int boxX = 0;
    int boxY = 0;
    std::vector<BdfGlyph> glyphs;
};

// Throws std::runtime_error naming `name` and the line on malformed input.
BdfFont readBdf(std::istream& in, const std::string& name);

// Lays the glyphs out: the full-width font's JIS X 0208 characters at their
// row and cell, the half-width font's 256 characters in the right half of the
// first 256 cells. The cell size k is the full-width font's box height; the
// half-width font must be k / 2 wide and k high.
std::vector<unsigned char> buildGlyphTable(const BdfFont& fullWidth, const BdfFont& halfWidth);

// Literal runs of up to 128 bytes, repeats of up to 128 copies.
std::vector<unsigned char> packRuns(const std::vector<unsigned char>& bytes);

// The font file: k as four little-endian bytes, then the packed table.
std::vector<unsigned char> fontFileBytes(int k, const std::vector<unsigned char>& table);
