/*
 * Plays a pattern in a window and restarts it when its file changes on disk. The loop compares the
 * file's current stamp with the one it last acted on; a difference, or a run that has ended, leads
 * to lint, then a session start, then batches of turns. Lint findings and exceptions from loading
 * or playing are drawn on the game's own surface, and the loop then polls for a new stamp while
 * still answering quit and cancel.
 */
#include "lab/watch.h"

#include <SDL/SDL.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "game.h"
#include "input/buttons.h"
#include "input/input.h"
#include "lab/lint.h"
#include "lab/session.h"
#include "media/screen.h"
#include "media/surface.h"

namespace fs = std::filesystem;

namespace {

// What tells a save apart: editors that write a new file and rename it over
// the old one change the time, those that rewrite in place the time or size.
struct FileStamp {
    fs::file_time_type time{};
    std::uintmax_t size = 0;
    bool exists = false;
    // Any difference counts, not just a later time, so putting back an older copy of the file also
    // causes a reload.
    bool operator!=(const FileStamp& o) const { return time != o.time || size != o.size || exists != o.exists; }
};

FileStamp stampOf(const std::string& path) {
    FileStamp s;
    std::error_code error;
    s.time = fs::last_write_time(path, error);
    // A file whose time cannot be read gives the same stamp at each poll, so a missing file reads
    // as unchanged until it appears.
    if (error)
        return s;
    s.size = fs::file_size(path, error);
    s.exists = !error;
    return s;
}

// Lines of at most `width` bytes, broken at blanks where there are any.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string rest = text;
    while (rest.size() > width) {
        // The search may match at index width itself, so a line can be exactly full: at width 11,
        // "the pattern fails" is cut at the blank at index 11 into "the pattern" and "fails". The
        // width must not be 0, or a cut could remove nothing and the loop would not end.
        std::string::size_type cut = rest.rfind(' ', width);
        if (cut == std::string::npos || cut == 0)
            cut = width;
        lines.push_back(rest.substr(0, cut));
        rest.erase(0, cut);
        while (!rest.empty() && rest.front() == ' ')
            rest.erase(0, 1);
    }
    lines.push_back(rest);
    return lines;
}

void showProblems(Game& game, const std::vector<std::string>& problems) {
    Surface& field = game.drawingSurface();
    field.fillRect(Colors::black);
    const int width = static_cast<int>(field.getSize().x);
    // Leaves 4 pixels at each side: a 300-pixel field with 6-pixel characters takes 292 / 6 = 48
    // per line. The inner max avoids dividing by zero when the field has no font.
    const std::size_t perLine = static_cast<std::size_t>(std::max(10, (width - 8) / std::max(1, field.charWidth())));
    int y = 4;
    field.drawText("the pattern does not load:", Vector2(4, y), Colors::yellow);
    y += 16;
    for (const std::string& problem : problems)
        for (const std::string& line : wrap(problem, perLine)) {
            // This leaves only the inner loop, but y never shrinks, so later problems stop here
            // too.
            if (y > field.getSize().y - 14)
                break;
            field.drawText(line, Vector2(4, y), Colors::white);
            y += 13;
        }
    game.getScreen()->flip();
}

// True while the window is open and the cancel button is not pressed.
bool stillWanted(Game& game) {
    // No turns run while an error is shown, so the waiting loops handle events through here.
    game.handleEvents();
    if (game.quitRequested())
        return false;
    MSDL::InputBase* input = game.getInput();
    return input == nullptr || !input->isPressed(MSDL::CANCEL);
}

}  // namespace

int watchPattern(const std::string& gameFolder, const std::string& pattern, bool computerPlays,
                 const LabOptions& options) {
    LabSession session(gameFolder, true);
    Game& game = session.game();
    FileStamp loaded;
    bool playing = false;
    for (;;) {
        const FileStamp now = stampOf(pattern);
        if (now != loaded || !playing) {
            // The stamp was taken before the file is read, so a save during loading still differs
            // at the next check.
            loaded = now;
            std::vector<std::string> problems;
            for (const LintFinding& f : lintPatternFile(pattern))
                problems.push_back(f.text());
            if (problems.empty()) {
                try {
                    session.start(pattern, options.rank, false,
                                  computerPlays ? LabSession::Pilot::Committee : LabSession::Pilot::Person);
                    playing = true;
                } catch (const std::exception& e) {
                    problems.push_back(pattern + ": " + e.what());
                }
            }
            if (!problems.empty()) {
                playing = false;
                for (const std::string& p : problems)
                    std::cerr << p << std::endl;
                showProblems(game, problems);
                // Waits for the next save, the window's close or cancel.
                while (!(stampOf(pattern) != loaded)) {
                    if (!stillWanted(game))
                        return 0;
                    SDL_Delay(100);
                }
                continue;
            }
        }
        // The file is checked once per batch of up to 15 turns, not at every turn.
        for (int t = 0; t < 15 && playing; ++t) {
            bool alive = true;
            try {
                alive = session.turn();
            } catch (const std::exception& e) {
                // A script error mid-play: shown like a load error, until the next save.
                std::vector<std::string> problems{pattern + ": " + e.what()};
                std::cerr << problems.front() << std::endl;
                showProblems(game, problems);
                while (!(stampOf(pattern) != loaded)) {
                    if (!stillWanted(game))
                        return 0;
                    SDL_Delay(100);
                }
                playing = false;
                break;
            }
            if (game.quitRequested())
                return 0;
            MSDL::InputBase* input = game.getInput();
            if (input != nullptr && input->isPressed(MSDL::CANCEL))
                return 0;
            if (!alive)
                playing = false;  // hit: the field starts again
        }
    }
}
