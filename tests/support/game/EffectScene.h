#pragma once

// A headless scene for board effects: a screen holding the gameplay
// screen's three effect layers ("GfxBoard", "GfxWaves", "GfxTopmost"), each
// with a recording particle set, the recording effect factory (sounds are
// logged), a brick painter that records the bricks effects draw, a level
// driver double that records cell breaks, and a small board. Step moves the
// fake clock: it updates every layer once by dt.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/board/BrickPainter.h"
#include "game/board/MatchBrick.h"
#include "game/effects/GfxLayer.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/graphics/Graphics.h"
#include "tests/support/game/BoardFixture.h"
#include "tests/support/game/GameMatchServicesDouble.h"
#include "tests/support/game/GfxDoubles.h"

namespace testsupport {

class RecordingBrickPainter : public BrickPainter {
public:
    struct Paint {
        const MatchBrick* brick;
        Opal::Vector2 position;
        float angle;
        float scaleX;
        float scaleY;
        // The graphics' alpha when it was painted.
        float alpha;
    };
    void PaintBrick(Opal::Graphics& g, const MatchBrick& brick, Opal::Vector2 position, float angle, float scaleX,
                    float scaleY, int /*layer*/) const override
    {
        paints.push_back({&brick, position, angle, scaleX, scaleY, g.color.a});
    }
    // The paints of one brick since the last clear.
    std::vector<Paint> Of(const MatchBrick& brick) const
    {
        std::vector<Paint> out;
        for (const Paint& p : paints)
            if (p.brick == &brick)
                out.push_back(p);
        return out;
    }
    mutable std::vector<Paint> paints;
};

class EffectScene {
public:
    // `rows`: the board's picture (AsciiLevel.h); colours 1..5.
    explicit EffectScene(const std::vector<std::string>& rows = DefaultRows())
    {
        board.Build(1, rows, {}, {}, {}, {1, 2, 3, 4, 5}, false);
        screen = std::make_unique<OpalAnimation::DisplayObject>();
        screen->AddTypeName("ScreenWidget");
        for (const char* name : {"GfxBoard", "GfxWaves", "GfxTopmost"}) {
            auto l = std::make_unique<GfxLayer>();
            l->SetName(name);
            l->SetFactory(&factory);
            l->SetParticleLibrary(&particles);
            layers[name] = l.get();
            screen->AddChild(l.release(), true);
        }
        for (auto& [name, l] : layers)
            l->Init();
        Layer().SetBrickPainter(&painter);
    }
    ~EffectScene()
    {
        // Effects still running call back into the driver double: the
        // screen goes first.
        screen.reset();
    }
    EffectScene(const EffectScene&) = delete;
    EffectScene& operator=(const EffectScene&) = delete;

    static std::vector<std::string> DefaultRows()
    {
        std::vector<std::string> rows(10, std::string(8, '1'));
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 8; ++c)
                rows[size_t(r)][size_t(c)] = char('1' + (c + 2 * r) % 5);
        return rows;
    }

    GfxLayer& Layer(const std::string& name = "GfxBoard") { return *layers.at(name); }
    ParticleSetDouble& Particles(const std::string& name = "GfxBoard")
    {
        return *static_cast<ParticleSetDouble*>(Layer(name).GetParticleSet());
    }
    // The names of the particle effects started on a layer, in order.
    std::vector<std::string> ParticleNames(const std::string& name = "GfxBoard")
    {
        std::vector<std::string> out;
        for (const auto& p : Particles(name).instances)
            out.push_back(p->name);
        return out;
    }
    MatchBrick& Brick(int column, int row) { return board.board.GetBrick(column, row); }
    Opal::Vector2 Centre(int column, int row) const { return board.board.GetCellCenter(column, row); }
    GfxBase* Add(GfxPtr effect)
    {
        GfxBase* raw = effect.get();
        Layer().AddGfx(std::move(effect));
        return raw;
    }
    // Every layer once by dt, `times` times.
    void Step(float dt, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            for (auto& [name, l] : layers)
                l->OnUpdate(dt);
    }
    bool IsIdle() { return Layer().IsIdle(); }
    // The cells broken so far, as "column,row mode".
    std::vector<std::string> Breaks() const
    {
        std::vector<std::string> out;
        for (const auto& [cell, mode] : match.breaks)
            out.push_back(std::to_string(cell.column) + "," + std::to_string(cell.row) + " " + std::to_string(mode));
        return out;
    }

    GameMatchServicesDouble match;
    RecordingBrickPainter painter;
    RecordingGfxFactory factory;
    ParticleLibraryDouble particles;
    AsciiBoard board;
    std::map<std::string, GfxLayer*> layers;
    std::unique_ptr<OpalAnimation::DisplayObject> screen;
};

}  // namespace testsupport
