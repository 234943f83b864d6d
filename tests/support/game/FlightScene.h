#pragma once

// An effect scene (EffectScene.h) whose layers draw into the recording
// drawing context and find flat-colour pictures (BoardTestImages) by name,
// for effects that need pictures to start: flights, collapses, the laser.

#include <memory>
#include <string>

#include "engine/system/SharedItem.h"
#include "sources/opal/graphics/Image.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/EffectScene.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace testsupport {

class FlightScene {
public:
    FlightScene() : images(&recorder.device), scene(std::make_unique<EffectScene>())
    {
        for (auto& [name, layer] : scene->layers)
            layer->SetLibrary(&images);
    }
    ~FlightScene() { scene.reset(); }
    FlightScene(const FlightScene&) = delete;
    FlightScene& operator=(const FlightScene&) = delete;

    EffectScene& operator*() { return *scene; }
    EffectScene* operator->() { return scene.get(); }
    Opal::SharedItem<Opal::Image> Picture(const char* name) { return {images.GetImage(std::string(name)), false}; }
    // Draws the board's layer; the number of device draws it made.
    size_t Draw()
    {
        recorder.device.draws.clear();
        scene->Layer().Draw(recorder.get());
        return recorder.device.draws.size();
    }

    RecordingGraphics recorder;
    BoardTestImages images;
    std::unique_ptr<EffectScene> scene;
};

}  // namespace testsupport
