/*
 * Marks a bullet for the field walk's shot list; collide hands it to hitByShot.
 */
#include "world/shot.h"

Shot::Shot(const Vector2& centre, const Vector2& velocity_, Surface* image_, Surface* target_)
    : Charactor(centre, image_, target_) {
    velocity = velocity_;
    vanishAtBorder = true;
    kind = Kind::shot;
}

void Shot::collide(Charactor& other) { other.hitByShot(*this); }
