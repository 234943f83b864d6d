#pragma once

// What the skeleton fuzz targets do with bytes: read them as a skeleton (in
// the form the parser reads) with every attachment made without a picture,
// and, when that works, pose a skeleton in every animation, mixing and
// looping, computing every attachment's world vertices, so that hostile
// weights, indices, keys and draw orders reach the runtime too.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/skeletal/SkelAnimationState.h"
#include "platform/skeletal/SkelData.h"
#include "platform/skeletal/SkelSkeleton.h"
#include "platform/skeletal/SkelSkeletonReader.h"

namespace skelfuzz {

inline void Pose(const SkelSkeletonData& data)
{
    SkelSkeleton skeleton(&data);
    SkelAnimationStateData mixes(&data);
    mixes.defaultMix = 0.05f;
    SkelAnimationState state(&mixes);
    std::vector<float> world;
    for (std::size_t a = 0; a < data.animations.size() && a < 16; ++a) {
        state.setAnimation(0, data.animations[a], a % 2 == 0);
        state.addAnimation(0, data.animations[(a + 1) % data.animations.size()], false, 0.0f);
        for (int frame = 0; frame < 6; ++frame) {
            state.update(0.07f);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
            for (const SkelSlot* slot : skeleton.drawOrder) {
                const SkelAttachment* attachment = slot->attachment;
                if (attachment == nullptr)
                    continue;
                if (attachment->getType() == kSkelRegion) {
                    float corners[8];
                    static_cast<const SkelRegionAttachment*>(attachment)->computeWorldVertices(*slot->bone, corners);
                } else {
                    const auto* vertices = static_cast<const SkelVertexAttachment*>(attachment);
                    world.resize(static_cast<std::size_t>(vertices->worldVerticesLength));
                    vertices->computeWorldVertices(skeleton, *slot, world.data());
                }
            }
        }
    }
    for (std::size_t s = 0; s < data.skins.size() && s < 8; ++s)
        skeleton.setSkin(data.skins[s]);
    skeleton.setToSetupPose();
}

inline void ReadAndPose(const SkelDocumentParser& parser, const std::uint8_t* data, std::size_t size)
{
    SkelPlainAttachmentLoader loader;
    SkelSkeletonReader reader(&loader, &parser);
    SkelSkeletonData* skeleton = reader.readSkeletonData(reinterpret_cast<const char*>(data), size);
    if (skeleton == nullptr)
        return;
    Pose(*skeleton);
    SkelSkeletonData::dispose(skeleton);
}

}  // namespace skelfuzz
