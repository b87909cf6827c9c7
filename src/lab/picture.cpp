/*
 * Turns the state of a game into pictures, in two ways. A snapshot is made by drawing the objects
 * onto a blank surface in the field's own format, then halving and saving it. A trail picture
 * gathers light over many turns in a float buffer: add must be called once after each turn, since
 * it joins an object's present centre to the one it stored the turn before, and save turns the
 * sums into bytes at the end. Each trail takes its colour from the mean of the object's image.
 */
#include "lab/picture.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "world/enemy.h"
#include "game.h"
#include "world/player.h"
#include "world/shot.h"
#include "media/surface.h"

std::unique_ptr<Surface> blankLike(const Surface& model, const Vector2& size) {
    const SDL_PixelFormat* f = model.sdl()->format;
    return std::make_unique<Surface>(size, f->BitsPerPixel, SDL_SWSURFACE, f->Rmask, f->Gmask, f->Bmask, 0);
}

Rgb imageColour(const Surface& image) {
    SDL_Surface* s = image.sdl();
    Rgb sum;
    int count = 0;
    // Without a lock the pixels cannot be read, and the colour stays black.
    if (SDL_LockSurface(s) != 0)
        return sum;
    const int bpp = s->format->BytesPerPixel;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            // Rows are stepped by pitch, not by width times bpp, because SDL may pad them.
            const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * bpp;
            Uint32 value = 0;
            if (bpp == 2)
                value = *reinterpret_cast<const Uint16*>(p);
            else if (bpp == 4)
                value = *reinterpret_cast<const Uint32*>(p);
            else
                continue;
            Uint8 r, g, b;
            SDL_GetRGB(value, s->format, &r, &g, &b);
            // The limits leave room for rounding, since a 16-bit pixel holds only 5 or 6 bits a
            // channel: 248, 0, 248 still counts as magenta.
            if (r > 240 && g < 16 && b > 240)
                continue;  // the transparent magenta
            sum.r += r / 255.0f;
            sum.g += g / 255.0f;
            sum.b += b / 255.0f;
            ++count;
        }
    SDL_UnlockSurface(s);
    // An image with no visible pixel would otherwise divide zero by zero.
    if (count > 0) {
        sum.r /= count;
        sum.g /= count;
        sum.b /= count;
    }
    return sum;
}

std::unique_ptr<Surface> drawField(Game& game) {
    Surface& field = game.drawingSurface();
    std::unique_ptr<Surface> picture = blankLike(field, field.getSize());
    picture->fillRect(Colors::black);
    auto draw = [&](const Charactor& c) {
        if (c.image != nullptr)
            picture->blit(*c.image, c.position);
    };
    for (const Shot* s : game.shots())
        draw(*s);
    for (const Enemy* e : game.enemies())
        draw(*e);
    if (game.getPlayer() != nullptr)
        draw(*game.getPlayer());
    return picture;
}

std::unique_ptr<Surface> halfSize(const Surface& picture) {
    const Vector2 size = picture.getSize();
    std::unique_ptr<Surface> half = blankLike(picture, Vector2(size.x / 2, size.y / 2));
    SDL_Rect from{0, 0, static_cast<Uint16>(size.x), static_cast<Uint16>(size.y)};
    SDL_Rect to{0, 0, static_cast<Uint16>(size.x / 2), static_cast<Uint16>(size.y / 2)};
    // SDL_SoftStretch needs both surfaces in the same format, which blankLike ensures.
    if (SDL_SoftStretch(picture.sdl(), &from, half->sdl(), &to) != 0)
        throw std::runtime_error(std::string("cannot shrink the picture: ") + SDL_GetError());
    return half;
}

void saveBmp(const Surface& picture, const std::string& path) {
    if (SDL_SaveBMP(picture.sdl(), path.c_str()) != 0)
        throw std::runtime_error(path + ": cannot write the picture: " + SDL_GetError());
}

TrailPicture::TrailPicture(const Vector2& fieldSize)
    : width(static_cast<int>(fieldSize.x)), height(static_cast<int>(fieldSize.y)),
      light(static_cast<std::size_t>(width * height * 3), 0.0f) {}

// A path is drawn as the segment from where each object was a turn ago, so
// fast bullets leave lines, not dotted tracks. Objects are known by address
// from one turn to the next; an address freed and reused at once could join
// two objects, so only short steps are drawn.
void TrailPicture::add(Game& game) {
    // Light added by one pass. A full channel reaches 1.2 after four passes and is cut to 1 on
    // saving.
    constexpr float kFaint = 0.3f;
    constexpr double kLongestStep = 24.0;
    std::map<const Charactor*, Vector2> now;
    auto plot = [&](int x, int y, const Rgb& colour) {
        // Objects may be partly or wholly outside the field; without this test the index would
        // leave the buffer.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        float* p = &light[static_cast<std::size_t>((y * width + x) * 3)];
        p[0] += colour.r * kFaint;
        p[1] += colour.g * kFaint;
        p[2] += colour.b * kFaint;
    };
    auto trace = [&](const Charactor& c) {
        if (c.image == nullptr)
            return;
        auto known = colours.find(c.image);
        // The image is scanned only the first time it is met; later objects with the same image
        // find its colour here.
        if (known == colours.end())
            known = colours.emplace(c.image, imageColour(*c.image)).first;
        const Rgb& colour = known->second;
        now[&c] = c.center();
        Vector2 from = c.center();
        auto last = previous.find(&c);
        // A new object, or one that seems to have jumped more than 24 pixels, keeps from at its
        // own centre and lights a single dot.
        if (last != previous.end() && (last->second - c.center()).length() <= kLongestStep)
            from = last->second;
        const Vector2 d = c.center() - from;
        // One step per pixel along the longer axis, and at least one so that the division below is
        // defined. From (10,10) to (14,12) there are 4 steps, lighting (10,10), (11,10), (12,11)
        // and (13,11).
        const int steps = std::max(1, static_cast<int>(std::max(std::fabs(d.x), std::fabs(d.y))));
        // The far end belongs to the next segment, so every point is lit once.
        for (int i = 0; i < steps; ++i) {
            const Vector2 p = from + d * (static_cast<double>(i) / steps);
            plot(static_cast<int>(p.x), static_cast<int>(p.y), colour);
        }
    };
    for (const Shot* s : game.shots())
        trace(*s);
    for (const Enemy* e : game.enemies())
        trace(*e);
    if (game.getPlayer() != nullptr)
        trace(*game.getPlayer());
    // Replaced only after every object is traced, since trace reads the old centres. Objects that
    // have gone drop out here.
    previous = std::move(now);
}

void TrailPicture::save(const std::string& path) const {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    if (s == nullptr)
        throw std::runtime_error(path + ": cannot make the picture: " + SDL_GetError());
    SDL_LockSurface(s);
    for (int y = 0; y < height; ++y) {
        Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < width; ++x) {
            const float* p = &light[static_cast<std::size_t>((y * width + x) * 3)];
            // Sums above 1 are cut before the cast, as they would not fit a byte. Adding 0.5
            // rounds to nearest: 0.5 becomes 128.
            for (int i = 0; i < 3; ++i)
                row[x * 3 + i] = static_cast<Uint8>(std::min(1.0f, p[i]) * 255.0f + 0.5f);
        }
    }
    SDL_UnlockSurface(s);
    // The result is kept so that the surface is freed before a failure throws.
    const int failed = SDL_SaveBMP(s, path.c_str());
    SDL_FreeSurface(s);
    if (failed != 0)
        throw std::runtime_error(path + ": cannot write the picture: " + SDL_GetError());
}
