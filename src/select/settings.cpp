// applySettings: the settings map copied into the run configuration before
// every screen and before a game, and the typed readings of its values.
#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <iostream>

#include "bulletinfo.h"
#include "conf.h"
#include "gamecontrol.h"
#include "select/select.h"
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

void Select::applySettings() {
    Conf& conf = *Singleton<Conf>::instance();
    conf.announcePatterns = false;
    conf.replayPlayback = false;
    const bool modeSet = !startupApply;
    unsigned mode = 0;
    if (modeSet) {
        mode = readUnsigned("mode");
        conf.mode = static_cast<int>(mode);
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

    if (modeSet && (mode == 0 || mode == 1))
        conf.actionKind = 0;

    if (modeSet && (mode == 2 || mode == 3) && state != ModeMenu) {
        unsigned n = readUnsigned("bullet");
        if (n == 0) {
            conf.actionKind = 0;
            conf.announcePatterns = true;
            conf.title = "セレクト-メインモード";
            // Every pattern comes up in turn; none is current until a boss
            // draws one.
            game.choosePattern(nullptr);
        } else {
            const auto& byId = game.getCatalogue()->entriesById();
            if (n >= byId.size()) {
                n = static_cast<unsigned>(byId.size() - 1);
                settings["bullet"] = std::to_string(n);
            }
            conf.actionFile = byId[n]->patternPath();
            conf.actionKind = 2;
            conf.title = byId[n]->title;
            game.choosePattern(byId[n]);
        }
        conf.special = readFlag("sp");
        if (!conf.special) {
            conf.level = readNumber("level");
            conf.enemyCount = readNumber("enemy_num");
            const double speed = readReal("speed");
            if (speed == 100.0) {
                conf.speedChanged = false;
            } else {
                conf.speedChanged = true;
                conf.speed = speed * 0.01;
            }
            conf.bulletDensity = readNumber("bullet_density");
            conf.playerSize = readReal("player_size");
            conf.computerPlays = readText("player_input") == "cpu";
        } else {
            conf.level = 0;
            conf.enemyCount = 1;
            conf.speedChanged = false;
            conf.bulletDensity = 100;
            conf.playerSize = 2.0;
            conf.computerPlays = false;
            conf.title += "SP";
        }
    }

    conf.smallDisplaySize = readSize("mini_display");
    conf.largeDisplaySize = readSize("normal_display");
    conf.fps = readNumber("fps");
    conf.fullScreen = readFlag("full_screen");
    conf.stringDimmed = readFlag("string_dimmed");
    conf.english = readFlag("english");
    conf.preloadShots = readFlag("preload_shots");
    conf.playerSpeed = readNumber("player_speed") * 1.5;
    conf.playerSpeedSlow = readNumber("player_speed2") * 1.5;

    chooseLayout();

    if (modeSet && mode == 0 && state == StartGame) {
        conf.announcePatterns = true;
        largeLayoutWithPanels();
        conf.title = "ノーマル()";
    } else if (modeSet && mode == 1) {
        conf.title = "シンプル";
    }

    const std::string influence = readText("cpu_influence");
    conf.cpuInfluence = influence == "弱" ? 10 : influence == "強" ? 1000 : 100;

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
    if (modeSet && (mode == 2 || mode == 3) && state == StartGame && !startingReplay &&
        readText("player_input") == "model") {
        const auto& byId = game.getCatalogue()->entriesById();
        if (!byId.empty())
            startReplay("model/" + byId[std::min<std::size_t>(readUnsigned("bullet"), byId.size() - 1)]->fileKey);
    }
}
