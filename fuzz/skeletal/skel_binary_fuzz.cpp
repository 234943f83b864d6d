// Bytes read as a skeleton's binary form (the tree in UBJSON) through the
// program's UBJSON reader and the runtime's builder; a skeleton that reads is
// posed (SkelFuzzPose.h).

#include "fuzz/skeletal/SkelFuzzPose.h"
#include "sources/opal/Animation/skeletaldoc/SkeletonDocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18))
        return 0;
    skelfuzz::ReadAndPose(Opal::GetSkeletonParser(false), data, size);
    SkelAnimationState::disposeStatics();
    return 0;
}
