#pragma once

// A display object that follows one slot of a skeletal movie: its local
// transform is the slot's bone (set by the movie every time it rebuilds its
// geometry), and it stands in the slot's place in the movie's drawing order,
// either instead of whatever the slot shows (no attachment filter) or only
// while the slot shows the attachment the filter names (then it is fitted to
// that region). Only its movie draws it: its own Render and Draw are empty.

#include "engine/math/Transform.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/spine/SpineTypes.h"

namespace OpalAnimation {

class SpineSlotDO : public DisplayObject {
public:
    // The bone matrix starts as the identity. Its transform is never cached:
    // the bone moves with every pose.
    SpineSlotDO();
    SpineSlotDO(const SpineSlotDO& other);
    ~SpineSlotDO() override;

    void Draw(Opal::Graphics* graphics) override;
    void Render(Opal::Graphics* graphics) override;
    // The bone matrix.
    const Opal::Transform& GetLocalTransform() override;

    // (x, y) -> (a x + b y + worldX, -(c x + d y + worldY)): the bone's world
    // transform in the y-up space of the drawing context.
    void SetBoneMatrix(float a, float b, float c, float d, float worldX, float worldY);
    // The bone matrix preceded by a transform (fitting to a region).
    void PrependTransform(const Opal::Transform& before);

    SpineSlotPart& GetPart() { return m_part; }
    const SpineSlotPart& GetPart() const { return m_part; }

private:
    SpineSlotPart m_part;
    Opal::Transform m_bone;
};

}  // namespace OpalAnimation
