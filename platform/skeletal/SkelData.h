#pragma once

// The setup data of a skeleton as the reader builds it: bones (parents before
// children), slots, inverse-kinematics constraints, skins with their
// attachments, event kinds and animations. It is shared, read-only, by every
// skeleton made from it.

#include <string_view>

#include "platform/skeletal/SkelAnimation.h"
#include "platform/skeletal/SkelAttachments.h"
#include "platform/skeletal/SkelMemory.h"

// The runtime's blend numbering.
enum SkelBlendMode : int { kSkelBlendNormal = 0, kSkelBlendAdditive = 1, kSkelBlendMultiply = 2, kSkelBlendScreen = 3 };

struct SkelBoneData {
    int index = 0;
    SkelString name;
    int parent = -1;  // index of an earlier bone, -1 for a root
    float length = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;  // degrees
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float shearX = 0.0f;  // degrees
    float shearY = 0.0f;
};

struct SkelSlotData {
    int index = 0;
    SkelString name;
    int bone = 0;
    SkelColor color;
    bool hasAttachment = false;
    SkelString attachmentName;  // shown in the setup pose when hasAttachment
    SkelBlendMode blendMode = kSkelBlendNormal;
};

// Bends one bone, or a parent and its child, so that the last bone's tip
// points at (one bone) or reaches (two bones) the target bone.
struct SkelIkConstraintData {
    SkelString name;
    int bones[2] = {-1, -1};
    int boneCount = 0;
    int target = -1;
    float mix = 1.0f;
    bool bendPositive = true;
};

// Attachments of one skin by (slot, name); the skin owns them.
class SkelSkin {
public:
    explicit SkelSkin(std::string_view name) : m_name(name.data(), name.size()) {}
    SkelSkin(const SkelSkin&) = delete;
    SkelSkin& operator=(const SkelSkin&) = delete;
    ~SkelSkin();

    const SkelString& getName() const { return m_name; }
    // Takes the attachment; one of the same slot and name is replaced.
    void addAttachment(int slot, std::string_view name, SkelAttachment* attachment);
    SkelAttachment* getAttachment(int slot, std::string_view name) const;

    struct Entry {
        int slot;
        SkelString name;
        SkelAttachment* attachment;
    };
    const SkelVector<Entry>& getEntries() const { return m_entries; }

private:
    SkelString m_name;
    SkelVector<Entry> m_entries;
};

class SkelSkeletonData {
public:
    SkelSkeletonData() = default;
    SkelSkeletonData(const SkelSkeletonData&) = delete;
    SkelSkeletonData& operator=(const SkelSkeletonData&) = delete;
    ~SkelSkeletonData();

    static void dispose(SkelSkeletonData* data) { SkelDelete(data); }

    // Exact name matches; -1 or null when absent.
    int findBone(std::string_view name) const;
    int findSlot(std::string_view name) const;
    SkelSkin* findSkin(std::string_view name) const;
    const SkelEventData* findEvent(std::string_view name) const;
    const SkelAnimation* findAnimation(std::string_view name) const;

    SkelVector<SkelBoneData> bones;
    SkelVector<SkelSlotData> slots;
    SkelVector<SkelIkConstraintData> ikConstraints;
    SkelVector<SkelSkin*> skins;            // owned, in data order
    SkelSkin* defaultSkin = nullptr;        // the skin named "default", when there is one
    SkelVector<SkelEventData*> events;      // owned
    SkelVector<SkelAnimation*> animations;  // owned, in data order
    // The skeleton's bounds as its author gave them (x, y of the bottom-left
    // corner, y up); informational.
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};
