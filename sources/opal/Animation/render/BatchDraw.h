#pragma once

// A group that draws nothing itself: while it renders, the drawing context
// collects its children's triangles into one batch, flushed when the group
// is done ("batch", on by default). Batch levels nest; only the outermost
// flushes. A batch-draw object and everything under it are left out when a
// layout is written. Registered as "BatchDraw".

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

class BatchDraw : public DisplayObject {
public:
    BatchDraw();
    BatchDraw(const BatchDraw&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Draw(Opal::Graphics* graphics) override;
    void Render(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "BatchDraw"; }

    bool IsBatching() const { return batch; }
    void SetBatching(bool value) { batch = value; }

private:
    bool batch = true;
};

// Documents create BatchDraw by the name "BatchDraw".
static const OpalAnimation::CDisplayObjectConcreteCreator<BatchDraw> kBatchDrawCreator("BatchDraw", 0);

}  // namespace OpalAnimation
