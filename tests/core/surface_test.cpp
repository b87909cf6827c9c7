#include "media/surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>
#include <sstream>
#include <tuple>

#include "media/screen.h"

namespace {

class SdlVideo : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError(); }
};

using Pixels = std::set<std::pair<int, int>>;

Uint16 pixelAt(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

Pixels inkOf(Surface& s) {
    Pixels ink;
    for (int y = 0; y < s.sdl()->h; ++y)
        for (int x = 0; x < s.sdl()->w; ++x)
            if (pixelAt(s.sdl(), x, y) != 0)
                ink.insert({x, y});
    return ink;
}

Surface blank(int w, int h) {
    return Surface(Vector2(w, h), 16, 0);
}

TEST(Rect, BothForms) {
    for (const Rect& r : {Rect(10, 10, 300, 400, true), Rect(10, 10, 309, 409, false),
                          Rect(Vector2(10.9, 10.2), Vector2(300.7, 400.1), true)}) {
        EXPECT_EQ(10, r.x);
        EXPECT_EQ(10, r.y);
        EXPECT_EQ(300, r.w);
        EXPECT_EQ(400, r.h);
    }
}

TEST_F(SdlVideo, LinesAndFrames) {
    struct Case {
        int x1, y1, x2, y2;
        Pixels ink;
    } cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {-10, 0, -2, 5, {}},                               // entirely left of the surface
        {6, 2, 12, 2, {{6, 2}, {7, 2}}},                   // right end clamped to the edge
        {1, 1, 1, 4, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {3, 3, 1, 1, {{3, 3}, {2, 2}, {1, 1}}},            // drawn backwards
    };
    for (const auto& c : cases) {
        Surface s = blank(8, 6);
        s.fillRect(Colors::black);
        s.drawLine(c.x1, c.y1, c.x2, c.y2, Colors::white);
        EXPECT_EQ(c.ink, inkOf(s)) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }

    Surface dot = blank(8, 6);
    dot.fillRect(Colors::black);
    dot.drawFrame(2, 3, 2, 3, Colors::white);
    EXPECT_EQ(Pixels({{2, 3}}), inkOf(dot));

    Surface up = blank(8, 6), down = blank(8, 6);
    up.fillRect(Colors::black);
    down.fillRect(Colors::black);
    up.drawVerticalLine(4, 5, 1, Colors::white);
    down.drawVerticalLine(4, 1, 5, Colors::white);
    EXPECT_EQ(inkOf(down), inkOf(up));
    EXPECT_EQ(5u, inkOf(up).size());

    Surface frame = blank(8, 6);
    frame.fillRect(Colors::black);
    frame.drawFrame(1, 1, 4, 3, Colors::white);
    EXPECT_EQ(10u, inkOf(frame).size());
}

TEST_F(SdlVideo, ViewDrawsIntoTheViewedSurface) {
    Surface base = blank(40, 30);
    base.fillRect(Colors::black);
    Surface view(base, Rect(10, 5, 20, 10, true));
    EXPECT_EQ(Vector2(20, 10), view.getSize());
    view.fillRect(Rect(0, 0, 1, 1, true), Colors::white);
    EXPECT_EQ(Pixels({{10, 5}}), inkOf(base));
}

// What the X display (RGB565) holds for a pixel of a 16-bit surface. Wine
// sends the pixels of an RGB555 window there widening each 5-bit green by
// its top bit, as SDL expands nothing: the same value must come out for
// either format.
std::tuple<int, int, int> onX(SDL_Surface* s, Uint32 pixel) {
    const SDL_PixelFormat& f = *s->format;
    const int r = static_cast<int>((pixel & f.Rmask) >> f.Rshift);
    int g = static_cast<int>((pixel & f.Gmask) >> f.Gshift);
    const int b = static_cast<int>((pixel & f.Bmask) >> f.Bshift);
    if (f.Gloss == 3)
        g = (g << 1) | (g >> 4);
    return {r, g, b};
}

Surface rgb555(int w, int h) { return Surface(Vector2(w, h), 16, 0, 0x7C00, 0x03E0, 0x001F); }

TEST_F(SdlVideo, EveryColourLooksTheSameOnBothDisplays) {
    Surface x11 = blank(1, 1), windows = rgb555(1, 1);
    for (const SDL_Color& c : {Colors::grey, Colors::orange, Colors::white, SDL_Color{0x6B, 0x86, 0xFF, 0},
                               SDL_Color{1, 2, 3, 0}, SDL_Color{200, 100, 50, 0}, SDL_Color{0x7B, 0x7D, 0x7B, 0}}) {
        EXPECT_EQ(onX(x11.sdl(), mapColour(x11.sdl(), c)), onX(windows.sdl(), mapColour(windows.sdl(), c)))
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// A loaded image keeps to the same levels (the loader passes every image
// through useSharedColours): its pixels look alike when SDL copies them onto
// either display, and the transparent magenta stays what it was.
TEST_F(SdlVideo, LoadedImagesKeepToTheSharedLevels) {
    Surface image = blank(2, 1);
    // Green 31 of 63: its low bit is not its high bit, which RGB555 cannot show.
    reinterpret_cast<Uint16*>(image.sdl()->pixels)[0] = (10 << 11) | (31 << 5) | 20;
    reinterpret_cast<Uint16*>(image.sdl()->pixels)[1] = 0xF81F;
    useSharedColours(image.sdl());
    Surface windows = rgb555(2, 1);
    windows.blit(image);
    for (int x = 0; x < 2; ++x)
        EXPECT_EQ(onX(image.sdl(), pixelAt(image.sdl(), x, 0)), onX(windows.sdl(), pixelAt(windows.sdl(), x, 0)))
            << x;
    EXPECT_EQ(0xF81F, pixelAt(image.sdl(), 1, 0));
}

// Surfaces whose pixels are copied as they are (views, the stretch buffer,
// sprites' images) must read them in the format of what they copy into.
TEST_F(SdlVideo, CopiedSurfacesTakeTheFormatTheyCopyInto) {
    Surface base = rgb555(40, 30);
    Surface view(base, Rect(10, 5, 20, 10, true));
    for (Uint32 SDL_PixelFormat::*mask : {&SDL_PixelFormat::Rmask, &SDL_PixelFormat::Gmask, &SDL_PixelFormat::Bmask})
        EXPECT_EQ(base.sdl()->format->*mask, view.sdl()->format->*mask);

    Screen screen;
    testing::internal::CaptureStdout();
    screen.setVideoMode(800, 600, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(screen.isStretched());
    for (Uint32 SDL_PixelFormat::*mask : {&SDL_PixelFormat::Rmask, &SDL_PixelFormat::Gmask, &SDL_PixelFormat::Bmask})
        EXPECT_EQ(screen.display()->format->*mask, screen.sdl()->format->*mask);

    Surface image = rgb555(1, 1);
    image.fillRect(SDL_Color{0x6B, 0x86, 0xFF, 0});
    image.convertToDisplayFormat();
    EXPECT_EQ(screen.display()->format->Gmask, image.sdl()->format->Gmask);
    Uint8 r, g, b;
    SDL_GetRGB(pixelAt(image.sdl(), 0, 0), image.sdl()->format, &r, &g, &b);
    const SDL_Color expected = sharedColour(SDL_Color{0x6B, 0x86, 0xFF, 0});
    EXPECT_EQ(std::make_tuple(expected.r >> 3, expected.g >> 3, expected.b >> 3), std::make_tuple(r >> 3, g >> 3, b >> 3));
}

TEST_F(SdlVideo, MissingBitmapNamesThePath) {
    try {
        Surface s("bmp/nothing/here.bmp");
        FAIL();
    } catch (const std::runtime_error& e) {
        std::string text = e.what();
        EXPECT_EQ(0u, text.find("surface:"));
        EXPECT_NE(std::string::npos, text.find(": bmp/nothing/here.bmp not found\n"));
    }
}

TEST_F(SdlVideo, ScreenFrameBufferFollowsTheDisplayAspect) {
    Screen screen;
    struct Case { int w, h, bufferW, bufferH; bool stretched; } cases[] = {
        {300, 400, 300, 400, false}, {600, 450, 600, 450, false}, {600, 800, 300, 400, true},
        {800, 600, 600, 450, true},  {500, 500, 300, 400, true},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        screen.setVideoMode(c.w, c.h, 0);
        EXPECT_EQ("screen resized (" + std::to_string(c.w) + ", " + std::to_string(c.h) + ")\n",
                  testing::internal::GetCapturedStdout());
        EXPECT_EQ(Vector2(c.bufferW, c.bufferH), screen.getSize());
        EXPECT_EQ(c.stretched, screen.isStretched());
        EXPECT_EQ(16, screen.sdl()->format->BitsPerPixel);
        std::ostringstream info;
        screen.printInfo(info);
        EXPECT_EQ(std::to_string(c.bufferW) + "*" + std::to_string(c.bufferH) + "*16\n", info.str());
    }
    // Stretching 300 x 400 onto 600 x 800 doubles each pixel.
    screen.setVideoMode(600, 800, 0);
    screen.fillRect(Colors::black);
    screen.fillRect(Rect(1, 1, 1, 1, true), Colors::red);
    screen.flip();
    SDL_Surface* display = screen.display();
    Uint16 red = static_cast<Uint16>(SDL_MapRGB(display->format, 255, 0, 0));
    EXPECT_EQ(red, pixelAt(display, 2, 2));
    EXPECT_EQ(red, pixelAt(display, 3, 3));
    EXPECT_EQ(0, pixelAt(display, 4, 4));
    EXPECT_EQ(0, pixelAt(display, 1, 1));
}

// Every pixel of the surface set from its place.
template <class Value>
void fillBy(SDL_Surface* s, Value value) {
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] = static_cast<Uint16>(value(x, y));
}

// SDL's nearest-pixel stretch of the screen's frame buffer onto a surface
// of the display's size.
SDL_Surface* sdlStretchOf(Screen& screen) {
    const SDL_PixelFormat& f = *screen.display()->format;
    SDL_Surface* stretched =
        SDL_CreateRGBSurface(0, screen.display()->w, screen.display()->h, 16, f.Rmask, f.Gmask, f.Bmask, f.Amask);
    if (stretched != nullptr && SDL_SoftStretch(screen.sdl(), nullptr, stretched, nullptr) != 0)
        ADD_FAILURE() << SDL_GetError();
    return stretched;
}

// The screen's own stretch shows what SDL's nearest-pixel stretch shows,
// pixel for pixel, at sizes that stretch evenly, unevenly, and shrink; a
// frame presented only in part shows the new frame where its pixels come
// from the part, and the last frame elsewhere.
TEST_F(SdlVideo, StretchedDisplayShowsWhatSdlsStretchShows) {
    Screen screen;
    const std::pair<int, int> sizes[] = {{1024, 768}, {800, 600}, {1280, 1024}, {601, 451}, {400, 300},
                                         {600, 800}, {500, 500}, {299, 401}, {1920, 1080}};
    const Rect part(10, 10, 150, 200, true);
    for (const auto& [w, h] : sizes) {
        testing::internal::CaptureStdout();
        screen.setVideoMode(w, h, 0);
        testing::internal::GetCapturedStdout();
        // Which buffer column and row each display pixel shows, as SDL
        // stretches them.
        fillBy(screen.sdl(), [](int x, int) { return x; });
        SDL_Surface* columns = sdlStretchOf(screen);
        fillBy(screen.sdl(), [](int, int y) { return y; });
        SDL_Surface* rows = sdlStretchOf(screen);
        ASSERT_TRUE(columns != nullptr && rows != nullptr);

        fillBy(screen.sdl(), [](int x, int y) { return 0x1234 + 97 * x + 1013 * y; });
        screen.flip();
        SDL_Surface* last = sdlStretchOf(screen);
        fillBy(screen.sdl(), [](int x, int y) { return 0x4321 + 89 * x + 1009 * y; });
        SDL_Surface* next = sdlStretchOf(screen);
        ASSERT_TRUE(last != nullptr && next != nullptr);
        int wrongWhole = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrongWhole += pixelAt(last, x, y) != pixelAt(screen.display(), x, y);
        EXPECT_EQ(0, wrongWhole) << w << " x " << h;

        screen.flipArea(part);
        int wrongPart = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int column = pixelAt(columns, x, y), row = pixelAt(rows, x, y);
                const bool inPart =
                    column >= part.x && column < part.x + part.w && row >= part.y && row < part.y + part.h;
                wrongPart += pixelAt(inPart ? next : last, x, y) != pixelAt(screen.display(), x, y);
            }
        EXPECT_EQ(0, wrongPart) << w << " x " << h << ", presented in part";
        for (SDL_Surface* s : {columns, rows, last, next})
            SDL_FreeSurface(s);
    }
}

// A field to draw on in the image's own format, every pixel different, so a
// pixel written wrongly or not at all shows.
std::unique_ptr<Surface> patterned(const Surface& like, int w, int h) {
    const SDL_PixelFormat& f = *like.sdl()->format;
    auto s = std::make_unique<Surface>(Vector2(w, h), 16, 0, f.Rmask, f.Gmask, f.Bmask, f.Amask);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->sdl()->pixels) + y * s->sdl()->pitch)[x] =
                static_cast<Uint16>(0x1234 + 97 * x + 1013 * y);
    return s;
}

