#include "select/menupainter.h"

#include <algorithm>

#include "input/buttons.h"
#include "input/input.h"
#include "media/clock.h"
#include "media/font.h"
#include "media/screen.h"
#include "select/gamecontrol.h"
#include "stores/conf.h"

std::string withoutGloss(const std::string& text) {
    const std::size_t open = text.find('(');
    return open == std::string::npos ? text : text.substr(0, open);
}

std::string shownText(const std::string& text, bool english) {
    if (!english)
        return withoutGloss(text);
    std::string shown = text;
    for (std::size_t at; (at = shown.find("()")) != std::string::npos;)
        shown.erase(at, 2);
    return shown;
}

// Counting one-byte characters from the piece's start tells whether its last
// byte begins a double-byte character: the count of bytes left after the
// whole characters is odd exactly when the walk stops one byte short.
std::vector<std::string> splitTextBoxLines(const std::string& text, std::size_t bytesPerLine) {
    std::vector<std::string> pieces;
    if (bytesPerLine == 0)
        return pieces;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t length = std::min(bytesPerLine, text.size() - p);
        if (text.size() - p > bytesPerLine) {
            std::size_t oneByte = 0;
            for (std::size_t i = 0; i < length;) {
                if (!beginsTwoByteCharacter(FontEncoding::SHIFT_JIS, static_cast<unsigned char>(text[p + i]))) {
                    ++oneByte;
                    ++i;
                } else {
                    i += 2;
                }
            }
            if (oneByte % 2 == 1 && length > 1)
                --length;
        }
        pieces.push_back(text.substr(p, length));
        p += length;
    }
    return pieces;
}

namespace {

// Worked out by the compiler, so the table is a constant of the program and
// not something made on first use.
constexpr std::array<HaloCopy, kHaloCopyCount> haloCopiesInOrder() {
    std::array<HaloCopy, kHaloCopyCount> list{};
    std::size_t n = 0;
    for (int ring = 3; ring >= 1; --ring)
        for (int j = -2; j <= 2; ++j) {
            const int a = j < 0 ? -j : j;
            if (a > ring)
                continue;
            list[n++] = {ring - a, j, ring};
            if (ring != a)
                list[n++] = {a - ring, j, ring};
        }
    return list;
}

constexpr std::array<HaloCopy, kHaloCopyCount> kHaloCopies = haloCopiesInOrder();

}  // namespace

const std::array<HaloCopy, kHaloCopyCount>& haloCopies() { return kHaloCopies; }

SDL_Color haloColour(const SDL_Color& colour, int ring) {
    const double factor = (6 - ring) * 0.1;
    auto scale = [factor](Uint8 c) { return static_cast<Uint8>(c * factor); };
    return SDL_Color{scale(colour.r), scale(colour.g), scale(colour.b), 0};
}

MenuPainter::MenuPainter(Screen& screen, Conf& conf, GameControl& game, MSDL::InputBase* input)
    : screen(screen), conf(conf), game(game), input(input) {
    loadLogo();
}

MenuPainter::~MenuPainter() = default;

void MenuPainter::loadLogo() { logo = std::make_unique<Surface>("bmp/" + conf.skin + "/logo.bmp"); }

void MenuPainter::drawLogo() { screen.blit(*logo, Vector2(lowerLeftPanelRect.x + 1, lowerLeftPanelRect.y + 3)); }

int MenuPainter::linesHeight(int spacing, int n) const { return spacing * (n - 1) + screen.charHeight(); }

int MenuPainter::linesWidth(const std::vector<std::string>& texts) const {
    std::size_t longest = 0;
    for (const auto& t : texts)
        longest = std::max(longest, t.size());
    return static_cast<int>(longest) * screen.charWidth();
}

void MenuPainter::drawGlowFrame(int x, int y, int width, int height, const SDL_Color& colour) {
    if (conf.stringDimmed)
        for (const HaloCopy& c : haloCopies())
            screen.drawFrame(x + c.dx, y + c.dy, x + c.dx + width - 1, y + c.dy + height - 1,
                             haloColour(colour, c.ring));
    screen.drawFrame(x, y, x + width - 1, y + height - 1, colour);
}

