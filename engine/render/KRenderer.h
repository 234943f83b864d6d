#pragma once

// A render system that records what it is asked to draw and replays it
// later into a back end.
//
// Who implements it: KDeferredRenderer.

#include "engine/render/KRenderSystem.h"

class KRenderer : public KRenderSystem {
public:
    // Ages the device objects of destroyed wrappers and deletes those whose
    // time is up.
    virtual void collectRetired() = 0;
    // Replays the frame recorded before into the back end. With skipDrawing,
    // state changes still reach the back end but nothing is drawn.
    virtual bool replay(bool skipDrawing) = 0;
    // Drops everything recorded and not yet replayed.
    virtual void discardRecorded() = 0;
    // Saves the back buffer at once, as the last replay left it: the frame
    // the window shows at the next flip. Main thread only, between replay
    // and flip; unlike saveBackBuffer it is never recorded, so a frame being
    // recorded meanwhile (by the update pass) is not what it saves.
    [[nodiscard]] virtual bool saveReplayedFrame(const char* path, int32_t format, int32_t width, int32_t height) = 0;
};
