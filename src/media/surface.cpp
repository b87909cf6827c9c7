#include "media/surface.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "media/font.h"
#include "util/error.h"
#include "util/regularfile.h"

namespace {

// SDL makes (and clears) the whole surface a header names before it reads
// a pixel, so a file of a few bytes in a stranger's skin could claim
// gigabytes. The game's images are small: the header is read first, and
// SDL only sees a file whose size and depth it handles.
constexpr long kMaxImageSide = 4096;
constexpr long kMaxImagePixels = 1L << 22;
// Four bytes a pixel at most, with room for the header and a palette.
constexpr std::uintmax_t kMaxImageFileBytes = std::uintmax_t{kMaxImagePixels} * 4 + (std::uintmax_t{1} << 20);

// SDL 1.2 also takes any bit depth and palette size the header names,
// which its blits then read past: only the depths of real BMP files pass,
// with no more colours than the depth has.
bool headerIsAcceptable(SDL_RWops* stream) {
    // A short file reads as zeros past its end, as SDL's own reads do.
    Uint8 header[50] = {};
    if (SDL_RWread(stream, header, 1, sizeof header) < 0 || SDL_RWseek(stream, 0, RW_SEEK_SET) != 0)
        return false;
    auto little = [&](int at, int bytes) {
        Uint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | header[at + i];
        return v;
    };
    const Uint32 infoSize = little(14, 4);
    long width, height;
    Uint32 depth;
    Uint32 colours = 0;  // of the palette; 0 for all that the depth has
    if (infoSize == 12) {  // the old core header: 16-bit sides
        width = static_cast<Sint16>(little(18, 2));
        height = static_cast<Sint16>(little(20, 2));
        depth = little(24, 2);
    } else {
        width = static_cast<Sint32>(little(18, 4));
        height = static_cast<Sint32>(little(22, 4));
        depth = little(28, 2);
        colours = little(46, 4);
    }
    // SDL writes as many palette entries as the header names into a
    // palette sized by the depth.
    if (depth <= 8 && colours > (1u << depth))
        return false;
    width = width < 0 ? -width : width;
    height = height < 0 ? -height : height;
    const bool knownDepth = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    return knownDepth && width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels;
}

// The image, or null and why it cannot be used: the system's words when
// the file does not open, SDL's when it is no image SDL reads; refused
// tells an image whose header the game turns down, or a name that leads to
// no plain file of an image's size, from one it cannot read.
SDL_Surface* readBMP(const std::string& path, std::string& why, bool& refused) {
    refused = false;
    FileCheck check;
    FilePtr opened = openRegularFile(path, kMaxImageFileBytes, check);
    if (opened == nullptr) {
        refused = check.refused();
        why = check.why;
        return nullptr;
    }
    std::FILE* file = opened.release();
    SDL_RWops* stream = SDL_RWFromFP(file, 1);
    if (stream == nullptr) {
        why = SDL_GetError();
        std::fclose(file);
        return nullptr;
    }
    if (!headerIsAcceptable(stream)) {
        SDL_RWclose(stream);
        refused = true;
        why = "not an image the game can use: larger than " + std::to_string(kMaxImageSide) + " x " +
              std::to_string(kMaxImageSide) + " pixels or " + std::to_string(kMaxImagePixels) +
              " in all, or of an unknown bit depth or palette";
        return nullptr;
    }
    SDL_Surface* image = SDL_LoadBMP_RW(stream, 1);
    if (image == nullptr)
        why = SDL_GetError();
    return image;
}

// An image SDL cannot read is reported as not found, as players have
// always seen it; only an image refused for its header says why.
SDL_Surface* loadBMP(const std::string& path) {
    std::string why;
    bool refused = false;
    SDL_Surface* image = readBMP(path, why, refused);
    if (refused)
        raiseError(path + ": " + why, "surface", __LINE__);
    if (image == nullptr)
        raiseError(path + " not found", "surface", __LINE__);
    useSharedColours(image);
    return image;
}

}  // namespace

