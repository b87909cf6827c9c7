#include "lab/session.h"

#include <SDL/SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "catalogue/bulletinfo.h"
#include "stores/conf.h"
#include "cpu/chairmancpu.h"
#include "cpu/inspectioncpu.h"
#include "world/replay.h"
#include "util/confmap.h"
#include "world/enemy.h"
#include "game.h"
#include "input/input.h"
#include "lab/picture.h"
#include "world/player.h"
#include "media/screen.h"
#include "world/shot.h"
#include "media/surface.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

// The error that ended a game, without the line ends it came with.
std::string errorOf(const std::exception& e) {
    std::string error = e.what();
    while (!error.empty() && error.back() == '\n')
        error.pop_back();
    return error;
}

}  // namespace

QuietStreams::QuietStreams() : savedOut(std::cout.rdbuf(&sink)), savedErr(std::cerr.rdbuf(&sink)) {}

QuietStreams::~QuietStreams() {
    std::cout.rdbuf(savedOut);
    std::cerr.rdbuf(savedErr);
}

namespace {

const InspectionCpu* inspectorOf(Game& game) {
    ChairmanCpu* chairman = game.getCpuInput();
    return chairman != nullptr ? dynamic_cast<const InspectionCpu*>(chairman->findVoter("inspection")) : nullptr;
}

void writeInspection(const InspectionReport& report, const std::string& path) {
    std::ofstream out(path, std::ios::trunc);
    writeInspectionReport(out, report);
    if (!out.flush())
        throw std::runtime_error(path + ": cannot write the inspection record");
}

}  // namespace

namespace {

// Where the lab was started: the session moves into its scratch folder, but
// the paths on the command line are the user's, relative to this.
const fs::path& startFolder() {
    static const fs::path folder = fs::current_path();
    return folder;
}

}  // namespace

void rememberStartFolder() { startFolder(); }

std::string absolutePath(const std::string& path) {
    const fs::path p(path);
    return (p.is_absolute() ? p : startFolder() / p).lexically_normal().string();
}

LabSession::LabSession(const std::string& gameFolder, bool windowed, std::ostream* notes,
                       const std::string& voterList) {
    const fs::path data = absolutePath(gameFolder);
    dataFolder = data.string();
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
    writeVoterLists(voterList.empty() ? data / "save" / "cpuconf" : fs::path(absolutePath(voterList)), notes);

    char program[] = "torvex-lab";
    char* argv[] = {program, nullptr};
    conf = std::make_unique<Conf>(1, argv);
    conf->fromCommandLine = true;
    gameSettings.actionKind = ActionKind::SinglePattern;
    game_ = std::make_unique<Game>(*conf);
    if (!windowed)
        game_->setClock(&manualClock);
    {
        QuietStreams quiet;
        game_->init();
    }
    if (!windowed)
        game_->setInputForTesting(std::make_unique<MSDL::NoInput>());
}

LabSession::~LabSession() {
    game_.reset();
    conf.reset();
    std::error_code ignored;
    fs::current_path(previousFolder, ignored);
    fs::remove_all(scratch, ignored);
}

// The committee the player would watch, minus the person's voter (nobody
// holds the keys here), plus the inspector; a still ship has the inspector
// alone, which never votes, so the chairman keeps the ship where it is. A
// list that names no voter flies nobody, as in the game: figures measured
// with a committee the game would not have are worth nothing.
void LabSession::writeVoterLists(const fs::path& gameList, std::ostream* notes) {
    std::ostringstream ignored;
    std::ostream& out = notes != nullptr ? *notes : ignored;
    std::vector<std::string> words;
    std::ifstream in(gameList);
    for (std::string word; in >> word;) {
        if (!isVoterName(word))
            out << unknownVoterWarning(gameList.string(), word) << std::endl;
        else if (word != "human" && word != "inspection")
            words.push_back(word);
    }
    if (words.empty())
        out << "torvex-lab: " << gameList.string() << " names no voter but the person's: the ship stands still"
            << std::endl;
    if (words.size() >= ChairmanCpu::maxVoters)
        words.resize(ChairmanCpu::maxVoters - 1);
    committeeList = scratch + "/save/lab-committee";
    stillList = scratch + "/save/lab-still";
    std::ofstream committee(committeeList);
    for (const std::string& w : words)
        committee << w << "\n";
    committee << "inspection\n";
    std::ofstream(stillList) << "inspection\n";
}

PlaySettings LabSession::settingsFor(const std::string& pattern, double rank, bool untouchable, Pilot pilot) const {
    PlaySettings settings = gameSettings;
    settings.actionFile = pattern;
    settings.computerPlays = pilot != Pilot::Person;
    settings.playerSize = untouchable ? 0.0 : PlaySettings{}.playerSize;
    settings.level = static_cast<int>(rank * 100);
    return settings;
}

