/*
 * Creates, plays, poses and tears down one skeleton instance on data that a movie and its clones
 * share. MakeInstance builds the movie's own skeleton and animation state from the shared block,
 * so that block needs its data and mix times first. A play request resolves the name to the
 * skeleton's own spelling, then sets or queues entries on a track of the state; OnUpdate advances
 * the state, applies it to the skeleton and marks the geometry dirty. Events from the state return
 * through a static callback that finds the movie by rendererObject, and those of track 0 set
 * trackState, which can in turn hold OnUpdate back.
 */
#include "sources/opal/Animation/spine/SpineMovie.h"

#include <algorithm>
#include <atomic>

#include "engine/render/KBatch.h"
#include "engine/system/VeltraAssert.h"
#include "platform/skeletal/SkelData.h"
#include "platform/skeletal/SkelSkeleton.h"
#include "sources/opal/Animation/spine/SpineHelper.h"
#include "sources/opal/Animation/spine/SpineMovieShared.h"
#include "sources/opal/Animation/spine/SpineSlotDO.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

namespace {

// Movies are made on loader threads and freed on the update thread.
std::atomic<int> g_liveMovies{0};

// Skeleton and state are freed through the runtime's dispose calls, not by delete. The smart
// pointers take these functions as plain function pointers, so each constructor must pass them
// even for a null object.
void DisposeSkeleton(SkelSkeleton* skeleton)
{
    SkelSkeleton::dispose(skeleton);
}

void DisposeState(SkelAnimationState* state)
{
    SkelAnimationState::dispose(state);
}

}  // namespace

SpineMovie::SpineMovie() : skeleton(nullptr, DisposeSkeleton), state(nullptr, DisposeState)
{
    shared = std::make_shared<Shared>();
    Construct();
}

// The copy keeps the settings and the listener but starts with a null skeleton and state, and
// GotoAndPlay returns false until OnCloned has made them. trackState and the built parts are not
// copied either.
SpineMovie::SpineMovie(const SpineMovie& other)
    : DisplayObject(other),
      shared(other.shared),
      skeleton(nullptr, DisposeSkeleton),
      state(nullptr, DisposeState),
      skinNames(other.skinNames),
      atlasPath(other.atlasPath),
      skeletonPath(other.skeletonPath),
      idleScene(other.idleScene),
      sequences(other.sequences),
      loopingScenes(other.loopingScenes),
      listener(other.listener),
      playing(other.playing),
      debugFlags(other.debugFlags),
      hitLevel(other.hitLevel),
      jsonScale(other.jsonScale),
      imagePrefix(other.imagePrefix)
{
    Construct();
}

void SpineMovie::Construct()
{
    AddTypeName("SpineMovie");
    SpineHelper::InstallRuntimeHooks();
    batch = std::make_unique<KBatch>();
    (void)batch->allocate(kBatchVertices);
    // Both constructors pass through here, so copies are counted as well and each destructor's
    // decrement has its increment.
    g_liveMovies.fetch_add(1);
}

SpineMovie::~SpineMovie()
{
    // The entries go back to the pool before the pool may go.
    state.reset();
    skeleton.reset();
    parts.clear();
    batch.reset();
    // fetch_sub returns the count before the subtraction. With two movies alive the first
    // destructor sees 2 and leaves the statics, the second sees 1 and disposes them.
    if (g_liveMovies.fetch_sub(1) == 1)
        SkelAnimationState::disposeStatics();
}

int SpineMovie::GetLiveCount()
{
    return g_liveMovies.load();
}

const SkelSkeletonData* SpineMovie::GetSkeletonData() const
{
    return shared->data;
}

const SkelAnimationStateData* SpineMovie::GetMixData() const
{
    return shared->mix;
}

std::size_t SpineMovie::GetRetainedImageCount() const
{
    return shared->images.size();
}

void SpineMovie::RetainImage(const Opal::SharedItem<Opal::Image>& image)
{
    shared->images.push_back(image);
}

// Needs shared->data and shared->mix to be set; both callers see to that. An earlier skeleton and
// state are replaced, so tracks that were playing are lost.
void SpineMovie::MakeInstance()
{
    skeleton.reset(SkelSkeleton::create(shared->data));
    skeleton->flipX = false;
    skeleton->flipY = false;
    skeleton->setToSetupPose();
    // Gives the bones world positions for the setup pose, so the movie has a valid pose before its
    // first update.
    skeleton->updateWorldTransform();
    state.reset(SkelAnimationState::create(shared->mix));
    // OnAnimationStateEvent casts this pointer back to SpineMovie, so nothing else may be stored
    // here.
    state->rendererObject = this;
    state->listener = &SpineMovie::OnAnimationStateEvent;
}

