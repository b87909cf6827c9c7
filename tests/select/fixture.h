#pragma once
// The real menus on the dummy video driver: a whole initialised Game in a
// scratch folder (see game/harness.h) and a Select on it, steered by a
// script of key presses. Each press is preceded by a release and every wait
// of the menus moves the script on by one step, so a screen sees the presses
// in order whatever it waits for in between.

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <sstream>

#include "game/harness.h"
#include "select/select.h"
#include "media/surface.h"

namespace testing_support {

class MenuScript : public MSDL::InputBase {
public:
    struct Step {
        MSDL::Axis axis = 0;
        int button = -1;
        SDLKey key = SDLK_UNKNOWN;  // pressed as a key event when the step begins
    };

    // Words: u d l r (directions), z x esc (buttons 0 1 2), pgup pgdn
    // (buttons 3 4), "hold-d" for a direction still held from the step
    // before (no release in between), and "key:c" for a key event of the
    // character c, which screens that read events see (one step, no release).
    void add(const std::string& words) {
        std::istringstream in(words);
        for (std::string w; in >> w;) {
            if (w.rfind("key:", 0) == 0 && w.size() == 5) {
                Step s;
                s.key = static_cast<SDLKey>(w[4]);
                steps.push_back(s);
                continue;
            }
            const bool held = w.rfind("hold-", 0) == 0;
            if (held)
                w = w.substr(5);
            else
                steps.push_back({});
            Step s;
            if (w == "u") s.axis = MSDL::UP;
            else if (w == "d") s.axis = MSDL::DOWN;
            else if (w == "l") s.axis = MSDL::LEFT;
            else if (w == "r") s.axis = MSDL::RIGHT;
            else if (w == "z") s.button = 0;
            else if (w == "x") s.button = 1;
            else if (w == "esc") s.button = 2;
            else if (w == "pgup") s.button = 3;
            else if (w == "pgdn") s.button = 4;
            else throw std::invalid_argument("unknown script word " + w);
            steps.push_back(s);
        }
    }
    // Steps with nothing pressed, for waits the test does not steer.
    void pause(int count) { steps.insert(steps.end(), static_cast<std::size_t>(count), Step{}); }

    void advance() {
        if (!steps.empty()) {
            steps.pop_front();
            idle = 0;
            if (!steps.empty() && steps.front().key != SDLK_UNKNOWN) {
                SDL_Event event{};
                event.type = SDL_KEYDOWN;
                event.key.keysym.sym = steps.front().key;
                SDL_PushEvent(&event);
            }
        } else if (++idle > 400) {
            throw std::runtime_error("the menus waited for input after the script ended");
        }
    }
    // A wait of ms milliseconds. The menus tell a tap from a hold by what
    // their polls see, so a release must be seen by a poll: the guard pause
    // after an event does not move the script past one.
    void waited(Uint32 ms) {
        const bool atRelease = !steps.empty() && steps.front().axis == 0 && steps.front().button == -1 &&
                               steps.front().key == SDLK_UNKNOWN;
        if (ms == kGuardPause && atRelease)
            return;
        advance();
    }
    bool finished() const { return steps.empty(); }

    MSDL::Axis getAxis() override { return steps.empty() ? 0 : steps.front().axis; }
    bool isPressed(int button) override { return !steps.empty() && steps.front().button == button; }
    MSDL::ButtonMap getButtons() override {
        MSDL::ButtonMap all;
        for (int b = 0; b < 5; ++b)
            all[b] = isPressed(b);
        return all;
    }

private:
    std::deque<Step> steps{Step{}};
    int idle = 0;
};

class ScriptClock : public Clock {
public:
    Uint32 ticks() override { return now; }
    void delay(Uint32 ms) override {
        now += ms;
        script->waited(ms);
    }
    Uint32 now = 1000;
    MenuScript* script = nullptr;  // not owned
};

class MenuHarness {
public:
    explicit MenuHarness(const std::string& folder,
                         const std::vector<std::pair<std::string, std::string>>& files = {})
        : game(folder, {}, withItemFiles(files)) {
        auto owned = std::make_unique<MenuScript>();
        script = owned.get();
        game.game->setInputForTesting(std::move(owned));
        clock.script = script;
        game.game->setClock(&clock);
        select = std::make_unique<Select>(*game.game->getScreen(), *game.conf, *game.game, script);
    }
    ~MenuHarness() { select.reset(); }

    // Runs one screen of the current state with these presses.
    std::optional<MenusEnd> screen(SelectState state, const std::string& presses) {
        select->state = state;
        script->add(presses);
        return select->runScreen();
    }

    ConfMap saved() const {
        ConfMap map;
        generateConfMap(nullptr, "save/conf", map);
        return map;
    }

    Uint32 pixel(int x, int y) const {
        SDL_Surface* s = game.game->getScreen()->sdl();
        return static_cast<Uint16*>(s->pixels)[y * s->pitch / 2 + x];
    }
    Uint32 colour(const SDL_Color& c) const { return mapColour(game.game->getScreen()->sdl(), c); }
    // Pixels of this colour in the rectangle.
    int count(const SDL_Color& c, int x, int y, int w, int h) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += pixel(i, j) == colour(c) ? 1 : 0;
        return n;
    }

    GameHarness game;
    ScriptClock clock;
    MenuScript* script = nullptr;  // owned by the game
    std::unique_ptr<Select> select;

    // The files a test gives, with the shipped item files the menus need.
    static std::vector<std::pair<std::string, std::string>> withItemFiles(
        std::vector<std::pair<std::string, std::string>> files) {
        const std::string data = std::string(TORVEX_GAME_DIR) + "/data/";
        files.insert(files.begin(), {{"data/Config.dat", readFile(data + "Config.dat")},
                                     {"data/BulletDetail.dat", readFile(data + "BulletDetail.dat")}});
        // A player is known, so that the menus ask for a name only where a
        // test writes a "name" line of its own.
        auto conf = std::find_if(files.begin(), files.end(), [](const auto& f) { return f.first == "save/conf"; });
        if (conf == files.end())
            files.emplace_back("save/conf", readFile(std::string(TORVEX_GAME_DIR) + "/save/conf") + "name = Tester\n");
        else if (conf->second.find("name =") == std::string::npos)
            conf->second += "name = Tester\n";
        return files;
    }
};

}  // namespace testing_support
