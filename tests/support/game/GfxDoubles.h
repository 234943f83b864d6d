/*
 * Replaces drawn, animated effects with timers that carry out their consequences for the board. A
 * factory call writes its log line at once and hands back an effect loaded with timed actions; the
 * consequences mostly wait until updates have added up enough time, or until the effect is
 * deleted. Actions keep plain references to bricks, board, match services and the factory itself,
 * so those must outlive the effects. Particles follow a separate path: the library creates a set,
 * and the set owns instances that merely store what they were told.
 */
#pragma once

// Doubles for the effect layer's world: an effect that records its calls and
// ends after a set time (running timed actions on the way, and the ones
// still due when it is deleted early), a factory that makes such effects
// doing to the board what the real effects do (hits, held bricks, landed
// flags, callbacks) and logs every effect and sound as a line of text, and a
// particle set that records the particles started on a layer.

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/board/MatchBoard.h"
#include "game/effects/GfxFactory.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxParticles.h"
#include "game/match/GameMatchServices.h"

namespace testsupport {

// Appends "name" plus each value to a log line.
template <typename... T>
std::string GfxLine(const char* name, T... values)
{
    // Values use default stream formatting, so floats print short and bools print as 0 or 1:
    // GfxLine("Delay", 0.5f) gives "Delay 0.5", and a coordinate of 100.0f prints as "100".
    // Expected strings in tests depend on this.
    std::ostringstream s;
    s << name;
    ((s << ' ' << values), ...);
    return s.str();
}

class RecordingGfx : public GfxBase {
public:
    // `time` counts from the effect's creation in summed update time, not from the moment the
    // action was added.
    struct Action {
        float time;
        std::function<void()> run;
    };

    RecordingGfx(std::string name, float duration, std::vector<std::string>* calls = nullptr)
        : name(std::move(name)), duration(duration), calls(calls)
    {}
    ~RecordingGfx() override
    {
        // "delete" is recorded before the leftover actions run, so whatever they record comes
        // after it. The huge time makes every pending action due, even if the effect was never
        // started; a brick held by a swap is therefore released when its effect is thrown away
        // early.
        Record("delete");
        RunDue(1e30f);
    }

    bool Start(GfxLayer* layer) override
    {
        this->layer = layer;
        Record("start");
        // Runs before startAnswer is read, so the hook can still decide whether the start
        // succeeds, and it can already use `layer`.
        if (onStart)
            onStart(*this);
        return startAnswer;
    }
    int Update(float dt) override
    {
        Record("update");
        elapsed += dt;
        // The hook sees the new elapsed time but runs ahead of the due actions, so an action it
        // adds with a time already reached still runs in this update.
        if (onUpdate)
            onUpdate(*this);
        // Must come before the finish test: many effects have their action exactly at `duration`,
        // and it should run in the update that reports kFinished rather than wait for deletion.
        RunDue(elapsed);
        // The tolerance absorbs float rounding: ten steps of 0.01 may add up to slightly less than
        // 0.1 and would otherwise cost one more update.
        if (elapsed >= duration - 1e-5f)
            return kFinished;
        return blocking ? kBlocking : kRunning;
    }
    void Draw(Opal::Graphics*) override { Record("draw"); }

    void At(float time, std::function<void()> run) { actions.push_back({time, std::move(run)}); }