// The clone begins in the setup pose with empty tracks, not in the source's current pose. If the
// source was playing, the copied flag makes Init start the idle scene.
void SpineMovie::OnCloned(const DisplayObject* source)
{
    DisplayObject::OnCloned(source);
    if (shared->data != nullptr && shared->mix != nullptr)
        MakeInstance();
    geometryDirty = true;
}

void SpineMovie::OnChildrenChanged()
{
    DisplayObject::OnChildrenChanged();
    // The table holds plain pointers to child objects, so a binding must go once its object is no
    // longer a child. erase returns the next position, which is why only the other branch advances
    // the iterator.
    for (auto it = slotTable.begin(); it != slotTable.end();) {
        if (it->second.object == nullptr || !HasChild(it->second.object))
            it = slotTable.erase(it);
        else
            ++it;
    }
}

// ---- names

bool SpineMovie::ResolveAnimationName(const KString& scene, KString& out) const
{
    if (shared->data == nullptr)
        return false;
    // The first match wins and out receives the skeleton's spelling: asking for "WALK" where the
    // data has "Walk" gives "Walk". On failure out is left as it was.
    for (const SkelAnimation* animation : shared->data->animations) {
        if (KString::compareNoCaseAscii(animation->getName().c_str(), scene.c_str()) == 0) {
            out = animation->getName().c_str();
            return true;
        }
    }
    return false;
}

bool SpineMovie::ResolveSkinName(const KString& name, KString& out) const
{
    for (const KString& skin : skinNames) {
        if (KString::compareNoCaseAscii(skin.c_str(), name.c_str()) == 0) {
            out = skin;
            return true;
        }
    }
    return false;
}

int SpineMovie::FindSlot(const KString& name) const
{
    // The result is the slot's index in the skeleton data; -1 stands both for no skeleton and for
    // no such slot, so callers test for a negative value.
    if (!skeleton)
        return -1;
    for (const SkelSlot& slot : skeleton->slots)
        if (KString::compareNoCase(slot.data->name.c_str(), name.c_str()) == 0)
            return slot.data->index;
    return -1;
}

KString SpineMovie::GetAnimationName(int index) const
{
    if (shared->data == nullptr || index < 0 || static_cast<std::size_t>(index) >= shared->data->animations.size())
        return KString();
    return shared->data->animations[static_cast<std::size_t>(index)]->getName().c_str();
}

KString SpineMovie::GetSkinName(unsigned index) const
{
    return index < skinNames.size() ? skinNames[index] : KString();
}

// ---- playing

bool SpineMovie::GotoAndPlay(const KString& name, float delay, int track)
{
    // Cleared first so that every failing path leaves the movie stopped; OnUpdate then skips the
    // posing and the last pose stays.
    playing = false;
    if (!state)
        return false;
    KString animation;
    if (ResolveAnimationName(name, animation)) {
        // Looked up by the resolved spelling, because the looping names are compared exactly.
        const bool loop = loopingScenes.count(animation) != 0;
        // The delay changes sign on its way to the runtime: 0.5 is passed as -0.5, counted back
        // from the end of what the track already holds.
        if (delay != 0.0f)
            state->addAnimationByName(track, animation, loop, -delay);
        else
            state->setAnimationByName(track, animation, loop);
        playing = true;
        return playing;
    }
    // Sequences are tried only after the animations, so a scene hides a sequence of the same name.
    return PlaySequence(name, delay, track);
}

bool SpineMovie::PlaySequence(const KString& name, float delay, int track)
{
    const auto found = sequences.find(name);
    if (found == sequences.end()) {
        Opal::LogPrintf("ERROR: SpineMovie::GotoAndPlay could not find Scene/Sequence: %s", name.c_str());
        return false;
    }
    // Only the first entry takes the caller's delay, negated as for a single scene. Later ones are
    // queued with their own delay, unchanged: for A then B with delay 0, A replaces the track and
    // B is added behind it.
    bool first = true;
    for (const SpineSequenceEntry& entry : found->second) {
        KString animation;
        if (!ResolveAnimationName(entry.scene, animation)) {
            Opal::LogPrintf("ERROR: SpineMovie::GotoAndPlay could not find %s in Sequence: %s", entry.scene.c_str(),
                            found->first.c_str());
            // A skipped entry still uses up the first place, so the entries after it are queued.
            first = false;
            continue;
        }
        if (first && delay != 0.0f)
            state->addAnimationByName(track, animation, entry.loop, -delay);
        else if (first)
            state->setAnimationByName(track, animation, entry.loop);
        else
            state->addAnimationByName(track, animation, entry.loop, entry.delay);
        first = false;
    }
    playing = true;
    return playing;
}

// The mix times live in the shared block, so a change here also reaches the clones.
void SpineMovie::SetMix(const KString& from, const KString& to, float duration)
{
    KString a;
    KString b;
    if (shared->mix != nullptr && ResolveAnimationName(from, a) && ResolveAnimationName(to, b))
        (void)shared->mix->setMixByName(a, b, duration);
}

