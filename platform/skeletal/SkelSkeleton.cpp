/*
 * Poses a skeleton made from setup data. The constructor mirrors the data's lists by index and
 * links bones, slots and constraints with pointers into its own vectors; timelines or the program
 * then change the local poses. updateWorldTransform() turns these into world matrices, parents
 * first, and afterwards lets the constraints turn bones through appliedRotation and redo the
 * affected matrices. Attachment lookups go through the active skin and then the default one.
 */
#include "platform/skeletal/SkelSkeleton.h"

#include <algorithm>
#include <cmath>

#include "platform/skeletal/SkelMath.h"

namespace {

bool g_yDown = false;

// The frame the root bones hang in: mirrored by the flips and, with y down,
// the y axis turned over.
void RootFrame(const SkelSkeleton& skeleton, float& fa, float& fd)
{
    fa = skeleton.flipX ? -1.0f : 1.0f;
    // An exclusive or: a y flip and y down together cancel out and leave the axis as it was.
    fd = skeleton.flipY != g_yDown ? -1.0f : 1.0f;
}

}  // namespace

void SkelBone::setYDown(bool yDown)
{
    g_yDown = yDown;
}

bool SkelBone::isYDown()
{
    return g_yDown;
}

void SkelBone::setToSetupPose()
{
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
    shearX = data->shearX;
    shearY = data->shearY;
    appliedRotation = rotation;
}

void SkelBone::updateWorldTransform(const SkelSkeleton& skeleton)
{
    const float rx = (appliedRotation + shearX) * kSkelDegRad;
    const float cosX = std::cos(rx);
    const float sinX = std::sin(rx);
    // The y axis a quarter turn past x; without shear of its own that turn
    // needs no second sine and cosine.
    float cosY = -sinX;
    float sinY = cosX;
    // Equal shears turn both axes by the same angle, so with 10 and 10 the quarter turn still
    // holds; only a difference needs an angle of its own.
    if (shearY != shearX) {
        const float ry = (appliedRotation + 90.0f + shearY) * kSkelDegRad;
        cosY = std::cos(ry);
        sinY = std::sin(ry);
    }
    const float la = cosX * scaleX;
    const float lb = cosY * scaleY;
    const float lc = sinX * scaleX;
    const float ld = sinY * scaleY;
    if (parent != nullptr) {
        const SkelBone& p = *parent;
        // The parent's matrix times the local one. The parent's world values must already be those
        // of this update, or the bone lags behind.
        a = p.a * la + p.b * lc;
        b = p.a * lb + p.b * ld;
        c = p.c * la + p.d * lc;
        d = p.c * lb + p.d * ld;
        worldX = p.a * x + p.b * y + p.worldX;
        worldY = p.c * x + p.d * y + p.worldY;
        return;
    }
    float fa;
    float fd;
    RootFrame(skeleton, fa, fd);
    a = fa * la;
    b = fa * lb;
    c = fd * lc;
    d = fd * ld;
    worldX = fa * x + skeleton.x;
    worldY = fd * y + skeleton.y;
}

// Undoes the parent's transform by inverting its 2x2 matrix. A root uses the same frame that
// updateWorldTransform() gives it, so the two methods match.
void SkelBone::worldToParent(const SkelSkeleton& skeleton, float wx, float wy, float& outX, float& outY) const
{
    float pa;
    float pb = 0.0f;
    float pc = 0.0f;
    float pd;
    float px;
    float py;
    if (parent != nullptr) {
        pa = parent->a;
        pb = parent->b;
        pc = parent->c;
        pd = parent->d;
        px = parent->worldX;
        py = parent->worldY;
    } else {
        RootFrame(skeleton, pa, pd);
        px = skeleton.x;
        py = skeleton.y;
    }
    const float det = pa * pd - pb * pc;
    // A parent scaled to zero on an axis has no inverse; the origin is returned instead of
    // dividing by almost nothing.
    if (std::fabs(det) < 1e-12f) {
        outX = 0.0f;
        outY = 0.0f;
        return;
    }
    const float dx = wx - px;
    const float dy = wy - py;
    outX = (dx * pd - dy * pb) / det;
    outY = (dy * pa - dx * pc) / det;
}

