#pragma once
// The display, owned by the game and handed by reference to what draws on
// it. SDL 1.2 has one display per process, so one Screen at a time opens it;
// nothing else here is shared, and a test makes its own. Its Surface part is
// the frame buffer the game draws in: the display surface itself when the
// display has a logical size (300 x 400 or 600 x 450), otherwise a private
// buffer of the logical size that flip() stretches onto the display.

#include <iosfwd>
#include <vector>

#include "media/surface.h"

class Screen : public Surface {
public:
    Screen() = default;
    ~Screen() override = default;

    // Opens the display at w x h, 16 bits per pixel; flags 0 or SDL_FULLSCREEN.
    void setVideoMode(int width, int height, Uint32 flags);
    void flip();
    // Presents only this rectangle of the frame (frame buffer pixels): the
    // rest of the display keeps what it last showed.
    void flipArea(const Rect& area);
    void printInfo(std::ostream& out) const;

    SDL_Surface* display() const { return displaySurface; }  // owned by SDL
    bool isStretched() const { return surface != displaySurface; }

    // Which logical size a display of this size draws in.
    static Vector2 logicalSizeFor(int width, int height);

private:
    // The display rows [top, bottom) and columns [left, right) from the
    // frame buffer pixels they show.
    void stretchOntoDisplay(std::size_t top, std::size_t bottom, std::size_t left, std::size_t right);

    SDL_Surface* displaySurface = nullptr;  // owned by SDL
    // For a stretched display: the frame buffer's column that each display
    // column shows, and its row that each display row shows.
    std::vector<int> stretchColumns;
    std::vector<int> stretchRows;
};
