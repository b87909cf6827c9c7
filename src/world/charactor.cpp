/*
 * Places objects by the corner of their image, worked out from a centre, and holds them inside the
 * field by limits that the first clamped object fills in and the caller passes on to the next.
 */
#include "world/charactor.h"

#include <cassert>

Charactor::Charactor(const Vector2& centre, Surface* image_, Surface* target_)
    : image(image_), target(target_),
      halfWidth(static_cast<std::int16_t>(static_cast<int>(image_->getSize().x) / 2)),
      halfHeight(static_cast<std::int16_t>(static_cast<int>(image_->getSize().y) / 2)) {
    assert(image_->getSize().x <= INT16_MAX && image_->getSize().y <= INT16_MAX);
    position = Vector2(centre.x - image_->getSize().x * 0.5, centre.y - image_->getSize().y * 0.5);
}

Vector2 Charactor::imageSize() const { return image->getSize(); }

void Charactor::draw() { target->drawSprite(*image, position); }

void Charactor::clampIntoField(const Vector2& field, ClampLimits& limits) {
    if (!limits.known) {
        limits.maxX = field.x - static_cast<int>(image->getSize().x);
        limits.maxY = field.y - static_cast<int>(image->getSize().y);
        limits.known = true;
    }
    if (position.x > limits.maxX)
        position.x = limits.maxX;
    else if (position.x < 0)
        position.x = 0;
    if (position.y > limits.maxY)
        position.y = limits.maxY;
    else if (position.y < 0)
        position.y = 0;
}

void Charactor::setCenter(const Vector2& point) {
    // Takes off the halves rounded down, which center() adds back, not the exact half of the
    // constructor: an image 5 pixels wide centred at 10 gets its corner at 8 here, at 7.5 there.
    position = Vector2(point.x - halfWidth, point.y - halfHeight);
    centreHeld = holdCentre(point);
}