Rect::Rect(const Vector2& first, const Vector2& secondOrSize, bool isSize)
    : Rect(pixelCoordinate(first.x), pixelCoordinate(first.y), pixelCoordinate(secondOrSize.x),
           pixelCoordinate(secondOrSize.y), isSize) {}

SDL_Color sharedColour(const SDL_Color& colour) {
    auto level = [](Uint8 v) { return static_cast<Uint8>((v & 0xF8) | (v >> 5)); };
    return SDL_Color{level(colour.r), level(colour.g), level(colour.b), 0};
}

Uint32 mapColour(SDL_Surface* target, const SDL_Color& colour) {
    const SDL_Color shared = sharedColour(colour);
    return SDL_MapRGB(target->format, shared.r, shared.g, shared.b);
}

void useSharedColours(SDL_Surface* image) {
    if (image->format->palette != nullptr) {
        SDL_Palette& palette = *image->format->palette;
        for (int i = 0; i < palette.ncolors; ++i)
            palette.colors[i] = sharedColour(palette.colors[i]);
        return;
    }
    const int bytes = image->format->BytesPerPixel;
    if (bytes != 2 && bytes != 4)
        return;
    if (SDL_LockSurface(image) != 0)
        return;
    for (int row = 0; row < image->h; ++row) {
        Uint8* line = static_cast<Uint8*>(image->pixels) + row * image->pitch;
        for (int column = 0; column < image->w; ++column) {
            Uint8* at = line + column * bytes;
            Uint32 pixel = 0;
            if (bytes == 2)
                pixel = *reinterpret_cast<Uint16*>(at);
            else
                std::memcpy(&pixel, at, 4);
            SDL_Color c;
            SDL_GetRGB(pixel, image->format, &c.r, &c.g, &c.b);
            pixel = mapColour(image, c);
            if (bytes == 2)
                *reinterpret_cast<Uint16*>(at) = static_cast<Uint16>(pixel);
            else
                std::memcpy(at, &pixel, 4);
        }
    }
    SDL_UnlockSurface(image);
}

Surface::Surface(const std::string& bmpPath) { adopt(loadBMP(bmpPath), true); }

std::optional<std::string> imageProblem(const std::string& bmpPath) {
    std::string why;
    bool refused = false;
    SDL_Surface* image = readBMP(bmpPath, why, refused);
    if (image == nullptr)
        return why.empty() ? std::string("cannot be read") : why;
    SDL_FreeSurface(image);
    return std::nullopt;
}

Surface::Surface(Surface& viewed, const Rect& area) : font(viewed.font) {
    SDL_Surface* base = viewed.surface;
    int bpp = base->format->BytesPerPixel;
    auto* pixels = static_cast<Uint8*>(base->pixels) + area.y * base->pitch + area.x * bpp;
    // The view is the viewed pixels, so it must read them in their own
    // format: zero masks would mean RGB565, which the Windows display is not.
    const SDL_PixelFormat& f = *base->format;
    SDL_Surface* view = SDL_CreateRGBSurfaceFrom(pixels, area.w, area.h, f.BitsPerPixel, base->pitch, f.Rmask,
                                                 f.Gmask, f.Bmask, f.Amask);
    raiseErrorUnless(view != nullptr, "Surface::Surface", "surface", __LINE__);
    adopt(view, true);
}

Surface::Surface(const Vector2& sz, int depth, Uint32 flags, Uint32 rmask, Uint32 gmask,
                 Uint32 bmask, Uint32 amask) {
    SDL_Surface* s = SDL_CreateRGBSurface(flags, static_cast<int>(sz.x), static_cast<int>(sz.y),
                                          depth, rmask, gmask, bmask, amask);
    raiseErrorUnless(s != nullptr, "Surface::Surface", "surface", __LINE__);
    adopt(s, true);
}

Surface::~Surface() { release(); }

void Surface::adopt(SDL_Surface* s, bool owned) {
    release();
    surface = s;
    ownsSurface = owned;
    size = s != nullptr ? Vector2(s->w, s->h) : Vector2();
}

