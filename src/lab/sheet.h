#pragma once
// What the lab makes of a whole catalogue: the contact sheet (every
// pattern's screenshot with its title and difficulty, one picture for the
// documentation) and the pattern table of the README. Texts arrive in
// Shift-JIS, as the catalogue keeps them.

#include <memory>
#include <string>
#include <vector>

struct BitmapFont;

class Surface;
struct LabResult;

// One built-in pattern of the catalogue, in record order.
struct CatalogueEntry {
    std::string path;        // the pattern file, absolute
    std::string key;         // its key ("needle-stream")
    std::string title;       // Shift-JIS
    std::string groupTitle;  // Shift-JIS
};

struct SheetCell {
    const Surface* picture;  // half-size field; not owned
    std::string title;       // Shift-JIS
    std::string figure;      // the line under the title
};

// Cells of 150 x 200 pictures with two lines of text under each, `columns`
// to a row, on black, the text in font (not owned); written as a BMP.
// Throws when it cannot be written.
void drawContactSheet(const std::vector<SheetCell>& cells, int columns, const std::string& path,
                      const BitmapFont* font);

// A Shift-JIS text in UTF-8 (for the README); bytes that do not convert are
// kept as "?".
std::string utf8FromShiftJis(const std::string& text);
