#pragma once
// Shared by the font tests: writing font files into the scratch folder and
// reading 16-bit pixels back.

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "media/font.h"
#include "fontconv.h"

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

inline SurfacePtr makeSurface(int w, int h, int bits = 16) {
    SurfacePtr s(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bits, 0, 0, 0, 0));
    if (s) {
        SDL_FillRect(s.get(), nullptr, 0);
    }
    return s;
}

inline Uint16 pixel16(const SDL_Surface* s, int x, int y) {
    return *reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch +
                                            x * 2);
}

inline int inkCount(const SDL_Surface* s) {
    int n = 0;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            n += pixel16(s, x, y) != 0;
        }
    }
    return n;
}

// ctest runs the cases of one program side by side in the same scratch
// folder, so every file a case writes carries the case's own name.
inline std::string scratchFile(const std::string& suffix) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
    for (char& ch : name) {
        if (ch == '/') {
            ch = '_';
        }
    }
    return name;
}

// Writes the bytes into a scratch file named after the running case.
inline std::string writeScratch(const std::string& suffix, const std::vector<unsigned char>& bytes) {
    const std::string path = scratchFile(suffix);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

const SDL_Color kWhite{255, 255, 255, 0};
