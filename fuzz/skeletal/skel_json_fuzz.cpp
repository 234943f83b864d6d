// Bytes read as a skeleton's JSON text through the program's JSON reader and
// the runtime's builder; a skeleton that reads is posed (SkelFuzzPose.h).

#include "fuzz/skeletal/SkelFuzzPose.h"
#include "sources/opal/Animation/skeletaldoc/SkeletonDocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18))
        return 0;
    skelfuzz::ReadAndPose(Opal::GetSkeletonParser(true), data, size);
    SkelAnimationState::disposeStatics();
    return 0;
}
