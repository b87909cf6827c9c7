#include "game.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <iostream>

#include "world/actionsource.h"
#include "catalogue/bulletinfo.h"
#include "stores/conf.h"
#include "cpu/chairmancpu.h"
#include "world/cpuinfotorvex.h"
#include "bulletml/document.h"
#include "bulletml/workmeter.h"
#include "world/enemy.h"
#include "world/enemycommand.h"
#include "world/enemycommandlua.h"
#include "media/font.h"
#include "input/buttons.h"
#include "input/input.h"
#include "input/joystick.h"
#include "input/keyconf.h"
#include "select/menus.h"
#include "world/player.h"
#include "world/replay.h"
#include "stores/replayslot.h"
#include "media/screen.h"
#include "world/shot.h"
#include "media/surface.h"
#include "util/error.h"
#include "util/filename.h"
#include "util/folders.h"
#include "util/systemrandom.h"

namespace {

const char* const kBallImageNames[6] = {
    "/ball_r.bmp", "/ball_g.bmp", "/ball_wg.bmp", "/ball_wr.bmp", "/ball_w.bmp", "/ball_wb.bmp",
};

}  // namespace

Game::Game(Conf& conf)
    : conf(conf), scripts(std::make_unique<ScriptRoom>()), meter(std::make_unique<FieldMeter>()) {}

// The view points into the screen's frame buffer and the images and font are
// drawn with SDL, so they go before the screen and the joysticks.
Game::~Game() {
    field.reset();
    selectScreen.reset();  // draws on the screen and holds its logo
    playfieldView.reset();
    for (auto& image : ballImages)
        image.reset();
    catalogue.reset();  // its preloaded screenshots are SDL surfaces
    if (screen != nullptr)
        screen->setFont(nullptr);
    font.reset();
    screen.reset();
    input.reset();
    joystickManager.reset();
}

void Game::init() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0)
        raiseError("cannot init video\n", "game", __LINE__);
    if (SDL_InitSubSystem(SDL_INIT_TIMER) < 0)
        raiseError("cannot init timer\n", "game", __LINE__);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0)
        raiseError("cannot init joystick\n", "game", __LINE__);
    std::atexit(SDL_Quit);
    SDL_WM_SetCaption("mirelune", "torvex");
    // The one input of a game that no replay holds: the numbers drawn from
    // it are recorded.
    nextSeed = static_cast<unsigned>(std::time(nullptr));

    joystickManager = std::make_unique<MSDL::JoystickMgr>();
    input = MSDL::loadKeyConfiguration("save/key.conf", *joystickManager);
    screen = std::make_unique<Screen>();
    // The saved settings reach Conf (and choose the layout) before anything
    // is drawn.
    applySavedSettings(*screen, conf, *this);
    screen->printInfo(std::cout);

    font = loadFont("fonts/K12-1_6x12.f1b", 12);
    if (font == nullptr)
        raiseError("cannot load font fonts/K12-1_6x12.f1b", "game", __LINE__);
    setEncoding(*font, FontEncoding::SHIFT_JIS);
    // Every text of the game is drawn in it, on the screen and its views.
    screen->setFont(font.get());
    if (playfieldView != nullptr)
        playfieldView->setFont(font.get());

    loadImages();
    catalogue = std::make_unique<PatternCatalogue>(catalogueStart(conf));

    quitProgram = false;
    std::cout << "init done." << std::endl;
}

std::optional<std::string> Game::skinProblem(const std::string& skin) const {
    const std::string folder = "bmp/" + skin;
    std::vector<std::string> files(std::begin(kBallImageNames), std::end(kBallImageNames));
    files.push_back("/logo.bmp");
    for (const std::string& file : files)
        if (const auto why = imageProblem(folder + file))
            return folder + file + ": " + *why;
    return std::nullopt;
}

