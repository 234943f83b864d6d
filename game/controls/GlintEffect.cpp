/*
 * Lays a sweeping second image over whatever is drawn between Begin and End, through a shader fed
 * with a rectangle, a matrix and texture coordinates. Update turns the clock into an offset and a
 * blend, and Begin sends both to the program. Begin and End each ask IsDrawing, so what it reads
 * must not change between them, or the shader and texture set by one would not be undone by the
 * other. The factory at the end builds a configured effect for a board.
 */
#include "game/controls/GlintEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/files/KResource.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KShaderProgram.h"
#include "engine/render/KRenderSystem.h"
#include "sources/opal/Animation/tweener/Easing.h"
#include "sources/opal/core/Log.h"
#include "game/grid/Grid.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/shell/AppServices.h"

namespace {

// The loader hands over a new[] array, freed here once its bytes are copied. On failure the text
// is left as it was.
bool ReadText(const std::string& path, std::string& text)
{
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!KResource::loadFile(path.c_str(), &data, &size))
        return false;
    text.assign(reinterpret_cast<const char*>(data), size);
    delete[] data;
    return true;
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// After a failure shader stays null, so a later call tries again; after a success it returns at
// once.
void GlintEffect::LoadShader()
{
    if (shader != nullptr)
        return;
    KRenderSystem* device = Opal::GetAppRenderSystem();
    std::shared_ptr<KShaderProgram> program(device != nullptr ? device->createShaderProgram() : nullptr);
    if (program == nullptr) {
        disabled = true;
        return;
    }
    // The texts are read here: a back end that falls back to its built-in
    // shader for a missing file would pass a missing glint as loaded.
    const std::string folder = kShaderPath;
    std::string vertex;
    std::string pixel;
    if (!ReadText(folder + "/glsl.vertex", vertex) || !ReadText(folder + "/glsl.pixel", pixel) ||
        !program->loadShaderProgramStr(vertex.c_str(), pixel.c_str())) {
        disabled = true;
        Opal::LogPrintf("ERROR: GlintEffect Cannot find Glint shader @ %s", kShaderPath);
        return;
    }
    // The colour is a four-part value: typing it as one float first would
    // keep the later tint from reaching the program.
    if (program->hasUniform("uGlintColor"))
        program->setFloatUniform("uGlintColor", 1.0f, 1.0f, 1.0f, 1.0f, K_UNIFORM_VEC4F);
    shader = std::move(program);
}

void GlintEffect::SetTiming(float sweepTime, float delay, float pause)
{
    time = sweepTime;
    startDelay = delay;
    loopDelay = pause;
    // The clock counts up from here and the sweep begins at 0, so changing the timing also rewinds
    // a running effect.
    clock = -startDelay;
}

void GlintEffect::SetBlend(float min, float max, int easeFunc)
{
    blendMin = min;
    blendMax = max;
    blendEaseFunc = easeFunc;
    blend = Clamp01(blendMin);
}

void GlintEffect::SetOffsets(const Opal::PointF& start, const Opal::PointF& end, int easeFunc, int easeType)
{
    startOffset = start;
    endOffset = end;
    scrollEaseFunc = easeFunc;
    scrollEaseType = easeType;
    scrollEasing.Set(easeFunc, easeType);
    offset = start;
}

void GlintEffect::Restart()
{
    clock = -startDelay;
    finished = false;
    // Enabling is harmless after a failed load, because IsDrawing also checks the program itself.
    disabled = false;
}

void GlintEffect::Update(float dt)
{
    if (finished)
        return;
    clock += dt;
    // With a sweep of 3 and a pause of 30 the next sweep starts once the clock passes 33. It goes
    // back to 0, not to minus the start delay, so that delay comes before the first sweep alone.
    if (clock > time + loopDelay) {
        if (once) {
            finished = true;
            disabled = true;
            return;
        }
        clock = 0.0f;
    }
    if (clock < 0.0f || clock > time)
        return;
    if (scrollEasing.IsSet()) {
        offset.x = scrollEasing.Ease(clock, startOffset.x, endOffset.x, time);
        offset.y = scrollEasing.Ease(clock, startOffset.y, endOffset.y, time);
    } else {
        offset = Opal::PointF(0.0f, 0.0f);
    }
    // For a sweep of 3 the blend rises during the first second, holds blendMax during the next and
    // falls during the last. Without an easing family, or with no sweep time to divide, it stays
    // at blendMax.
    const float third = time / 3.0f;
    const OpalTweener::Easing* family = OpalTweener::GetEasing(blendEaseFunc);
    float value = blendMax;
    if (family == nullptr || third <= 0.0f)
        value = blendMax;
    else if (clock < third)
        value = family->EaseIn(clock, blendMin, blendMax, third);
    else if (clock > 2.0f * time / 3.0f)
        value = family->EaseOut(clock - 2.0f * time / 3.0f, blendMax, blendMin, third);
    blend = Clamp01(value);
}

void GlintEffect::SetSizeFactor(float factor)
{
    sizeFactor = factor;
    useSizeFactor = true;
}

Opal::RectF GlintEffect::GetSizedRect() const
{
    if (!useSizeFactor)
        return rect;
    // The band shrinks about its centre: 50 wide with a factor of 0.78 becomes 39, and x moves
    // right by 5.5.
    const float width = rect.width * sizeFactor;
    return Opal::RectF(rect.x + (rect.width - width) / 2.0f, rect.y, width, rect.height);
}

bool GlintEffect::IsDrawing() const
{
    const Opal::RectF area = GetSizedRect();
    return !disabled && shader != nullptr && shader->isLoaded() && image.Get() != nullptr && area.width != 0.0f &&
           area.height != 0.0f;
}

void GlintEffect::Begin(Opal::Graphics* graphics)
{
    // Pushed before the check because End pops one state whether or not the glint is drawn.
    graphics->PushState();
    if (!IsDrawing())
        return;
    SetUniforms(graphics);
    graphics->SetTexture(image.Get(), 1, true);
    graphics->PushShader(shader.get());
}

void GlintEffect::SetUniforms(Opal::Graphics* graphics)
{
    KShaderProgram& program = *shader;
    const Opal::RectF area = GetSizedRect();
    // The corner is sent as 0, 0 because the area's place goes into uGlintMat instead.
    program.setFloatUniform("uGlintRect", 0.0f, 0.0f, area.width, -area.height, K_UNIFORM_VEC4F);
    program.setFloatUniform("uGlintColor", color.r, color.g, color.b, blend, K_UNIFORM_VEC4F);

    Opal::Transform place;
    place.Translate(area.x + offset.x, area.y + offset.y, 0.0f);
    graphics->PushTransform(place);
    int pushed = 1;
    // Turns the area about its centre, not its corner. The count of pushes lets the loop below
    // undo exactly what was added.
    if (rotate) {
        const float halfW = std::floor(area.width / 2.0f);
        const float halfH = std::floor(area.height / 2.0f);
        Opal::Transform turn;
        turn.Translate(-halfW, -halfH, 0.0f);
        turn.RotateRadFast(-rotation);
        turn.Translate(halfW, halfH, 0.0f);
        graphics->PushTransform(turn);
        ++pushed;
    }
    // The transforms are pushed just to build this matrix, so it must be read before they are
    // popped. Its inverse leads from the drawing's target space back into the glint area.
    program.setUniformMatrix("uGlintMat", graphics->GetTransform().Inverse());
    for (; pushed > 0; --pushed)
        graphics->PopTransform();

    Opal::Image* picture = image.Get();
    float left = 0.0f;
    float top = 0.0f;
    float right = static_cast<float>(picture->GetWidth());
    float bottom = static_cast<float>(picture->GetHeight());
    // A frame is part of a larger texture, so its corner is added while the values are still
    // pixels. A 64 by 64 frame at 128, 0 in a 256 by 256 texture gives left 0.5, right 0.75, top 0
    // and bottom 0.25, sent as 0.5, 0, 0.25, 0.25.
    if (picture->IsImageFrame()) {
        const Opal::ImageOffset corner = picture->GetSourceOffset();
        left += static_cast<float>(corner.x);
        right += static_cast<float>(corner.x);
        top += static_cast<float>(corner.y);
        bottom += static_cast<float>(corner.y);
    }
    if (KGraphic* texture = picture->GetKGraphic()) {
        const float tw = texture->getTextureWidth(0);
        const float th = texture->getTextureHeight(0);
        if (tw > 0.0f && th > 0.0f) {
            left /= tw;
            right /= tw;
            top /= th;
            bottom /= th;
        }
    }
    program.setFloatUniform("uGlintUVs", left, top, right - left, bottom - top, K_UNIFORM_VEC4F);
}

void GlintEffect::End(Opal::Graphics* graphics)
{
    if (IsDrawing()) {
        graphics->SetDrawMode(0);
        (void)graphics->PopShader();
        // Frees texture unit 1, which Begin gave to the glint image.
        graphics->SetTextureState(nullptr, 1);
    }
    graphics->PopState();
    // Drawn after the shader and state are popped, so the outline itself does not glint. It is red
    // for a disabled effect and green otherwise, even when another condition keeps the glint from
    // drawing.
    if (debug) {
        graphics->PushState();
        graphics->SetColor(disabled ? Opal::Color(1.0f, 0.0f, 0.0f, 1.0f) : Opal::Color(0.0f, 1.0f, 0.0f, 1.0f));
        graphics->DrawPolyline(GetOutline());
        graphics->PopState();
    }
}

Opal::Polygon GlintEffect::GetOutline() const
{
    const Opal::RectF area = GetSizedRect();
    const float w = area.width;
    const float h = area.height;
    const float halfW = std::floor(w / 2.0f);
    const float halfH = std::floor(h / 2.0f);
    const float x = area.x + offset.x;
    const float y = area.y + offset.y;
    const float c = std::cos(-rotation);
    const float s = std::sin(-rotation);
    Opal::Polygon outline;
    const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    for (const auto& corner : corners) {
        // Corners are taken relative to the centre, turned, then moved back; with no rotation each
        // lands on its plain place plus the offset.
        const float px = corner[0] - halfW;
        const float py = corner[1] - halfH;
        outline.points.emplace_back(px * c - py * s + x + halfW, px * s + py * c + y + halfH);
    }
    // Repeats the first corner, since a polyline does not close itself.
    outline.points.push_back(outline.points.front());
    return outline;
}

// The returned function keeps the bare library pointer, so the library must outlive it. Each call
// makes a new effect with its own clock.
BoardGlintFactory MakeBoardGlintFactory(Opal::ObjectLibrary* library)
{
    return [library](const Grid& grid) -> std::unique_ptr<BoardGlint> {
        auto glint = std::make_unique<GlintEffect>();
        glint->LoadShader();
        if (library != nullptr)
            glint->image = library->GetImage("GFX_GLINT");
        const float width = static_cast<float>(grid.GetWidth());
        const float height = static_cast<float>(grid.GetHeight());
        glint->rect = Opal::RectF(0.0f, -140.0f, 50.0f, height + 280.0f);
        glint->SetTiming(3.0f, 10.0f, 30.0f);
        glint->SetBlend(0.0f, 0.5f, 0);
        glint->SetOffsets(Opal::PointF(-320.0f, 0.0f), Opal::PointF(width + 300.0f, 0.0f), 0, 0);
        glint->Restart();
        // The band of 50 becomes 39 wide on square grids and 30 on the others.
        glint->SetSizeFactor(grid.GetGridType() == Grid::kSquare ? 0.78f : 0.6f);
        return glint;
    };
}
