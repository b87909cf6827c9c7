#pragma once
// A plain bullet: flies straight at the velocity it was given and dies at the
// border. Made and dropped by the thousand, so pooled.

#include "util/pool.h"
#include "world/charactor.h"

class Shot : public Charactor, public Pooled<Shot> {
public:
    Shot(const Vector2& centre, const Vector2& velocity, Surface* image, Surface* target);
    void collide(Charactor& other) override;
};
