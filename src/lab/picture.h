#pragma once
// Pictures of a lab run: the field as the player sees it at one moment, at
// the size the pattern details show it, and the trails of every object over
// the whole run.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "util/vector2.h"

class Charactor;
class Game;
class Surface;

// A black surface of the given size in the model's pixel format, which the
// model's images draw on as they draw on the model.
std::unique_ptr<Surface> blankLike(const Surface& model, const Vector2& size);

// The field redrawn from the game's objects (shots, then enemies, then the
// ship on top) onto black, in the screen's pixel format. The game erases
// what it drew at the end of every turn, so the picture is drawn anew.
std::unique_ptr<Surface> drawField(Game& game);

// The picture at half its size (150 x 200 for the field: what the pattern
// details panel shows).
std::unique_ptr<Surface> halfSize(const Surface& picture);
// Writes a picture as a BMP; throws when it cannot be written.
void saveBmp(const Surface& picture, const std::string& path);

// The mean colour of an image's visible (not magenta) pixels, 0 to 1 each.
struct Rgb {
    float r = 0, g = 0, b = 0;
};
Rgb imageColour(const Surface& image);

// Each object leaves a faint line of its image's colour along the path of
// its centre; lines add up, so well-travelled paths shine.
class TrailPicture {
public:
    explicit TrailPicture(const Vector2& fieldSize);
    void add(Game& game);
    // Writes the picture as a 24-bit BMP; throws when it cannot be written.
    void save(const std::string& path) const;

private:
    int width;
    int height;
    std::vector<float> light;  // r, g, b per pixel, 0 to 1 and beyond
    std::map<const Charactor*, Vector2> previous;  // centres a turn ago; not owned
    // Worked out per image, not per object: a run has few images and many
    // objects. Keys not owned: the game's images, which outlive the run.
    std::map<const Surface*, Rgb> colours;
};

