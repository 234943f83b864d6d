#pragma once

// Plays animations on a skeleton: numbered tracks, each with a current entry
// and a queue of entries to follow it; a new current entry crossfades from
// the previous one over the mix time the state data gives the pair; tracks
// apply in order, later ones over earlier ones.
//
// Events: start (an entry became current), interrupt (another entry replaced
// it), end (it will not be applied again), complete (it reached the end of
// its animation, once per loop), dispose (it is freed after this event) and
// event (an event key passed). They are queued as they happen and handed to
// the listener, in order, at the end of update, apply, setAnimation,
// addAnimation and clearTrack (so a new entry's start is heard at once). A
// listener may set or add animations (their events join the hand-out under
// way); it must not dispose the state.
//
// Track entries come from a process-wide pool (no allocation per change once
// warm), shared under a lock by the states of every thread; disposeStatics
// empties it. One state belongs to one thread at a time.

#include <cstddef>
#include <string_view>

#include "platform/skeletal/SkelAnimation.h"
#include "platform/skeletal/SkelMemory.h"

class SkelSkeleton;
class SkelSkeletonData;
class SkelAnimationState;

enum SkelEventKind : int {
    kSkelEventStart = 0,
    kSkelEventInterrupt = 1,
    kSkelEventEnd = 2,
    kSkelEventComplete = 3,
    kSkelEventDispose = 4,
    kSkelEventEvent = 5,
};

// Mix times between pairs of animations, and the default for other pairs.
class SkelAnimationStateData {
public:
    explicit SkelAnimationStateData(const SkelSkeletonData* data) : m_data(data) {}
    static SkelAnimationStateData* create(const SkelSkeletonData* data)
    {
        return SkelNew<SkelAnimationStateData>(data);
    }
    static void dispose(SkelAnimationStateData* data) { SkelDelete(data); }

    void setMix(const SkelAnimation* from, const SkelAnimation* to, float duration);
    // Unknown names change nothing; false then.
    bool setMixByName(std::string_view from, std::string_view to, float duration);
    float getMix(const SkelAnimation* from, const SkelAnimation* to) const;
    const SkelSkeletonData* getSkeletonData() const { return m_data; }

    float defaultMix = 0.0f;

private:
    struct Mix {
        const SkelAnimation* from;
        const SkelAnimation* to;
        float duration;
    };
    const SkelSkeletonData* m_data;
    SkelVector<Mix> m_mixes;
};

struct SkelTrackEntry {
    const SkelAnimation* animation = nullptr;
    int trackIndex = 0;
    bool loop = false;
    // A queued entry becomes current once the entry before it has played
    // this long (its track time).
    float delay = 0.0f;
    // Seconds played (negative while a delayed first entry waits).
    float trackTime = 0.0f;
    // The track time of the last apply; -1 before the first.
    float trackLast = -1.0f;
    // The end of one pass: the animation's duration.
    float trackEnd = 0.0f;
    float mixTime = 0.0f;
    float mixDuration = 0.0f;
    SkelTrackEntry* next = nullptr;        // queued after this one
    SkelTrackEntry* mixingFrom = nullptr;  // faded out under this one
    void* userData = nullptr;
};

using SkelAnimationStateListener = void (*)(SkelAnimationState* state, SkelEventKind kind, SkelTrackEntry* entry,
                                            const SkelEvent* event);

class SkelAnimationState final : private SkelEventSink {
public:
    // Tracks 0 .. kMaxTracks - 1.
    static constexpr int kMaxTracks = 32;

    explicit SkelAnimationState(const SkelAnimationStateData* data);
    SkelAnimationState(const SkelAnimationState&) = delete;
    SkelAnimationState& operator=(const SkelAnimationState&) = delete;
    // Frees every entry without telling the listener.
    ~SkelAnimationState();
    static SkelAnimationState* create(const SkelAnimationStateData* data) { return SkelNew<SkelAnimationState>(data); }
    static void dispose(SkelAnimationState* state) { SkelDelete(state); }
    // Frees the pool of track entries. Call when no state is left.
    static void disposeStatics();
    static std::size_t getPooledEntryCount();

    // Advances every track: queued entries whose time has come become
    // current, crossfades progress and finish.
    void update(float dt);
    // Poses the skeleton from every track.
    void apply(SkelSkeleton& skeleton);

    // Replaces the track's current entry (and drops its queue); null for a
    // track out of range or no animation.
    SkelTrackEntry* setAnimation(int track, const SkelAnimation* animation, bool loop);
    SkelTrackEntry* setAnimationByName(int track, std::string_view name, bool loop);
    // Queues an entry after the track's last one. A delay above 0 counts
    // from the start of that entry; 0 or less counts back from the end of its
    // current loop, less the pair's mix time. On an empty track the entry
    // starts at once (after a positive delay).
    SkelTrackEntry* addAnimation(int track, const SkelAnimation* animation, bool loop, float delay);
    SkelTrackEntry* addAnimationByName(int track, std::string_view name, bool loop, float delay);
    // Interrupts and ends the track's entries; the track is empty afterwards.
    void clearTrack(int track);
    SkelTrackEntry* getCurrent(int track) const;
    const SkelAnimationStateData* getData() const { return m_data; }

    void* rendererObject = nullptr;
    SkelAnimationStateListener listener = nullptr;

private:
    struct Queued {
        SkelEventKind kind;
        SkelTrackEntry* entry;
        const SkelEvent* event;
    };

    void fire(const SkelEvent& event) override;
    SkelTrackEntry* newEntry(int track, const SkelAnimation* animation, bool loop);
    void setCurrent(int track, SkelTrackEntry* entry);
    void disposeNext(SkelTrackEntry* entry);
    // Queues end and dispose.
    void retire(SkelTrackEntry* entry);
    void applyEntry(SkelTrackEntry& entry, SkelSkeleton& skeleton, float alpha, bool current);
    void queue(SkelEventKind kind, SkelTrackEntry* entry, const SkelEvent* event = nullptr);
    void drain();
    const SkelAnimation* findAnimation(std::string_view name) const;

    const SkelAnimationStateData* m_data;
    SkelVector<SkelTrackEntry*> m_tracks;
    SkelVector<Queued> m_queue;
    SkelTrackEntry* m_firing = nullptr;  // the entry whose events apply is firing
    bool m_draining = false;
};