void LabSession::start(const std::string& pattern, double rank, bool untouchable, Pilot pilot, unsigned seed) {
    gameSettings = settingsFor(pattern, rank, untouchable, pilot);
    game_->setCpuConfPath(voterListOf(pilot));
    game_->setSeed(seed);
    QuietStreams quiet;
    game_->startGame(gameSettings);
    game_->newGame();
    game_->setRank(rank);
    game_->setPlaying(true);
}

bool LabSession::turn() {
    QuietStreams quiet;
    game_->turn();
    return !game_->isGameOver();
}

namespace {

// The turn a pattern's picture shows. At the peak of objects every bullet
// of a volley may still sit under the boss, which looks like an empty
// field; so among the turns within a tenth of the peak, the one whose
// bullets spread widest (the largest box around them) is shown. The peak
// is known only at the end: a turn stays chosen while it is within a tenth
// of the peak so far, and a new peak out of its reach takes its place.
class PictureChoice {
public:
    bool better(const Game& game, std::size_t peak) {
        const std::size_t count = game.objectCount();
        if (10 * count < 9 * peak)
            return false;
        const double area = spread(game);
        if (chosen && 10 * chosenCount >= 9 * peak && area <= chosenArea)
            return false;
        chosen = true;
        chosenCount = count;
        chosenArea = area;
        return true;
    }

private:
    static double spread(const Game& game) {
        double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
        auto take = [&](const Charactor& c) {
            left = std::min(left, c.center().x);
            right = std::max(right, c.center().x);
            top = std::min(top, c.center().y);
            bottom = std::max(bottom, c.center().y);
        };
        for (const Shot* s : game.shots())
            take(*s);
        for (const Enemy* e : game.enemies())
            take(*e);
        return right >= left && bottom >= top ? (right - left) * (bottom - top) : 0.0;
    }

    bool chosen = false;
    std::size_t chosenCount = 0;
    double chosenArea = 0.0;
};

}  // namespace

LabResult LabSession::play(const std::string& pattern, const LabOptions& options) {
    LabResult result;
    result.file = pattern;
    result.turns = options.turns;
    std::unique_ptr<Surface> peakPicture;
    PictureChoice pictured;
    std::unique_ptr<TrailPicture> trails;
    if (!options.trailsFile.empty())
        trails = std::make_unique<TrailPicture>(game_->drawingSurface().getSize());
    double totalMs = 0;
    int played = 0;
    QuietStreams quiet;
    try {
        start(pattern, options.rank, options.untouchable, options.still ? Pilot::Still : Pilot::Committee,
              options.seed);
        for (int t = 0; t < options.turns; ++t) {
            const auto before = std::chrono::steady_clock::now();
            game_->turn();
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - before;
            totalMs += spent.count();
            result.worstMs = std::max(result.worstMs, spent.count());
            ++played;
            if (!game_->isGameOver())
                ++result.survived;
            if (game_->objectCount() > result.peakObjects) {
                result.peakObjects = game_->objectCount();
                result.peakTurn = t;
            }
            if ((!options.shotFile.empty() || options.keepPicture) && pictured.better(*game_, result.peakObjects))
                peakPicture = drawField(*game_);
            if (trails != nullptr)
                trails->add(*game_);
            if (game_->isGameOver())
                break;
        }
    } catch (const std::exception& e) {
        result.error = errorOf(e);
    }
    game_->setPlaying(false);
    if (const InspectionCpu* inspector = inspectorOf(*game_)) {
        const InspectionReport report = inspector->report();
        result.inspected = true;
        result.figures = {report.difficulty, report.density, report.speed, report.aim, report.tricky};
        if (!options.inspectionFile.empty())
            writeInspection(report, options.inspectionFile);
    }
    if (!options.modelPrefix.empty() && result.error.empty())
        writeModel(options.modelPrefix, options.rank);
    if (played > 0)
        result.meanMs = totalMs / played;
    if (peakPicture == nullptr && (!options.shotFile.empty() || options.keepPicture))
        peakPicture = drawField(*game_);
    if (peakPicture != nullptr) {
        std::shared_ptr<Surface> half = halfSize(*peakPicture);
        if (!options.shotFile.empty())
            saveBmp(*half, options.shotFile);
        if (options.keepPicture)
            result.picture = half;
    }
    if (trails != nullptr)
        trails->save(options.trailsFile);
    return result;
}

