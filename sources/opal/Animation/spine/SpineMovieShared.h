#pragma once

// What a skeletal movie shares with its clones: the skeleton data, the mix
// times and every picture the attachments show (they point at the pictures
// without holding them). It goes with the last movie that holds it. For the
// movie's own source files only.

#include <vector>

#include "engine/system/SharedItem.h"
#include "platform/skeletal/SkelAnimationState.h"
#include "platform/skeletal/SkelData.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/graphics/Image.h"

namespace OpalAnimation {

struct SpineMovie::Shared {
    Shared() = default;
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared()
    {
        if (mix != nullptr)
            SkelAnimationStateData::dispose(mix);
        if (data != nullptr)
            SkelSkeletonData::dispose(data);
    }
    SkelSkeletonData* data = nullptr;
    SkelAnimationStateData* mix = nullptr;
    std::vector<Opal::SharedItem<Opal::Image>> images;
};

}  // namespace OpalAnimation
