#pragma once

// Brings a dragged bonus cursor back to a point of its parent: the object
// moves from where it stands to the target with a back ease-out (a slight
// overshoot) over the distance / 1000 seconds, at most 0.5 s, then the
// callback runs once with the object. The callback captures nothing that a
// copy could outlive: clones of the object carry copies of it.

#include <functional>
#include <memory>

#include "sources/opal/Animation/mutators/Mutator.h"

class MutatorResetCursor : public OpalAnimation::Mutator {
public:
    using Callback = std::function<void(OpalAnimation::DisplayObject* object)>;

    MutatorResetCursor(float targetX, float targetY, Callback onDone);
    ~MutatorResetCursor() override = default;

    std::unique_ptr<OpalAnimation::Mutator> Clone() const override;
    // False without a target object.
    bool Start() override;
    int Update(float dt) override;
    KString GetTypeName() const override { return "mutatorResetCursor"; }

    float GetDuration() const { return duration; }

    static constexpr float kMaxDuration = 0.5f;

private:
    float start_x = 0.0f;
    float start_y = 0.0f;
    float target_x;
    float target_y;
    float duration = 0.0f;
    float elapsed = 0.0f;
    Callback callback;
};