bool samePixels(Surface& a, Surface& b) {
    for (int y = 0; y < a.sdl()->h; ++y)
        for (int x = 0; x < a.sdl()->w; ++x)
            if (pixelAt(a.sdl(), x, y) != pixelAt(b.sdl(), x, y)) {
                ADD_FAILURE() << "pixel " << x << "," << y;
                return false;
            }
    return true;
}

// The six shipped bullet images, one with holes in its rows and a fully
// transparent row, which give rows of several runs and of none, and a wide
// one whose runs of 5 to 13 pixels take more than two pieces.
std::vector<std::unique_ptr<Surface>> spriteImages() {
    std::vector<std::unique_ptr<Surface>> images;
    for (const char* name : {"ball_r", "ball_g", "ball_wg", "ball_wr", "ball_w", "ball_wb"})
        images.push_back(std::make_unique<Surface>(std::string(TORVEX_SOURCE_DIR) + "/gamedata/tree/bmp/default/" + name + ".bmp"));
    const SDL_PixelFormat& f = *images[0]->sdl()->format;
    auto holes = std::make_unique<Surface>(Vector2(6, 5), 16, 0, f.Rmask, f.Gmask, f.Bmask, f.Amask);
    holes->fillRect(Colors::yellow);
    for (const Rect& gap : {Rect(1, 0, 1, 1, true), Rect(3, 0, 2, 1, true), Rect(0, 2, 6, 1, true),
                            Rect(0, 4, 1, 1, true), Rect(5, 4, 1, 1, true), Rect(2, 3, 2, 1, true)})
        holes->fillRect(gap, Colors::magenta);
    images.push_back(std::move(holes));
    auto wide = std::make_unique<Surface>(Vector2(13, 4), 16, 0, f.Rmask, f.Gmask, f.Bmask, f.Amask);
    wide->fillRect(Colors::green);
    for (const Rect& gap : {Rect(9, 1, 1, 1, true), Rect(8, 2, 1, 1, true), Rect(5, 3, 8, 1, true)})
        wide->fillRect(gap, Colors::magenta);
    images.push_back(std::move(wide));
    for (auto& image : images) {
        image->setColorKey(Colors::magenta);
        image->prepareSprite();
    }
    return images;
}

