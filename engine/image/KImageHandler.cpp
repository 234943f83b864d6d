/*
 * Maps an image type to a newly allocated codec object, and holds the check that the BMP and JPEG
 * encoders run on their source before they allocate any output.
 */
#include "engine/image/KImageHandler.h"

#include "engine/image/KImageHandlerBmp.h"
#include "engine/image/KImageHandlerGif.h"
#include "engine/image/KImageHandlerJpg.h"
#include "engine/image/KImageHandlerPng.h"
#include "engine/image/KImageHandlerPsd.h"
#include "engine/image/KImageHandlerTga.h"
#include "engine/image/KImageHandlerWebp.h"
#include "engine/system/KLog.h"

KImageHandler* KImageHandler::create(KImageType type)
{
    // Each codec comes from new, so the caller has to delete it, and has to test for null before
    // using it.
    switch (type) {
    case K_IMAGE_BMP: return new KImageHandlerBmp;
    case K_IMAGE_JPG: return new KImageHandlerJpg;
    case K_IMAGE_TGA: return new KImageHandlerTga;
    case K_IMAGE_PNG: return new KImageHandlerPng;
    case K_IMAGE_GIF: return new KImageHandlerGif;
    case K_IMAGE_PSD: return new KImageHandlerPsd;
    case K_IMAGE_WEBP: return new KImageHandlerWebp;
    default: return nullptr;
    }
}

bool KImageHandler::canEncode(const KImageBuffer& source, const char* who)
{
    if (source.GetWidth() > 0 && source.GetHeight() > 0 && source.GetPixels())
        return true;
    KLog::print("%s: no image to encode", who);
    return false;
}
