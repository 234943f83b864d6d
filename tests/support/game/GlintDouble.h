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

// A factory that keeps a pointer to the glint it made last and, when asked,
// counts the glints it made (a freed glint's address may be reused, so
// pointers alone cannot tell a new glint from an old one).
inline BoardGlintFactory MakeGlintFactory(GlintDouble** last, int* made = nullptr)
{
    return [last, made](const Grid&) {
        auto glint = std::make_unique<GlintDouble>();
        *last = glint.get();
        if (made != nullptr)
            ++*made;
        return glint;
    };
}

}  // namespace testsupport
