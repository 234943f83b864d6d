// Bytes read as a texture atlas; the page hook gives every page a size, so
// texture coordinates are computed too, and every region is looked up.

#include <cstddef>
#include <cstdint>

#include "platform/skeletal/SkelAtlas.h"

namespace {

void SizedPage(SkelAtlasPage* page, const char*)
{
    page->width = 256;
    page->height = 128;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18))
        return 0;
    SkelSetAtlasPageHooks(SizedPage, nullptr);
    SkelAtlas* atlas =
        SkelAtlas::createFromMemory(reinterpret_cast<const char*>(data), size, "pages", nullptr, nullptr);
    if (atlas != nullptr) {
        for (std::size_t i = 0; i < atlas->getRegionCount(); ++i)
            (void)atlas->findRegion(atlas->getRegion(i).name.c_str());
        SkelAtlas::dispose(atlas);
    }
    return 0;
}
