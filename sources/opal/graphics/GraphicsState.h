#pragma once

// The copyable drawing state of the drawing context: clip, colour, font,
// blending, filtering, transforms, shader stack and texture stages.

#include <cstdint>
#include <vector>

#include "engine/math/Matrix4.h"
#include "engine/math/Rect.h"
#include "engine/render/KGraphicState.h"
#include "engine/math/Color.h"

class KShaderProgram;

namespace Opal {

class Font;

class GraphicsState {
public:
    static constexpr int kStageCount = 4;

    GraphicsState() = default;
    GraphicsState(const GraphicsState& other) { Assign(other); }
    GraphicsState& operator=(const GraphicsState& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    virtual ~GraphicsState() = default;

    // Clip rectangle in the frame of the base transform; a negative width or
    // height means unclipped.
    RectF clip{0.0f, 0.0f, -1.0f, -1.0f};
    Color color;  // opaque black
    Font* font = nullptr;
    int drawMode = 0;
    int blendSource = K_BLEND_SRC_ALPHA;
    int blendDestination = K_BLEND_ONE_MINUS_SRC_ALPHA;
    bool colorizeImages = false;
    bool linearFilter = true;
    Matrix4 baseTransform;
    // Pushed transforms: entries beyond the count are kept for reuse. Only
    // Graphics::PushTransform writes entries (a drawing context's saved
    // states rely on it); others read them or set the count.
    std::vector<Matrix4> transformStack;
    int transformCount = 0;
    std::vector<KShaderProgram*> shaderStack;  // not owned
    int shaderCount = 0;
    KGraphicState stages[kStageCount];
    bool stageBound[kStageCount] = {false, false, false, false};

    // The parts of a copy, for a drawing context's saved states, which
    // keep the transform stack's entries in place and copy the texture
    // stages only when they are about to change.
    // Every field but the transform stack and the stages' states (the
    // shader stack's entries up to its count, which stages are bound).
    void AssignSettings(const GraphicsState& other);
    void AssignStages(const GraphicsState& other)
    {
        for (int k = 0; k < kStageCount; ++k)
            stages[k].copyStateFrom(other.stages[k]);
    }

protected:
    // Sets every field to the defaults (the base transform to identity).
    void ResetStateDefaults();

private:
    // Copies every field; the stacks' entries up to their counts.
    void Assign(const GraphicsState& other);
};

}  // namespace Opal
