#pragma once
// A drawable 16-bit image: a loaded BMP, a private buffer, or a view onto a
// rectangle of another surface. Owns its SDL surface except where SDL owns
// it (the display); a view owns only its header, never the viewed pixels.

#include <SDL/SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/vector2.h"

struct BitmapFont;

// A playfield coordinate as SDL's 16-bit one, truncated toward zero like a
// cast; values SDL cannot hold are pinned to its range and NaN reads as 0,
// since a cast of either would be undefined. Every object drawn asks it
// twice a turn: inline.
inline Sint16 pixelCoordinate(double v) {
    if (!(v > -32768.0))
        return v != v ? 0 : -32768;
    if (!(v < 32767.0))
        return 32767;
    return static_cast<Sint16>(v);
}

// An SDL rectangle built from a corner and either a size or the opposite
// corner (inclusive), as the size flag says.
struct Rect {
    Sint16 x = 0;
    Sint16 y = 0;
    Uint16 w = 0;
    Uint16 h = 0;

    Rect() = default;
    constexpr Rect(int x1, int y1, int x2OrWidth, int y2OrHeight, bool isSize)
        : x(static_cast<Sint16>(x1)), y(static_cast<Sint16>(y1)),
          w(static_cast<Uint16>(isSize ? x2OrWidth : x2OrWidth - x1 + 1)),
          h(static_cast<Uint16>(isSize ? y2OrHeight : y2OrHeight - y1 + 1)) {}
    Rect(const Vector2& first, const Vector2& secondOrSize, bool isSize);
    SDL_Rect sdl() const { return SDL_Rect{x, y, w, h}; }
};

// Large-layout rectangles (x, y, width, height).
inline constexpr Rect playfieldRect(10, 10, 300, 400, true);
inline constexpr Rect upperPanelRect(321, 8, 272, 107, true);
inline constexpr Rect middlePanelRect(321, 121, 272, 107, true);
inline constexpr Rect lowerLeftPanelRect(321, 234, 156, 208, true);
inline constexpr Rect lowerRightPanelRect(484, 234, 108, 208, true);
inline constexpr Rect messageBarRect(8, 417, 304, 25, true);

namespace Colors {
constexpr SDL_Color white{255, 255, 255, 0};
constexpr SDL_Color black{0, 0, 0, 0};
constexpr SDL_Color grey{127, 127, 127, 0};
constexpr SDL_Color red{255, 0, 0, 0};
constexpr SDL_Color orange{255, 127, 0, 0};
constexpr SDL_Color yellow{255, 255, 0, 0};
constexpr SDL_Color green{0, 255, 0, 0};
constexpr SDL_Color blue{0, 0, 255, 0};
constexpr SDL_Color magenta{255, 0, 255, 0};  // transparent colour of the bullet images
}  // namespace Colors

// A colour-keyed image taken apart for fast drawing: per row, the runs of
// pixels that are not transparent, in the image's own 16-bit format. The
// moving objects are drawn and erased tens of thousands of times a turn, and
// SDL's blit and fill cost more in setting up each call than in copying a
// few dozen pixels; these loops only clip and copy. Built by its Surface.
class SpriteSpans {
public:
    // From a 16-bit image (returns none for any other depth); the colour key,
    // when the image has one, is what stays transparent.
    static std::unique_ptr<SpriteSpans> build(SDL_Surface* image);

    // Whether these loops can write to the target: unlocked 16-bit pixels in
    // exactly the image's format. Otherwise SDL must do it.
    bool canDrawOn(const SDL_Surface* target) const;
    // As SDL_BlitSurface of the whole image with its corner at (x, y),
    // clipped to the target's clip rectangle.
    void draw(SDL_Surface* target, int x, int y) const;
    // As SDL_FillRect of the image-sized box at (x, y) with black.
    void erase(SDL_Surface* target, int x, int y) const;

private:
    struct Run {
        int row;
        int first;   // column of the run's first pixel
        int length;  // pixels
    };
    int width = 0;
    int height = 0;
    Uint32 rmask = 0, gmask = 0, bmask = 0, amask = 0;
    Uint16 black = 0;
    std::vector<Uint16> pixels;  // width x height, row by row
    std::vector<Run> runs;       // row by row, left to right
};

