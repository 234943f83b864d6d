/*
 * Parses the text into one tree, builds a skeleton from it purely as a check, then serialises that
 * same tree, so the output comes from the parsed values.
 */
#include "tools/skelpack/SkelPack.h"

#include "platform/skeletal/SkelData.h"
#include "platform/skeletal/SkelSkeletonReader.h"
#include "sources/opal/Animation/skeletaldoc/SkeletonDocuments.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/var/UBJSON.h"
#include "tools/description/DescriptionReading.h"

namespace SkelPack {

bool PackSkeleton(const std::string& json, std::vector<uint8_t>& out, std::string& error)
{
    Opal::OpalVar tree;
    if (!Description::ParseDescription(json, tree, error))
        return false;
    SkelPlainAttachmentLoader loader;
    SkelSkeletonReader reader(&loader, nullptr);
    SkelSkeletonData* data = reader.readSkeletonData(Opal::MakeSkelValue(tree));
    if (data == nullptr) {
        error = reader.getError().c_str();
        return false;
    }
    // Nothing below reads the built skeleton, so it is freed before the later failure return can
    // leak it.
    SkelSkeletonData::dispose(data);
    const Opal::Buffer buffer = Opal::OpalVarToUBJBuffer(tree);
    // An empty buffer counts as failure, so success never yields zero bytes.
    if (buffer.GetDataSize() == 0) {
        error = "the tree cannot be written as UBJSON";
        return false;
    }
    const uint8_t* bytes = buffer.GetData();
    // `out` is first touched here, so a failed call leaves the caller's old bytes in place.
    out.assign(bytes, bytes + buffer.GetDataSize());
    return true;
}

}  // namespace SkelPack
