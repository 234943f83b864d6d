#pragma once

// "SpineMovie": the display object that shows one skeleton of the skeletal
// runtime. It reads an atlas and a skeleton file (JSON, or the binary form),
// plays scenes (the skeleton's animations) and sequences (chains of scenes) on
// the runtime's tracks with crossfades, poses the skeleton every update, turns
// every slot's attachment into textured triangles drawn in draw order through
// one batch per run of texture and blend mode, lets SpineSlotDO objects follow
// or replace slots, tells one listener of its animation events, and answers
// hit tests on its bounds, its slots' rectangles or their outlines.
//
// The skeleton data, the mix times and the pictures the attachments show are
// shared by a movie and its clones and go with the last of them. Update
// thread only.
//
// Document form (attributes, names without regard to case): atlas, anim (a
// path; without extension ".skel" is preferred to ".json"), autoplay,
// idleanim, json_scale, image_prefix, loop (scene names), hitlevel (default,
// slot, mesh), debugdraw (noimages, aabb, hull, mesh, bones, all); child
// elements Chain (name; children with name, loop, delay), Blend (from, to,
// duration), DefaultBlend (duration), Scene (name, loop), SetSkin (name) and
// SlotDO (slot, attachment, and a display object's own content).

#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"
#include "platform/skeletal/SkelAnimationState.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/spine/SpineTypes.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class KBatch;
class SkelAtlas;
class SkelAttachment;
class SkelBone;
class SkelSlot;
class SkelSkeleton;
class SkelSkeletonData;
struct SkelTrackEntry;
struct SkelEvent;

namespace Opal {
class Image;
class Library;
}  // namespace Opal

namespace OpalAnimation {

class SpineSlotDO;

class SpineMovie : public DisplayObject {
public:
    // Vertices the batch holds when made; it grows to the longest run of
    // triangles of one texture and blend mode.
    static constexpr int kBatchVertices = 100;

    SpineMovie();
    // A copy shares the source's skeleton data; OnCloned gives it its own
    // skeleton and animation state.
    SpineMovie(const SpineMovie& other);
    ~SpineMovie() override;

    // ---- display object
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteOwnDOM(Opal::DOMWriter* writer) override;
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "SpineMovie"; }
    bool HitTest(int x, int y) override;
    void SetAlpha(float value) override;
    void Init() override;
    void OnCloned(const DisplayObject* source) override;
    void OnChildrenChanged() override;

    // ---- playing
    // Plays a scene (an animation, name without regard to ASCII case) or a
    // sequence on a track: a delay of 0 replaces what the track plays now,
    // another delay queues it that much before the end of the track's last
    // loop. Returns whether the movie plays; an unknown name stops it where
    // it stands.
    bool GotoAndPlay(const KString& name, float delay, int track);
    // The crossfade time between two scenes; nothing unless both are known.
    void SetMix(const KString& from, const KString& to, float duration);
    void SetDefaultMix(float duration);
    // Scenes named here (exactly as the skeleton writes them) loop.
    void SetLoop(const KString& name, bool looped);
    // Time 0 and the setup pose, with the animation state applied over it.
    void ResetPose();
    // False without a skeleton or such a skin.
    bool SetSkin(const KString& name);
    SkelBone* FindBone(const KString& name);
    // "" when the index is out of range or there is no data.
    KString GetAnimationName(int index) const;
    KString GetSkinName(unsigned index) const;
    void SetListener(SpineMovieListener* value) { listener = value; }
    SpineMovieListener* GetListener() const { return listener; }
    // Keeps a picture alive as long as the skeleton data lives.
    void RetainImage(const Opal::SharedItem<Opal::Image>& image);

    // ---- state read by mutators, transitions and tests
    int GetTrackState() const { return trackState; }
    bool IsPlaying() const { return playing; }
    void MarkGeometryDirty() { geometryDirty = true; }
    bool IsGeometryDirty() const { return geometryDirty; }
    const Opal::RectF& GetBounds() const { return bounds; }
    const std::vector<SpineSlotPart>& GetParts() const { return parts; }
    int GetDebugFlags() const { return debugFlags; }
    void SetDebugFlags(int flags) { debugFlags = flags; }
    int GetHitLevel() const { return hitLevel; }
    void SetHitLevel(int level) { hitLevel = level; }
    const KString& GetIdleScene() const { return idleScene; }
    const std::set<KString>& GetLoopingScenes() const { return loopingScenes; }
    const std::vector<KString>& GetSkinNames() const { return skinNames; }
    const KString& GetAtlasPath() const { return atlasPath; }
    const KString& GetSkeletonPath() const { return skeletonPath; }
    SkelSkeleton* GetSkeleton() const { return skeleton.get(); }
    SkelAnimationState* GetAnimationState() const { return state.get(); }
    const SkelSkeletonData* GetSkeletonData() const;
    const SkelAnimationStateData* GetMixData() const;
    std::size_t GetRetainedImageCount() const;
    // How many movies exist; the runtime's shared state goes with the last.
    static int GetLiveCount();

