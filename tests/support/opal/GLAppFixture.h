#pragma once

// The fixture of the OpenGL tests of the high layer: a window with its
// device (gltest::GLFixture) that is also the application as the drawing
// code sees it: the test's application services answer with the window's
// device, and the batch draws on it. `App` is TestAppServices or a class
// derived from it. GLContentFixture adds the shipped content.

#include <string>

#include "engine/files/KPathRules.h"
#include "engine/render/KBatch.h"
#include "sources/opal/library/store/SharedImageRepository.h"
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

// The same over the shipped content: the game folder is content/ and a shared
// image repository serves the images read from it. A derived fixture lets go
// of what holds images (libraries, trees) before it calls TearDown, which
// purges the repository.
template <class App = TestAppServices>
class GLContentFixture : public GLAppFixture<App> {
protected:
    void SetUp() override
    {
        GLAppFixture<App>::SetUp();
        KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
        this->app.sharedImages = &images;
        Opal::SetSharedImageRepository(&images);
    }
    void TearDown() override
    {
        images.PurgeUnused(true);
        Opal::SetSharedImageRepository(nullptr);
        KPathRules::setGameFolder("");
        GLAppFixture<App>::TearDown();
    }

    Opal::SharedImageRepository images;
};

}  // namespace testsupport
