// An image of a skin, loaded the way the game loads its bullets: read,
// keyed on magenta, taken apart into sprite runs, drawn and erased on the
// field. A skin is a stranger's folder as much as a pattern is.
#include <cstdint>
#include <memory>
#include <string>

#include "common.h"
#include "media/surface.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    fuzzing::game();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Game& game = fuzzing::game();
    fuzzing::writeFile("fuzz.bmp", std::string(reinterpret_cast<const char*>(data), size));
    try {
        Surface image("fuzz.bmp");
        image.setColorKey(Colors::magenta);
        image.prepareSprite();
        for (const Vector2& at : {Vector2(150, 200), Vector2(-3, -5), Vector2(297, 398)}) {
            game.drawingSurface().drawSprite(image, at);
            game.drawingSurface().eraseSprite(image, at);
        }
        game.drawingSurface().blit(image, Vector2(10, 10));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
