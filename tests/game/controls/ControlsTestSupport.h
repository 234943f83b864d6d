#pragma once

// The game controls' test world: the recording drawing context, an image
// library that hands out generated images by name, and documents read
// through the creator registry.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/properties/Properties.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestAtlas.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestObjectLibrary.h"

namespace controls_test {

class ImageLibrary : public testsupport::TestObjectLibrary {
public:
    Opal::SharedItem<Opal::Image> GetImage(const KString& name) override
    {
        const auto found = images.find(name);
        return found != images.end() ? found->second : Opal::SharedItem<Opal::Image>();
    }
    std::map<KString, Opal::SharedItem<Opal::Image>, Opal::PropertyNameLess> images;
};

class GameControlsTest : public ::testing::Test {
protected:
    GameControlsTest() { OpalAnimation::RegisterAnimationMutators(); }

    // An image of w x h in one cel under the name.
    void AddImage(const char* name, int w, int h)
    {
        library.images[name] = testsupport::MakeAtlas(&recorder.device, w, h, 1, 1);
    }

    template <class T = OpalAnimation::DisplayObject>
    std::unique_ptr<T> Read(const std::string& xml)
    {
        auto doc = displayobject_test::ParseDoc(xml);
        std::unique_ptr<OpalAnimation::DisplayObject> object =
            OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), &library);
        T* typed = dynamic_cast<T*>(object.get());
        if (typed == nullptr)
            return nullptr;
        (void)object.release();
        return std::unique_ptr<T>(typed);
    }

    // Renders the object and returns the number of recorded draws.
    std::size_t RenderDraws(OpalAnimation::DisplayObject& object)
    {
        recorder.device.draws.clear();
        object.Render(recorder.get());
        recorder.get()->EndBatch();
        return recorder.device.draws.size();
    }

    testsupport::RecordingGraphics recorder;
    testsupport::TestLayoutServices layout;
    ImageLibrary library;
};

}  // namespace controls_test