void SkelSlot::setToSetupPose(const SkelSkeleton& skeleton)
{
    color = data->color;
    attachment = data->hasAttachment ? skeleton.getAttachment(data->index, data->attachmentName) : nullptr;
}

// The vectors get their full size before addresses into them are taken; resizing bones or slots
// later would leave these pointers dangling. The data is not copied and must outlive the skeleton,
// and its indices are used unchecked.
SkelSkeleton::SkelSkeleton(const SkelSkeletonData* data) : m_data(data)
{
    bones.resize(data->bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        bones[i].data = &data->bones[i];
        const int parent = data->bones[i].parent;
        bones[i].parent = parent >= 0 ? &bones[static_cast<std::size_t>(parent)] : nullptr;
    }
    slots.resize(data->slots.size());
    drawOrder.resize(slots.size());
    orderScratch.resize(2 * slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        slots[i].data = &data->slots[i];
        slots[i].bone = &bones[static_cast<std::size_t>(data->slots[i].bone)];
        drawOrder[i] = &slots[i];
    }
    ikConstraints.resize(data->ikConstraints.size());
    for (std::size_t i = 0; i < ikConstraints.size(); ++i) {
        const SkelIkConstraintData& d = data->ikConstraints[i];
        SkelIkConstraint& ik = ikConstraints[i];
        ik.data = &d;
        ik.boneCount = d.boneCount;
        for (int k = 0; k < d.boneCount; ++k)
            ik.bones[k] = &bones[static_cast<std::size_t>(d.bones[k])];
        ik.target = &bones[static_cast<std::size_t>(d.target)];
        ik.mix = d.mix;
        ik.bendPositive = d.bendPositive;
    }
    setToSetupPose();
}

