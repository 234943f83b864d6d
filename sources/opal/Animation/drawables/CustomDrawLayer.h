#pragma once

// A layer placed by a layout whose own drawing is done by code: its owner
// hands it a callback that is called with the drawing context each time the
// layer draws, inside the layer's transform, colour and clip. Created from
// documents as "CustomDrawLayer"; IsA both "Layer" and "CustomDrawLayer".
//
// The layer owns its callback; the callback does not keep the object it
// calls alive, so the owner replaces or clears it before that object goes.
// A copy made from a prototype calls the same member on the same object
// through a callback of its own.

#include <memory>

#include "sources/opal/Animation/drawables/SpriteLayer.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

class CustomDrawLayerCallbackFunctor {
public:
    virtual ~CustomDrawLayerCallbackFunctor() = default;
    virtual void operator()(Opal::Graphics* graphics) = 0;
    // A new functor calling the same thing; the caller owns it.
    virtual CustomDrawLayerCallbackFunctor* Clone() const = 0;
};

// Calls a member of T that takes the drawing context on one T object.
template <class T>
class MakeCustomDrawLayerCallback : public CustomDrawLayerCallbackFunctor {
public:
    using Member = void (T::*)(Opal::Graphics*);
    MakeCustomDrawLayerCallback(T* object, Member member) : m_object(object), m_member(member) {}
    void operator()(Opal::Graphics* graphics) override { (m_object->*m_member)(graphics); }
    CustomDrawLayerCallbackFunctor* Clone() const override
    {
        return new MakeCustomDrawLayerCallback(m_object, m_member);
    }

private:
    T* m_object;
    Member m_member;
};

class CustomDrawLayer : public SpriteLayer {
public:
    CustomDrawLayer();
    // The copy starts without a callback (OnCloned gives it one).
    CustomDrawLayer(const CustomDrawLayer& other);
    ~CustomDrawLayer() override;

    // The state attributes, "tags", "layout" (dropped by a later "position",
    // "size" or "rect") and "properties"; no layer file and no children.
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // State, tags, layout and properties; no children.
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "CustomDrawLayer"; }
    void OnCloned(const DisplayObject* source) override;

    // Deletes the current callback and takes the new one (none allowed).
    virtual void SetCallback(std::unique_ptr<CustomDrawLayerCallbackFunctor> functor);
    CustomDrawLayerCallbackFunctor* GetCallback() const { return callback.get(); }

private:
    std::unique_ptr<CustomDrawLayerCallbackFunctor> callback;
};

// Documents create CustomDrawLayer by the name "CustomDrawLayer".
static const OpalAnimation::CDisplayObjectConcreteCreator<CustomDrawLayer> kCustomDrawLayerCreator("CustomDrawLayer",
                                                                                                   0);

}  // namespace OpalAnimation