void Surface::release() {
    if (ownsSurface && surface != nullptr)
        SDL_FreeSurface(surface);
    surface = nullptr;
    ownsSurface = false;
}

// Blits and fills run for every object every turn: the error text is only
// made once one has failed, since building it each time costs a heap
// allocation per call.
void Surface::blit(const Surface& source) {
    SDL_Rect to{0, 0, 0, 0};
    if (SDL_BlitSurface(source.surface, nullptr, surface, &to) != 0)
        raiseError("Surface::blit", "surface", __LINE__);
}

void Surface::blit(const Surface& source, const Rect& sourceArea, const Vector2& target) {
    SDL_Rect from = sourceArea.sdl();
    SDL_Rect to{pixelCoordinate(target.x), pixelCoordinate(target.y), 0, 0};
    if (SDL_BlitSurface(source.surface, &from, surface, &to) != 0)
        raiseError("Surface::blit", "surface", __LINE__);
}

void Surface::blit(const Surface& source, const Vector2& target) {
    SDL_Rect to{pixelCoordinate(target.x), pixelCoordinate(target.y), 0, 0};
    if (SDL_BlitSurface(source.surface, nullptr, surface, &to) != 0)
        raiseError("Surface::blit", "surface", __LINE__);
}

void Surface::blitFile(const std::string& bmpPath, const Vector2& target) {
    Surface image(bmpPath);
    blit(image, target);
}

void Surface::fillRect(const SDL_Color& colour) {
    if (SDL_FillRect(surface, nullptr, mapColour(surface, colour)) != 0)
        raiseError("Surface::fillRect", "surface", __LINE__);
}

void Surface::fillRect(const Rect& area, const SDL_Color& colour) {
    SDL_Rect r = area.sdl();
    if (SDL_FillRect(surface, &r, mapColour(surface, colour)) != 0)
        raiseError("Surface::fillRect", "surface", __LINE__);
}

void Surface::drawVerticalLine(int x, int y1, int y2, const SDL_Color& colour) {
    fillRect(Rect(x, std::min(y1, y2), x, std::max(y1, y2), false), colour);
}

void Surface::drawHorizontalLine(int x1, int x2, int y, const SDL_Color& colour) {
    fillRect(Rect(std::min(x1, x2), y, std::max(x1, x2), y, false), colour);
}

void Surface::drawFrame(int x1, int y1, int x2, int y2, const SDL_Color& colour) {
    drawHorizontalLine(x1, x2, y1, colour);
    drawHorizontalLine(x1, x2, y2, colour);
    drawVerticalLine(x1, y1, y2, colour);
    drawVerticalLine(x2, y1, y2, colour);
}

namespace {

template <class Pixel>
void putPixel(SDL_Surface* s, int x, int y, Uint32 value) {
    auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    reinterpret_cast<Pixel*>(row)[x] = static_cast<Pixel>(value);
}

}  // namespace

// Each end is clamped into the clip rectangle on its own, so a line that
// leaves it bends toward the edge instead of being cut.
void Surface::drawLine(Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, const SDL_Color& colour) {
    int bpp = surface->format->BytesPerPixel;
    if (bpp != 2 && bpp != 4)
        return;
    const SDL_Rect& clip = surface->clip_rect;
    int right = clip.x + clip.w - 1;
    int bottom = clip.y + clip.h - 1;
    if (x2 < clip.x || x1 > right || y2 < clip.y || y1 > bottom)
        return;
    // After the rejection test above, these one-sided clamps leave both ends
    // inside (a backwards line that survives it lies inside already).
    int ax = std::max<int>(x1, clip.x), bx = std::min<int>(x2, right);
    int ay = std::max<int>(y1, clip.y), by = std::min<int>(y2, bottom);

    int dx = bx - ax, dy = by - ay;
    int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    int countX = std::abs(dx) + 1, countY = std::abs(dy) + 1;
    Uint32 value = mapColour(surface, colour);

    bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    if (SDL_MUSTLOCK(surface) && !locked)
        return;
    bool xMajor = countX >= countY;
    int major = xMajor ? countX : countY, minor = xMajor ? countY : countX;
    int x = ax, y = ay, error = 0;
    for (int i = 0; i < major; ++i) {
        if (bpp == 2)
            putPixel<Uint16>(surface, x, y, value);
        else
            putPixel<Uint32>(surface, x, y, value);
        error += minor;
        if (error >= major) {
            error -= major;
            if (xMajor) y += sy; else x += sx;
        }
        if (xMajor) x += sx; else y += sy;
    }
    if (locked)
        SDL_UnlockSurface(surface);
}

