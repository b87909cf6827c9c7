#include "screen.h"

#include <iostream>

#include "util/error.h"

Vector2 Screen::logicalSizeFor(int width, int height) {
    if ((width == 300 && height == 400) || (width == 600 && height == 450))
        return Vector2(width, height);
    return height < width ? Vector2(600, 450) : Vector2(300, 400);
}

void Screen::setVideoMode(int width, int height, Uint32 flags) {
    std::cout << "screen resized (" << width << ", " << height << ")" << std::endl;
    // The old frame buffer goes first: setting a mode frees the old display
    // surface under our feet.
    release();
    displaySurface = SDL_SetVideoMode(width, height, 16, flags);
    if (displaySurface == nullptr)
        raiseError(std::string("cannot set video mode: ") + SDL_GetError(), "screen", __LINE__);
    Vector2 logical = logicalSizeFor(width, height);
    if (logical == Vector2(width, height)) {
        adopt(displaySurface, false);
        return;
    }
    // The stretch copies pixels as they are, so the buffer has the display's
    // own format: RGB565 on X11, RGB555 on Windows.
    const SDL_PixelFormat& f = *displaySurface->format;
    SDL_Surface* buffer = SDL_CreateRGBSurface(0, static_cast<int>(logical.x), static_cast<int>(logical.y),
                                               f.BitsPerPixel, f.Rmask, f.Gmask, f.Bmask, f.Amask);
    raiseErrorUnless(buffer != nullptr, "cannot create frame buffer", "screen", __LINE__);
    adopt(buffer, true);
}

void Screen::flip() {
    if (isStretched())
        SDL_SoftStretch(surface, nullptr, displaySurface, nullptr);
    SDL_Flip(displaySurface);
}

void Screen::printInfo(std::ostream& out) const {
    out << surface->w << "*" << surface->h << "*" << static_cast<int>(surface->format->BitsPerPixel) << "\n";
}
