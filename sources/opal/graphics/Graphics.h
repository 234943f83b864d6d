#pragma once

// The 2D drawing context through which widgets, display objects, fonts and
// effects draw. It keeps a drawing state with a stack of saved states, a blank
// picture of its own (bound for untextured drawing) and a triangle batcher,
// and gathers consecutive image draws that share picture and state into one
// batch run. Before every draw it hands the render system the current
// transform and a scissor rectangle made from the clip rectangle.
//
// One thread at a time: the thread that runs the update pass. Copies share
// the batcher and the picture and must stay on the same thread.

#include <cstdint>
#include <vector>

#include "engine/math/Polygon.h"
#include "engine/render/KBatchVertex.h"
#include "sources/opal/graphics/GraphicsState.h"
#include "engine/system/SharedItem.h"
#include "engine/math/Transform.h"

class KBatch;
class KGeometry;
class KGraphic;
class KRenderSystem;

namespace OpalAnimation {
class Mesh3DData;
struct Mesh3DDrawOptions;
}  // namespace OpalAnimation

namespace Opal {

class ColorMatrix;
class Image;

// One vertex of the image quad and triangle lists: a position, a source
// position in the image's units and a colour 0xAARRGGBB.
struct ImageVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t color = 0xFFFFFFFFu;
};