void Surface::convertToDisplayFormat() {
    SDL_Surface* display = SDL_GetVideoSurface();
    if (surface == nullptr || display == nullptr)
        return;
    const SDL_PixelFormat& have = *surface->format;
    const SDL_PixelFormat& want = *display->format;
    if (have.BitsPerPixel == want.BitsPerPixel && have.Rmask == want.Rmask && have.Gmask == want.Gmask &&
        have.Bmask == want.Bmask)
        return;
    SDL_Surface* converted = SDL_ConvertSurface(surface, display->format, SDL_SWSURFACE);
    raiseErrorUnless(converted != nullptr, "Surface::convertToDisplayFormat", "surface", __LINE__);
    adopt(converted, true);
}

void Surface::setColorKey(const SDL_Color& colour) {
    raiseErrorUnless(SDL_SetColorKey(surface, SDL_SRCCOLORKEY | SDL_RLEACCEL, mapColour(surface, colour)) == 0,
                     "SurfacesetColorKey", "surface", __LINE__);
}

void Surface::prepareSprite() {
    sprite.reset();
    if (surface == nullptr)
        return;
    // Locking hands back the pixels of an image SDL has run-length encoded.
    if (SDL_LockSurface(surface) != 0)
        return;
    sprite = SpriteSpans::build(surface);
    SDL_UnlockSurface(surface);
}

void Surface::drawSpriteAt(const Surface& image, Sint16 x, Sint16 y) {
    if (image.sprite != nullptr && image.sprite->canDrawOn(surface))
        image.sprite->draw(surface, x, y);
    else
        blit(image, Vector2(x, y));
}

void Surface::eraseSpriteAt(const Surface& image, Sint16 x, Sint16 y) {
    if (image.sprite != nullptr && image.sprite->canDrawOn(surface))
        image.sprite->erase(surface, x, y);
    else
        fillRect(Rect(x, y, static_cast<int>(image.size.x), static_cast<int>(image.size.y), true), Colors::black);
}

std::unique_ptr<SpriteSpans> SpriteSpans::build(SDL_Surface* image) {
    const SDL_PixelFormat& format = *image->format;
    if (format.BytesPerPixel != 2 || image->pixels == nullptr)
        return nullptr;
    auto spans = std::make_unique<SpriteSpans>();
    spans->width = image->w;
    spans->height = image->h;
    spans->rmask = format.Rmask;
    spans->gmask = format.Gmask;
    spans->bmask = format.Bmask;
    spans->amask = format.Amask;
    spans->black = static_cast<Uint16>(SDL_MapRGB(image->format, 0, 0, 0));
    const bool keyed = (image->flags & SDL_SRCCOLORKEY) != 0;
    for (int row = 0; row < image->h; ++row) {
        const auto* line = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(image->pixels) + row * image->pitch);
        int runStart = -1;
        for (int column = 0; column <= image->w; ++column) {
            bool opaque = column < image->w && !(keyed && line[column] == format.colorkey);
            if (column < image->w)
                spans->pixels.push_back(line[column]);
            if (opaque && runStart < 0)
                runStart = column;
            if (!opaque && runStart >= 0) {
                spans->runs.push_back({row, runStart, column - runStart});
                runStart = -1;
            }
        }
    }
    return spans;
}

bool SpriteSpans::canDrawOn(const SDL_Surface* target) const {
    const SDL_PixelFormat& format = *target->format;
    return format.BytesPerPixel == 2 && format.Rmask == rmask && format.Gmask == gmask && format.Bmask == bmask &&
           format.Amask == amask &&
           !SDL_MUSTLOCK(target) && target->pixels != nullptr;
}

