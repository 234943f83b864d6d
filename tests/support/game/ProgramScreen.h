#pragma once

// A gameplay screen as the program builds it, without a window: a widget
// manager holding a screen with the board object (GameMatchObject, which
// makes the board "GameMatch" with its driver and installs the bonuses) and
// the three effect layers "GfxBoard", "GfxWaves" and "GfxTopmost" with a
// recording particle set each, all effects made by the program's factory
// (RegisterGameEffects). Pictures are flat colours (BoardTestImages).
//
// `order` places the children: a permutation of "board", "GfxBoard",
// "GfxWaves" and "GfxTopmost", the order in which the screen also deletes
// them.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/effects/GfxLayer.h"
#include "game/level/LevelInfo.h"
#include "game/level/LevelMap.h"
#include "game/matchview/GameMatchObject.h"
#include "game/matchview/GameMatchView.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "tests/support/game/AsciiLevel.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/GameMatchDoubles.h"
#include "tests/support/game/GfxDoubles.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"

namespace testsupport {

class ProgramScreen {
public:
    class Screen : public OpalAnimation::DisplayObject {
    public:
        Screen() { AddTypeName("ScreenWidget"); }
    };

    explicit ProgramScreen(const std::vector<std::string>& order = {"board", "GfxBoard", "GfxWaves", "GfxTopmost"})
    {
        RegisterGameEffects();
        manager = std::make_unique<Opal::WidgetManager>();
        manager->width = 1280;
        manager->height = 1024;
        screen = new Screen();
        manager->AddChild(screen, true);
        for (const std::string& name : order) {
            if (name == "board") {
                object = new GameMatchObject();
                object->SetLibrary(&library);
                screen->AddChild(object, true);
                continue;
            }
            auto* layer = new GfxLayer();
            layer->SetName(name.c_str());
            layer->SetLibrary(&library);
            layer->SetParticleLibrary(&particles);
            layers[name] = layer;
            screen->AddChild(layer, true);
        }
        screen->InitAll();
        if (Board())
            Board()->GetMatch().AddListener(&listener);
    }
    ~ProgramScreen()
    {
        if (Board())
            Board()->GetMatch().RemoveListener(&listener);
        manager.reset();
    }
    ProgramScreen(const ProgramScreen&) = delete;
    ProgramScreen& operator=(const ProgramScreen&) = delete;

    GameMatchView* Board() const { return object ? object->GetBoard() : nullptr; }
    GameMatch& Match() const { return Board()->GetMatch(); }

    // Starts the picture's level with colours 1..5, input on; `params` are
    // further level parameters (index, value).
    bool Start(const std::vector<std::string>& rows, const std::vector<std::string>& overlay = {}, int moves = 20,
               int seed = 77, const std::vector<std::pair<int, int>>& params = {})
    {
        map = MakeLevelMap(rows, overlay);
        info = LevelInfo();
        info.SetParam(LevelParam::GridType, 1);
        info.SetParam(LevelParam::PlayType, 0);
        info.SetParam(LevelParam::Moves, moves);
        info.SetParam(LevelParam::RandomSeed, seed);
        for (const auto& [index, value] : params)
            info.SetParam(index, value);
        const bool ok = Board()->StartLevel(map, info, {1, 2, 3, 4, 5}, nullptr, 0, true);
        object->SetMouseVisible(true);
        return ok;
    }
    // One logic step of the whole screen, then a frame drawn.
    void Step(float dt = 0.01f, bool draw = false)
    {
        screen->Update(dt);
        if (draw) {
            recorder.device.draws.clear();
            screen->Render(recorder.get());
        }
    }
    // Every effect layer of the screen is empty.
    bool EffectsIdle() const
    {
        for (const auto& [name, layer] : layers)
            if (!layer->IsEmpty())
                return false;
        return true;
    }
    // Deletes one child now ("board" or a layer's name).
    void Delete(const std::string& name)
    {
        OpalAnimation::DisplayObject* child =
            name == "board" ? static_cast<OpalAnimation::DisplayObject*>(object) : layers.at(name);
        if (name == "board")
            object = nullptr;
        else
            layers.erase(name);
        screen->RemoveChild(child);
        delete child;
    }
    void DeleteScreen()
    {
        object = nullptr;
        layers.clear();
        manager.reset();
        screen = nullptr;
    }

    TestLayoutServices layout;
    TestEventRegistry registry;
    RecordingGraphics recorder;
    BoardTestImages library{&recorder.device};
    ParticleLibraryDouble particles;
    GameMatchListenerDouble listener;
    std::unique_ptr<Opal::WidgetManager> manager;
    Screen* screen = nullptr;
    GameMatchObject* object = nullptr;
    std::map<std::string, GfxLayer*> layers;
    LevelMap map;
    LevelInfo info;
};

// Colours 2..5 by (column + 2 row) mod 4: no line and no move anywhere.
inline std::vector<std::string> NoMovePicture(int columns = 13, int rows = 10)
{
    std::vector<std::string> out(size_t(rows), std::string(size_t(columns), '0'));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            out[size_t(r)][size_t(c)] = char('2' + (c + 2 * r) % 4);
    return out;
}

}  // namespace testsupport