LabLane::LabLane(const LabSession& session)
    : session(session), field(blankLike(session.game_->drawingSurface(), session.game_->drawingSurface().getSize())),
      input(std::make_unique<MSDL::NoInput>()) {
    // The game's own loops draw the images, reading them only; SDL's blit
    // would rewrite an image's map to each surface it goes to, which two
    // lanes drawing one image would do at once.
    for (int i = 0; i < 6; ++i) {
        const SpriteSpans* spans = session.game_->ballImage(i).spriteSpans();
        if (spans == nullptr || !spans->canDrawOn(field->sdl()))
            throw std::runtime_error("the game's images are not in the field's format: they cannot be shared");
    }
}

LabLane::~LabLane() = default;

// The turn as the session's game takes it (LabSession::play): every frame is
// drawn, since the manual clock is never late, and the clock moves on by a
// turn's interval between the frame and its end. Nothing of the window
// around a game decides how its turns go.
LabSurvival LabLane::survive(const std::string& pattern, const LabOptions& options) {
    LabSurvival result;
    const LabSession::Pilot pilot = options.still ? LabSession::Pilot::Still : LabSession::Pilot::Committee;
    try {
        ManualClock clock;
        WorldSetup setup;
        setup.field = field.get();
        for (int i = 0; i < 6; ++i)
            setup.images[static_cast<std::size_t>(i)] = &session.game_->ballImage(i);
        setup.catalogue = session.game_->getCatalogue();
        setup.input = input.get();
        setup.clock = &clock;
        setup.cpuConfPath = session.voterListOf(pilot);
        setup.seed = options.seed;
        World world(session.settingsFor(pattern, options.rank, options.untouchable, pilot), std::move(setup));
        world.setRank(options.rank);
        for (int t = 0; t < options.turns; ++t) {
            world.startTurn();
            world.walkField(true);
            world.eraseDrawn();
            clock.delay(static_cast<Uint32>(world.turnInterval()));
            world.afterFrame();
            world.finishTurn();
            if (world.isGameOver())
                break;
            ++result.survived;
        }
    } catch (const std::exception& e) {
        result.error = errorOf(e);
    }
    return result;
}

std::vector<CatalogueEntry> LabSession::builtInPatterns() const {
    std::vector<CatalogueEntry> out;
    const PatternCatalogue& catalogue = *game_->getCatalogue();
    for (const BulletDescription* entry : catalogue.entriesById()) {
        if (entry->userDefined || entry->fileKey == "main" || entry->fileKey.empty())
            continue;
        out.push_back({(fs::path(dataFolder) / entry->patternPath()).string(), entry->fileKey, entry->title,
                       catalogue.groupTitle(entry->group)});
    }
    return out;
}

// The committee's game as a replay that "player_input" "model" plays: the
// record of inputs and random numbers, the name line, and the settings the
// playback must run with (the game folder's defaults, with this pattern's
// rank; the computer's inputs are in the record, so playback needs no
// committee of its own).
void LabSession::writeModel(const std::string& prefix, double rank) {
    const std::string p = prefix;
    game_->getRecorder().save(p + "-input.dat", p + "-rnd.dat", p + "-rndmax.dat", p + "-bullets.dat");
    const int seconds = static_cast<int>((game_->getTimer().next - game_->getTimer().start) / 1000);
    if (std::ofstream name{p + "-name.dat", std::ios::trunc})
        name << "model\n" << seconds << "Sec";
    ConfMap settings;
    generateConfMap(nullptr, dataFolder + "/save/conf", settings);
    settings["mode"] = std::to_string(rowOfGameMode(GameMode::Select));
    settings["level"] = std::to_string(static_cast<int>(rank * 100 + 0.5));
    settings["sp"] = "off";
    settings["player_input"] = "human";
    // What the lab played with, whatever the game folder's settings say.
    settings["fps"] = std::to_string(gameSettings.fps);
    settings["speed"] = "100";
    settings["bullet_density"] = std::to_string(gameSettings.bulletDensity);
    settings["enemy_num"] = std::to_string(gameSettings.enemyCount);
    settings["player_size"] = gameSettings.playerSize == 0 ? "0" : "2";
    settings["player_speed"] = std::to_string(static_cast<int>(gameSettings.playerSpeed / kPlayerSpeedPerStep + 0.5));
    settings["player_speed2"] = std::to_string(static_cast<int>(gameSettings.playerSpeedSlow / kPlayerSpeedPerStep + 0.5));
    if (std::optional<int> entry = game_->getCatalogue()->entryIndexFor(gameSettings.actionFile))
        settings["bullet"] = std::to_string(*entry);
    if (!saveConfMap(nullptr, p + "-conf.dat", settings))
        throw std::runtime_error(p + "-conf.dat: cannot be written");
}