// Why the BMP file cannot be used as an image, in the words of the system
// or of SDL ("No such file or directory", "File is not a Windows BMP
// file"); none when it can.
std::optional<std::string> imageProblem(const std::string& bmpPath);

class Surface {
public:
    explicit Surface(const std::string& bmpPath);  // raises path + " not found"
    Surface(Surface& viewed, const Rect& area);     // viewed must outlive the view
    Surface(const Vector2& size, int depth, Uint32 flags,
            Uint32 rmask = 0, Uint32 gmask = 0, Uint32 bmask = 0, Uint32 amask = 0);
    virtual ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    virtual Vector2 getSize() const { return size; }
    SDL_Surface* sdl() const { return surface; }  // not owned by the caller

    void blit(const Surface& source);
    void blit(const Surface& source, const Rect& sourceArea, const Vector2& target);
    void blit(const Surface& source, const Vector2& target);
    void blitFile(const std::string& bmpPath, const Vector2& target);
    void fillRect(const SDL_Color& colour);
    void fillRect(const Rect& area, const SDL_Color& colour);
    void drawVerticalLine(int x, int y1, int y2, const SDL_Color& colour);
    void drawHorizontalLine(int x1, int x2, int y, const SDL_Color& colour);
    void drawFrame(int x1, int y1, int x2, int y2, const SDL_Color& colour);
    void drawLine(Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, const SDL_Color& colour);
    void setColorKey(const SDL_Color& colour);
    // Gives the pixels the display's own format, once, where they differ: an
    // image whose pixels are copied as they are (a sprite's spans) would
    // otherwise show its colours in the wrong layout. Before setColorKey.
    void convertToDisplayFormat();
    // Takes the image apart for drawSprite and eraseSprite; again after its
    // pixels or colour key change.
    void prepareSprite();
    // The moving objects' blit and erase: as blit(image, position) and as
    // filling the image-sized box at the truncated position with black, but
    // with the image's spans when it has them and this surface takes them.
    void drawSprite(const Surface& image, const Vector2& position) {
        drawSpriteAt(image, pixelCoordinate(position.x), pixelCoordinate(position.y));
    }
    void eraseSprite(const Surface& image, const Vector2& position) {
        eraseSpriteAt(image, pixelCoordinate(position.x), pixelCoordinate(position.y));
    }
    // The same with the corner already in whole pixels.
    void drawSpriteAt(const Surface& image, Sint16 x, Sint16 y);
    void eraseSpriteAt(const Surface& image, Sint16 x, Sint16 y);
    const SpriteSpans* spriteSpans() const { return sprite.get(); }  // none until prepareSprite
    void drawText(const char* text, const Vector2& position, const SDL_Color& colour);
    void drawText(const std::string& text, const Vector2& position, const SDL_Color& colour) {
        drawText(text.c_str(), position, colour);
    }

    // The font the text on this surface is drawn in (not owned); a view
    // takes its surface's as it is made. Without one text draws nothing and
    // measures nothing.
    void setFont(const BitmapFont* f) { font = f; }
    const BitmapFont* textFont() const { return font; }
    int textWidth(const char* text) const;
    int charWidth() const;
    int charHeight() const;

protected:
    Surface() = default;  // no pixels yet: the screen before its mode is set
    void adopt(SDL_Surface* s, bool owned);
    void release();

    SDL_Surface* surface = nullptr;
    bool ownsSurface = false;  // false for the display surface, which SDL owns
    Vector2 size;
    std::unique_ptr<SpriteSpans> sprite;  // none until prepareSprite

private:
    const BitmapFont* font = nullptr;  // not owned
};

// The display is RGB565 on X11 and RGB555 on Windows, so green has 64 levels
// on one and 32 on the other. Every colour the game draws, and every pixel of
// an image it loads, keeps to the 32 levels a channel both show alike (each
// kept level spread over the full byte), so that the same frame is the same
// picture on either system.
SDL_Color sharedColour(const SDL_Color& colour);
Uint32 mapColour(SDL_Surface* target, const SDL_Color& colour);
void useSharedColours(SDL_Surface* image);
