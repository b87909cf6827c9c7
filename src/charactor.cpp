/*
 * Sets up an object's record, moves it into a field's array, and places or draws the object
 * through hot(), which picks whichever record is current.
 */
#include "charactor.h"

#include <cassert>

Charactor::Charactor(const Vector2& centre, Surface* image_, Surface* target_) {
    assert(image_->getSize().x <= INT16_MAX && image_->getSize().y <= INT16_MAX);
    own.image = image_;
    own.target = target_;
    // A 15-pixel image gives 7 here, while the corner below is set back by the exact 7.5.
    own.halfWidth = static_cast<std::int16_t>(static_cast<int>(image_->getSize().x) / 2);
    own.halfHeight = static_cast<std::int16_t>(static_cast<int>(image_->getSize().y) / 2);
    own.position = Vector2(centre.x - image_->getSize().x * 0.5, centre.y - image_->getSize().y * 0.5);
}

Vector2 Charactor::imageSize() const { return hot().image->getSize(); }

void Charactor::draw() {
    const HotState& h = hot();
    h.target->drawSprite(*h.image, h.position);
}

void Charactor::joinField(FieldState& joined) {
    assert(field == nullptr);
    // The next free slot is the record's index, so it is read before the push.
    index = static_cast<std::uint32_t>(joined.records.size());
    joined.records.push_back(own);
    field = &joined;
}

// The clamp limits are learnt once per run from the first object clamped
// (the first game's ship), and every later object is held by the same
// limits.
void HotState::clampIntoField(const Vector2& field) {
    if (!limitsKnown) {
        // A 32-pixel image in a 300-pixel field gives 268, a limit for the corner, not the centre.
        maxX = field.x - static_cast<int>(image->getSize().x);
        maxY = field.y - static_cast<int>(image->getSize().y);
        limitsKnown = true;
    }
    if (position.x > maxX)
        position.x = maxX;
    else if (position.x < 0)
        position.x = 0;
    if (position.y > maxY)
        position.y = maxY;
    else if (position.y < 0)
        position.y = 0;
}

void Charactor::setCenter(const Vector2& point) {
    HotState& h = hot();
    h.position = Vector2(point.x - h.halfWidth, point.y - h.halfHeight);
    const bool held = holdCentre(point);
    // The record is looked up again after the virtual call, since records can move when the field
    // grows.
    hot().centreHeld = held;
}