// The spans draw and erase exactly what SDL's colour-key blit and fill do,
// wherever the image lands: inside, cut by any edge, outside, at fractional
// and negative positions; on a surface and on a view into a larger one.
TEST_F(SdlVideo, SpritesDrawAndEraseAsSdlDoes) {
    const Vector2 positions[] = {{4, 3},     {0, 0},     {-3, 2},   {2, -4},   {27, 5},  {5, 17},
                                 {26.9, 16.9}, {-0.5, -0.7}, {-6.5, 1}, {-7, -7}, {30, 20}, {12.25, 9.75}};
    for (auto& image : spriteImages()) {
        ASSERT_NE(nullptr, image->spriteSpans());
        for (bool throughView : {false, true}) {
            for (const Vector2& at : positions) {
                auto byBaseSdl = patterned(*image, 40, 30);
                auto byBaseSpans = patterned(*image, 40, 30);
                Surface viewSdl(*byBaseSdl, Rect(6, 4, 30, 20, true));
                Surface viewSpans(*byBaseSpans, Rect(6, 4, 30, 20, true));
                Surface& bySdl = throughView ? viewSdl : *byBaseSdl;
                Surface& bySpans = throughView ? viewSpans : *byBaseSpans;
                ASSERT_TRUE(image->spriteSpans()->canDrawOn(bySpans.sdl()));
                SCOPED_TRACE(testing::Message() << "image " << image->getSize().x << "x" << image->getSize().y
                                                << " at " << at.x << "," << at.y << (throughView ? " in a view" : ""));
                bySdl.blit(*image, at);
                bySpans.drawSprite(*image, at);
                ASSERT_TRUE(samePixels(*byBaseSdl, *byBaseSpans));
                bySdl.fillRect(Rect(static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(image->getSize().x),
                                    static_cast<int>(image->getSize().y), true),
                               Colors::black);
                bySpans.eraseSprite(*image, at);
                ASSERT_TRUE(samePixels(*byBaseSdl, *byBaseSpans));
            }
        }
    }
}

