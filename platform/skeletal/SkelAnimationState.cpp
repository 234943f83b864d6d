/*
 * Keeps, for each track, a current entry, a linked list of entries waiting behind it and at most
 * one entry fading out beneath it. The update step moves track times forward and swaps in waiting
 * entries; the apply step then poses the skeleton and records the time it reached, so the next
 * pass can tell which event keys and loop ends lie in between. Methods that change a track only
 * queue their notices, and drain hands them out once the tracks are consistent again. An entry
 * taken off a track stays valid until its dispose notice has been delivered, which is what returns
 * it to the shared pool.
 */
#include "platform/skeletal/SkelAnimationState.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/skeletal/SkelData.h"
#include "platform/skeletal/SkelSkeleton.h"

namespace {

// Freed entries wait here for reuse; what is left goes at exit. States on
// different threads (movies made on loader threads while others play) share
// it, so every use holds its lock.
struct EntryPool {
    EntryPool() = default;
    EntryPool(const EntryPool&) = delete;
    EntryPool& operator=(const EntryPool&) = delete;
    ~EntryPool()
    {
        for (SkelTrackEntry* entry : entries)
            SkelDelete(entry);
    }
    std::mutex lock;
    SkelVector<SkelTrackEntry*> entries;
};

EntryPool& Pool()
{
    // Built on first use, which the language makes safe when several threads arrive together.
    static EntryPool pool;
    return pool;
}

// Clears the entry and keeps it for reuse.
void GiveBack(SkelTrackEntry* entry)
{
    *entry = SkelTrackEntry();
    EntryPool& pool = Pool();
    const std::lock_guard<std::mutex> guard(pool.lock);
    pool.entries.push_back(entry);
}

// Whether playing from track time `from` (-1: not yet played) to `to` passes
// the end of a pass: every multiple of the duration for a looping entry, the
// duration itself (reached at the first apply for a duration of 0) otherwise.
bool PassedEnd(const SkelTrackEntry& entry, float from, float to)
{
    const float duration = entry.animation->getDuration();
    // With a duration of 2, going from 3.5 to 4.5 raises the whole-pass count from 1 to 2 and
    // gives true; 2.5 to 3.5 stays at 1 and gives false.
    if (entry.loop && duration > 0.0f)
        return from >= 0.0f && std::floor(to / duration) > std::floor(from / duration);
    // True for one step only: with a duration of 2, 1.5 to 2.0 passes the end, and the following
    // 2.0 to 2.5 starts at it and does not.
    return from < duration && to >= duration;
}

}  // namespace

// ---- mix times

void SkelAnimationStateData::setMix(const SkelAnimation* from, const SkelAnimation* to, float duration)
{
    if (from == nullptr || to == nullptr)
        return;
    // One record is kept per ordered pair, so setting a pair again overwrites it. The mix from A
    // to B is separate from the one from B to A.
    for (Mix& mix : m_mixes) {
        if (mix.from == from && mix.to == to) {
            mix.duration = duration;
            return;
        }
    }
    m_mixes.push_back(Mix{from, to, duration});
}

bool SkelAnimationStateData::setMixByName(std::string_view from, std::string_view to, float duration)
{
    const SkelAnimation* a = m_data->findAnimation(from);
    const SkelAnimation* b = m_data->findAnimation(to);
    if (a == nullptr || b == nullptr)
        return false;
    setMix(a, b, duration);
    return true;
}

float SkelAnimationStateData::getMix(const SkelAnimation* from, const SkelAnimation* to) const
{
    for (const Mix& mix : m_mixes)
        if (mix.from == from && mix.to == to)
            return mix.duration;
    return defaultMix;
}

// ---- the state

SkelAnimationState::SkelAnimationState(const SkelAnimationStateData* data) : m_data(data)
{
    m_queue.reserve(16);
}

