/*
 * Lays pictures out in a grid on one 16-bit software surface, two lines of text under each, and
 * saves it as a BMP; separately, turns Shift-JIS text into UTF-8. The drawing hands its texts to
 * the surface as Shift-JIS bytes and does not call the converter. The grid's size is settled
 * first, then one pass fills the cells, then the sheet is saved.
 */
#include "lab/sheet.h"

#include <SDL/SDL.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "media/surface.h"

namespace {

constexpr int kCellWidth = 150;
constexpr int kCellHeight = 200;
constexpr int kTextHeight = 30;  // two lines of the 12-dot font and a gap
constexpr int kGap = 6;

}  // namespace

void drawContactSheet(const std::vector<SheetCell>& cells, int columns, const std::string& path,
                      const BitmapFont* font) {
    const int count = static_cast<int>(cells.size());
    // At least one column, so the divisions below never meet zero, and no more than there are
    // cells: 3 cells with 5 columns asked for give a sheet 3 wide.
    columns = std::max(1, std::min(columns, std::max(1, count)));
    // Rounds up: 7 cells in 3 columns make (7 + 2) / 3 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    const int width = kGap + columns * (kCellWidth + kGap);
    const int height = kGap + std::max(1, rows) * (kCellHeight + kTextHeight + kGap);
    Surface sheet(Vector2(width, height), 16, SDL_SWSURFACE, 0xF800, 0x07E0, 0x001F, 0);
    sheet.setFont(font);
    sheet.fillRect(Colors::black);
    for (int i = 0; i < count; ++i) {
        const SheetCell& cell = cells[static_cast<std::size_t>(i)];
        const int x = kGap + (i % columns) * (kCellWidth + kGap);
        const int y = kGap + (i / columns) * (kCellHeight + kTextHeight + kGap);
        sheet.drawFrame(x - 1, y - 1, x + kCellWidth, y + kCellHeight, Colors::grey);
        if (cell.picture != nullptr)
            sheet.blit(*cell.picture, Vector2(x, y));
        // Titles longer than the cell are cut at a whole character.
        std::string title = cell.title;
        const std::size_t fits = static_cast<std::size_t>(kCellWidth / std::max(1, sheet.charWidth()));
        if (title.size() > fits) {
            std::size_t cut = 0;
            while (cut < title.size()) {
                const unsigned char c = static_cast<unsigned char>(title[cut]);
                // These lead bytes start a two-byte character. With room for 25 bytes, a title of
                // 13 such characters is cut at 24, since 24 + 2 passes 25.
                const std::size_t step = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
                if (cut + step > fits)
                    break;
                cut += step;
            }
            title.resize(cut);
        }
        sheet.drawText(title, Vector2(x, y + kCellHeight + 3), Colors::white);
        sheet.drawText(cell.figure, Vector2(x, y + kCellHeight + 16), Colors::yellow);
    }
    if (SDL_SaveBMP(sheet.sdl(), path.c_str()) != 0)
        throw std::runtime_error(path + ": cannot write the contact sheet: " + SDL_GetError());
}

std::string utf8FromShiftJis(const std::string& text) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    // With no such converter the text comes back unchanged, still Shift-JIS.
    if (converter == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out;
    std::string in = text;
    char* from = in.data();
    std::size_t left = in.size();
    char buffer[256];
    while (left > 0) {
        char* to = buffer;
        std::size_t room = sizeof buffer;
        // iconv moves from and to as it goes, so what it converted before stopping is kept even
        // when it fails. E2BIG only means the buffer is full; the next round goes on with it
        // empty.
        const std::size_t done = iconv(converter, &from, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte that does not convert: mark it and go on after it.
            out += '?';
            ++from;
            --left;
        }
    }
    iconv_close(converter);
    return out;
}
