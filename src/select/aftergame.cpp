// After a game: saving its replay, the saved replays, and their playback.
#include <fstream>
#include <iostream>
#include <sstream>

#include "catalogue/bulletinfo.h"
#include "media/clock.h"
#include "media/screen.h"
#include "platform/platform.h"
#include "select/gamecontrol.h"
#include "select/select.h"
#include "stores/conf.h"
#include "stores/replayslot.h"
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
    const int stripHeight = field.charHeight() + 6;
    const int top = shipY < 3 * stripHeight ? static_cast<int>(size.y) - stripHeight : 0;
    field.fillRect(Rect(0, top, static_cast<int>(size.x), stripHeight, true), Colors::black);
    drawGlowText(kWhatNextLine, Vector2(6, top + 3), Colors::white, &field);
}

// Saved replays keep the settings they were played with, so that playback
// runs the same game.
void Select::saveReplayUnder(const std::string& name) {
    const bool saved = game.saveReplay(name, replaySettings());
    // Saying "saved" for a replay that is not there would lose it silently.
    showNote(saved ? name + "に保存しました (saved)" : name + "を保存できませんでした (could not save)");
}

// A game from the command line was played with none of the menus'
// choices: its settings file says what it was, so that a playback (even by
// a build that reads only that file) plays the same pattern the same way.
ConfMap Select::replaySettings() const {
    ConfMap saved = settings;
    if (!conf.fromCommandLine)
        return saved;
    const PlaySettings& played = handed;
    saved["mode"] = std::to_string(rowOfGameMode(GameMode::Select));
    if (const auto entry = game.getCatalogue()->entryIndexOfFile(played.actionFile))
        saved["bullet"] = std::to_string(*entry);
    saved["sp"] = played.special ? "on" : "off";
    saved["level"] = std::to_string(played.level);
    saved["enemy_num"] = std::to_string(played.enemyCount);
    saved["speed"] = std::to_string(played.speedChanged ? static_cast<int>(played.speed * 100 + 0.5) : 100);
    saved["bullet_density"] = std::to_string(played.bulletDensity);
    std::ostringstream size;
    size << played.playerSize;
    saved["player_size"] = size.str();
    saved["player_input"] = played.computerPlays ? "cpu" : "human";
    return saved;
}

// The key presses come as events, so a digit is seen once per press; the
// buttons are polled when no event is pending.
AfterGameEnd Select::afterGame() {
    drawGlowText("何かボタンを押して下さい (push any key)", Vector2(30, 330), Colors::white);
    drawGlowText("今キーボードの 0-9 を押せばリプレイを残せます", Vector2(10, 350), Colors::white);
    drawGlowText("(push 0-9 key to save replay)", Vector2(10, 370), Colors::white);
    drawGlowText("x でパターン名に保存 (x: save by pattern name)", Vector2(10, 392), Colors::white);
    screen.flip();
    showSaveFailures();
    for (;;) {
        game.getClock().delay(50);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                game.endProgram();
                return AfterGameEnd::EndProgram;
            }
            if (event.type != SDL_KEYDOWN)
                continue;
            const SDLKey key = event.key.keysym.sym;
            if (key >= SDLK_0 && key <= SDLK_9)
                saveReplayUnder(std::string(1, static_cast<char>('0' + (key - SDLK_0))));
            else if (key == SDLK_x)
                saveReplayUnder(currentPatternKey());
        }
        const ButtonAnswer pressed = game.pollButtons();
        if (pressed == ButtonAnswer::GoOn)
            return AfterGameEnd::BackToMenus;
        if (pressed == ButtonAnswer::Quit)
            return AfterGameEnd::EndProgram;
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

namespace {

// With the glosses off a row is cut at its first "(": the title's own gloss
// goes, but the result after it must stay.
std::string replayRow(int slot, const std::string& title, const std::string& result, bool english) {
    std::string shownTitle = english ? title : withoutGloss(title);
    while (!shownTitle.empty() && shownTitle.back() == ' ')
        shownTitle.pop_back();
    return std::to_string(slot) + " " + shownTitle + (shownTitle.empty() ? "" : " ") + result;
}

}  // namespace

