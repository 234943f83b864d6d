#include "sources/opal/Animation/render/BatchDraw.h"

#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Graphics.h"

namespace OpalAnimation {

BatchDraw::BatchDraw()
{
    AddTypeName("BatchDraw");
}

void BatchDraw::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (KString::compareNoCase(a.GetName().c_str(), "batch") == 0)
            batch = a.AsBool(false);
}

void BatchDraw::WriteDOM(Opal::DOMWriter*, const char*) {}

void BatchDraw::Draw(Opal::Graphics*) {}

void BatchDraw::Render(Opal::Graphics* graphics)
{
    // The level opened is the one closed, even when a child switches the
    // flag while the group renders.
    const bool batching = batch && graphics != nullptr;
    if (batching)
        graphics->BeginBatch();
    DisplayObject::Render(graphics);
    if (batching)
        graphics->EndBatch();
}

}  // namespace OpalAnimation
