// After a game: saving its replay, the saved replays, and their playback.
#include <fstream>

#include "bulletinfo.h"
#include "conf.h"
#include "game.h"
#include "screen.h"
#include "select/select.h"
#include "util/filename.h"

namespace {

// The player may not read Japanese: the keys stand first, outside the gloss.
const char* const kWhatNextLine = "z で続ける  Esc で終了 (z: go on, Esc: quit)";

}  // namespace

// The small layout has no message bar, so the line goes over the frozen
// field on a strip of its own, at the top unless the ship is up there.
void Select::showWhatNext(double shipY) {
    if (game.hasPlayfieldView()) {
        showMessage(kWhatNextLine);
        return;
    }
    Surface& field = game.drawingSurface();
    const Vector2 size = field.getSize();
    const int stripHeight = Surface::charHeight() + 6;
    const int top = shipY < 3 * stripHeight ? static_cast<int>(size.y) - stripHeight : 0;
    field.fillRect(Rect(0, top, static_cast<int>(size.x), stripHeight, true), Colors::black);
    drawGlowText(kWhatNextLine, Vector2(6, top + 3), Colors::white, &field);
}

// Saved replays keep the settings they were played with, so that playback
// runs the same game.
void Select::saveReplayUnder(const std::string& name) {
    bool saved = game.saveReplay(name);
    if (saved)
        saved = saveConfMap(nullptr, "replay/" + name + "-conf.dat", settings);
    screen.fillRect(Rect(5, 365, 295, 390, false), Colors::black);
    // Saying "saved" for a replay that is not there would lose it silently.
    drawGlowText(saved ? name + "に保存しました (saved)" : name + "を保存できませんでした (could not save)",
                 Vector2(10, 370), Colors::white);
    // The cleared band, and the line's halo, reach over the left side of the
    // field's frame.
    if (game.hasPlayfieldView())
        framePlayfield();
    screen.flip();
}

// The key presses come as events, so a digit is seen once per press; the
// buttons are polled when no event is pending.
std::int32_t Select::afterGame() {
    drawGlowText("何かボタンを押して下さい (push any key)", Vector2(30, 330), Colors::white);
    drawGlowText("今キーボードの 0-9 を押せばリプレイを残せます", Vector2(10, 350), Colors::white);
    drawGlowText("(push 0-9 key to save replay)", Vector2(10, 370), Colors::white);
    drawGlowText("x でパターン名に保存 (x: save by pattern name)", Vector2(10, 392), Colors::white);
    screen.flip();
    for (;;) {
        game.getClock().delay(50);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                game.gameOver = true;
                game.quitProgram = true;
                return -1;
            }
            if (event.type != SDL_KEYDOWN)
                continue;
            const SDLKey key = event.key.keysym.sym;
            if (key >= SDLK_0 && key <= SDLK_9)
                saveReplayUnder(std::string(1, static_cast<char>('0' + (key - SDLK_0))));
            else if (key == SDLK_x)
                saveReplayUnder(currentPatternKey());
        }
        const int pressed = game.pollButtons();
        if (pressed == 1)
            return 0;
        if (pressed == -1)
            return -1;
    }
}

// The file key of the "bullet" setting's entry: the name the x key saves
// under. A setting past the catalogue names its last entry, as the settings
// apply corrects it.
std::string Select::currentPatternKey() {
    const auto& byId = game.getCatalogue()->entriesById();
    if (byId.empty())
        return std::string();
    const std::size_t n = std::min<std::size_t>(readUnsigned("bullet"), byId.size() - 1);
    return byId[n]->fileKey;
}

// Slots 0 to 9 that have a name file: the row shows the slot, then the
// first two words of the file (the title and the result).
void Select::replayMenu() {
    std::vector<std::string> rows;
    std::vector<int> slots;
    for (int n = 0; n < 10; ++n) {
        std::ifstream in(pathOfName("replay/" + std::to_string(n) + "-name.dat"));
        if (!in)
            continue;
        std::string title;
        std::string result;
        in >> title >> result;
        rows.push_back(std::to_string(n) + " " + title + " " + result);
        slots.push_back(n);
    }
    if (rows.empty()) {
        state = ModeMenu;
        return;
    }
    const Vector2 position(10, 100);
    drawGlowText("リプレイ (REPLAY)", Vector2(10, 70), Colors::white);
    drawLines(rows, position, 25, 99, 0);
    int cursor = 0;
    for (;;) {
        switch (listMenu(rows, position, 25, cursor, menuScrollRow, 99)) {
        case Cancel: state = ModeMenu; return;
        case Abort: return;
        case Confirm:
            settings["replay_num"] = std::to_string(slots[static_cast<std::size_t>(cursor)]);
            state = PlayReplay;
            return;
        default: break;
        }
    }
}

// The replay's own settings replace the player's for this run only; run
// returns before they could be saved to "save/conf".
void Select::startReplay(const std::string& path) {
    const std::string settingsFile = path + "-conf.dat";
    if (!std::ifstream(pathOfName(settingsFile))) {
        state = PatternDetails;
        return;
    }
    generateConfMap(nullptr, settingsFile, settings);
    const unsigned mode = readUnsigned("mode");
    if (mode == 2 || mode == 3) {
        game.setLayout(true);
        drawPanels();
        framePlayfield();
        showPatternInfoAt(static_cast<int>(readUnsigned("bullet")));
    }
    state = StartGame;
    // A model replay's settings may ask for a model replay again; it is this
    // one, so the apply must not start another.
    startingReplay = true;
    applySettings();
    startingReplay = false;
    game.loadReplay(path);
    Singleton<Conf>::instance()->replayPlayback = true;
}