    std::string name;
    float duration;
    // Borrowed and may be null, which turns recording off. The list must outlive the effect, since
    // the destructor still writes to it.
    std::vector<std::string>* calls;
    float elapsed = 0.0f;
    bool startAnswer = true;
    // Makes unfinished updates answer kBlocking instead of kRunning; the finishing update answers
    // kFinished either way.
    bool blocking = false;
    GfxLayer* layer = nullptr;
    std::function<void(RecordingGfx&)> onStart;
    std::function<void(RecordingGfx&)> onUpdate;
    std::vector<Action> actions;

private:
    void Record(const char* what)
    {
        if (calls)
            calls->push_back(name + " " + what);
    }
    void RunDue(float time)
    {
        // Actions may add effects or clear layers: take each out first.
        for (;;) {
            // Picks the first due action in the order added, not the earliest by time. With
            // actions added at 0.22, 0.16 and 0.1, small steps run them by time, but one step of
            // 0.3 runs them as added.
            auto it = std::find_if(actions.begin(), actions.end(),
                                   [time](const Action& a) { return a.time <= time + 1e-5f; });
            if (it == actions.end())
                return;
            // Moved out and erased before the call because the action may itself add actions,
            // which can reallocate the vector. The search then starts afresh, so a newly added
            // action that is already due runs in the same pass.
            std::function<void()> run = std::move(it->run);
            actions.erase(it);
            run();
        }
    }
};

// Durations such as shortTime and fluidStart are read when an effect is made, so changing them
// affects later effects only.
class RecordingGfxFactory : public GfxFactory {
public:
    // Every effect and sound made, in order, as "Name args...".
    std::vector<std::string> log;
    // The entries asked for that the double makes nothing for (the board
    // goes on as without the effect), by name, in order.
    std::vector<std::string> unmade;
    // Names in the order they sounded: PlaySound adds at once, PlaySample only when its delay has
    // passed. PlaySound leaves no line in `log`.
    std::vector<std::string> sounds;
    // How long effects without a time of their own run.
    float shortTime = 0.1f;
    // Fluid flights start after this and hit on arrival 0.3 s later.
    float fluidStart = 0.05f;

    int Count(const std::string& prefix) const
    {
        // The space after the prefix keeps longer names apart: "BricksMagnet" does not count
        // "BricksMagnetFly", while "BricksRowCol 3 4" counts only the sweeps from that cell.
        return int(std::count_if(log.begin(), log.end(),
                                 [&](const std::string& l) { return l == prefix || l.rfind(prefix + " ", 0) == 0; }));
    }

    GfxPtr Delay(float delay, GfxFunction function) override
    {
        log.push_back(GfxLine("Delay", delay));
        auto g = std::make_unique<RecordingGfx>("Delay", delay);
        g->At(delay, std::move(function));
        return g;
    }
    GfxPtr PlaySample(const char* sound, int pitchSteps, float delay, float interval) override
    {
        log.push_back(GfxLine("PlaySample", sound, pitchSteps, delay, interval));
        auto g = std::make_unique<RecordingGfx>("PlaySample", delay);
        // Copied into a string because the action may run long after the caller's character
        // pointer has gone.
        std::string name = sound;
        g->At(delay, [this, name] { sounds.push_back(name); });
        return g;
    }
    void PlaySound(const char* sound, float) override { sounds.push_back(sound); }

