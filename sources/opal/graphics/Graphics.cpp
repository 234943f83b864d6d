/*
 * Keeps the settings, transform stack and clip that drawing runs under, and turns them into
 * render-system commands and batch runs. An image quad asks _BeginImageBatch for a place: it joins
 * the open run if picture and state match, otherwise the old run is flushed and a new one records
 * the present state. PushState copies little, so PushTransform and SetTextureState must log what
 * they are about to overwrite for RestoreSaved to put back. Runs exist only between BeginBatch and
 * EndBatch, and PushState and PopState are meant to pair.
 */
#include "sources/opal/graphics/Graphics.h"

#include <algorithm>
#include <cstring>

#include "engine/os/KSystem.h"
#include "engine/render/KBatch.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppServices.h"

namespace Opal {

namespace {

// Draw modes as (source, destination) blend factors.
constexpr int kDrawModeFactors[5][2] = {
    {K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA},
    {K_BLEND_SRC_ALPHA, K_BLEND_ONE},
    {K_BLEND_ONE, K_BLEND_ONE_MINUS_SRC_ALPHA},
    {K_BLEND_ZERO, K_BLEND_ONE_MINUS_SRC_ALPHA},
    {K_BLEND_ZERO, K_BLEND_SRC_COLOR},
};

void LoadScreenTransform(Matrix4& matrix)
{
    // Identity first, so the matrix is still usable when there are no app services to scale it.
    matrix.SetIdentity();
    if (AppServices* app = GetAppServices())
        app->UpdateScreenScale(&matrix, false);
}

bool SameMatrix(const Matrix4& a, const Matrix4& b)
{
    // Equal bytes settle the common case (a run under one transform) at once.
    uint64_t differ = 0;
    // Steps of eight bytes need the array size to be a multiple of eight; memcpy reads the floats
    // as integers without breaking aliasing rules.
    for (std::size_t k = 0; k < sizeof(a.m); k += sizeof(uint64_t)) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, reinterpret_cast<const char*>(a.m) + k, sizeof(x));
        std::memcpy(&y, reinterpret_cast<const char*>(b.m) + k, sizeof(y));
        differ |= x ^ y;
    }
    if (differ == 0)
        return true;
    // Different bytes can still be equal values: 0.0f and -0.0f differ in the sign bit but must
    // not break a run.
    for (int k = 0; k < 16; ++k)
        if (a.m[k] != b.m[k])
            return false;
    return true;
}

}  // namespace

void SetResolutionString(const char* text)
{
    KSystem::setResolutionText(text);
}

// Leaves the base transform to the constructors, which differ only in that. Without a render
// system there is no own picture, which is why SetTexture tests for null.
void Graphics::Construct()
{
    ResetStateDefaults();
    m_renderSystem = GetAppRenderSystem();
    auto* batch = new KBatch();
    batch->allocate(kBatchVertices);
    m_batch = SharedItem<KBatch>::MakeShared(batch);
    if (m_renderSystem != nullptr)
        m_ownPicture = SharedItem<KGraphic>::MakeShared(m_renderSystem->createGraphic());
}

Graphics::Graphics()
{
    Construct();
    LoadScreenTransform(baseTransform);
}

Graphics::Graphics(bool identity)
{
    Construct();
    if (!identity)
        LoadScreenTransform(baseTransform);
}

Graphics::Graphics(const Transform& base)
{
    Construct();
    baseTransform = base.GetMatrix();
}

// Members not listed start at their defaults. No transform entry is protected, since no saved
// state of the copy relies on one, and no stage counts as unbound, so the copy's first PopState
// sends the unbind commands again.
Graphics::Graphics(const Graphics& other)
    : GraphicsState(other),
      m_batch(other.m_batch),
      m_ownPicture(other.m_ownPicture),
      m_batchDepth(other.m_batchDepth),
      m_run(other.m_run),
      m_renderSystem(other.m_renderSystem)
{}

Graphics::~Graphics() = default;

// ---- state

void Graphics::PushState()
{
    if (m_saved.size() <= static_cast<std::size_t>(m_savedCount))
        m_saved.emplace_back();
    SavedState& saved = m_saved[static_cast<std::size_t>(m_savedCount)];
    saved.state.AssignSettings(*this);
    saved.transformCount = transformCount;
    saved.protectedTransforms = m_protectedTransforms;
    saved.transformUndoCount = m_transformUndo.size();
    saved.stagesSaved = false;
    // The maximum matters when an outer state was saved higher up: saved at count 3, popped to 1,
    // then saved again, entries 1 and 2 are still needed by the outer state, so the mark must stay
    // at 3.
    m_protectedTransforms = std::max(m_protectedTransforms, transformCount);
    ++m_savedCount;
}