void Game::loadImages() {
    const std::string folder = "bmp/" + conf.skin;
    for (int i = 0; i < 6; ++i)
        ballImages[i] = std::make_unique<Surface>(folder + kBallImageNames[i]);
    for (auto& image : ballImages) {
        image->convertToDisplayFormat();
        image->setColorKey(Colors::magenta);
        image->prepareSprite();
    }
    if (selectScreen != nullptr)
        selectScreen->skinChanged();
}

void Game::setLayout(bool large) {
    if (field != nullptr)
        field->stopComputerPlayers();  // its vote display is a view of the frame buffer about to go
    playfieldView.reset();
    wholeFrameDue = true;
    Uint32 flags = conf.fullScreen ? SDL_FULLSCREEN : 0;
    if (large && !conf.fromCommandLine) {
        screen->setVideoMode(static_cast<int>(conf.largeDisplaySize.x), static_cast<int>(conf.largeDisplaySize.y), flags);
        playfieldView = std::make_unique<Surface>(*screen, playfieldRect);
    } else {
        screen->setVideoMode(static_cast<int>(conf.smallDisplaySize.x), static_cast<int>(conf.smallDisplaySize.y), flags);
    }
    // The last game's world is kept until the next one starts (its record
    // may be saved or played again), and the view it drew on is gone.
    if (field != nullptr)
        field->drawOn(drawingSurface());
}

Surface& Game::drawingSurface() {
    if (playfieldView != nullptr)
        return *playfieldView;
    return *screen;
}

void Game::setInputForTesting(std::unique_ptr<MSDL::InputBase> replacement) { input = std::move(replacement); }
void Game::setSelectForTesting(std::unique_ptr<Menus> menus) { selectScreen = std::move(menus); }

// The new menus go on where the last left off: failed saves not yet said on
// the screen are said by them, and a key held through the change is not
// pressed anew.
void Game::renewSelect() {
    MenusMemory memory;
    if (selectScreen != nullptr)
        memory = selectScreen->takeMemory();
    selectScreen.reset();
    selectScreen = makeMenus(*screen, conf, *this, input.get(), std::move(memory));
}

bool Game::selectGame() {
    if (conf.fromCommandLine) {
        renewSelect();
        selectScreen->prepareCommandLinePlay();
    } else {
        for (;;) {
            renewSelect();
            const MenusEnd end = selectScreen->run();
            if (end == MenusEnd::EndProgram)
                return true;
            if (end == MenusEnd::StartGame)
                break;
        }
    }
    newGame();
    return false;
}

void Game::startGame(const PlaySettings& settings) { play = settings; }

void Game::newGame() {
    const PlaySettings& settings = play;
    // A playback plays the record loaded for it, or plays again the one
    // the last game played.
    std::unique_ptr<ReplayRecord> record = std::move(loadedRecord);
    if (record == nullptr && field != nullptr)
        record = field->takeRecorder();
    // A game of one pattern keeps the one the menus chose.
    BulletDescription* pattern = nullptr;
    if (settings.mode == GameMode::Select)
        pattern = field != nullptr ? field->getCurrentPattern() : chosenPattern;

    messageUntil = 0;
    score = 0;
    quitProgram = false;
    field.reset();  // its committee, objects and scripts go before the new ones come

    WorldSetup setup;
    setup.field = &drawingSurface();
    for (std::size_t i = 0; i < ballImages.size(); ++i)
        setup.images[i] = ballImages[i].get();
    setup.catalogue = catalogue.get();
    setup.input = input.get();
    setup.clock = clock;
    setup.shell = this;
    setup.cpuConfPath = cpuConfPath;
    setup.voteScreen = hasPlayfieldView() ? screen.get() : nullptr;
    setup.maxObjects = maxObjects;
    setup.record = std::move(record);
    setup.scripts = scripts.get();
    setup.meter = meter.get();
    setup.seed = nextSeed;
    nextSeed = static_cast<unsigned>(SystemRandom(nextSeed).next());
    field = std::make_unique<World>(settings, std::move(setup));
    field->setCurrentPatternEntry(pattern);

    timer.fps = field->turnsPerSecond();
    timer.interval = field->turnInterval();
    timer.restart(clock->ticks());

    drawingSurface().fillRect(Colors::black);
    screen->flip();
    // The menus may draw beside the field before the first turn.
    wholeFrameDue = true;
}

