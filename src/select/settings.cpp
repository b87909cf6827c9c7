// applySettings: the settings map read into the shell's settings and the
// next game's before every screen and before a game, and the typed readings
// of its values.
#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <iostream>

#include "catalogue/bulletinfo.h"
#include "select/gamecontrol.h"
#include "select/select.h"
#include "stores/conf.h"
#include "util/settingtable.h"

// A damaged value would otherwise stop the program, or play a game no page
// can set, until the player found the file.
std::string Select::readText(const std::string& key) {
    const bool present = settings.count(key) != 0;
    std::string text = readSetting(settings, key, settingsFile, &std::cerr);
    droppedSettings = droppedSettings || (present && settings.count(key) == 0);
    return text;
}

// The keys applySettings leaves out while "sp" is on.
bool specialOverrides(const std::string& key) {
    const Setting* setting = findSetting(key);
    return setting != nullptr && setting->fixedInSpecial;
}

// Every text is a flag's value, so a flag is never dropped.
bool Select::readFlag(const std::string& key) const {
    const auto found = settings.find(key);
    if (found != settings.end())
        return flagValue(found->second);
    const Setting* setting = findSetting(key);
    return setting != nullptr && flagValue(setting->defaultValue);
}

namespace {

// Only for texts the table has passed, which always convert.
template <class T>
T converted(const std::string& text) {
    try {
        return boost::lexical_cast<T>(text);
    } catch (const boost::bad_lexical_cast&) {
        return T();
    }
}

}  // namespace

unsigned Select::readUnsigned(const std::string& key) { return converted<unsigned>(readText(key)); }

int Select::readNumber(const std::string& key) { return converted<int>(readText(key)); }

double Select::readReal(const std::string& key) { return converted<double>(readText(key)); }

Vector2 Select::readSize(const std::string& key) {
    int width = 0, height = 0;
    sizeValue(readText(key), width, height);
    return Vector2(width, height);
}

namespace {

// The person's vote among the committee's, as "cpu_influence" names it.
int committeeInfluence(const std::string& word) { return word == "弱" ? 10 : word == "強" ? 1000 : 100; }

}  // namespace

void Select::readEveryModesSettings(PlaySettings& into) {
    into.fps = readNumber("fps");
    into.playerSpeed = readNumber("player_speed") * kPlayerSpeedPerStep;
    into.playerSpeedSlow = readNumber("player_speed2") * kPlayerSpeedPerStep;
    into.cpuInfluence = committeeInfluence(readText("cpu_influence"));
}

// A game's settings start from a new game's every time: what an earlier
// game, another mode or a playback chose must never reach a NORMAL or
// SIMPLE game, which read none of the SELECT page.
void Select::applySettings() {
    play = PlaySettings{};
    const bool modeSet = !startupApply;
    GameMode mode = GameMode::Normal;
    if (modeSet) {
        mode = gameModeOfRow(readUnsigned("mode"));
        play.mode = mode;
    }

    // A skin whose images do not all load would stop the program at every
    // start; it is checked before the images the game holds are replaced.
    std::string skin = readText("skin");
    if (skin != conf.skin) {
        if (const auto problem = game.skinProblem(skin)) {
            const std::string fallback = findSetting("skin")->defaultValue;
            dropSetting(settings, "skin", "cannot be used: " + *problem, fallback, settingsFile, &std::cerr);
            droppedSettings = true;
            skin = fallback;
        }
        if (skin != conf.skin) {
            conf.skin = skin;
            game.loadImages();
        }
    }

    if (modeSet && picksPattern(mode) && state != ModeMenu) {
        unsigned n = readUnsigned("bullet");
        if (n == 0) {
            play.actionKind = ActionKind::BuiltIns;
            play.announcePatterns = true;
            play.title = "セレクト-メインモード";
            // Every pattern comes up in turn; none is current until a boss
            // draws one.
            game.choosePattern(nullptr);
        } else {
            const auto& byId = game.getCatalogue()->entriesById();
            if (n >= byId.size()) {
                n = static_cast<unsigned>(byId.size() - 1);
                settings["bullet"] = std::to_string(n);
            }
            play.actionFile = byId[n]->patternPath();
            play.actionKind = ActionKind::SinglePattern;
            play.title = byId[n]->title;
            game.choosePattern(byId[n]);
        }
        play.special = readFlag("sp");
        if (!play.special) {
            play.level = readNumber("level");
            play.enemyCount = readNumber("enemy_num");
            const double speed = readReal("speed");
            if (speed == 100.0) {
                play.speedChanged = false;
            } else {
                play.speedChanged = true;
                play.speed = speed * 0.01;
            }
            play.bulletDensity = readNumber("bullet_density");
            play.playerSize = readReal("player_size");
            play.computerPlays = readText("player_input") == "cpu";
        } else {
            // The special mode's own values are a new game's.
            play.level = 0;
            play.title += "SP";
        }
    }

    conf.smallDisplaySize = readSize("mini_display");
    conf.largeDisplaySize = readSize("normal_display");
    play.fps = readNumber("fps");
    conf.fullScreen = readFlag("full_screen");
    conf.stringDimmed = readFlag("string_dimmed");
    conf.english = readFlag("english");
    conf.preloadShots = readFlag("preload_shots");
    play.playerSpeed = readNumber("player_speed") * kPlayerSpeedPerStep;
    play.playerSpeedSlow = readNumber("player_speed2") * kPlayerSpeedPerStep;

    chooseLayout();

    if (modeSet && mode == GameMode::Normal && state == StartGame) {
        play.announcePatterns = true;
        largeLayoutWithPanels();
        play.title = "ノーマル()";
    } else if (modeSet && mode == GameMode::Simple) {
        play.title = "シンプル";
    }

    // Read here, after the layout, as it always was: a damaged value's
    // warning keeps its place among the others.
    play.cpuInfluence = committeeInfluence(readText("cpu_influence"));

    // The first menus would read the damaged values again and warn once
    // more, and a pattern played from the command line never gets to the
    // menus' save: the file is mended now. A failed save is said by the
    // menus, which save after every screen.
    if (startupApply && droppedSettings && settingsFile == "save/conf")
        saveConfMap(nullptr, settingsFile, settings);
    droppedSettings = false;

    // The model replay's own settings are applied from within startReplay;
    // should they ask for a model replay again, starting it once more would
    // never end.
    if (modeSet && picksPattern(mode) && state == StartGame && !startingReplay &&
        readText("player_input") == "model") {
        const auto& byId = game.getCatalogue()->entriesById();
        if (!byId.empty())
            startReplay("model/" + byId[std::min<std::size_t>(readUnsigned("bullet"), byId.size() - 1)]->fileKey);
    }
}
