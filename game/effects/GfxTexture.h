#pragma once

// Where a picture lies in its texture, for effects that hand the device
// their own vertices (mesh grids, trail strips): u, v in the picture's
// pixels become (u + x) / width, (v + y) / height in the texture.

#include "engine/render/KGraphic.h"
#include "sources/opal/graphics/Image.h"

struct GfxTextureArea {
    // The texture's size in texels (piece 0).
    float width = 0.0f;
    float height = 0.0f;
    // The picture's corner in it: an atlas frame's offset, else (0, 0).
    float x = 0.0f;
    float y = 0.0f;
};

// False without a picture, without a texture or with an empty one.
inline bool GetTextureArea(Opal::Image* image, GfxTextureArea& area)
{
    KGraphic* texture = image ? image->GetKGraphic() : nullptr;
    if (!texture)
        return false;
    area.width = texture->getTextureWidth(0);
    area.height = texture->getTextureHeight(0);
    if (!(area.width > 0.0f) || !(area.height > 0.0f))
        return false;
    area.x = 0.0f;
    area.y = 0.0f;
    if (image->IsImageFrame()) {
        const Opal::ImageOffset offset = image->GetSourceOffset();
        area.x = float(offset.x);
        area.y = float(offset.y);
    }
    return true;
}