void Game::choosePattern(BulletDescription* entry) {
    chosenPattern = entry;
    if (field != nullptr)
        field->setCurrentPatternEntry(entry);
}

bool Game::playGame() {
    timer.restart(clock->ticks());
    playing = true;
    while (!field->isGameOver())
        turn();
    if (field->getCpuInput() != nullptr)
        field->getCpuInput()->onGameEnd();
    finishGame();
    if (quitProgram)
        return true;
    showStop();
    playing = false;
    waitForRelease();
    if (waitForButton() == ButtonAnswer::Quit)
        return true;
    drawingSurface().fillRect(Colors::black);
    if (selectScreen != nullptr && showsRanking())
        selectScreen->showRanking();
    waitForRelease();
    return selectScreen != nullptr && selectScreen->afterGame() == AfterGameEnd::EndProgram;
}

namespace {

// A ring of short chords around a point, clipped by the surface.
void drawRing(Surface& on, const Vector2& centre, double radius, const SDL_Color& colour) {
    constexpr int kChords = 24;
    auto at = [&](int k) {
        const double a = k * 2 * 3.1415926 / kChords;
        return Vector2(centre.x + radius * std::sin(a), centre.y - radius * std::cos(a));
    };
    for (int k = 0; k < kChords; ++k) {
        Vector2 from = at(k), to = at(k + 1);
        if (from.x > to.x)
            std::swap(from, to);
        on.drawLine(static_cast<Sint16>(std::lround(from.x)), static_cast<Sint16>(std::lround(from.y)),
                    static_cast<Sint16>(std::lround(to.x)), static_cast<Sint16>(std::lround(to.y)), colour);
    }
}

}  // namespace

// The last frame was shown and then erased from the frame buffer, so the
// field is drawn again as it stopped. A hit ship goes on top of the bullet
// that hit it, inside two rings: a frozen field must not pass for a hang.
void Game::showStop() {
    Player* player = field->getPlayer();
    for (const auto& object : field->objects())
        if (object.get() != player)
            object->draw();
    if (player != nullptr) {
        player->draw();
        if (player->hit) {
            drawRing(*player->target, player->center(), 9, Colors::yellow);
            drawRing(*player->target, player->center(), 10, Colors::yellow);
        }
    }
    if (selectScreen != nullptr)
        selectScreen->showWhatNext(player != nullptr ? player->center().y : 0);
    screen->flip();
}

void Game::finishGame() {
    const PlaySettings& conf = field->settings();
    if (conf.special)
        score = static_cast<int>((field->getBossCount() + field->getRank() - 1.0) * 100);
    else
        score = static_cast<int>((timer.next - timer.start) / 1000);

    // A playback or the computer's game shows a result but is nobody's
    // record: the ranking and the pattern records stay as they are.
    if (!personPlays())
        return;
    if (BulletDescription* currentPattern = field->getCurrentPattern()) {
        ++currentPattern->timesEnded;
        if (conf.special) {
            if (conf.actionKind == ActionKind::BuiltIns && !catalogue->entriesById().empty()) {
                currentPattern = catalogue->entriesById().front();
                field->setCurrentPatternEntry(currentPattern);
            }
            currentPattern->bestScore = std::max(currentPattern->bestScore, score);
        }
    }
    if (catalogue != nullptr) {
        const std::vector<std::string> unsaved = catalogue->saveStatistics();
        if (!unsaved.empty() && selectScreen != nullptr)
            selectScreen->statisticsNotSaved(unsaved);
    }
    // Only the list whose page follows the game takes its result: a result
    // entered where the player never sees it would push theirs out unseen.
    if (selectScreen != nullptr && showsRanking())
        selectScreen->recordScore(score, play.special);
}