SkelAnimationState::~SkelAnimationState()
{
    auto release = [](SkelTrackEntry* entry) { GiveBack(entry); };
    for (SkelTrackEntry* current : m_tracks) {
        if (current == nullptr)
            continue;
        // The follower is read before the release, because GiveBack resets the entry and its next
        // pointer with it.
        for (SkelTrackEntry* next = current->next; next != nullptr;) {
            SkelTrackEntry* after = next->next;
            release(next);
            next = after;
        }
        // One level is enough: setCurrent retires an older fading entry before the outgoing one
        // starts to fade, and an entry loses its followers before it is replaced.
        if (current->mixingFrom != nullptr)
            release(current->mixingFrom);
        release(current);
    }
    // Entries already detached wait for their dispose event.
    for (const Queued& q : m_queue)
        if (q.kind == kSkelEventDispose)
            release(q.entry);
}

void SkelAnimationState::disposeStatics()
{
    EntryPool& pool = Pool();
    const std::lock_guard<std::mutex> guard(pool.lock);
    for (SkelTrackEntry* entry : pool.entries)
        SkelDelete(entry);
    pool.entries.clear();
    pool.entries.shrink_to_fit();
}

std::size_t SkelAnimationState::getPooledEntryCount()
{
    EntryPool& pool = Pool();
    const std::lock_guard<std::mutex> guard(pool.lock);
    return pool.entries.size();
}

SkelTrackEntry* SkelAnimationState::newEntry(int track, const SkelAnimation* animation, bool loop)
{
    SkelTrackEntry* entry = nullptr;
    {
        // The lock covers only the pop, so a fresh allocation happens outside it.
        EntryPool& pool = Pool();
        const std::lock_guard<std::mutex> guard(pool.lock);
        if (!pool.entries.empty()) {
            entry = pool.entries.back();
            pool.entries.pop_back();
        }
    }
    if (entry == nullptr)
        entry = SkelNew<SkelTrackEntry>();
    // The other fields hold their defaults here, since GiveBack resets an entry before pooling it;
    // trackLast is therefore -1 and both links are null.
    entry->animation = animation;
    entry->trackIndex = track;
    entry->loop = loop;
    entry->trackEnd = animation->getDuration();
    return entry;
}

const SkelAnimation* SkelAnimationState::findAnimation(std::string_view name) const
{
    return m_data->getSkeletonData()->findAnimation(name);
}

void SkelAnimationState::queue(SkelEventKind kind, SkelTrackEntry* entry, const SkelEvent* event)
{
    m_queue.push_back(Queued{kind, entry, event});
}

void SkelAnimationState::fire(const SkelEvent& event)
{
    // Only the address of the event is kept, so the event has to outlive the next drain. The sink
    // call does not say which entry is playing, so applyEntry leaves it in m_firing.
    queue(kSkelEventEvent, m_firing, &event);
}

void SkelAnimationState::retire(SkelTrackEntry* entry)
{
    queue(kSkelEventEnd, entry);
    queue(kSkelEventDispose, entry);
}

void SkelAnimationState::disposeNext(SkelTrackEntry* entry)
{
    for (SkelTrackEntry* next = entry->next; next != nullptr;) {
        SkelTrackEntry* after = next->next;
        next->next = nullptr;
        // A waiting entry never became current, so it gets a dispose notice without an end.
        queue(kSkelEventDispose, next);
        next = after;
    }
    entry->next = nullptr;
}

void SkelAnimationState::setCurrent(int track, SkelTrackEntry* entry)
{
    // The caller must already have grown m_tracks to hold this track and detached the outgoing
    // entry's followers.
    SkelTrackEntry*& slot = m_tracks[static_cast<std::size_t>(track)];
    SkelTrackEntry* from = slot;
    slot = entry;
    if (from != nullptr) {
        queue(kSkelEventInterrupt, from);
        // Only one entry fades out under the current one.
        if (from->mixingFrom != nullptr) {
            retire(from->mixingFrom);
            from->mixingFrom = nullptr;
        }
        const float mix = m_data->getMix(from->animation, entry->animation);
        if (mix > 0.0f) {
            entry->mixingFrom = from;
            entry->mixTime = 0.0f;
            entry->mixDuration = mix;
        } else {
            // Without a mix time the listener hears interrupt, end and dispose for the old entry,
            // then start for the new one.
            retire(from);
        }
    }
    queue(kSkelEventStart, entry);
}

