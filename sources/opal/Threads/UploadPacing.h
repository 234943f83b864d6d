#pragma once

// Spreads picture uploads over frames. A loader finishes its items on the
// logic thread, and a finished picture item records its upload, which the
// drawing thread replays (converts and uploads) with the frame, outside the
// finishing budget's clock: counted by items alone, a whole library's
// pictures would land in one frame. So an item that uploads says how many
// pixels (UploadingWorkItem), its upload weighs those plus
// kUploadWeightPerPicture (the fixed cost of one upload), and while a
// frame's update runs the loaders finish such items only while the frame's
// total stays within kUploadWeightPerFrame; the first of a frame always
// goes, whatever it weighs. Items that upload nothing are never held back.
//
// The shell marks each frame's update with an UploadFrameScope; outside one
// (tools, tests that step loaders by hand) uploads are not paced. The
// loaders' thread only.

#include <cstdint>

namespace OpalThreads {

constexpr int64_t kUploadWeightPerPicture = 64 * 1024;
constexpr int64_t kUploadWeightPerFrame = 1024 * 1024;

// A work item whose OnFinishedCallBack hands pictures to the drawing thread
// to upload. The loader asks on its thread, after Execute.
class UploadingWorkItem {
public:
    // The pixels still to upload; none once uploaded.
    virtual int64_t GetUploadPixels() const = 0;

protected:
    ~UploadingWorkItem() = default;
};

// The weight of an upload of that many pixels; none for none.
int64_t UploadWeight(int64_t pixels);
// A frame's update begins: its allowance is whole, and pacing is on.
void BeginUploadFrame();
// The frame's update ends: pacing is off until the next one begins.
void EndUploadFrame();
// True, and the weight counted against the frame, when the upload fits in
// what is left of the frame's allowance (or is the frame's first, or no
// frame is under way); false leaves it for a later frame.
[[nodiscard]] bool TakeUploadAllowance(int64_t weight);

// An upload frame for its lifetime.
class UploadFrameScope {
public:
    UploadFrameScope() { BeginUploadFrame(); }
    ~UploadFrameScope() { EndUploadFrame(); }
    UploadFrameScope(const UploadFrameScope&) = delete;
    UploadFrameScope& operator=(const UploadFrameScope&) = delete;
};

}  // namespace OpalThreads
