#pragma once

// A building of a town picture ("BuildingControl"): one child per stage, of
// which one is shown at a time. The stage children are the direct children
// tagged "stage", named by their stage number ("0", "1", ...); stage 0 is the
// look before anything is bought and may be missing. A stage may be a
// skeletal movie (StageMovie.h): an animated change plays "disappear" on the
// old stage to its end, then "appear" on the new one to its end, then loops
// "idle"; any other stage object switches at once. A building with stages
// 0..N sells N stages; setting stage N + 1 wraps to 0.
//
// The town screen restores a saved stage with SetStage (s, false), buys with
// SetStage (s, true) and keeps the stage being bought in the target stage
// between payment and upgrade.
//
// Update thread only.

#include <deque>
#include <map>
#include <memory>

#include "game/town/StageMovie.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class BuildingControl : public OpalAnimation::DisplayObject, public StageMovieListener {
public:
    enum Action { kNothing = 0, kAppear = 1, kDisappear = 2 };
    enum State { kPending = 0, kRunning = 1, kDone = 2 };
    struct StageAnimation {
        int stage = 0;
        int action = kNothing;
        int state = kPending;
    };

    BuildingControl() = default;
    // Copies the state, the stage map, the stages and the queue; the copy
    // makes its own movie adaptors at Init (OnCloned empties the map).
    BuildingControl(const BuildingControl& other);
    ~BuildingControl() override;

    KString GetTypeName() const override { return "BuildingControl"; }
    // Collects the stages and shows stage 0 (in "idle" when it is a movie).
    void Init() override;
    // Runs the front of the animation queue, one step per update.
    void OnUpdate(float dt) override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void OnStageAnimationComplete(StageMovie* movie) override;

    // `stage` wraps by the stage count; a negative stage counts as 0. Clears
    // the target stage.
    void SetStage(int stage, bool animated);
    // The stage shown or being shown; -1 before Init.
    int GetStage() const { return m_current; }
    // The stages a player can buy (the stage entries less stage 0).
    int GetStageCount() const { return static_cast<int>(m_stages.size()) - 1; }
    int GetTargetStage() const { return m_target; }
    void SetTargetStage(int stage) { m_target = stage; }
    // The stage's rectangle on the screen: a movie's skeleton bounds, or
    // (for another object, or a movie that has drawn nothing yet) the
    // object's outline; x 0, y 0, width and height -1 for stage 0, a stage
    // out of range or one without an object.
    Opal::RectF GetStageRect(int stage);

    // The stage's object, or none.
    OpalAnimation::DisplayObject* GetStageObject(int stage) const;
    const std::deque<StageAnimation>& GetQueue() const { return m_queue; }

private:
    StageMovie* MovieOf(int stage) const;
    void Hide(int stage);
    void RunFront();
    void ClearMovies();

    std::map<int, OpalAnimation::DisplayObject*> m_stages;  // children, not owned
    std::map<int, std::unique_ptr<StageMovie>> m_movies;
    int m_current = -1;
    int m_target = -1;
    std::deque<StageAnimation> m_queue;
};

// Documents create BuildingControl by the name "BuildingControl".
static const OpalAnimation::CDisplayObjectConcreteCreator<BuildingControl> kBuildingControlCreator("BuildingControl",
                                                                                                   0);
