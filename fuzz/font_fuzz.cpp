// A font file, and text drawn with what it loads, onto a real surface.
#include <SDL/SDL.h>

#include <cstdint>
#include <string>

#include "common.h"
#include "media/font.h"

// Each input becomes fuzz.f1b in the scratch folder entered at start-up, is loaded at heights 12
// and 16, and has one text drawn and measured under three encodings.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::writeFile("fuzz.f1b", std::string(reinterpret_cast<const char*>(data), size));
    for (int height : {12, 16}) {
        auto font = loadFont("fuzz.f1b", height);
        // A null font skips only this height; the other is still tried.
        if (font == nullptr)
            continue;
        // Made once, when a font first loads, and reused by later inputs without being cleared.
        static SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 32, 16, 0xF800, 0x07E0, 0x001F, 0);
        for (FontEncoding encoding : {FontEncoding::JIS, FontEncoding::SHIFT_JIS, FontEncoding::EUC}) {
            setEncoding(*font, encoding);
            const char text[] = "A \x82\xa0\x88\x9f\x81\x40\xff\xfc\x7e~\x5c";
            drawString(*font, -3, 20, surface, text, SDL_Color{255, 255, 255, 0});
            (void)stringWidth(*font, text);
        }
    }
    return 0;
}
