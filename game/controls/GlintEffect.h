#pragma once

// A bright streak swept now and then across what is drawn between Begin and
// End: a second image (the glint image) is laid over the drawn pixels by the
// "shaders/glint" program, inside a rectangle that slides from a start
// offset to an end offset while its intensity fades in over the first third
// of a sweep, holds, and fades out over the last third.
//
// Timing: the clock starts at minus the start delay; a sweep lasts `time`,
// then the pause `loopDelay`, then the next sweep (or, with `once`, the
// effect finishes and is disabled). During the delays the offsets and the
// intensity keep their last values.
//
// The match board uses one on its own (it calls Update, Begin and End), and
// the "GlintSprite" and "GlintLayer" objects carry one. A disabled effect,
// one without a loaded program or without a glint image draws plainly:
// Begin and End then only push and pop one graphics state. Copies share the
// program. Update allocates nothing.

#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Polygon.h"
#include "engine/math/Vector.h"
#include "engine/system/SharedItem.h"
#include "game/board/BoardGlint.h"
#include "sources/opal/Animation/tweener/EasingFuncWrapper.h"
#include "sources/opal/graphics/Graphics.h"

class KShaderProgram;

namespace Opal {
class Image;
class ObjectLibrary;
}  // namespace Opal

class GlintEffect : public BoardGlint {
public:
    static constexpr const char* kShaderPath = "shaders/glint";

    GlintEffect() = default;
    GlintEffect(const GlintEffect&) = default;
    GlintEffect& operator=(const GlintEffect&) = default;

    // Loads the program once; without a render system or with a program
    // that cannot be loaded (logged) the effect is disabled.
    void LoadShader();
    void SetTiming(float sweepTime, float startDelay, float loopDelay);
    void SetBlend(float min, float max, int easeFunc);
    void SetOffsets(const Opal::PointF& start, const Opal::PointF& end, int easeFunc, int easeType);
    // The clock back at minus the start delay, running and enabled.
    void Restart();
    void Update(float dt) override;
    void Begin(Opal::Graphics* graphics) override;
    void End(Opal::Graphics* graphics) override;
    // The placed glint area (offset, rotation) as a closed line.
    Opal::Polygon GetOutline() const;
    // Narrows (or widens) the glint band to `factor` times the rect's width
    // about the rect's centre line, so the sweep's path stays the same; the
    // board uses it to fit the streak to its bricks.
    void SetSizeFactor(float factor);
    // The glint area before the scroll offset, with the size factor applied
    // when it is in use.
    Opal::RectF GetSizedRect() const;
    bool HasShader() const { return shader != nullptr; }
    float GetStartDelay() const { return startDelay; }
    float GetTime() const { return time; }
    float GetLoopDelay() const { return loopDelay; }

    Opal::SharedItem<Opal::Image> image;
    Opal::RectF rect{0.0f, 0.0f, 0.0f, 0.0f};
    float rotation = 0.0f;
    bool rotate = false;
    Opal::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float blend = 1.0f;
    Opal::PointF offset{0.0f, 0.0f};
    bool debug = false;
    bool disabled = false;
    float clock = 0.0f;
    bool finished = false;
    bool once = false;
    // The band's width factor, applied only when useSizeFactor is set.
    float sizeFactor = 1.0f;
    bool useSizeFactor = false;

    // Read back by the objects that write their settings.
    Opal::PointF startOffset{0.0f, 0.0f};
    Opal::PointF endOffset{0.0f, 0.0f};
    int scrollEaseFunc = 0;
    int scrollEaseType = 0;
    int blendEaseFunc = 0;
    float blendMin = 0.0f;
    float blendMax = 0.0f;

private:
    bool IsDrawing() const;
    void SetUniforms(Opal::Graphics* graphics);

    std::shared_ptr<KShaderProgram> shader;
    float startDelay = 0.0f;
    float time = 0.0f;
    float loopDelay = 0.0f;
    OpalTweener::EasingFuncWrapper scrollEasing;
};

// The match board's glint, made at each board set-up: the library's
// "GFX_GLINT" over a band 50 pixels wide reaching 140 pixels above and below
// the grid, swept from 320 pixels left of the grid to 300 right of it in 3 s,
// first after 10 s, then every 30 s, at half intensity at most. The band is
// sized by 0.78 on square grids and by 0.6 on hexagonal ones, whose bricks
// are smaller.
BoardGlintFactory MakeBoardGlintFactory(Opal::ObjectLibrary* library);
