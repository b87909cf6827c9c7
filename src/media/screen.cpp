#include "media/screen.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "util/error.h"

namespace {

// Which of `from` pixels each of `to` pixels shows, picked as SDL's
// nearest-pixel stretch picks them: a 16.16 fixed-point walk that takes the
// next source pixel each time the position passes a whole one. The same
// picture as SDL's stretch, pixel for pixel, so a window looks the same
// whichever draws it.
std::vector<int> nearestPixels(int from, int to) {
    std::vector<int> shown(static_cast<std::size_t>(to));
    const int step = (from << 16) / to;
    int position = 0x10000;
    int next = 0;
    int current = 0;
    for (int& pixel : shown) {
        while (position >= 0x10000) {
            current = next++;
            position -= 0x10000;
        }
        pixel = current;
        position += step;
    }
    return shown;
}

}  // namespace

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
    stretchColumns.clear();
    stretchRows.clear();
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
    stretchColumns = nearestPixels(buffer->w, displaySurface->w);
    stretchRows = nearestPixels(buffer->h, displaySurface->h);
}

void Screen::flip() {
    if (isStretched())
        stretchOntoDisplay(0, stretchRows.size(), 0, stretchColumns.size());
    SDL_Flip(displaySurface);
}

// The display pixels that show the area are those whose source lies in it:
// the sources only grow along a row and down a column, so they are one
// rectangle of the display.
void Screen::flipArea(const Rect& area) {
    if (!isStretched()) {
        SDL_UpdateRect(displaySurface, area.x, area.y, area.w, area.h);
        return;
    }
    auto shownRange = [](const std::vector<int>& sources, int first, int size) {
        const auto begin = std::lower_bound(sources.begin(), sources.end(), first);
        const auto end = std::lower_bound(begin, sources.end(), first + size);
        return std::make_pair(static_cast<std::size_t>(begin - sources.begin()),
                              static_cast<std::size_t>(end - sources.begin()));
    };
    const auto [top, bottom] = shownRange(stretchRows, area.y, area.h);
    const auto [left, right] = shownRange(stretchColumns, area.x, area.w);
    if (top == bottom || left == right)
        return;
    stretchOntoDisplay(top, bottom, left, right);
    SDL_UpdateRect(displaySurface, static_cast<Sint32>(left), static_cast<Sint32>(top), static_cast<Uint32>(right - left),
                   static_cast<Uint32>(bottom - top));
}

// SDL's stretch works out every pixel's source again, row by row, and costs
// a large window most of a millisecond a frame; here the sources are looked
// up, and a display row that shows the same buffer row as the one above is
// copied from it whole.
void Screen::stretchOntoDisplay(std::size_t top, std::size_t bottom, std::size_t left, std::size_t right) {
    if (displaySurface->format->BytesPerPixel != 2 || surface->format->BytesPerPixel != 2) {
        SDL_SoftStretch(surface, nullptr, displaySurface, nullptr);
        return;
    }
    const bool locked = SDL_MUSTLOCK(displaySurface);
    if (locked && SDL_LockSurface(displaySurface) != 0)
        return;
    const auto* from = static_cast<const Uint8*>(surface->pixels);
    auto* to = static_cast<Uint8*>(displaySurface->pixels);
    const std::size_t rowBytes = (right - left) * sizeof(Uint16);
    for (std::size_t y = top; y < bottom; ++y) {
        auto* pixels = reinterpret_cast<Uint16*>(to + y * displaySurface->pitch) + left;
        if (y > top && stretchRows[y] == stretchRows[y - 1]) {
            std::memcpy(pixels, reinterpret_cast<const Uint8*>(pixels) - displaySurface->pitch, rowBytes);
            continue;
        }
        const auto* source = reinterpret_cast<const Uint16*>(from + stretchRows[y] * surface->pitch);
        for (std::size_t x = left; x < right; ++x)
            *pixels++ = source[stretchColumns[x]];
    }
    if (locked)
        SDL_UnlockSurface(displaySurface);
}

void Screen::printInfo(std::ostream& out) const {
    out << surface->w << "*" << surface->h << "*" << static_cast<int>(surface->format->BitsPerPixel) << "\n";
}
