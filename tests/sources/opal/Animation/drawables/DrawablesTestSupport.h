#pragma once

// The drawing display objects' test world: the recording drawing context,
// a generated 400 x 100 atlas of 4 x 2 cels with alpha (each cel a flat
// colour with a transparent top-left pixel), a library that hands it out by
// name, and documents read through the creator registry.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/image/ImageBase.h"
#include "tests/support/opal/TestAtlas.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestObjectLibrary.h"

namespace drawables_test {

using displayobject_test::FirstElement;
using displayobject_test::ParseDoc;
using displayobject_test::WriteObject;
using testsupport::MakeAtlas;
using testsupport::MakeFixedFont;

class ImageTestLibrary : public testsupport::TestObjectLibrary {
public:
    Opal::SharedItem<Opal::Image> GetImage(const KString& name) override
    {
        const auto found = images.find(name);
        return found != images.end() ? found->second : Opal::SharedItem<Opal::Image>();
    }
    std::map<KString, Opal::SharedItem<Opal::Image>, Opal::PropertyNameLess> images;
};

class DrawablesTest : public ::testing::Test {
protected:
    DrawablesTest() { library.images["atlas"] = MakeAtlas(&recorder.device); }

    template <class T = OpalAnimation::DisplayObject>
    std::unique_ptr<T> Read(const std::string& xml, Opal::ObjectLibrary* lib = nullptr)
    {
        auto doc = ParseDoc(xml);
        std::unique_ptr<OpalAnimation::DisplayObject> object =
            OpalAnimation::ReadDisplayObject(FirstElement(*doc), lib != nullptr ? lib : &library);
        T* typed = dynamic_cast<T*>(object.get());
        if (typed == nullptr)
            return nullptr;
        object.release();
        return std::unique_ptr<T>(typed);
    }

    // Renders the object and returns the number of recorded draws.
    std::size_t Render(OpalAnimation::DisplayObject& object)
    {
        recorder.device.draws.clear();
        object.Render(recorder.get());
        recorder.get()->EndBatch();
        return recorder.device.draws.size();
    }

    testsupport::TestLayoutServices layout;
    testsupport::RecordingGraphics recorder;
    ImageTestLibrary library;
};

}  // namespace drawables_test