void Graphics::RestoreSaved(int index)
{
    const SavedState& saved = m_saved[static_cast<std::size_t>(index)];
    // Newest first, so the oldest value of an entry is written last. If entry 2 went from A to B
    // to C, the log holds A then B; undoing writes B, then A, the value at the save.
    while (m_transformUndo.size() > saved.transformUndoCount) {
        const TransformUndo& undo = m_transformUndo.back();
        transformStack[static_cast<std::size_t>(undo.index)] = undo.matrix;
        m_transformUndo.pop_back();
    }
    transformCount = saved.transformCount;
    m_protectedTransforms = saved.protectedTransforms;
    AssignSettings(saved.state);
    // If the stages were not copied, they have not changed since the save and are already right.
    if (saved.stagesSaved)
        AssignStages(saved.state);
}

// Only the last saved state needs the copy: restoring it brings back the stages an outer state
// without a copy still expects.
void Graphics::KeepStagesForRestore()
{
    if (m_savedCount == 0)
        return;
    SavedState& saved = m_saved[static_cast<std::size_t>(m_savedCount - 1)];
    if (!saved.stagesSaved) {
        saved.state.AssignStages(*this);
        saved.stagesSaved = true;
    }
}

void Graphics::PopState()
{
    if (m_savedCount > 0) {
        // Lowered before the stages are sent again below, so that SetTextureState keeps stages for
        // the next outer state, not for the one just used up.
        --m_savedCount;
        RestoreSaved(m_savedCount);
    }
    for (int stage = 1; stage < kStageCount; ++stage) {
        // A stage that stays unbound needs no command: sending one per
        // stage on every restore cost a recorded command each and broke
        // every batch run at each display object.
        if (!stageBound[stage] && m_stageUnbound[stage])
            continue;
        SetTextureState(stageBound[stage] ? &stages[stage] : nullptr, stage);
    }
}

void Graphics::Reset(bool resetBase)
{
    // Each saved state in turn: the first's own values may be kept in the
    // later ones (stages, overwritten transforms).
    while (m_savedCount > 0) {
        --m_savedCount;
        RestoreSaved(m_savedCount);
    }
    // No command goes to the device here. A stage last bound by this object still has
    // m_stageUnbound false, so a later PopState that finds it unbound sends the unbind.
    for (int stage = 1; stage < kStageCount; ++stage)
        stageBound[stage] = false;
    if (resetBase)
        LoadScreenTransform(baseTransform);
    transformCount = 0;
}

void Graphics::SetDefaultFont()
{
    AppServices* app = GetAppServices();
    font = app != nullptr ? app->GetDefaultFont() : nullptr;
}

void Graphics::SetDrawMode(int mode)
{
    drawMode = mode;
    // A mode outside 0 to 4 blends as mode 0, though drawMode keeps the number given. Mode 1, for
    // example, gives source alpha and one, which adds light to what is there.
    const int* pair = kDrawModeFactors[mode >= 0 && mode <= 4 ? mode : 0];
    blendSource = pair[0];
    blendDestination = pair[1];
}

void Graphics::SetBlendFunc(int source, int destination)
{
    blendSource = source;
    blendDestination = destination;
}

// ---- clipping

RectF Graphics::IntersectRects(const RectF& a, const RectF& b)
{
    const float x = a.x > b.x ? a.x : b.x;
    const float y = a.y > b.y ? a.y : b.y;
    const float right = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
    const float bottom = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
    const float w = right - x;
    const float h = bottom - y;
    // Rectangles that do not meet give a zero size, never a negative one, because a negative size
    // in the clip means no clipping at all. (0, 0, 10, 10) with (6, 4, 10, 10) gives (6, 4, 4, 6).
    if (w < 0.0f || h < 0.0f)
        return RectF(0.0f, 0.0f, 0.0f, 0.0f);
    return RectF(x, y, w, h);
}

void Graphics::ClipRect(float x, float y, float width, float height)
{
    // Written as negated tests so that NaN sizes are refused along with negative ones.
    if (!(width >= 0.0f) || !(height >= 0.0f))
        return;
    const RectF given(x, y, width, height);
    if (clip.width < 0.0f || clip.height < 0.0f)
        clip = given;
    else
        clip = IntersectRects(clip, given);
}

// ---- transforms