bool Game::showsRanking() const {
    const PlaySettings& conf = field->settings();
    return conf.mode == GameMode::Normal || conf.mode == GameMode::Simple ||
           (conf.special && conf.actionKind == ActionKind::BuiltIns);
}

int Game::builtInCount() const { return catalogue != nullptr ? catalogue->builtInCount() : 0; }

bool Game::personPlays() const { return field->personPlays(); }
int Game::currentTurn() const { return field->currentTurn(); }
void Game::setCurrentPattern(int index, bool announce) { field->setCurrentPattern(index, announce); }
void Game::patternBegan() { field->patternBegan(); }
void Game::spawnShot(const Vector2& point, const Vector2& velocity, const Enemy& parent) {
    field->spawnShot(point, velocity, parent);
}
Shot& Game::addShot(std::unique_ptr<Shot> shot) { return field->addShot(std::move(shot)); }
Enemy& Game::addEnemy(std::unique_ptr<Enemy> enemy) { return field->addEnemy(std::move(enemy)); }
bool Game::isGameOver() const { return field != nullptr && field->isGameOver(); }
void Game::endGame() {
    if (field != nullptr)
        field->endGame();
}
double Game::getTimeStep() const { return field->getTimeStep(); }
double Game::getRank() const { return field->getRank(); }
void Game::setRank(double r) { field->setRank(r); }
int Game::getBossCount() const { return field->getBossCount(); }
BulletDescription* Game::getCurrentPattern() const {
    return field != nullptr ? field->getCurrentPattern() : chosenPattern;
}
// A record loaded for the next game is the one its playback will use.
ReplayRecord& Game::getRecorder() { return loadedRecord != nullptr ? *loadedRecord : field->getRecorder(); }
Player* Game::getPlayer() const { return field != nullptr ? field->getPlayer() : nullptr; }
const std::vector<Enemy*>& Game::enemies() const { return field->enemies(); }
const std::vector<Shot*>& Game::shots() const { return field->shots(); }
std::size_t Game::objectCount() const { return field->objectCount(); }
ChairmanCpu* Game::getCpuInput() const { return field != nullptr ? field->getCpuInput() : nullptr; }
ActionSource* Game::actionSourceForTesting() const { return field->getActionSource(); }
void Game::setMaxObjects(std::size_t n) {
    maxObjects = n;
    if (field != nullptr)
        field->setMaxObjects(n);
}

void Game::turn() {
    World& world = *field;
    world.startTurn();
    const bool draw = !timer.skip;
    world.walkField(draw);
    if (draw) {
        presentFrame();
        world.eraseDrawn();
    }
    frameStep();
    world.afterFrame();
    handleEvents();
    world.finishTurn();
}

// In the large layout the field changes every frame, and what is beside it
// (the message bar, the panels) a few times a game: only the field is
// presented unless something beside it was drawn since the last whole
// frame. The committee draws its votes beside the field every turn.
void Game::presentFrame() {
    if (playfieldView == nullptr || wholeFrameDue || field->getCpuInput() != nullptr) {
        screen->flip();
        wholeFrameDue = false;
        return;
    }
    screen->flipArea(playfieldRect);
}

void FrameTimer::step(Clock& clock) {
    ++count;
    next += interval;
    skip = false;
    std::int64_t now = clock.ticks();
    if (next >= now) {
        lastDraw = now;
        clock.delay(static_cast<Uint32>(next - now));
    } else if (lastDraw > now - 100) {
        skip = true;
        ++skipped;
    } else {
        lastDraw = now;
    }
}

void Game::frameStep() {
    timer.step(*clock);
    statusLine();
}

