// applySettings: the settings map copied into the run configuration before
// every screen and before a game, and the typed readings of its values.
#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <iostream>

#include "bulletinfo.h"
#include "conf.h"
#include "gamecontrol.h"
#include "select/select.h"

std::string Select::readText(const std::string& key) const {
    const auto found = settings.find(key);
    return found != settings.end() ? found->second : std::string();
}

// The keys applySettings leaves out while "sp" is on.
bool specialOverrides(const std::string& key) {
    static const char* const kKeys[] = {"level", "enemy_num", "speed", "bullet_density", "player_size", "player_input"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

bool Select::readFlag(const std::string& key) const {
    const auto found = settings.find(key);
    if (found == settings.end())
        return false;
    const std::string& v = found->second;
    return !(v.empty() || v == "false" || v == "off" || v == "0");
}

// A damaged value would otherwise stop the program at every start until the
// player found the file; the entry is dropped instead, so the key reads as
// absent now and the next save mends the file.
void Select::dropBadValue(const std::string& key, const char* kind) {
    std::cerr << "warn: " << settingsFile << ": \"" << key << "\" = \"" << settings[key] << "\" is not " << kind
              << "; its default is used" << std::endl;
    settings.erase(key);
}

namespace {

template <class T>
bool convert(const std::string& text, T& out) {
    try {
        out = boost::lexical_cast<T>(text);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

}  // namespace

unsigned Select::readUnsigned(const std::string& key) {
    unsigned value = 0;
    const auto found = settings.find(key);
    if (found != settings.end() && !convert(found->second, value)) {
        dropBadValue(key, "an unsigned number");
        value = 0;
    }
    return value;
}

int Select::readNumber(const std::string& key) {
    int value = 0;
    const auto found = settings.find(key);
    if (found != settings.end() && !convert(found->second, value)) {
        dropBadValue(key, "a number");
        value = 0;
    }
    return value;
}

double Select::readReal(const std::string& key) {
    double value = 0;
    const auto found = settings.find(key);
    if (found != settings.end() && !convert(found->second, value)) {
        dropBadValue(key, "a real number");
        value = 0;
    }
    return value;
}

// width "x" height, or width blank height; a single number is both.
Vector2 Select::readSize(const std::string& key, const Vector2& whenEmpty) {
    const std::string text = readText(key);
    if (text.empty())
        return whenEmpty;
    std::size_t cut = text.find('x');
    if (cut == std::string::npos)
        cut = text.find(' ');
    const std::string w = cut == std::string::npos ? text : text.substr(0, cut);
    const std::string h = cut == std::string::npos ? text : text.substr(cut + 1);
    int width = 0, height = 0;
    if (!convert(w, width) || !convert(h, height)) {
        dropBadValue(key, "a size");
        return whenEmpty;
    }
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

    // No skin named means the one the program starts with: an empty name
    // would point every image at "bmp//" and stop the program at start.
    const std::string skin = readText("skin");
    if (!skin.empty() && skin != conf.skin) {
        conf.skin = skin;
        game.loadImages();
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

    conf.smallDisplaySize = readSize("mini_display", Vector2(300, 400));
    conf.largeDisplaySize = readSize("normal_display", Vector2(600, 450));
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