void Graphics::PushTransform(const Transform& t)
{
    // Taken by value before the stack can grow: GetTransform returns a reference into the stack,
    // which emplace_back may invalidate.
    const Matrix4 product = t.GetMatrix().Multiply(GetTransform());
    const auto at = static_cast<std::size_t>(transformCount);
    if (transformStack.size() <= at)
        transformStack.emplace_back();
    else if (transformCount < m_protectedTransforms)
        m_transformUndo.push_back({transformCount, transformStack[at]});
    transformStack[at] = product;
    ++transformCount;
}

void Graphics::PopTransform()
{
    // The popped entry stays in the stack, since a saved state may still count it; popping an
    // empty stack does nothing.
    if (transformCount > 0)
        --transformCount;
}

void Graphics::SetTransform(const Transform& t)
{
    // With the count at 0 the push combines with the base transform alone. Entries a saved state
    // needs are logged by PushTransform when overwritten.
    transformCount = 0;
    PushTransform(t);
}

void Graphics::SetNormalMatrix(const Matrix4& matrix)
{
    if (m_renderSystem != nullptr)
        m_renderSystem->setMatrix(K_MATRIX_NORMAL, matrix);
}

void Graphics::SetLighting(const char* name, float x, float y, float z, float w)
{
    if (m_renderSystem != nullptr)
        m_renderSystem->setGlobalShaderConstant(name, x, y, z, w);
}

// ---- texture stages

void Graphics::SetTextureState(KGraphicState* state, int stage)
{
    if (stage < 0 || stage >= kStageCount)
        return;
    // Quads already gathered must be drawn with the stages they were added under.
    if (stage >= 1)
        _FlushImageBatch();
    if (m_renderSystem != nullptr)
        m_renderSystem->setTexture(state, stage);
    // True only when an unbind was really sent; without a render system the device's stage stays
    // unknown.
    m_stageUnbound[stage] = state == nullptr && m_renderSystem != nullptr;
    // Must come before the stage is overwritten below, or the saved state would receive the new
    // values.
    KeepStagesForRestore();
    if (state != nullptr) {
        stages[stage].copyStateFrom(*state);
    } else {
        const KGraphicState fresh;
        stages[stage].copyStateFrom(fresh);
    }
    stageBound[stage] = state != nullptr;
}

void Graphics::SetTexture(Image* image, int stage, bool filter)
{
    KGraphic* picture = image != nullptr ? image->GetKGraphic() : m_ownPicture.Get();
    if (picture == nullptr)
        return;
    // Blending, filter and colour go into the picture first, because SetTextureState binds it and
    // copies its state into the stage.
    _ApplyImageState(picture, filter);
    SetTextureState(picture, stage);
}

// ---- batching

void Graphics::EndBatch()
{
    if (m_batchDepth == 1) {
        // Flushed while the depth is still 1, since _FlushImageBatch does nothing at depth 0. With
        // no image run open, the batcher itself is flushed.
        if (m_run.picture != nullptr)
            _FlushImageBatch();
        else if (KBatch* batch = m_batch.Get())
            batch->flush();
        m_run.picture = nullptr;
        m_batchDepth = 0;
    } else if (m_batchDepth > 1) {
        --m_batchDepth;
    }
}

void Graphics::_ApplyRenderState()
{
    _ApplyRenderState(GetTransform(), clip);
}