void SkelSkeleton::setToSetupPose()
{
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void SkelSkeleton::setBonesToSetupPose()
{
    for (SkelBone& bone : bones)
        bone.setToSetupPose();
    for (SkelIkConstraint& ik : ikConstraints) {
        ik.mix = ik.data->mix;
        ik.bendPositive = ik.data->bendPositive;
    }
}

void SkelSkeleton::setSlotsToSetupPose()
{
    for (std::size_t i = 0; i < slots.size(); ++i) {
        drawOrder[i] = &slots[i];
        slots[i].setToSetupPose(*this);
    }
}

// appliedRotation restarts from the pose each time, so constraint results do not build up from one
// update to the next. Constraints run after the plain pass, and each sees what the ones before it
// did.
void SkelSkeleton::updateWorldTransform()
{
    for (SkelBone& bone : bones) {
        bone.appliedRotation = bone.rotation;
        bone.updateWorldTransform(*this);
    }
    for (SkelIkConstraint& ik : ikConstraints)
        applyIk(ik);
}

void SkelSkeleton::updateFrom(int firstBone)
{
    // Parents come before their children: a bone after the first is redone
    // only when its parent was.
    const std::size_t first = static_cast<std::size_t>(firstBone);
    for (std::size_t i = first; i < bones.size(); ++i) {
        SkelBone& bone = bones[i];
        bone.redone = i == first || (bone.parent != nullptr && bone.parent->redone);
        if (bone.redone)
            bone.updateWorldTransform(*this);
    }
}

void SkelSkeleton::applyIk(SkelIkConstraint& ik)
{
    if (ik.mix == 0.0f || ik.boneCount == 0)
        return;
    const float tx = ik.target->worldX;
    const float ty = ik.target->worldY;
    if (ik.boneCount == 1)
        applyIkOne(*ik.bones[0], tx, ty, ik.mix);
    else
        applyIkTwo(*ik.bones[0], *ik.bones[1], tx, ty, ik.bendPositive, ik.mix);
    updateFrom(ik.bones[0]->data->index);
}

// Finds the angle from the bone to the target in the space x, y live in and moves the rotation
// towards it by mix. For an unsheared bone with the target straight above, a rotation of 30 and
// mix 0.5 give 30 + (90 - 30) * 0.5 = 60.
void SkelSkeleton::applyIkOne(SkelBone& bone, float targetX, float targetY, float mix)
{
    float lx;
    float ly;
    bone.worldToParent(*this, targetX, targetY, lx, ly);
    float wanted = std::atan2(ly - bone.y, lx - bone.x) * kSkelRadDeg - bone.shearX;
    // A negative x scale makes the bone point backwards, so it needs half a turn more.
    if (bone.scaleX < 0.0f)
        wanted += 180.0f;
    // The wrap takes the short way round: from -170 to 170 is -20 degrees, not 340.
    bone.appliedRotation += SkelWrapDegrees(wanted - bone.appliedRotation) * mix;
}

void SkelSkeleton::applyIkTwo(SkelBone& parent, SkelBone& child, float targetX, float targetY, bool bendPositive,
                              float mix)
{
    // Lengths in the parent's parent space, where the parent's x, y live.
    const float scale = std::fabs(parent.scaleX);
    const float l1 = std::sqrt(child.x * child.x + child.y * child.y) * scale;
    const float l2 = child.data->length * std::fabs(child.scaleX) * scale;
    // Without two real lengths there is no triangle to solve, so only the parent is aimed.
    if (l1 < 1e-4f || l2 < 1e-4f) {
        applyIkOne(parent, targetX, targetY, mix);
        return;
    }
    float tx;
    float ty;
    parent.worldToParent(*this, targetX, targetY, tx, ty);
    tx -= parent.x;
    ty -= parent.y;
    const float reach = std::sqrt(tx * tx + ty * ty);
    // The law of cosines gives the child's turn away from straight. With both lengths 10 and the
    // target 14.14 away it is (200 - 100 - 100) / 200 = 0, a bend of 90 degrees, and the lean
    // below is then 45. The clamp leaves the pair straight for a target out of reach.
    float cosBend = (reach * reach - l1 * l1 - l2 * l2) / (2.0f * l1 * l2);
    cosBend = std::clamp(cosBend, -1.0f, 1.0f);
    float bend = std::acos(cosBend);
    if (!bendPositive)
        bend = -bend;
    const float lean = std::atan2(l2 * std::sin(bend), l1 + l2 * std::cos(bend));
    // The child sits at `offset` from the parent's x axis.
    const float offset = std::atan2(child.y, child.x) * kSkelRadDeg;
    // The parent turns to the target's direction less the lean; offset is taken off because the
    // parent's x axis need not pass through the child.
    const float parentRotation = (std::atan2(ty, tx) - lean) * kSkelRadDeg - offset - parent.shearX;
    const float childRotation = offset + bend * kSkelRadDeg - child.shearX;
    parent.appliedRotation += SkelWrapDegrees(parentRotation - parent.appliedRotation) * mix;
    child.appliedRotation += SkelWrapDegrees(childRotation - child.appliedRotation) * mix;
}

SkelBone* SkelSkeleton::findBone(std::string_view name)
{
    const int index = m_data->findBone(name);
    return index >= 0 ? &bones[static_cast<std::size_t>(index)] : nullptr;
}

SkelSlot* SkelSkeleton::findSlot(std::string_view name)
{
    const int index = m_data->findSlot(name);
    return index >= 0 ? &slots[static_cast<std::size_t>(index)] : nullptr;
}

SkelAttachment* SkelSkeleton::getAttachment(int slot, std::string_view name) const
{
    if (m_skin != nullptr) {
        if (SkelAttachment* found = m_skin->getAttachment(slot, name))
            return found;
    }
    return m_data->defaultSkin != nullptr ? m_data->defaultSkin->getAttachment(slot, name) : nullptr;
}

void SkelSkeleton::setSkin(const SkelSkin* skin)
{
    // The skin is set before the loop because getAttachment() reads m_skin. The old skin must
    // still exist here, as the names come from attachments it may own.
    m_skin = skin;
    for (SkelSlot& slot : slots) {
        if (slot.attachment != nullptr) {
            slot.attachment = getAttachment(slot.data->index, slot.attachment->getName());
        } else if (slot.data->hasAttachment) {
            slot.attachment = getAttachment(slot.data->index, slot.data->attachmentName);
        }
    }
}

bool SkelSkeleton::setSkinByName(std::string_view name)
{
    const SkelSkin* skin = m_data->findSkin(name);
    if (skin == nullptr)
        return false;
    setSkin(skin);
    return true;
}
