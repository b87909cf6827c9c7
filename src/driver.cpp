#include "driver.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "game.h"
#include "media/screen.h"
#include "stores/conf.h"
#include "util/error.h"

namespace {

// Messages end in a line break, often two; the font draws a pair of control
// bytes as one double-byte character, so line ends would show as a stray
// kanji after the text.
std::string withoutTrailingLineEnds(std::string piece) {
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r'))
        piece.pop_back();
    return piece;
}

}  // namespace

// The kinds are English words, but for the one that is a Japanese sentence
// itself.
static std::string errorScreenGloss(const std::string& kind) {
    const bool ascii =
        std::all_of(kind.begin(), kind.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? "(" + kind + " error)" : "(an unknown error)";
}

std::vector<ErrorScreenLine> errorMessageLines(const std::string& message) {
    std::vector<ErrorScreenLine> lines;
    if (message.find(": ") == std::string::npos) {
        lines.push_back({withoutTrailingLineEnds(message), 125});
        return lines;
    }
    std::string::size_type start = 0, cut;
    int y = 90;
    while ((cut = message.find(": ", start)) != std::string::npos) {
        lines.push_back({withoutTrailingLineEnds(message.substr(start, cut + 1 - start)), y});
        start = cut + 1;
        y += 20;
    }
    lines.push_back({withoutTrailingLineEnds(message.substr(start)), y});
    return lines;
}

void showErrorScreen(Game& game, const std::string& message, const std::string& kind) {
    Screen* screen = game.getScreen();
    // Errors of the start-up can come before there is anything to draw on or
    // any input to wait for; the log lines already tell the whole story then.
    if (screen == nullptr || screen->sdl() == nullptr || game.getFont() == nullptr || game.getInput() == nullptr)
        return;
    screen->fillRect(Colors::black);
    screen->drawText(kind + "エラーが発生しました。", Vector2(0, 50), Colors::white);
    // Below rather than beside: the line with its gloss is wider than the
    // small window.
    const bool english = game.shellSettings().english;
    if (english)
        screen->drawText(errorScreenGloss(kind), Vector2(0, 66), Colors::white);
    for (const ErrorScreenLine& line : errorMessageLines(message))
        screen->drawText(line.text, Vector2(0, line.y), Colors::white);
    screen->drawText("何かボタンを押すと終了します。", Vector2(0, 200), Colors::white);
    if (english)
        screen->drawText("(press any button to quit)", Vector2(0, 216), Colors::white);
    screen->drawText("もしあなたがこのエラーに心当りが無ければ、", Vector2(0, 250), Colors::white);
    screen->drawText("作者に連絡して頂けると幸いです。", Vector2(0, 300), Colors::white);
    screen->drawText("連絡先: torvex 開発チームの課題掲示板まで", Vector2(0, 350), Colors::white);
    screen->flip();
    game.getClock().delay(1000);
    game.waitForRelease();
    game.waitForButton();
}

namespace {

const char* const kOutOfMemory = "out of memory";
constexpr std::size_t kReserveBytes = std::size_t{1} << 20;

// Everything from the start of the game to the end of the round loop; any
// exception leaving it is the dispatch's business.
void runRounds(const Conf& conf, Game& game) {
    game.init();
    if (!conf.commandLineError.empty())
        throw UserError(conf.commandLineError);
    for (;;) {
        if (game.selectGame())
            break;
        if (game.playGame())
            break;
        game.newGame();
    }
}

// The error screen, shown from inside the handler so that the message can
// stay the exception's own text: a copy would need memory, and the error
// may be that there is none. Without a game (it could not be made) there is
// nothing to draw on, and the log lines tell all.
int reportError(Game* game, const char* message, const char* kind) noexcept {
    try {
        if (game != nullptr)
            showErrorScreen(*game, message, kind);
    } catch (const std::exception& e) {
        // The screen itself failed; the log lines are already written.
        std::fputs(e.what(), stderr);
        std::fputs("\n", stderr);
    } catch (...) {
    }
    return 1;
}

}  // namespace

// The handlers write their log lines with stdio, which needs no memory, and
// build no text: whatever the error, the program ends at the error screen
// (or, when even that cannot be drawn, with its log lines and status 1).
int runTorvex(int argc, char** argv) {
    // The game reads the shell's settings even while it is torn down (and
    // the error screen after it), so they are made first and go last.
    std::unique_ptr<Conf> conf;
    std::unique_ptr<Game> game;
    // Given back when memory runs out, so that the error screen can be drawn.
    std::unique_ptr<char[]> reserve;
    try {
        reserve = std::make_unique<char[]>(kReserveBytes);
        conf = std::make_unique<Conf>(argc, argv);
        game = std::make_unique<Game>(*conf);
        runRounds(*conf, *game);
        return 0;
    } catch (const std::bad_alloc&) {
        reserve.reset();
        std::fputs(kOutOfMemory, stderr);
        std::fputs("\n", stderr);
        return reportError(game.get(), kOutOfMemory, "unknown runtime");
    } catch (const BulletMLError& e) {
        std::fputs("BulletML Error occured\n", stderr);
        std::fputs(e.what(), stderr);
        std::fputs("\n", stderr);
        return reportError(game.get(), e.what(), "BulletML");
    } catch (const UserError& e) {
        std::fputs("UserError occured\n", stderr);
        std::fputs(e.what(), stderr);
        std::fputs("\n", stderr);
        return reportError(game.get(), e.what(), "User");
    } catch (const std::runtime_error& e) {
        std::fputs(e.what(), stderr);
        std::fputs("\nSDL: ", stderr);
        std::fputs(SDL_GetError(), stderr);
        std::fputs("\n", stderr);
        return reportError(game.get(), e.what(), "unknown runtime");
    } catch (...) {
        std::fputs("unknown exception.\n", stderr);
        return reportError(game.get(), "", "よくわかんないエラーです。");
    }
}
