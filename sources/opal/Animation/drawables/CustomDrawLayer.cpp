/*
 * Lets code draw a layer that is otherwise placed like other display objects. Draw forwards the
 * graphics context to the owned callback and does nothing when there is none. Copying takes two
 * steps: the copy constructor leaves the callback empty, then OnCloned duplicates the source's
 * functor, so two layers never share one.
 */
#include "sources/opal/Animation/drawables/CustomDrawLayer.h"

#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/properties/PropertiesParser.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

}  // namespace

CustomDrawLayer::CustomDrawLayer()
{
    AddTypeName("CustomDrawLayer");
}

CustomDrawLayer::CustomDrawLayer(const CustomDrawLayer& other) : SpriteLayer(other) {}

CustomDrawLayer::~CustomDrawLayer() = default;

void CustomDrawLayer::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    // Calls the state parse directly, passing over SpriteLayer's own.
    DisplayObjectState::ParseDOM(node, library);
    SetDirty();
    if (!node.IsValid())
        return;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "tags")) {
            std::vector<std::string> words;
            Opal::SplitString(a.GetValue(), words, ",; ");
            for (const std::string& w : words)
                AddTag(w);
        } else if (NameIs(attributeName, "layout")) {
            SetLayout(a.GetValue());
        } else if (NameIs(attributeName, "position") || NameIs(attributeName, "size") ||
                   NameIs(attributeName, "rect")) {
            // Attribute order decides: "layout" followed by "rect" ends with no layout, while
            // "rect" followed by "layout" keeps it.
            SetLayout(KString());
        }
    }
    for (const Opal::DOMNodeIterator& e : Opal::Children(node))
        if (e.GetType() == Opal::DOMNODE_ELEMENT && NameIs(e.GetName(), "properties")) {
            Opal::PropertiesParser parser(GetProperties());
            (void)parser.ParseDOM(e);
        }
}

void CustomDrawLayer::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("CustomDrawLayer");
    WriteCommonDOM(writer, nameKey);
    writer->StopElement();
}

void CustomDrawLayer::Draw(Opal::Graphics* graphics)
{
    if (callback)
        (*callback)(graphics);
}

void CustomDrawLayer::OnCloned(const DisplayObject* source)
{
    SpriteLayer::OnCloned(source);
    // Cleared first, so a source of another type, or one without a callback, leaves this layer
    // with none.
    callback.reset();
    const auto* layer = dynamic_cast<const CustomDrawLayer*>(source);
    if (layer != nullptr && layer->callback)
        callback.reset(layer->callback->Clone());
}

void CustomDrawLayer::SetCallback(std::unique_ptr<CustomDrawLayerCallbackFunctor> functor)
{
    // The old functor is destroyed here, so a callback must not replace itself through this method
    // while Draw is still running it.
    callback = std::move(functor);
}

}  // namespace OpalAnimation
