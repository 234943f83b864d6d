/*
 * Forwards render-target work to the inherited picture and keeps one dirty flag beside it: Create
 * raises the flag, beginning a rendering lowers it, and NeedsRedraw raises it again when the
 * device has lost the content.
 */
#include "sources/opal/image/RenderTexture.h"

#include "engine/render/KGraphic.h"
#include "sources/opal/core/Log.h"

namespace Opal {

bool RenderTexture::Create(int width, int height)
{
    if (m_picture == nullptr)
        return false;
    m_picture->setFilter(true);
    // On failure the old pixel size and dirty flag stay as they were.
    if (!m_picture->makeRenderTarget(width, height, targetTrueColor, alpha, false)) {
        LogPrintf("Opal::RenderTexture::Create FAILED: %i Width %i Heigth", width, height);
        return false;
    }
    m_pixelWidth = width;
    m_pixelHeight = height;
    m_dirty = true;
    return true;
}

bool RenderTexture::BeginRenderToTarget()
{
    if (m_picture == nullptr)
        return false;
    m_dirty = false;
    m_picture->beginRenderToTarget();
    return true;
}

bool RenderTexture::EndRenderToTarget()
{
    if (m_picture == nullptr)
        return false;
    m_picture->endRenderToTarget();
    return true;
}

void RenderTexture::ClearOnNextBegin()
{
    if (m_picture != nullptr)
        m_picture->setClearOnBegin();
}

bool RenderTexture::NeedsRedraw()
{
    if (m_picture == nullptr || m_dirty)
        return true;
    // The loss is stored in the flag, so the answer stays true until the next BeginRenderToTarget.
    m_dirty = m_picture->isContentLost();
    return m_dirty;
}

bool RenderTexture::SetCompressedBits(const unsigned char*, int)
{
    return false;
}

void RenderTexture::SetBits(const KPixelArray&, int, int) {}

}  // namespace Opal