// A pattern's name stays in the message bar until messageUntil; then the bar
// shows the seconds survived, or the rank in special play, redrawn only when
// the number changes. Only the large layout has a message bar.
void Game::statusLine() {
    const std::int64_t elapsed = timer.next - timer.start;
    if (messageUntil < elapsed)
        messageUntil = 0;
    if (messageUntil != 0 || !hasPlayfieldView() || selectScreen == nullptr)
        return;
    const bool special = field->settings().special;
    const int value = special ? static_cast<int>((field->getBossCount() + field->getRank() - 1.0) * 100)
                              : static_cast<int>(elapsed / 1000);
    if (value == score)
        return;
    score = value;
    selectScreen->showMessage(std::to_string(value) + (special ? "rank. " : "sec. "));
    wholeFrameDue = true;
}

// The panels are there only in the large layout.
void Game::patternAnnounced(const BulletDescription* pattern, int index) {
    if (pattern != nullptr && selectScreen != nullptr && hasPlayfieldView()) {
        selectScreen->showPatternInfo(*pattern);
        // While the computer plays, the panel shows its votes instead.
        if (field->getCpuInput() == nullptr)
            selectScreen->drawPreview(index);
        wholeFrameDue = true;
    }
    messageUntil = static_cast<int>(timer.next - timer.start) + 3000;
}

namespace {

// A replay saved under a pattern's file key ("user/x.bml") needs folders
// below "replay/". Only plain names separated by "/" are taken, so a name can
// never lead outside the folder.
bool makeReplayFolders(const std::string& name) {
    const std::string::size_type last = name.rfind('/') + 1;
    if (name.find_first_of("\\:") != std::string::npos || name.compare(last, std::string::npos, ".") == 0 ||
        name.compare(last, std::string::npos, "..") == 0)
        return false;
    std::error_code error;
    std::filesystem::create_directory(pathOfName("replay"), error);
    return makeFoldersBelow("replay", "replay/" + name);
}

}  // namespace

bool Game::saveReplay(const std::string& name, const ConfMap& settings) {
    if (!makeReplayFolders(name))
        return false;
    const PlaySettings& played = field->settings();
    const auto record = field->getRecorder().fileContents();
    const std::string line = played.title + "\n" + std::to_string(score) + (played.special ? "Rank" : "Sec");
    return writeReplaySlot("replay/" + name, {record[0], record[1], record[2], record[3], line, confMapText(settings)},
                           playedWith(played, field->getActionSource() != nullptr ? field->getActionSource()->patternFiles()
                                                                                  : std::vector<std::string>{}));
}

void Game::loadReplay(const std::string& prefix) {
    loadedRecord = std::make_unique<ReplayRecord>(builtInCount());
    loadedRecord->load(prefix + "-input.dat", prefix + "-rnd.dat", prefix + "-rndmax.dat", prefix + "-bullets.dat");
}

void Game::wait(Uint32 ms) { clock->delay(ms); }

void Game::handleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT)
            endProgram();
    if (input != nullptr && input->isPressed(MSDL::CANCEL))
        endGame();
}

void Game::endProgram() {
    endGame();
    quitProgram = true;
}

// The key state is only as fresh as the last event pump: without the first
// pump, a key held since before a long draw (the error screen) would read as
// released here and end the wait that follows.
void Game::waitForRelease() {
    SDL_PumpEvents();
    while (input != nullptr && input->isAnyButtonPressed()) {
        wait(50);
        SDL_PumpEvents();
    }
}

ButtonAnswer Game::pollButtons() {
    SDL_PumpEvents();
    handleEvents();
    if (quitProgram || (input != nullptr && input->isPressed(MSDL::CANCEL)))
        return ButtonAnswer::Quit;
    if (input != nullptr && (input->isPressed(MSDL::CONFIRM) || input->isPressed(MSDL::BACK)))
        return ButtonAnswer::GoOn;
    return ButtonAnswer::Nothing;
}

ButtonAnswer Game::waitForButton() {
    for (;;) {
        wait(50);
        const ButtonAnswer answer = pollButtons();
        if (answer != ButtonAnswer::Nothing)
            return answer;
    }
}
