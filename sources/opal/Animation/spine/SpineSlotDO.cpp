/*
 * Keeps the transform that places a display object on a bone. The movie sets the matrix first and
 * may then prepend a fitting, each step marking the object dirty. Drawing is left empty because
 * the movie calls the base class's rendering itself.
 */
#include "sources/opal/Animation/spine/SpineSlotDO.h"

namespace OpalAnimation {

SpineSlotDO::SpineSlotDO()
{
    m_bone.identity = false;
    SetAlwaysDirty(true);
}

// The part is not copied: a clone starts with an empty one.
SpineSlotDO::SpineSlotDO(const SpineSlotDO& other) : DisplayObject(other), m_bone(other.m_bone)
{
    SetAlwaysDirty(true);
}

SpineSlotDO::~SpineSlotDO() = default;

void SpineSlotDO::Draw(Opal::Graphics*) {}

void SpineSlotDO::Render(Opal::Graphics*) {}

const Opal::Transform& SpineSlotDO::GetLocalTransform()
{
    return m_bone;
}

void SpineSlotDO::SetBoneMatrix(float a, float b, float c, float d, float worldX, float worldY)
{
    float* m = m_bone.matrix.m;
    m[0] = a;
    m[4] = b;
    m[12] = worldX;
    m[1] = -c;
    m[5] = -d;
    m[13] = -worldY;
    m_bone.identity = false;
    SetDirty();
}

void SpineSlotDO::PrependTransform(const Opal::Transform& before)
{
    Opal::Transform combined = before;
    combined.Concat(m_bone);
    m_bone = combined;
    m_bone.identity = false;
    SetDirty();
}

}  // namespace OpalAnimation