void Graphics::_ApplyRenderState(const Matrix4& transform, const RectF& clipRect)
{
    AppServices* app = GetAppServices();
    if (app == nullptr || !app->HasWindow() || m_renderSystem == nullptr)
        return;
    m_renderSystem->setMatrix(K_MATRIX_WORLD, transform);
    if (clipRect.width < 0.0f || clipRect.height < 0.0f) {
        m_renderSystem->setClipRect(false, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // The clip is mapped by the base transform, not the current one, so pushed transforms do not
    // move it. Two opposite corners are passed, not a size: under a plain scale of 2, (10, 5, 20,
    // 10) becomes (20, 10) to (60, 30).
    const float* m = baseTransform.m;
    auto sx = [m](float x, float y) { return m[0] * x + m[4] * y + m[12]; };
    auto sy = [m](float x, float y) { return m[1] * x + m[5] * y - m[13]; };
    const float x2 = clipRect.x + clipRect.width;
    const float y2 = clipRect.y + clipRect.height;
    m_renderSystem->setClipRect(true, sx(clipRect.x, clipRect.y), sy(clipRect.x, clipRect.y), sx(x2, y2), sy(x2, y2));
}

void Graphics::_ApplyImageState(KGraphicState* picture, bool filter)
{
    if (picture == nullptr)
        return;
    picture->setBlendFactors(blendSource, blendDestination);
    picture->setFilter(filter);
    _ApplyImageColor(picture);
}

bool Graphics::_CanTransformOnProcessor() const
{
    // A shader may read the world matrix, and a projective matrix needs the
    // device's divide: both keep the transform on the device.
    const float* m = GetTransform().m;
    return shaderCount == 0 && m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

bool Graphics::_IsBatchCompatible(KGraphic* picture, bool filter, bool onProcessor) const
{
    // The cheap tests first: most quads of a run differ from it in nothing.
    if (m_run.picture != picture || m_run.blendSource != blendSource || m_run.blendDestination != blendDestination ||
        m_run.filter != filter || m_run.wrapMode != picture->m_wrapMode)
        return false;
    auto near = [](float a, float b) { return (a > b ? a - b : b - a) < 0.01f; };
    // Compared with the run's first clip, so small shifts cannot add up: from x = 0, a clip at
    // 0.006 joins, but the next at 0.012 starts a new run.
    const bool sameClip = (m_run.clip.x == clip.x && m_run.clip.y == clip.y && m_run.clip.width == clip.width &&
                           m_run.clip.height == clip.height) ||
                          (near(m_run.clip.x, clip.x) && near(m_run.clip.y, clip.y) &&
                           near(m_run.clip.width, clip.width) && near(m_run.clip.height, clip.height));
    if (!sameClip)
        return false;
    // A run moved on the processor draws under the identity: it takes quads
    // it moves itself, and others only while no transform is set. A run
    // under the device's transform takes quads under that same transform
    // (added as they are).
    if (!m_run.onProcessor)
        return SameMatrix(m_run.transform, GetTransform());
    if (onProcessor)
        return _CanTransformOnProcessor();
    static const Matrix4 identity;
    return SameMatrix(identity, GetTransform());
}

// False means the quad is not batched and the caller has to draw it itself; true means the batch
// is open for its vertices.
bool Graphics::_BeginImageBatch(KGraphic* picture, bool filter, bool onProcessor)
{
    if (m_batchDepth == 0)
        return false;
    KBatch* batch = m_batch.Get();
    if (picture == nullptr || batch == nullptr)
        return false;
    if (picture->isSpliced()) {
        // Quads gathered earlier must reach the screen before this picture, which is drawn outside
        // the run.
        _FlushImageBatch();
        return false;
    }
    if (m_run.picture != nullptr && _IsBatchCompatible(picture, filter, onProcessor))
        return true;
    // Has to precede the assignments below, as the flush reads the old run's picture, blending,
    // transform and clip from m_run.
    _FlushImageBatch();
    m_run.picture = picture;
    m_run.blendSource = blendSource;
    m_run.blendDestination = blendDestination;
    m_run.filter = filter;
    // The caller's wish holds only if the transform is affine and no shader is set; otherwise the
    // run keeps the current transform for the device to apply.
    m_run.onProcessor = onProcessor && _CanTransformOnProcessor();
    m_run.transform = m_run.onProcessor ? Matrix4() : GetTransform();
    m_run.clip = clip;
    m_run.lastClip = clip;  // a run of one quad is flushed with it too
    m_run.wrapMode = picture->m_wrapMode;
    m_run.draws = 0;
    batch->begin(picture);
    return true;
}

// The picture may have been given other settings since the run began, so the run's wrap mode and
// blending are set for the flush and the values found are put back afterwards.
void Graphics::_FlushImageBatch()
{
    if (m_batchDepth == 0 || m_run.picture == nullptr)
        return;
    KGraphic* picture = m_run.picture;
    const int wrapBefore = picture->m_wrapMode;
    if (wrapBefore != m_run.wrapMode)
        picture->setWrapMode(m_run.wrapMode);
    const int sourceBefore = picture->m_blendSource;
    const int destinationBefore = picture->m_blendDestination;
    picture->setBlendFactors(m_run.blendSource, m_run.blendDestination);
    // Quads after the first of a run left their (identical) render state
    // unapplied; it is applied here, so the run draws with its own state
    // even when other drawing changed the device's state since its quads.
    if (m_run.draws > 0) {
        _ApplyRenderState(m_run.transform, m_run.lastClip);
        if (picture->m_filter != m_run.filter)
            picture->setFilter(m_run.filter);
    }
    if (KBatch* batch = m_batch.Get())
        batch->flush();
    if (picture->m_wrapMode != wrapBefore)
        picture->setWrapMode(wrapBefore);
    picture->setBlendFactors(sourceBefore, destinationBefore);
    // Marks the run as closed, so the next image quad opens a new one instead of joining vertices
    // already sent.
    m_run.picture = nullptr;
}

}  // namespace Opal