SkelTrackEntry* SkelAnimationState::setAnimation(int track, const SkelAnimation* animation, bool loop)
{
    if (track < 0 || track >= kMaxTracks || animation == nullptr)
        return nullptr;
    if (m_tracks.size() <= static_cast<std::size_t>(track))
        m_tracks.resize(static_cast<std::size_t>(track) + 1, nullptr);
    // The followers hang off the current entry, so they are detached before setCurrent replaces
    // it.
    if (SkelTrackEntry* current = m_tracks[static_cast<std::size_t>(track)])
        disposeNext(current);
    SkelTrackEntry* entry = newEntry(track, animation, loop);
    setCurrent(track, entry);
    drain();
    return entry;
}

SkelTrackEntry* SkelAnimationState::setAnimationByName(int track, std::string_view name, bool loop)
{
    // An unknown name finds no animation, and setAnimation answers that with null and leaves the
    // track alone.
    return setAnimation(track, findAnimation(name), loop);
}

SkelTrackEntry* SkelAnimationState::addAnimation(int track, const SkelAnimation* animation, bool loop, float delay)
{
    if (track < 0 || track >= kMaxTracks || animation == nullptr)
        return nullptr;
    if (m_tracks.size() <= static_cast<std::size_t>(track))
        m_tracks.resize(static_cast<std::size_t>(track) + 1, nullptr);
    SkelTrackEntry* last = m_tracks[static_cast<std::size_t>(track)];
    SkelTrackEntry* entry = newEntry(track, animation, loop);
    if (last == nullptr) {
        setCurrent(track, entry);
        // The start notice goes out now, but a negative track time makes apply skip the entry
        // until update has brought it up to 0.
        if (delay > 0.0f)
            entry->trackTime = -delay;
        drain();
        return entry;
    }
    while (last->next != nullptr)
        last = last->next;
    last->next = entry;
    if (delay <= 0.0f) {
        // Counted back from the end of the previous entry's current loop.
        const float duration = last->animation->getDuration();
        float end = 0.0f;
        if (duration > 0.0f) {
            const float played = std::max(last->trackTime, 0.0f);
            // A looping entry of duration 2 that has played 5 seconds ends its current pass at 2 *
            // (1 + 2) = 6. Without looping the end is max(2, 5) = 5, so the follower is due at
            // once rather than in the past.
            end = last->loop ? duration * (1.0f + std::floor(played / duration)) : std::max(duration, played);
        }
        // With an end of 6, a mix time of 0.5 and a given delay of 0, the follower takes over at
        // 5.5 and the crossfade finishes as the pass does.
        delay += end - m_data->getMix(last->animation, animation);
    }
    entry->delay = delay;
    return entry;
}

SkelTrackEntry* SkelAnimationState::addAnimationByName(int track, std::string_view name, bool loop, float delay)
{
    return addAnimation(track, findAnimation(name), loop, delay);
}

void SkelAnimationState::clearTrack(int track)
{
    if (track < 0 || static_cast<std::size_t>(track) >= m_tracks.size())
        return;
    SkelTrackEntry* current = m_tracks[static_cast<std::size_t>(track)];
    if (current == nullptr)
        return;
    // The slot is emptied before the notices go out, so a listener that adds an animation here
    // finds a free track.
    m_tracks[static_cast<std::size_t>(track)] = nullptr;
    disposeNext(current);
    if (current->mixingFrom != nullptr) {
        retire(current->mixingFrom);
        current->mixingFrom = nullptr;
    }
    queue(kSkelEventInterrupt, current);
    retire(current);
    drain();
}

SkelTrackEntry* SkelAnimationState::getCurrent(int track) const
{
    if (track < 0 || static_cast<std::size_t>(track) >= m_tracks.size())
        return nullptr;
    return m_tracks[static_cast<std::size_t>(track)];
}