void MenuPainter::drawGlowText(const std::string& text, const Vector2& position, const SDL_Color& colour,
                               Surface* target) {
    Surface& to = target != nullptr ? *target : screen;
    const std::string shown = shownText(text, conf.english);
    const int x = static_cast<int>(position.x), y = static_cast<int>(position.y);
    if (conf.stringDimmed)
        for (const HaloCopy& c : haloCopies())
            to.drawText(shown, Vector2(x + c.dx, y + c.dy), haloColour(colour, c.ring));
    to.drawText(shown, position, colour);
}

void MenuPainter::drawLines(const std::vector<std::string>& texts, const Vector2& position, int spacing,
                            std::size_t count, std::size_t first) {
    const std::size_t n = std::min(count, texts.size());
    const int x = static_cast<int>(position.x), y = static_cast<int>(position.y);
    for (std::size_t k = 0; k < n && first + k < texts.size(); ++k)
        drawGlowText(texts[first + k], Vector2(x, y + spacing * static_cast<int>(k)), Colors::white);
}

void MenuPainter::drawPanels() {
    for (const Rect* r : {&upperPanelRect, &middlePanelRect, &lowerLeftPanelRect})
        drawGlowFrame(r->x, r->y, r->w, r->h, Colors::white);
    drawLogo();
    for (const Rect* r : {&lowerRightPanelRect, &messageBarRect})
        drawGlowFrame(r->x, r->y, r->w, r->h, Colors::white);
}

// The gloss goes before the text is cut into lines: a gloss wrapped onto the
// next line has no "(" there, and would show with English off.
void MenuPainter::drawTextBox(const Rect& rect, const std::string& text, std::size_t bytesPerLine) {
    screen.fillRect(Rect(rect.x + 9, rect.y + 9, rect.x + rect.w - 10, rect.y + rect.h - 10, false), Colors::black);
    const std::string shown = conf.english ? text : withoutGloss(text);
    drawLines(splitTextBoxLines(shown, bytesPerLine), Vector2(rect.x + 12, rect.y + 12), 14, 99, 0);
}

void MenuPainter::clearScreen() { screen.fillRect(Colors::black); }

// Only the cursor line is redrawn on ordinary moves and a one-line scroll is
// one copy of the visible area; the whole list is drawn again only after a
// page jump. A tap moves one row; a key held repeats about every 50 ms once
// it has been down kRepeatDelay.
ListResult MenuPainter::listMenu(const std::vector<std::string>& items, const Vector2& position, int spacing,
                                 int& cursor, unsigned& top, int visible, const std::vector<bool>* dimmed) {
    const int x0 = static_cast<int>(position.x), y0 = static_cast<int>(position.y);
    const int width = linesWidth(items);
    const int last = static_cast<int>(items.size()) - 1;
    const Rect area(x0 - 2, y0 - 2, x0 + width + 2, y0 + linesHeight(spacing, visible) + 2, false);
    auto cursorAt = [&] { return Vector2(x0, y0 + (cursor - static_cast<int>(top)) * spacing); };
    for (;;) {
        drawGlowText(items[static_cast<std::size_t>(cursor)], cursorAt(), Colors::red);
        screen.flip();
        const std::unique_ptr<MSDL::InputState> seen = waitForInput(listRepeat);
        if (seen == nullptr) {
            abortTo(Quit);
            return Abort;
        }

        const auto row = static_cast<std::size_t>(cursor);
        const bool grey = dimmed != nullptr && row < dimmed->size() && (*dimmed)[row];
        drawGlowText(items[row], cursorAt(), grey ? Colors::grey : Colors::white);

        const MSDL::Axis axis = seen->getAxis();
        if ((axis & MSDL::DOWN) != 0 && cursor != last) {
            ++cursor;
            if (cursor >= static_cast<int>(top) + visible) {
                ++top;
                scrollListArea(x0, y0, width, spacing, visible, true);
            }
            return Down;
        }
        if ((axis & MSDL::UP) != 0 && cursor != 0) {
            --cursor;
            if (cursor < static_cast<int>(top)) {
                --top;
                scrollListArea(x0, y0, width, spacing, visible, false);
            }
            return Up;
        }
        if ((axis & MSDL::RIGHT) != 0)
            return Right;
        if ((axis & MSDL::LEFT) != 0)
            return Left;
        if (seen->isPressed(MSDL::PAGE_UP)) {
            cursor = cursor < 16 ? 0 : cursor - 15;
            if (cursor < static_cast<int>(top)) {
                top = static_cast<unsigned>(cursor);
                screen.fillRect(area, Colors::black);
                drawLines(items, position, spacing, static_cast<std::size_t>(visible), top);
            }
            return Up;
        }
        if (seen->isPressed(MSDL::PAGE_DOWN)) {
            cursor = cursor + 15 <= last ? cursor + 15 : last;
            if (cursor >= static_cast<int>(top) + visible) {
                top = static_cast<unsigned>(cursor - visible + 1);
                screen.fillRect(area, Colors::black);
                drawLines(items, position, spacing, static_cast<std::size_t>(visible), top);
            }
            return Down;
        }
        if (seen->isPressed(MSDL::CONFIRM))
            return Confirm;
        if (seen->isPressed(MSDL::BACK))
            return Cancel;
        if (seen->isPressed(MSDL::CANCEL)) {
            abortTo(Restart);
            return Abort;
        }
    }
}

