#pragma once

// The records a skeletal movie keeps per slot and per sequence, its flags,
// and the interface of the one listener that hears its animation events.

#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector.h"
#include "engine/render/KBatchVertex.h"
#include "engine/system/KString.h"

namespace Opal {
class Image;
}

namespace OpalAnimation {

class SpineMovie;
class SpineSlotDO;

// One scene of a sequence (a chain of scenes played one after the other).
struct SpineSequenceEntry {
    KString scene;
    bool loop = false;
    float delay = 0.0f;
};

// The values an animation event carries.
struct SpineEventValues {
    int intValue = 0;
    float floatValue = 0.0f;
    const char* stringValue = nullptr;  // none when the event has no text
};

// What the events of track 0 last reported.
enum SpineTrackState : int {
    kSpineTrackNone = 0,
    kSpineTrackStarted = 1,
    kSpineTrackCompleted = 2,
    // Another entry replaced the one playing: the movie stands still until
    // a start on track 0 moves it on.
    kSpineTrackInterrupted = 3,
};

enum SpineDebugFlags : int {
    kSpineDebugNoImages = 1,
    kSpineDebugAabb = 2,
    kSpineDebugHull = 4,
    kSpineDebugMesh = 8,
    kSpineDebugBones = 16,
    kSpineDebugAll = 31,
};

// What a hit test looks at: the movie's bounds, the slots' rectangles, or
// the slots' outlines.
enum SpineHitLevel : int { kSpineHitDefault = 0, kSpineHitSlot = 1, kSpineHitMesh = 2 };

// One slot's drawing: the attachment's points in skeleton coordinates (y
// down) and its triangles ready for the batcher (positions y negated, texture
// coordinates in texels).
struct SpineSlotPart {
    Opal::RectF bounds;
    std::vector<Opal::Vector2> points;
    std::vector<KBatchVertex> vertices;
    KString attachmentName;
    Opal::Image* texture = nullptr;  // none: nothing to draw here; borrowed
    int hullCount = 0;               // leading points that form the outline
    SpineSlotDO* slotObject = nullptr;
    int blendMode = 0;  // the runtime's numbering: 0 normal, 1 additive, 2 multiply, 3 screen

    // Empties the part, keeping the capacity of its lists.
    void Clear();
    // The bounding rectangle of the points (all 0 without points).
    void ComputeBounds();
};

// Hears a movie's animation events. Every call is empty here; the owner
// keeps the listener alive while it is set.
class SpineMovieListener {
public:
    virtual ~SpineMovieListener() = default;
    virtual void OnAnimationEvent(SpineMovie* movie, int track, const char* eventName, const SpineEventValues* values);
    virtual void OnAnimationStart(SpineMovie* movie, int track);
    virtual void OnAnimationEnd(SpineMovie* movie, int track);
    // `loops`: how many passes the entry has played.
    virtual void OnAnimationComplete(SpineMovie* movie, int track, int loops);
};

}  // namespace OpalAnimation