    GfxPtr ExplodeDelay(GameMatchServices& match, GridCell cell, float delay) override
    {
        log.push_back(GfxLine("ExplodeDelay", cell.column, cell.row, delay));
        auto g = std::make_unique<RecordingGfx>("ExplodeDelay", delay);
        g->At(delay, [&match, cell] { match.BreakCell(cell, 1); });
        return g;
    }
    GfxPtr BricksRowCol(GridCell cell, int first, int last, int orientation, GameMatchServices& match,
                        MatchBoard&) override
    {
        log.push_back(GfxLine("BricksRowCol", cell.column, cell.row, first, last, orientation));
        auto g = std::make_unique<RecordingGfx>("BricksRowCol", 0.0f);
        // Orientation 0 sweeps columns along the cell's row; other values sweep rows along its
        // column. `first` and `last` are inclusive indices on that axis.
        const int from = orientation == 0 ? cell.column : cell.row;
        for (int i = first; i <= last; ++i) {
            // The hits spread outwards from the cell. From column 4 with first 2 and last 5,
            // column 4 breaks at 0.1, columns 3 and 5 at 0.16 and column 2 at 0.22.
            const float t = 0.1f + 0.06f * float(std::abs(i - from));
            const GridCell c = orientation == 0 ? GridCell{i, cell.row} : GridCell{cell.column, i};
            g->At(t, [&match, c] { match.BreakCell(c, 1); });
            // Stretches the effect to its latest hit, 0.22 in that example. An empty range leaves
            // 0, so the effect finishes on its first update without breaking anything.
            g->duration = std::max(g->duration, t);
        }
        return g;
    }
    GfxPtr BricksFluid(GridCell cell, MatchBrick&, GameMatchServices& match, Opal::Vector2, Opal::Vector2,
                       float* startDelay) override
    {
        log.push_back(GfxLine("BricksFluid", cell.column, cell.row));
        // Optional output that is filled in immediately, before the effect runs. It reports only
        // the wait before the flight: by default 0.05, while the hit comes at 0.35.
        if (startDelay)
            *startDelay = fluidStart;
        auto g = std::make_unique<RecordingGfx>("BricksFluid", fluidStart + 0.3f);
        g->At(fluidStart + 0.3f, [&match, cell] { match.BreakCell(cell, 1); });
        return g;
    }
    GfxPtr BricksMagnet(GridCell cell, MatchBrick& brick, float start, float end, GameMatchServices& match) override
    {
        log.push_back(GfxLine("BricksMagnet", cell.column, cell.row, start, end));
        auto g = std::make_unique<RecordingGfx>("BricksMagnet", end);
        MatchBrick* b = &brick;
        // Added before the release below so that, when both become due together or the effect is
        // deleted early, the brick is held first and let go last.
        g->At(start, [b] { b->SetSettled(true); });
        g->At(end, [b, &match, cell] {
            // The hold is lifted before the cell is broken, so BreakCell meets a brick that is no
            // longer settled.
            b->SetSettled(false);
            match.BreakCell(cell, 1);
        });
        return g;
    }
    GfxPtr BricksMagnetFly(MatchBrick&, MatchBrick&, GfxFunction onArrival) override
    {
        log.push_back("BricksMagnetFly");
        auto g = std::make_unique<RecordingGfx>("BricksMagnetFly", 0.3f);
        g->At(0.3f, std::move(onArrival));
        return g;
    }
    GfxPtr MatchLazer(GridCell cell, GameMatchServices& match, MatchBoard&) override
    {
        log.push_back(GfxLine("MatchLazer", cell.column, cell.row));
        auto g = std::make_unique<RecordingGfx>("MatchLazer", 0.5f);
        g->At(0.5f, [&match, cell] { match.BreakCell(cell, 1); });
        return g;
    }
    GfxPtr DoubleBombExplode(MatchBrick&, MatchBrick&, GfxFunction function) override
    {
        log.push_back("DoubleBombExplode");
        auto g = std::make_unique<RecordingGfx>("DoubleBombExplode", 0.4f);
        g->At(0.4f, std::move(function));
        return g;
    }
    GfxPtr DoubleExplode(MatchBrick&, MatchBrick&, GfxFunction function) override
    {
        log.push_back("DoubleExplode");
        auto g = std::make_unique<RecordingGfx>("DoubleExplode", 1.0f);
        g->At(1.0f, std::move(function));
        return g;
    }
    GfxPtr BricksSwap(MatchBoard& board, Opal::Vector2, Opal::Vector2, MatchBrick& selected, MatchBrick& target,
                      SwapEffectMode mode) override
    {
        log.push_back(GfxLine("BricksSwap", int(mode)));
        // Both bricks are held as soon as the effect is made, not when it starts; only the timed
        // action or the deletion of the effect lets them go.
        selected.SetSettled(true);
        target.SetSettled(true);
        auto g = std::make_unique<RecordingGfx>("BricksSwap", shortTime);
        MatchBrick* a = &selected;
        MatchBrick* b = &target;
        MatchBoard* bd = &board;
        g->At(shortTime, [a, b, bd, mode] {
            a->SetSettled(false);
            b->SetSettled(false);
            // Only an exchange marks the board as landed; the other swap modes just release the
            // two bricks.
            if (mode == SwapEffectMode::Exchange)
                bd->SetLanded();
        });
        return g;
    }
    GfxPtr BricksTeleport(MatchBoard&, GridCell from, GridCell to) override
    {
        log.push_back(GfxLine("BricksTeleport", from.column, from.row, to.column, to.row));
        return std::make_unique<RecordingGfx>("BricksTeleport", shortTime);
    }
    GfxPtr FlyChain(MatchBrick& brick, MatchBoard&) override
    {
        log.push_back("FlyChain");
        auto g = std::make_unique<RecordingGfx>("FlyChain", shortTime);
        // The flags are read when the chain lands, not when it is made, so two chains flying to
        // one bare brick add up: 0 becomes 2, then 4. Other bits survive, as in 9 becoming 11.
        MatchBrick* b = &brick;
        // One chain level more: none -> 2, level 1 (2) -> level 2 (4).
        g->At(shortTime, [b] { b->SetFlags((b->GetFlags() & ~2) | ((b->GetFlags() & 2) ? 4 : 2)); });
        return g;
    }
    GfxPtr BricksExchange(MatchBrick&, Opal::Vector2 oldA, Opal::Vector2 newA, MatchBrick&, Opal::Vector2,
                          Opal::Vector2, Opal::Vector2 half) override
    {
        // Logs the first brick's two end points and the half point; the second brick's points are
        // left out.
        log.push_back(GfxLine("BricksExchange", oldA.x, oldA.y, newA.x, newA.y, half.x, half.y));
        return std::make_unique<RecordingGfx>("BricksExchange", shortTime);
    }
    GfxPtr LightningLine(Opal::Vector2 from, Opal::Vector2 to, float drawTime, float startDelay,
                         float remaining) override
    {
        log.push_back(GfxLine("LightningLine", from.x, from.y, to.x, to.y, drawTime, startDelay, remaining));
        return std::make_unique<RecordingGfx>("LightningLine", remaining);
    }
    GfxPtr ExplodeBonus(int kind, Opal::Vector2 p) override
    {
        log.push_back(GfxLine("ExplodeBonus", kind, p.x, p.y));
        return std::make_unique<RecordingGfx>("ExplodeBonus", 0.25f);
    }
    GfxPtr ExplodeBombDebris(Opal::Vector2 p, int size) override
    {
        log.push_back(GfxLine("ExplodeBombDebris", p.x, p.y, size));
        return std::make_unique<RecordingGfx>("ExplodeBombDebris", shortTime);
    }
    GfxPtr ExplodeBamboo(Opal::Vector2 p, int wallBit) override
    {
        log.push_back(GfxLine("ExplodeBamboo", p.x, p.y, wallBit));
        return std::make_unique<RecordingGfx>("ExplodeBamboo", shortTime);
    }

