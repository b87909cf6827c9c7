#include "charactor.h"

#include <cmath>

#include "surface.h"

Charactor::Charactor(const Vector2& centre, Surface* image_, Surface* target_)
    : image(image_), target(target_),
      imageWidth(static_cast<int>(image_->getSize().x)), imageHeight(static_cast<int>(image_->getSize().y)) {
    position = Vector2(centre.x - imageWidth * 0.5, centre.y - imageHeight * 0.5);
    updateCenter();
}

void Charactor::updateCenter() {
    center = Vector2(position.x + imageWidth / 2, position.y + imageHeight / 2);
}

Vector2 Charactor::imageSize() const { return image->getSize(); }

void Charactor::move(double timeStep) {
    position += velocity * timeStep;
    updateCenter();
}

// Objects that vanish die once their centre leaves the field, bounds
// included; the others are held inside. The clamp limits are learnt once per
// run from the first object clamped (the first game's ship), and every later
// object is held by the same limits.
void Charactor::keepInField() {
    // A script can make a position or speed that is not a number (0/0) or
    // is infinite: such an object would never leave, so it goes at once.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(velocity.x) ||
        !std::isfinite(velocity.y)) {
        alive = false;
        return;
    }
    Vector2 field = target->getSize();
    if (vanishAtBorder) {
        if (center.x < 0 || center.x > field.x || center.y < 0 || center.y > field.y)
            alive = false;
        return;
    }
    if (!limitsKnown) {
        maxX = field.x - imageWidth;
        maxY = field.y - imageHeight;
        limitsKnown = true;
    }
    if (position.x > maxX) {
        position.x = maxX;
        updateCenter();
    } else if (position.x < 0) {
        position.x = 0;
        updateCenter();
    }
    if (position.y > maxY) {
        position.y = maxY;
        updateCenter();
    } else if (position.y < 0) {
        position.y = 0;
        updateCenter();
    }
}

void Charactor::draw() { target->drawSprite(*image, position); }

// The box is the image's: an object keeps the image it was made with.
void Charactor::erase() { target->eraseSprite(*image, position); }

void Charactor::setCenter(const Vector2& point) {
    center = point;
    position = Vector2(point.x - imageWidth / 2, point.y - imageHeight / 2);
}
