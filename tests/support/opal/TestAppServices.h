#pragma once

// The application services as tests and benchmarks need them: a window that
// exists, the render system they draw on, an identity (or chosen) screen
// transform, and optional default font, colour-matrix program and shared
// image repository.

#include "engine/math/Matrix4.h"
#include "sources/opal/shell/AppServices.h"

namespace testsupport {

class TestAppServices : public Opal::AppServices {
public:
    bool HasWindow() override { return window; }
    KRenderSystem* GetRenderSystem() override { return renderSystem; }
    void UpdateScreenScale(Opal::Matrix4* matrix, bool) override
    {
        if (matrix != nullptr)
            *matrix = screen;
    }
    Opal::Font* GetDefaultFont() override { return defaultFont; }
    KShaderProgram* GetColorMatrixProgram() override { return colorMatrixProgram; }
    Opal::SharedImageSource* GetSharedImageSource() override { return sharedImages; }

    bool window = true;
    KRenderSystem* renderSystem = nullptr;
    Opal::Matrix4 screen;
    Opal::Font* defaultFont = nullptr;
    KShaderProgram* colorMatrixProgram = nullptr;
    Opal::SharedImageSource* sharedImages = nullptr;
};

}  // namespace testsupport
