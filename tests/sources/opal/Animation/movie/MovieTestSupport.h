#pragma once

// Helpers of the movie tests: documents from text, a display object that
// journals the setters key frames call, and a clip tree built from a layout.

#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/sources/opal/Animation/displayobject/Probe.h"

namespace movie_test {

using displayobject_test::FirstElement;
using displayobject_test::ParseDoc;

inline std::vector<std::string>& SetterJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Journals "name setter" for the setters key frames use.
class Recorder : public OpalAnimation::DisplayObject {
public:
    Recorder() { AddTypeName("Recorder"); }
    Recorder(const Recorder&) = default;
    KString GetTypeName() const override { return "Recorder"; }

    void SetPosition(const Opal::PointF& p, bool global) override
    {
        Note("position");
        DisplayObject::SetPosition(p, global);
    }
    void SetWidth(float v) override
    {
        Note("width");
        DisplayObject::SetWidth(v);
    }
    void SetHeight(float v) override
    {
        Note("height");
        DisplayObject::SetHeight(v);
    }
    void SetAlpha(float v) override
    {
        Note("alpha");
        DisplayObject::SetAlpha(v);
    }
    void SetRotation(float v) override
    {
        Note("rotation");
        DisplayObject::SetRotation(v);
    }
    void SetClipRect(const Opal::RectF& r) override
    {
        Note("clip_rect");
        DisplayObject::SetClipRect(r);
    }
    void SetVisible(bool v) override
    {
        Note("visible");
        DisplayObject::SetVisible(v);
    }
    void SetZOrder(int v) override
    {
        Note("z_order");
        DisplayObject::SetZOrder(v);
    }
    void SetScaleX(float v) override
    {
        Note("scale_x");
        DisplayObject::SetScaleX(v);
    }
    void SetScaleY(float v) override
    {
        Note("scale_y");
        DisplayObject::SetScaleY(v);
    }
    bool SetAnimationValue(unsigned i, float v) override
    {
        Note("animation_value" + std::to_string(i));
        return DisplayObject::SetAnimationValue(i, v);
    }

private:
    void Note(const std::string& what) { SetterJournal().push_back(std::string(name) + " " + what); }
};

// Registers the test classes and the clips once; clears the journals.
inline void PrepareMovieTests()
{
    static const OpalAnimation::CDisplayObjectConcreteCreator<Recorder> creator("Recorder", 0);
    displayobject_test::ResetProbes();
    SetterJournal().clear();
}

// The first element of the text read as a display object of its class.
inline std::unique_ptr<OpalAnimation::DisplayObject> ReadObject(const std::string& xml,
                                                                Opal::ObjectLibrary* library = nullptr)
{
    auto doc = ParseDoc(xml);
    if (!doc)
        return nullptr;
    return OpalAnimation::ReadDisplayObject(FirstElement(*doc), library);
}

template <class T>
std::unique_ptr<T> ReadAs(const std::string& xml, Opal::ObjectLibrary* library = nullptr)
{
    auto object = ReadObject(xml, library);
    if (!object || dynamic_cast<T*>(object.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

}  // namespace movie_test