// An image drawn whole, untransformed, at many points in one pass (a
// board's tiles): what its quad needs of it, worked out once by
// Graphics::PrepareImage. Good for that pass only: an image's picture or
// atlas place may change between frames.
struct PreparedImage {
    Image* image = nullptr;
    KGraphic* picture = nullptr;  // none: draws nothing
    bool filter = false;
    bool centre = false;
    // Turned on its atlas page: drawn through DrawImage instead.
    bool turned = false;
    float u[4] = {};  // texels: top-left, top-right, bottom-right, bottom-left
    float v[4] = {};
    float left = 0.0f;  // corners from the point drawn at
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// A prepared image's quad placed on the screen, upright (its edges along the
// axes), for DrawPreparedImages: the corners' positions as an image draw
// works them out.
struct PreparedPlacing {
    const PreparedImage* image = nullptr;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class Graphics : public GraphicsState {
public:
    static constexpr int kBatchVertices = 3000;

    // Base transform: the application's current screen transform.
    Graphics();
    // Identity base transform when the flag is set.
    explicit Graphics(bool identity);
    explicit Graphics(const Transform& base);
    // Copies the state; shares the batcher and the picture; no saved states.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    ~Graphics() override;

    // --- state
    void PushState();
    void PopState();
    void Reset(bool resetBase);
    void SetColor(const Color& c) { color = c; }
    void SetFont(Font* f) { font = f; }
    void SetDefaultFont();
    void SetColorizeImages(bool on) { colorizeImages = on; }
    void SetLinearFilter(bool on) { linearFilter = on; }
    void SetDrawMode(int mode);
    void SetBlendFunc(int source, int destination);
    int GetSavedStateCount() const { return m_savedCount; }

    // --- clipping
    void SetClipRect(float x, float y, float width, float height) { clip = RectF(x, y, width, height); }
    void ClearClipRect() { clip = RectF(0.0f, 0.0f, -1.0f, -1.0f); }
    // Narrows the clip to its intersection with the rectangle.
    void ClipRect(float x, float y, float width, float height);
    static RectF IntersectRects(const RectF& a, const RectF& b);

    // --- transforms
    const Matrix4& GetTransform() const
    {
        return transformCount > 0 ? transformStack[static_cast<std::size_t>(transformCount - 1)] : baseTransform;
    }
    void PushTransform(const Transform& t);
    void PopTransform();
    void ClearTransforms() { transformCount = 0; }
    void SetTransform(const Transform& t);
    void SetNormalMatrix(const Matrix4& matrix);
    void SetLighting(const char* name, float x, float y, float z, float w);

    // --- texture stages
    void SetTextureState(KGraphicState* state, int stage);
    void SetTexture(Image* image, int stage, bool filter);

    // --- batching
    void BeginBatch() { ++m_batchDepth; }
    void EndBatch();
    int GetBatchDepth() const { return m_batchDepth; }
    bool HasBatchRun() const { return m_run.picture != nullptr; }

    // --- images
    void DrawImage(Image* image, float x, float y, bool centre = false);
    void DrawImageRect(Image* image, float x, float y, const RectF& source, bool centre = false);
    void DrawImageCel(Image* image, float x, float y, int cel, bool centre = false);
    void DrawImageStretched(Image* image, const RectF& source, const RectF& destination);
    void DrawImageScaled(Image* image, float x, float y, float sx, float sy, bool centre = false);
    void DrawImageSized(Image* image, float x, float y, float width, float height, bool centre = false);
    void DrawImageTransformed(Image* image, const Transform& t, float x, float y, bool centre = false);
    void DrawImageTransformedRect(Image* image, const Transform& t, const RectF& source, float x, float y,
                                  bool centre = false);
    // The quad of an image drawn whole at a point, for DrawPreparedImage;
    // made under the current filter setting.
    PreparedImage PrepareImage(Image* image, bool centre);
    // Draws as DrawImage(image, x, y, centre) would, without working out
    // the image's quad again.
    void DrawPreparedImage(const PreparedImage& prepared, float x, float y);
    // Places a prepared image as DrawImageTransformed(image, *t, x, y,
    // centre) places it (DrawPreparedImage without t); false (nothing
    // placed) when the quad would not be upright: t turns or skews it, or the
    // image is turned on its atlas page.
    static bool PlacePreparedImage(const PreparedImage& prepared, const Transform* t, float x, float y,
                                   PreparedPlacing& placing);
    // The placing of an image not turned on its atlas page, untransformed:
    // its corners 0 (left, top) and 2 (right, bottom) as DrawImage places
    // them (an upright quad is written from those two).
    static PreparedPlacing PlaceUpright(const PreparedImage& prepared, float x, float y)
    {
        return {&prepared, prepared.left + x, y - -prepared.top, prepared.right + x, y - -prepared.bottom};
    }
    // Draws the placings in order, as the image draws they were placed for
    // would one after another. Nothing changes the drawing state between
    // them, so a placing on the picture of the run the one before it joined
    // goes straight into the batch, without testing the state again.
    void DrawPreparedImages(const PreparedPlacing* placings, int count);
    void DrawImageBox(Image* image, const RectF& source, const RectF& destination, const RectF& centre);
    void DrawImageBoxTiled(Image* image, const RectF& source, const RectF& destination);
    void DrawImageQuads(Image* image, const ImageVertex* vertices, int count);
    void DrawImageTriangles(Image* image, const ImageVertex* vertices, int count);

    // --- primitives, geometry, meshes
    void DrawLine(float x1, float y1, float x2, float y2);
    void DrawRect(float x, float y, float width, float height);
    void DrawPolyline(const Polygon& polygon);
    void FillRect(float x, float y, float width, float height);
    void FillPolygon(const Polygon& polygon);
    void DrawTriangles(const ImageVertex* vertices, int count);
    void DrawGeometry(const KGeometry& geometry);
    void DrawGeometryTextured(const KGeometry& geometry, Image* image);
    void DrawMesh(OpalAnimation::Mesh3DData* mesh, int frame, const OpalAnimation::Mesh3DDrawOptions* options);

    // --- shader stack
    void PushShader(KShaderProgram* program);
    bool PopShader();
    void EndShader(KShaderProgram* program);
    void SetShader(KShaderProgram* program);
    void PushColorMatrix(const ColorMatrix& matrix);

    KGraphic* GetOwnPicture() const { return m_ownPicture.Get(); }
    KBatch* GetBatch() const { return m_batch.Get(); }
    KRenderSystem* GetRenderSystem() const { return m_renderSystem; }

    // Internal steps shared by every draw (exposed for the text drawing).
    void _ApplyRenderState();
    void _ApplyImageState(KGraphicState* picture, bool filter);
    // The colour image quads take into their vertices.
    void _ApplyImageColor(KGraphicState* picture)
    {
        if (colorizeImages)
            picture->setColor(color.r, color.g, color.b, color.a);
        else
            picture->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // With `onProcessor` a run may gather quads under any affine transform
    // (each quad is moved on the processor as it is added; the device's
    // world matrix stays the identity), so runs break only on the picture,
    // blending, filter, wrap, clip or shader. Callers that add their own
    // untransformed vertices leave it false.
    bool _BeginImageBatch(KGraphic* picture, bool filter, bool onProcessor = false);
    template <int Corners, typename Emit>
    void _DrawImagePrimitives(Image* image, const ImageVertex* vertices, int count, Emit emit);
    bool _IsBatchCompatible(KGraphic* picture, bool filter, bool onProcessor = false) const;
    // The current transform may move a run's vertices on the processor.
    bool _CanTransformOnProcessor() const;
    void _FlushImageBatch();
    void _ApplyRenderState(const Matrix4& transform, const RectF& clipRect);
    // No `source` draws the whole image, (0, 0, width, height), which needs
    // no cutting to the image.
    void _DrawImageTransformed(Image* image, const Matrix4& m, const RectF* source, float x, float y, bool centre);
    // Adds one image quad with its corners placed: into the batch run when
    // it joins one, else drawn on its own. `upright`: its edges run along
    // the axes before the run's own transform.
    void _AddImageQuad(KGraphic* picture, bool filter, const float u[4], const float v[4], const float px[4],
                       const float py[4], bool upright);

private:
    struct BatchRun {
        KGraphic* picture = nullptr;  // none: no run
        int blendSource = 0;
        int blendDestination = 0;
        int wrapMode = 0;
        bool filter = false;
        // The quads were moved on the processor; `transform` is the identity.
        bool onProcessor = false;
        Matrix4 transform;
        RectF clip;      // the first draw's: later ones must be near it
        RectF lastClip;  // the last draw's, applied when the run is flushed
        int draws = 0;   // quads drawn through the run so far
    };

    void Construct();
    bool ClipIsEmpty() const { return clip.width * clip.height == 0.0f; }
    bool ImageFilter(Image* image) const;
    // Fills the scratch array with one batch vertex per polygon point.
    void DrawStrip(const Vector2* points, int count, int primitiveType);

    // A saved state copies what is small and leaves the rest in place (a
    // display object saves and restores the state around each of its
    // passes, so a save costs the same at any depth of the tree):
    // - of the transform stack only the count: entries below the highest
    //   count saved (`m_protectedTransforms`) stay in place, and one that
    //   PushTransform overwrites has its old value logged
    //   (`m_transformUndo`) for the restore to put back;
    // - the texture stages' states only when SetTextureState is about to
    //   change them while the state is the last one saved (`stagesSaved`);
    //   until then they are the same as when it was saved.
    struct SavedState {
        GraphicsState state;  // its transform stack left empty
        int transformCount = 0;
        int protectedTransforms = 0;
        std::size_t transformUndoCount = 0;
        bool stagesSaved = false;
    };
    struct TransformUndo {
        int index = 0;
        Matrix4 matrix;
    };
    // Restores the saved state at `index` (and what was logged since).
    void RestoreSaved(int index);
    // Copies the stages' states into the last saved state if it has not
    // got them yet: they are about to change.
    void KeepStagesForRestore();

    std::vector<SavedState> m_saved;  // entries beyond the count are kept
    int m_savedCount = 0;
    int m_protectedTransforms = 0;
    std::vector<TransformUndo> m_transformUndo;
    SharedItem<KBatch> m_batch;
    SharedItem<KGraphic> m_ownPicture;
    int m_batchDepth = 0;
    // Stages (from 1) whose last command from this object unbound them:
    // restoring a state that leaves them unbound sends nothing. Unknown
    // (false) until this object unbinds a stage itself.
    bool m_stageUnbound[kStageCount] = {false, false, false, false};
    BatchRun m_run;
    KRenderSystem* m_renderSystem = nullptr;
    std::vector<KBatchVertex> m_scratch;
    Polygon m_scratchPolygon;
};

// Stores the text of the current screen resolution for the device report.
void SetResolutionString(const char* text);

}  // namespace Opal