namespace {

// Directions in the low four bits, the menus' five buttons above them.
unsigned pressedBits(MSDL::InputBase& seen) {
    unsigned bits = static_cast<unsigned>(seen.getAxis()) & 0xf;
    for (int b = MSDL::CONFIRM; b <= MSDL::PAGE_DOWN; ++b)
        if (seen.isPressed(b))
            bits |= 1u << (4 + b);
    return bits;
}

// Polls 50 ms apart belong to one hold; a longer gap (the screen changed, or
// another wait ran in between) means what is down now was pressed anew.
constexpr Uint32 kSameHoldGap = 250;

}  // namespace

// A tap of a quarter second spans several polls, so acting on every poll
// that sees a key (as a plain repeat would) moves two or three rows: a key
// acts again only once it has been down kRepeatDelay. Anything newly pressed
// beside a held key is a fresh press.
std::unique_ptr<MSDL::InputState> MenuPainter::waitForInput(KeyRepeat& repeat) {
    Clock& clock = game.getClock();
    if (repeat.polls != 1)
        clock.delay(kGuardPause);
    repeat.polls = 0;
    for (;;) {
        SDL_PumpEvents();
        std::unique_ptr<MSDL::InputState> seen = std::make_unique<MSDL::InputState>(*input);
        game.handleEvents();
        if (game.quitRequested())
            return nullptr;
        const Uint32 now = clock.ticks();
        if (now - repeat.lastPoll > kSameHoldGap)
            repeat.held = 0;
        repeat.lastPoll = now;
        clock.delay(50);
        ++repeat.polls;
        const unsigned bits = pressedBits(*seen);
        const bool fresh = (bits & ~repeat.held) != 0;
        if (fresh)
            repeat.heldSince = now;
        repeat.held = bits;
        if (fresh)
            return seen;
        if (bits != 0 && now - repeat.heldSince >= kRepeatDelay) {
            repeat.polls = 1;
            return seen;
        }
    }
}

// The copy goes through a temporary surface because source and target
// overlap; the uncovered line is left black for the next call to highlight.
void MenuPainter::scrollListArea(int x0, int y0, int width, int spacing, int visible, bool up) {
    const int bottom = y0 + linesHeight(spacing, visible) + 2;
    const int lastLineTop = y0 + linesHeight(spacing, visible - 1) + 2;
    const Rect moved = up ? Rect(x0 - 2, y0 - 2 + spacing, x0 + width + 2, bottom, false)
                          : Rect(x0 - 2, y0 - 2, x0 + width + 2, lastLineTop, false);
    const SDL_PixelFormat* f = screen.sdl()->format;
    Surface copy(Vector2(moved.w, moved.h), 16, SDL_SWSURFACE, f->Rmask, f->Gmask, f->Bmask, 0);
    copy.blit(screen, moved, Vector2(0, 0));
    screen.blit(copy, Vector2(x0 - 2, up ? y0 - 2 : y0 - 2 + spacing));
    if (up)
        screen.fillRect(Rect(x0 - 2, lastLineTop, x0 + width + 2, bottom, false), Colors::black);
    else
        screen.fillRect(Rect(x0 - 2, y0 - 2, x0 + width + 2, y0 + linesHeight(spacing, 1) + 2, false), Colors::black);
}
