#pragma once

// Display objects of the render folder read from text and drawn on the
// in-memory render device.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestObjectLibrary.h"

namespace rendertest {

class RenderObjectsFixture : public ::testing::Test {
protected:
    RenderObjectsFixture() {}

    // The object of the document's first element, initialised and updated
    // once by 0 seconds; null when it is not a T.
    template <class T = OpalAnimation::DisplayObject>
    std::unique_ptr<T> Read(const std::string& xml)
    {
        auto doc = displayobject_test::ParseDoc(xml);
        std::unique_ptr<OpalAnimation::DisplayObject> object =
            OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), &library);
        auto* typed = dynamic_cast<T*>(object.get());
        if (typed == nullptr)
            return nullptr;
        object.release();
        typed->InitAll();
        typed->Update(0.0f);
        return std::unique_ptr<T>(typed);
    }

    // Draws the object once; the number of device draws.
    std::size_t Frame(OpalAnimation::DisplayObject& object)
    {
        recorder.device.draws.clear();
        object.Render(recorder.get());
        return recorder.device.draws.size();
    }

    testsupport::TestLayoutServices layout;
    testsupport::TestEventRegistry events;
    testsupport::RecordingGraphics recorder;
    testsupport::TestObjectLibrary library;
};

}  // namespace rendertest
