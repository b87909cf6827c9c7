#include "lab/session.h"

#include <SDL/SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "conf.h"
#include "enemy.h"
#include "game.h"
#include "input/input.h"
#include "lab/picture.h"
#include "player.h"
#include "screen.h"
#include "shot.h"
#include "surface.h"

namespace fs = std::filesystem;

namespace {

class StillInput : public MSDL::InputBase {
public:
    MSDL::Axis getAxis() override { return 0; }
    bool isPressed(int) override { return false; }
};

// The game writes progress lines ("init done.", " is next", the bosses'
// start and end); the lab's standard output carries results only.
class QuietStreams {
public:
    QuietStreams() : savedOut(std::cout.rdbuf(&sink)), savedErr(std::cerr.rdbuf(err.rdbuf())) {}
    ~QuietStreams() {
        std::cout.rdbuf(savedOut);
        std::cerr.rdbuf(savedErr);
    }
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;
    std::ostringstream err;  // kept: a script error is written here first

private:
    struct Sink : std::streambuf {
        int overflow(int c) override { return c; }
    } sink;
    std::streambuf* savedOut;  // not owned
    std::streambuf* savedErr;  // not owned
};

// Every pattern starts from the same random numbers, so that two runs of
// the lab, and the build on any machine, measure the same game.
constexpr unsigned kSeed = 20061;

}  // namespace

std::string absolutePath(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }

LabSession::LabSession(const std::string& gameFolder, bool windowed) {
    const fs::path data = fs::absolute(gameFolder);
    if (!windowed)
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    previousFolder = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "torvex-lab-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder in " + fs::temp_directory_path().string());
    scratch = pattern;
    fs::current_path(scratch);
    // The game folder is only read: a lab run saves no statistics and
    // touches no player's files.
    for (const char* folder : {"fonts", "bmp", "data", "bosses.d"})
        fs::create_directory_symlink(data / folder, folder);
    for (const char* folder : {"save", "user", "replay"})
        fs::create_directory(folder);
    if (fs::exists(data / "save" / "key.conf"))
        fs::copy_file(data / "save" / "key.conf", "save/key.conf");

    char program[] = "torvex-lab";
    char* argv[] = {program, nullptr};
    conf = std::make_unique<Conf>(1, argv);
    conf->fromCommandLine = true;
    conf->actionKind = 2;
    defaultPlayerSize = conf->playerSize;
    game_ = std::make_unique<Game>();
    if (!windowed)
        game_->setClock(&manualClock);
    {
        QuietStreams quiet;
        game_->init();
    }
    if (!windowed)
        game_->setInputForTesting(std::make_unique<StillInput>());
}

LabSession::~LabSession() {
    game_.reset();
    conf.reset();
    std::error_code ignored;
    fs::current_path(previousFolder, ignored);
    fs::remove_all(scratch, ignored);
}

void LabSession::setInput(std::unique_ptr<MSDL::InputBase> input) { game_->setInputForTesting(std::move(input)); }

void LabSession::start(const std::string& pattern, double rank, bool untouchable) {
    conf->actionFile = pattern;
    conf->playerSize = untouchable ? 0.0 : defaultPlayerSize;
    conf->level = static_cast<int>(rank * 100);
    std::srand(kSeed);
    QuietStreams quiet;
    game_->newGame();
    game_->rank = rank;
    game_->playing = true;
}

bool LabSession::turn() {
    QuietStreams quiet;
    game_->turn();
    return !game_->gameOver;
}

LabResult LabSession::play(const std::string& pattern, const LabOptions& options) {
    LabResult result;
    result.file = pattern;
    result.turns = options.turns;
    std::unique_ptr<Surface> peakPicture;
    std::unique_ptr<TrailPicture> trails;
    if (!options.trailsFile.empty())
        trails = std::make_unique<TrailPicture>(game_->drawingSurface().getSize());
    double totalMs = 0;
    int played = 0;
    QuietStreams quiet;
    try {
        start(pattern, options.rank, options.untouchable);
        for (int t = 0; t < options.turns; ++t) {
            const auto before = std::chrono::steady_clock::now();
            game_->turn();
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - before;
            totalMs += spent.count();
            result.worstMs = std::max(result.worstMs, spent.count());
            ++played;
            if (!game_->gameOver)
                ++result.survived;
            if (game_->objectCount() > result.peakObjects) {
                result.peakObjects = game_->objectCount();
                result.peakTurn = t;
                if (!options.shotFile.empty())
                    peakPicture = drawField(*game_);
            }
            if (trails != nullptr)
                trails->add(*game_);
            if (game_->gameOver)
                break;
        }
    } catch (const std::exception& e) {
        result.error = e.what();
        while (!result.error.empty() && result.error.back() == '\n')
            result.error.pop_back();
    }
    game_->playing = false;
    if (played > 0)
        result.meanMs = totalMs / played;
    if (peakPicture == nullptr && !options.shotFile.empty())
        peakPicture = drawField(*game_);
    if (peakPicture != nullptr)
        saveHalfSize(*peakPicture, options.shotFile);
    if (trails != nullptr)
        trails->save(options.trailsFile);
    return result;
}