namespace {

// The part of [from, from + length) inside [low, high), as SDL clips.
bool clipSpan(int& from, int& length, int low, int high) {
    int end = std::min(from + length, high);
    from = std::max(from, low);
    length = end - from;
    return length > 0;
}

Uint16* rowOf(SDL_Surface* target, int y) {
    return reinterpret_cast<Uint16*>(static_cast<Uint8*>(target->pixels) + y * target->pitch);
}

// A run is a handful of pixels, and a store that misses the cache is what
// drawing waits on: a run is moved in pieces of four pixels (eight bytes),
// the last piece overlapping the one before rather than falling into
// smaller ones, so that seven pixels take two stores, not three. Writing a
// pixel twice with the same value changes nothing. Inline by force: a call
// per run would cost more than the run.
inline __attribute__((always_inline)) void copyPixels(Uint16* to, const Uint16* from, int n) {
    if (n >= 4) {
        for (int i = 0; i < n - 4; i += 4)
            std::memcpy(to + i, from + i, 8);
        std::memcpy(to + n - 4, from + n - 4, 8);
    } else if (n >= 2) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 2, from + n - 2, 4);
    } else if (n == 1) {
        *to = *from;
    }
}

inline __attribute__((always_inline)) void fillPixels(Uint16* to, Uint16 value, int n) {
    const Uint32 two = value * 0x10001u;
    const Uint64 four = two * 0x100000001ull;
    if (n >= 4) {
        for (int i = 0; i < n - 4; i += 4)
            std::memcpy(to + i, &four, 8);
        std::memcpy(to + n - 4, &four, 8);
    } else if (n >= 2) {
        std::memcpy(to, &two, 4);
        std::memcpy(to + n - 2, &two, 4);
    } else if (n == 1) {
        *to = value;
    }
}

}  // namespace

// Most objects lie wholly inside the field: those skip clipping run by run.
void SpriteSpans::draw(SDL_Surface* target, int x, int y) const {
    const SDL_Rect& clip = target->clip_rect;
    if (x >= clip.x && y >= clip.y && x + width <= clip.x + clip.w && y + height <= clip.y + clip.h) {
        auto* corner = static_cast<Uint8*>(target->pixels) + y * target->pitch + x * 2;
        for (const Run& run : runs)
            copyPixels(reinterpret_cast<Uint16*>(corner + run.row * target->pitch) + run.first,
                       &pixels[static_cast<std::size_t>(run.row * width + run.first)], run.length);
        return;
    }
    int top = y, rows = height;
    if (!clipSpan(top, rows, clip.y, clip.y + clip.h))
        return;
    for (const Run& run : runs) {
        int ty = y + run.row;
        if (ty < top || ty >= top + rows)
            continue;
        int tx = x + run.first, length = run.length;
        if (!clipSpan(tx, length, clip.x, clip.x + clip.w))
            continue;
        copyPixels(rowOf(target, ty) + tx, &pixels[static_cast<std::size_t>(run.row * width + (tx - x))], length);
    }
}

void SpriteSpans::erase(SDL_Surface* target, int x, int y) const {
    const SDL_Rect& clip = target->clip_rect;
    int top = y, rows = height, left = x, columns = width;
    if (!clipSpan(top, rows, clip.y, clip.y + clip.h) || !clipSpan(left, columns, clip.x, clip.x + clip.w))
        return;
    for (int ty = top; ty < top + rows; ++ty)
        fillPixels(rowOf(target, ty) + left, black, columns);
}

void Surface::drawText(const char* text, const Vector2& position, const SDL_Color& colour) {
    if (font != nullptr)
        drawString(*font, static_cast<int>(position.x), static_cast<int>(position.y), surface, text, colour);
}

int Surface::textWidth(const char* text) const { return font != nullptr ? stringWidth(*font, text) : 0; }
int Surface::charWidth() const { return font != nullptr ? font->halfWidth : 0; }
int Surface::charHeight() const { return font != nullptr ? font->height : 0; }
