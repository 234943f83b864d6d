#pragma once

// The fixture of the OpenGL tests of the high layer: a window with its
// device (gltest::GLFixture) that is also the application as the drawing
// code sees it: the test's application services answer with the window's
// device, and the batch draws on it. `App` is TestAppServices or a class
// derived from it.

#include "engine/render/KBatch.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/gl/GLTestSupport.h"

namespace testsupport {

template <class App = TestAppServices>
class GLAppFixture : public gltest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        app.renderSystem = &rs();
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&rs());
    }
    void TearDown() override
    {
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        GLFixture::TearDown();
    }

    App app;
};

}  // namespace testsupport