std::optional<std::string> Select::replayProblem(const ReplaySlotCheck& check, const std::string& label) {
    if (!check.playable) {
        std::cerr << "warn: " << check.problem << "; the replay is not played" << std::endl;
        return label + "は再生できません (cannot play)";
    }
    if (check.played)
        if (const auto outside =
                fileOutside(*check.played, gameFolders(), conf.commandLineFile)) {
            std::cerr << "warn: " << *outside << " lies outside the game folder; the replay is not played"
                      << std::endl;
            return *outside + "はゲームのフォルダの外です (outside the game folder)";
        }
    if (check.played)
        if (const auto problem = patternFileProblem(*check.played)) {
            std::cerr << "warn: " << problem->file << (problem->gone ? " is gone" : " has changed since the recording")
                      << "; the replay is not played" << std::endl;
            return problem->file + (problem->gone ? "がありません (gone)" : "が変わりました (changed)");
        }
    return std::nullopt;
}

// Slots 0 to 9 that have a name file: the row shows the slot, the title and
// the result; a slot whose files do not belong together says so instead.
void Select::replayMenu() {
    std::vector<std::string> rows;
    std::vector<int> slots;
    const bool english = conf.english;
    for (int n = 0; n < 10; ++n) {
        const std::string path = "replay/" + std::to_string(n);
        const ReplaySlotCheck check = checkReplaySlot(path);
        if (!check.present)
            continue;
        if (check.playable) {
            rows.push_back(replayRow(n, check.title, check.result, english));
        } else {
            rows.push_back(replayRow(n, "", "壊れています (damaged)", english));
        }
        slots.push_back(n);
    }
    if (rows.empty()) {
        state = ModeMenu;
        return;
    }
    const Vector2 position(10, 100);
    drawGlowText("リプレイ (REPLAY)", Vector2(10, 70), Colors::white);
    drawLines(rows, position, 25, 99, 0);
    showSaveFailures();
    int cursor = 0;
    for (;;) {
        switch (listMenu(rows, position, 25, cursor, menuScrollRow, 99)) {
        case Cancel: state = ModeMenu; return;
        case Abort: return;
        case Confirm: {
            const int slot = slots[static_cast<std::size_t>(cursor)];
            const std::string label = std::to_string(slot);
            if (const auto problem = replayProblem(checkReplaySlot("replay/" + label), label)) {
                showNote(*problem);
                break;
            }
            settings["replay_num"] = std::to_string(slot);
            state = PlayReplay;
            return;
        }
        default: break;
        }
    }
}

// The replay's own settings replace the player's for this run only; run
// returns before they could be saved to "save/conf". What the manifest
// says the game was played with goes over them, as some of it is applied
// only in some modes.
bool Select::startReplay(const std::string& path) {
    const ReplaySlotCheck check = checkReplaySlot(path);
    if (replayProblem(check, path)) {
        state = PatternDetails;
        play = PlaySettings{};  // nothing of a refused replay is there to hand over
        return false;
    }
    settingsFile = path + "-conf.dat";
    generateConfMap(nullptr, settingsFile, settings);
    PatternCatalogue& catalogue = *game.getCatalogue();
    std::optional<int> entry;
    if (check.played && !check.played->patternFile.empty()) {
        entry = catalogue.entryIndexOfFile(check.played->patternFile);
        if (entry)
            settings["bullet"] = std::to_string(*entry);
    }
    if (picksPattern(gameModeOfRow(readUnsigned("mode")))) {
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
    if (check.played) {
        for (const std::string& refused : restorePlayedWith(*check.played, play))
            std::cerr << "warn: " << path << "-manifest.dat: " << refused << "; the settings' value is used"
                      << std::endl;
        if (play.actionKind == ActionKind::SinglePattern)
            game.choosePattern(entry ? catalogue.entriesById()[static_cast<std::size_t>(*entry)] : nullptr);
    }
    game.loadReplay(path);
    play.replayPlayback = true;
    return true;
}
