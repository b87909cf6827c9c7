#include "game.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "conf.h"
#include "font.h"
#include "pending_input.h"
#include "screen.h"
#include "surface.h"
#include "util/error.h"

namespace {

const char* const kBallImageNames[6] = {
    "/ball_r.bmp", "/ball_g.bmp", "/ball_wg.bmp", "/ball_wr.bmp", "/ball_w.bmp", "/ball_wb.bmp",
};

}  // namespace

Game::Game() = default;

// The view points into the screen's frame buffer and the images and font are
// drawn with SDL, so they go before the screen and the joysticks.
Game::~Game() {
    playfieldView.reset();
    for (auto& image : ballImages)
        image.reset();
    Surface::setTextFont(nullptr);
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
    // Seeds only the generator the replay recorder draws from and records.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    joystickManager = std::make_unique<MSDL::JoystickMgr>();
    screen = std::make_unique<Screen>();
    setLayout(!Singleton<Conf>::instance()->fromCommandLine);
    screen->printInfo(std::cout);

    font = loadFont("fonts/K12-1_6x12.f1b", 12);
    if (font == nullptr)
        raiseError("cannot load font fonts/K12-1_6x12.f1b", "game", __LINE__);
    setEncoding(font.get(), SHIFT_JIS);
    Surface::setTextFont(font.get());

    loadImages();

    gameOver = false;
    quitProgram = false;
    std::cout << "init done." << std::endl;
}

void Game::loadImages() {
    const std::string folder = "bmp/" + Singleton<Conf>::instance()->skin;
    for (int i = 0; i < 6; ++i)
        ballImages[i] = std::make_unique<Surface>(folder + kBallImageNames[i]);
    for (auto& image : ballImages)
        image->setColorKey(Colors::magenta);
}

void Game::setLayout(bool large) {
    playfieldView.reset();
    const Conf& conf = *Singleton<Conf>::instance();
    Uint32 flags = conf.fullScreen ? SDL_FULLSCREEN : 0;
    if (large && !conf.fromCommandLine) {
        screen->setVideoMode(static_cast<int>(conf.largeDisplaySize.x), static_cast<int>(conf.largeDisplaySize.y), flags);
        playfieldView = std::make_unique<Surface>(*screen, playfieldRect);
    } else {
        screen->setVideoMode(static_cast<int>(conf.smallDisplaySize.x), static_cast<int>(conf.smallDisplaySize.y), flags);
    }
}

Surface& Game::drawingSurface() {
    if (playfieldView != nullptr)
        return *playfieldView;
    return *screen;
}

bool Game::selectGame() { return false; }

bool Game::playGame() {
    waitForRelease();
    return waitForButton() == -1;
}

void Game::newGame() {}

void Game::wait(Uint32 ms) { clock->delay(ms); }

void Game::handleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT) {
            gameOver = true;
            quitProgram = true;
        }
    if (input != nullptr && input->isPressed(2))
        gameOver = true;
}

void Game::waitForRelease() {
    while (input != nullptr && input->isAnyButtonPressed()) {
        wait(50);
        SDL_PumpEvents();
    }
}

int Game::pollButtons() {
    SDL_PumpEvents();
    handleEvents();
    if (quitProgram || (input != nullptr && input->isPressed(2)))
        return -1;
    if (input != nullptr && (input->isPressed(0) || input->isPressed(1)))
        return 1;
    return 0;
}

int Game::waitForButton() {
    for (;;) {
        wait(50);
        int result = pollButtons();
        if (result == -1)
            return -1;
        if (result == 1)
            return 0;
    }
}
