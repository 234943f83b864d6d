#pragma once

// Stands in for the board's glint effect (the game controls' GlintEffect):
// counts the logic steps and time it is given.

#include <memory>

#include "game/board/BoardGlint.h"

namespace testsupport {

class GlintDouble : public BoardGlint {
public:
    void Update(float dt) override
    {
        ++updates;
        seconds += dt;
    }
    int updates = 0;
    float seconds = 0.0f;
};

// A factory that keeps a pointer to the glint it made last.
inline BoardGlintFactory MakeGlintFactory(GlintDouble** last)
{
    return [last](const Grid&) {
        auto glint = std::make_unique<GlintDouble>();
        *last = glint.get();
        return glint;
    };
}

}  // namespace testsupport