    // The runtime's event callback; the movie is the state's renderer object.
    static void OnAnimationStateEvent(SkelAnimationState* state, SkelEventKind kind, SkelTrackEntry* entry,
                                      const SkelEvent* event);

    // The scene's name as the skeleton writes it, found without regard to
    // ASCII case; false when the skeleton has no such animation.
    bool ResolveAnimationName(const KString& scene, KString& out) const;
    bool ResolveSkinName(const KString& name, KString& out) const;
    // The first slot of that name (UTF-8 case ignored), or null.
    int FindSlot(const KString& name) const;

private:
    // The skeleton data, the mix times and every picture the attachments
    // show: shared by a movie and its clones.
    struct Shared;
    struct Binding {
        SpineSlotDO* object = nullptr;
        KString filter;
    };
    using SkeletonPtr = std::unique_ptr<SkelSkeleton, void (*)(SkelSkeleton*)>;
    using StatePtr = std::unique_ptr<SkelAnimationState, void (*)(SkelAnimationState*)>;

    void Construct();
    // Reading (SpineMovieDOM.cpp).
    void ReadAttributes(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library);
    // False when the skeleton file is there but does not read.
    bool ReadSkeleton(Opal::Library* store, SkelAtlas* atlas);
    KString ResolveSkeletonPath(const KString& path) const;
    void MakeInstance();
    void ParseChain(const Opal::DOMNodeIterator& node);
    void ParseBlend(const Opal::DOMNodeIterator& node);
    void ParseDefaultBlend(const Opal::DOMNodeIterator& node);
    void ParseScene(const Opal::DOMNodeIterator& node);
    void ParseSetSkin(const Opal::DOMNodeIterator& node);
    void ParseSlotDO(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library);
    // Playing.
    bool PlaySequence(const KString& name, float delay, int track);
    void HandleEvent(SkelEventKind kind, SkelTrackEntry* entry, const SkelEvent* event);
    // Geometry and drawing (SpineMovieDraw.cpp).
    void RebuildGeometry(const Opal::Color& tint);
    // False when the picture's size is not known yet.
    bool BuildPart(SpineSlotPart& part, const SkelAttachment& attachment, const SkelSlot& slot,
                   const Opal::Color& color);
    void RecolorVertices(const Opal::Color& tint);
    Opal::Color SlotColor(const SkelSlot& slot, const SkelAttachment* attachment, const Opal::Color& tint) const;
    void FitToRegion(SpineSlotDO& object, const SkelAttachment& attachment);
    void DrawParts(Opal::Graphics* graphics);
    void DrawDebug(Opal::Graphics* graphics);
    void DrawBones(Opal::Graphics* graphics);
    void EnsureBatchFor(std::size_t vertices);

    std::shared_ptr<Shared> shared;
    SkeletonPtr skeleton;
    StatePtr state;
    Opal::RectF bounds;
    std::vector<KString> skinNames;
    KString atlasPath;
    KString skeletonPath;
    KString idleScene = "idle";
    std::map<KString, std::vector<SpineSequenceEntry>, NoCaseAsciiLess> sequences;
    std::set<KString> loopingScenes;
    SpineMovieListener* listener = nullptr;
    bool playing = false;
    bool geometryDirty = true;
    int trackState = kSpineTrackNone;
    std::unique_ptr<KBatch> batch;
    std::vector<SpineSlotPart> parts;
    std::map<KString, Binding, NoCaseAsciiLess> slotTable;
    int debugFlags = 0;
    int hitLevel = kSpineHitDefault;
    float jsonScale = 1.0f;
    KString imagePrefix;
    // The colour the vertices carry now (the tint they were last built with).
    Opal::Color appliedTint;
    std::vector<float> worldScratch;  // world vertices of one attachment
};

// Documents create SpineMovie by the name "SpineMovie".
static const OpalAnimation::CDisplayObjectConcreteCreator<SpineMovie> kSpineMovieCreator("SpineMovie", 0);

}  // namespace OpalAnimation
