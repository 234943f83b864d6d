/*
 * Copies and resets the drawing state. A full copy runs settings, then texture stages, then the
 * transform stack; the first two steps are separate methods so that a caller can copy the settings
 * now and the stages later. Both stacks pair a vector with a count, and entries at or beyond the
 * count are stale.
 */
#include "sources/opal/graphics/GraphicsState.h"

namespace Opal {

namespace {
template <typename T>
void CopyEntries(std::vector<T>& to, const std::vector<T>& from, int count)
{
    // Grows but never shrinks: with five entries here and a count of 2, entries 0 and 1 are
    // overwritten and 2 to 4 stay. The source must hold at least count entries, and count must not
    // be negative.
    if (to.size() < static_cast<std::size_t>(count))
        to.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        to[static_cast<std::size_t>(k)] = from[static_cast<std::size_t>(k)];
}
}  // namespace

void GraphicsState::Assign(const GraphicsState& other)
{
    AssignSettings(other);
    AssignStages(other);
    CopyEntries(transformStack, other.transformStack, other.transformCount);
    transformCount = other.transformCount;
}

void GraphicsState::AssignSettings(const GraphicsState& other)
{
    clip = other.clip;
    color = other.color;
    font = other.font;
    drawMode = other.drawMode;
    blendSource = other.blendSource;
    blendDestination = other.blendDestination;
    colorizeImages = other.colorizeImages;
    linearFilter = other.linearFilter;
    baseTransform = other.baseTransform;
    CopyEntries(shaderStack, other.shaderStack, other.shaderCount);
    shaderCount = other.shaderCount;
    // Copies the flags without the stages' states, which AssignStages brings over.
    for (int k = 0; k < kStageCount; ++k)
        stageBound[k] = other.stageBound[k];
}

void GraphicsState::ResetStateDefaults()
{
    clip = RectF(0.0f, 0.0f, -1.0f, -1.0f);
    color = Color();
    font = nullptr;
    drawMode = 0;
    blendSource = K_BLEND_SRC_ALPHA;
    blendDestination = K_BLEND_ONE_MINUS_SRC_ALPHA;
    colorizeImages = false;
    linearFilter = true;
    baseTransform.SetIdentity();
    transformCount = 0;
    shaderCount = 0;
    const KGraphicState fresh;
    for (int k = 0; k < kStageCount; ++k) {
        stages[k].copyStateFrom(fresh);
        stageBound[k] = false;
    }
}

}  // namespace Opal