    GfxPtr MatchCollapse(MatchBoard&, GameMatchServices&, const std::vector<GridCell>&, GridCell) override
    {
        return Unmade("MatchCollapse");
    }
    GfxPtr BricksPath(MatchBoard&, GridCell, GridCell, bool) override { return Unmade("BricksPath"); }
    GfxPtr ChangeBrick(MatchBrick&, int) override { return Unmade("ChangeBrick"); }
    GfxPtr ChangeButterfly(MatchBrick&, int) override { return Unmade("ChangeButterfly"); }
    GfxPtr ExplodeSack(MatchBrick&) override { return Unmade("ExplodeSack"); }
    GfxPtr ExplodeGround(Opal::Vector2, int, int) override { return Unmade("ExplodeGround"); }
    GfxPtr ExplodeLocker(Opal::Vector2, int) override { return Unmade("ExplodeLocker"); }
    GfxPtr ExplodeBox(Opal::Vector2, int, bool) override { return Unmade("ExplodeBox"); }
    GfxPtr ExplodeIce(Opal::Vector2, int) override { return Unmade("ExplodeIce"); }
    GfxPtr ExplodeChain(Opal::Vector2, int) override { return Unmade("ExplodeChain"); }
    GfxPtr ExplodeBrickStone(Opal::Vector2, int) override { return Unmade("ExplodeBrickStone"); }
    GfxPtr ExplodeBrick(Opal::Vector2, int, bool) override { return Unmade("ExplodeBrick"); }
    GfxPtr ExplodeCell(Opal::Vector2, int) override { return Unmade("ExplodeCell"); }
    GfxPtr ExplodeStatue(Opal::Vector2, float) override { return Unmade("ExplodeStatue"); }
    GfxPtr ExplodeLocked(Opal::Vector2) override { return Unmade("ExplodeLocked"); }
    GfxPtr HintsBrick(Opal::Vector2) override { return Unmade("HintsBrick"); }

private:
    // Such requests go to `unmade` alone, so Count, which searches `log`, does not see them.
    GfxPtr Unmade(const char* name)
    {
        unmade.emplace_back(name);
        return nullptr;
    }
};

class ParticleInstanceDouble : public GfxParticleInstance {
public:
    bool HasEmitterCommands(const char* emitter) const override
    {
        return distortion && std::string(emitter) == "Distortion";
    }
    void SetPosition(float px, float py) override
    {
        x = px;
        y = py;
    }
    void SetUniform2f(const char*, const char* uniform, float a, float b) override
    {
        // Keeps only the latest uniform; a second call overwrites the first, whatever its name.
        this->uniform = uniform;
        u = a;
        v = b;
    }
    void Stop(bool reset) override
    {
        // Only sets flags. The instance stays in its set until an update with dropStopped on, or
        // StopAll, removes it.
        stopped = true;
        stoppedWithReset = reset;
    }
    void SetEmitterVector(float vx, float vy) override
    {
        vectorX = vx;
        vectorY = vy;
    }

    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    bool distortion = false;
    std::string uniform;
    float u = 0.0f;
    float v = 0.0f;
    bool stopped = false;
    bool stoppedWithReset = false;
    float vectorX = 0.0f;
    float vectorY = 0.0f;
};

class ParticleSetDouble : public GfxParticleSet {
public:
    // The returned pointer is borrowed. It survives further additions because the vector holds
    // owning pointers, not the instances themselves, but it dies once the instance leaves the set.
    GfxParticleInstance* Add(const KString& effect, float px, float py) override
    {
        auto p = std::make_unique<ParticleInstanceDouble>();
        p->name = effect.c_str();
        p->x = px;
        p->y = py;
        // True only for names that begin with "wave_"; this is what makes HasEmitterCommands
        // answer yes for "Distortion".
        p->distortion = p->name.rfind("wave_", 0) == 0;
        instances.push_back(std::move(p));
        return instances.back().get();
    }
    void Update(float) override
    {
        ++updates;
        // A stopped instance's particles die at once here.
        if (dropStopped)
            std::erase_if(instances, [](const auto& p) { return p->stopped; });
    }
    void Draw(Opal::Graphics*) override { ++draws; }
    void StopAll(bool) override
    {
        // Destroys the instances at once, whatever the argument, so pointers from Add become
        // invalid and Names is empty afterwards.
        instances.clear();
        ++stops;
    }
    int GetCount() const override { return int(instances.size()); }
    // No range check: the index must lie between 0 and GetCount() - 1, and indices shift when an
    // update drops stopped instances.
    GfxParticleInstance* GetInstance(int index) override { return instances[size_t(index)].get(); }

    // "name x y" of every instance started so far on this set.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const auto& p : instances)
            out.push_back(GfxLine(p->name.c_str(), p->x, p->y));
        return out;
    }

    // Whether stopped instances leave the set on the next update.
    bool dropStopped = false;
    std::vector<std::unique_ptr<ParticleInstanceDouble>> instances;
    int updates = 0;
    int draws = 0;
    int stops = 0;
};

class ParticleLibraryDouble : public GfxParticleLibrary {
public:
    std::unique_ptr<GfxParticleSet> CreateSet() override
    {
        auto s = std::make_unique<ParticleSetDouble>();
        // Noted before ownership passes to the caller. The pointer is not withdrawn when the set
        // is destroyed, so use it only while the owner lives.
        sets.push_back(s.get());
        return s;
    }
    void EvaluateAllRenderCommands(GfxLayer*, Opal::ObjectLibrary*) override { ++evaluations; }

    // Borrowed: the layers own them.
    std::vector<ParticleSetDouble*> sets;
    int evaluations = 0;
};

}  // namespace testsupport
