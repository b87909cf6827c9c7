#include "charactor.h"

Charactor::Charactor(const Vector2& centre, Surface* image_, Surface* target_)
    : image(image_), target(target_),
      imageWidth(static_cast<int>(image_->getSize().x)), imageHeight(static_cast<int>(image_->getSize().y)) {
    position = Vector2(centre.x - imageWidth * 0.5, centre.y - imageHeight * 0.5);
    updateCenter();
}

Vector2 Charactor::imageSize() const { return image->getSize(); }

void Charactor::draw() { target->drawSprite(*image, position); }

// The clamp limits are learnt once per run from the first object clamped
// (the first game's ship), and every later object is held by the same
// limits.
void Charactor::clampIntoField(const Vector2& field) {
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

void Charactor::setCenter(const Vector2& point) {
    center = point;
    position = Vector2(point.x - imageWidth / 2, point.y - imageHeight / 2);
}