void SpineMovie::SetDefaultMix(float duration)
{
    if (shared->mix != nullptr)
        shared->mix->defaultMix = duration;
}

// Takes effect at the next GotoAndPlay; an entry already on a track keeps the loop flag it was
// given.
void SpineMovie::SetLoop(const KString& name, bool looped)
{
    if (looped)
        loopingScenes.insert(name);
    else
        loopingScenes.erase(name);
}

void SpineMovie::ResetPose()
{
    if (!skeleton)
        return;
    skeleton->time = 0.0f;
    skeleton->setBonesToSetupPose();
    skeleton->setSlotsToSetupPose();
    if (state) {
        // An update of 0 moves no track forward; apply then lays the tracks' current pose over the
        // setup pose, so the tracks are not rewound.
        state->update(0.0f);
        state->apply(*skeleton);
    }
    geometryDirty = true;
}

bool SpineMovie::SetSkin(const KString& name)
{
    KString skin;
    if (!skeleton || !ResolveSkinName(name, skin))
        return false;
    return skeleton->setSkinByName(skin);
}

SkelBone* SpineMovie::FindBone(const KString& name)
{
    return skeleton ? skeleton->findBone(name) : nullptr;
}

// ---- update

void SpineMovie::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "skeletal movies update on the update thread only");
    DisplayObject::OnUpdate(dt);
    // The base update above runs even while the movie stands still. An interrupt on track 0 halts
    // the posing until a start or complete event on that track changes trackState.
    if (!playing || !skeleton || !state || trackState == kSpineTrackInterrupted)
        return;
    skeleton->update(dt);
    state->update(dt);
    state->apply(*skeleton);
    geometryDirty = true;
}

void SpineMovie::Init()
{
    DisplayObject::Init();
    // Here playing comes from autoplay, a copied source or an earlier play call. In each case the
    // idle scene replaces what track 0 holds, and a missing idle scene clears the flag.
    if (playing)
        (void)GotoAndPlay(idleScene, 0.0f, 0);
    if (skeleton && geometryDirty) {
        RebuildGeometry(GetWorldColor());
        geometryDirty = false;
    }
}

void SpineMovie::SetAlpha(float value)
{
    DisplayObject::SetAlpha(value);
    // The vertices carry the tint they were built with, so a new alpha shows only after they are
    // refreshed.
    geometryDirty = true;
}

// ---- events

void SpineMovie::OnAnimationStateEvent(SkelAnimationState* state, SkelEventKind kind, SkelTrackEntry* entry,
                                       const SkelEvent* event)
{
    if (state == nullptr || state->rendererObject == nullptr)
        return;
    static_cast<SpineMovie*>(state->rendererObject)->HandleEvent(kind, entry, event);
}

void SpineMovie::HandleEvent(SkelEventKind kind, SkelTrackEntry* entry, const SkelEvent* event)
{
    const int track = entry != nullptr ? entry->trackIndex : -1;
    // Whole passes are counted by truncation: a trackTime of 2.5 with a trackEnd of 1.0 gives 2.
    // The test above zero also keeps the division from dividing by zero.
    int loops = 0;
    if (entry != nullptr && entry->trackEnd > 0.0f)
        loops = static_cast<int>(entry->trackTime / entry->trackEnd);
    switch (kind) {
    case kSkelEventStart:
        // The listener is called before trackState changes, so GetTrackState still gives the
        // previous value inside the callback. The complete case keeps the same order.
        if (listener != nullptr)
            listener->OnAnimationStart(this, track);
        if (track == 0)
            trackState = kSpineTrackStarted;
        break;
    // Interrupts are not passed to the listener; they only change trackState.
    case kSkelEventInterrupt:
        if (track == 0)
            trackState = kSpineTrackInterrupted;
        break;
    case kSkelEventEnd:
        if (listener != nullptr)
            listener->OnAnimationEnd(this, track);
        break;
    case kSkelEventComplete:
        if (listener != nullptr)
            listener->OnAnimationComplete(this, track, loops);
        if (track == 0)
            trackState = kSpineTrackCompleted;
        break;
    case kSkelEventEvent: {
        if (listener == nullptr)
            break;
        // The listener gets the address of this local, valid only during the call, so it must copy
        // what it wants to keep. Without an event it receives the default values and the name
        // "unknown".
        SpineEventValues values;
        const char* name = "unknown";
        if (event != nullptr) {
            values.intValue = event->intValue;
            values.floatValue = event->floatValue;
            values.stringValue = event->getString();
            if (event->data != nullptr)
                name = event->data->name.c_str();
        }
        listener->OnAnimationEvent(this, track, name, &values);
        break;
    }
    default: break;
    }
}

}  // namespace OpalAnimation