void SkelAnimationState::update(float dt)
{
    for (std::size_t t = 0; t < m_tracks.size(); ++t) {
        SkelTrackEntry* current = m_tracks[t];
        if (current == nullptr)
            continue;
        const float played = current->trackTime + dt;
        SkelTrackEntry* next = current->next;
        if (next != nullptr && played >= next->delay) {
            // An end passed on the way still completes, before the entry is
            // interrupted.
            if (PassedEnd(*current, current->trackLast, played))
                queue(kSkelEventComplete, current);
            current->trackTime = played;
            current->trackLast = played;
            current->next = nullptr;
            // The overshoot carries over: with a delay of 1.0 and 1.25 seconds played, the
            // follower starts at 0.25. At most one follower is taken per track in each update.
            next->trackTime = played - next->delay;
            setCurrent(static_cast<int>(t), next);
            continue;
        }
        current->trackTime = played;
        if (SkelTrackEntry* from = current->mixingFrom) {
            // The fading entry keeps playing, so its motion does not freeze during the crossfade.
            from->trackTime += dt;
            current->mixTime += dt;
            if (current->mixTime >= current->mixDuration) {
                current->mixingFrom = nullptr;
                retire(from);
            }
        }
    }
    drain();
}

void SkelAnimationState::applyEntry(SkelTrackEntry& entry, SkelSkeleton& skeleton, float alpha, bool current)
{
    const float duration = entry.animation->getDuration();
    const float time = entry.trackTime;
    const float last = entry.trackLast;
    float animationTime;
    float animationLast;
    bool wrapped = false;
    if (entry.loop && duration > 0.0f) {
        animationTime = std::fmod(time, duration);
        animationLast = last < 0.0f ? -1.0f : std::fmod(last, duration);
        // With a duration of 2, going from 3.5 to 4.5 gives animation times 1.5 and 0.5. The flag
        // tells the timelines that the smaller time lies one pass later.
        wrapped = last >= 0.0f && std::floor(time / duration) > std::floor(last / duration);
    } else {
        animationTime = std::min(time, duration);
        animationLast = last < 0.0f ? -1.0f : std::min(last, duration);
    }
    m_firing = &entry;
    // A fading entry gets no sink and no discrete keys, so it fires no events and leaves
    // attachments and draw order to the current entry.
    entry.animation->apply(skeleton, animationLast, animationTime, wrapped, current ? this : nullptr, alpha, current);
    m_firing = nullptr;
    if (current && PassedEnd(entry, last, time))
        queue(kSkelEventComplete, &entry);
    entry.trackLast = time;
}

void SkelAnimationState::apply(SkelSkeleton& skeleton)
{
    for (SkelTrackEntry* current : m_tracks) {
        if (current == nullptr || current->trackTime < 0.0f)
            continue;
        float alpha = 1.0f;
        if (SkelTrackEntry* from = current->mixingFrom) {
            alpha = current->mixDuration > 0.0f ? std::min(1.0f, current->mixTime / current->mixDuration) : 1.0f;
            // The outgoing pose goes on at full strength first, and the current entry is then
            // blended over it: 0.1 seconds into a 0.4 second mix gives an alpha of 0.25.
            applyEntry(*from, skeleton, 1.0f, false);
        }
        applyEntry(*current, skeleton, alpha, true);
    }
    drain();
}

void SkelAnimationState::drain()
{
    if (m_draining)
        return;  // the outer hand-out reaches what was queued
    m_draining = true;
    // By index: the listener may queue more.
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        // Copied rather than referenced, because a listener that queues more can make the array
        // move.
        const Queued q = m_queue[i];
        if (listener != nullptr)
            listener(this, q.kind, q.entry, q.event);
        // Returned to the pool only after the listener has seen it, so the entry's fields are
        // still readable during its dispose notice.
        if (q.kind == kSkelEventDispose)
            GiveBack(q.entry);
    }
    m_queue.clear();
    m_draining = false;
}
