#pragma once

// Stands in for the board's glint effect (the game controls' GlintEffect):
// counts the logic steps and time it is given, and reports the drawing it
// frames.

#include <functional>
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
    void Begin(Opal::Graphics* graphics) override
    {
        if (framing)
            framing(graphics, "glint begin");
    }
    void End(Opal::Graphics* graphics) override
    {
        if (framing)
            framing(graphics, "glint end");
    }
    int updates = 0;
    float seconds = 0.0f;
    // Told of each Begin and End, when set.
    std::function<void(Opal::Graphics*, const char*)> framing;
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
