#pragma once

// A posed instance of skeleton data: bones with their local pose and world
// transforms, slots with colour and attachment, the draw order, the active
// skin and the inverse-kinematics constraints.
//
// World transforms: each bone maps its own space (y up, as the data is
// written) to the skeleton's world space by (a, b, c, d, worldX, worldY):
// world = (a x + b y + worldX, c x + d y + worldY). With the process-wide
// y-down switch on (SkelBone::setYDown) the world's y axis points down, as on
// the screen; the skeleton's flips mirror the root's axes. The skeleton's
// (x, y) moves the root in world units and is not mirrored.
//
// Inverse kinematics assumes bones scaled uniformly: it is solved in the
// space of the first bone's parent and works on rotations only.

#include <string_view>

#include "platform/skeletal/SkelData.h"

class SkelSkeleton;

class SkelBone {
public:
    // Process-wide, off by default. Set before posing.
    static void setYDown(bool yDown);
    static bool isYDown();

    void setToSetupPose();
    // The world transform from the local pose (the applied rotation) and the
    // parent's world transform.
    void updateWorldTransform(const SkelSkeleton& skeleton);
    // A world point in this bone's parent's space (the space x, y live in).
    void worldToParent(const SkelSkeleton& skeleton, float worldX, float worldY, float& x, float& y) const;

    const SkelBoneData* data = nullptr;
    SkelBone* parent = nullptr;
    // The local pose, as timelines leave it.
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float shearX = 0.0f;
    float shearY = 0.0f;
    // The rotation the world transform uses: the pose's, or what a
    // constraint made of it in this update.
    float appliedRotation = 0.0f;
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float worldX = 0.0f;
    float worldY = 0.0f;
    // Set while a constraint redoes the world transforms below one bone.
    bool redone = false;
};

class SkelSlot {
public:
    void setToSetupPose(const SkelSkeleton& skeleton);
    void setAttachment(SkelAttachment* value) { attachment = value; }

    const SkelSlotData* data = nullptr;
    SkelBone* bone = nullptr;
    SkelColor color;
    SkelAttachment* attachment = nullptr;
};

struct SkelIkConstraint {
    const SkelIkConstraintData* data = nullptr;
    SkelBone* bones[2] = {nullptr, nullptr};
    int boneCount = 0;
    SkelBone* target = nullptr;
    float mix = 1.0f;
    bool bendPositive = true;
};

class SkelSkeleton {
public:
    explicit SkelSkeleton(const SkelSkeletonData* data);
    SkelSkeleton(const SkelSkeleton&) = delete;
    SkelSkeleton& operator=(const SkelSkeleton&) = delete;

    static SkelSkeleton* create(const SkelSkeletonData* data) { return SkelNew<SkelSkeleton>(data); }
    static void dispose(SkelSkeleton* skeleton) { SkelDelete(skeleton); }

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // Every bone's world transform, then the constraints in order.
    void updateWorldTransform();
    // Advances the skeleton's own clock.
    void update(float dt) { time += dt; }

    SkelBone* findBone(std::string_view name);
    SkelSlot* findSlot(std::string_view name);
    // The attachment of the slot under that name: the skin's, else the
    // default skin's; null when neither has one.
    SkelAttachment* getAttachment(int slot, std::string_view name) const;
    // Sets the skin (null: none). Slots keep what they show when the new skin
    // has an attachment of the same name, take their setup attachment from it
    // when they show nothing, and lose attachments only the old skin had.
    void setSkin(const SkelSkin* skin);
    // False when the data has no skin of that name.
    bool setSkinByName(std::string_view name);

    const SkelSkeletonData* getData() const { return m_data; }
    const SkelSkin* getSkin() const { return m_skin; }

    SkelVector<SkelBone> bones;
    SkelVector<SkelSlot> slots;
    SkelVector<SkelSlot*> drawOrder;
    SkelVector<SkelIkConstraint> ikConstraints;
    // Two ints per slot that draw-order keys work in.
    SkelVector<int> orderScratch;
    SkelColor color;
    bool flipX = false;
    bool flipY = false;
    float x = 0.0f;
    float y = 0.0f;
    float time = 0.0f;

private:
    void applyIk(SkelIkConstraint& constraint);
    void applyIkOne(SkelBone& bone, float targetX, float targetY, float mix);
    void applyIkTwo(SkelBone& parent, SkelBone& child, float targetX, float targetY, bool bendPositive, float mix);
    void updateFrom(int firstBone);

    const SkelSkeletonData* m_data;
    const SkelSkin* m_skin = nullptr;
};