// A target in another format is left to SDL, which converts; so is an image
// never taken apart.
TEST_F(SdlVideo, SpritesFallBackToSdlWhereSpansCannotDraw) {
    auto images = spriteImages();
    Surface& image = *images[4];
    Surface wide(Vector2(20, 20), 32, 0);
    EXPECT_FALSE(image.spriteSpans()->canDrawOn(wide.sdl()));
    Surface plain(std::string(TORVEX_SOURCE_DIR) + "/gamedata/tree/bmp/default/ball_w.bmp");
    plain.setColorKey(Colors::magenta);
    EXPECT_EQ(nullptr, plain.spriteSpans());
    for (Surface* source : {&image, &plain}) {
        Surface bySdl(Vector2(20, 20), 32, 0), bySprite(Vector2(20, 20), 32, 0);
        bySdl.fillRect(Colors::blue);
        bySprite.fillRect(Colors::blue);
        bySdl.blit(*source, Vector2(3, 4));
        bySprite.drawSprite(*source, Vector2(3, 4));
        bySdl.fillRect(Rect(10, 10, 7, 7, true), Colors::black);
        bySprite.eraseSprite(*source, Vector2(10.5, 10.5));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(reinterpret_cast<Uint32*>(static_cast<Uint8*>(bySdl.sdl()->pixels) + y * bySdl.sdl()->pitch)[x],
                          reinterpret_cast<Uint32*>(static_cast<Uint8*>(bySprite.sdl()->pixels) + y * bySprite.sdl()->pitch)[x])
                    << x << "," << y;
    }
}

}  // namespace
