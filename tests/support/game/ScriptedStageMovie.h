#pragma once

// A skeletal stage for the town's building tests: a display object that
// knows a set of animation names, records what it is asked to play, and
// reports a completion when the test says the current animation ended. The
// scope installs the stage-movie factory that adapts it (game/town/
// StageMovie.h) for its lifetime.

#include <set>
#include <string>
#include <vector>

#include "game/town/StageMovie.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"

namespace testsupport {

class ScriptedSkeleton : public OpalAnimation::DisplayObject {
public:
    explicit ScriptedSkeleton(std::set<std::string> known = {"appear", "idle", "disappear"})
        : animations(std::move(known))
    {}

    // The current animation played to its end.
    void Finish()
    {
        if (listener != nullptr && adaptor != nullptr)
            listener->OnStageAnimationComplete(adaptor);
    }

    std::set<std::string> animations;
    std::vector<std::string> calls;
    std::string current;
    Opal::RectF bounds{-10.0f, -20.0f, 40.0f, 30.0f};
    StageMovieListener* listener = nullptr;
    StageMovie* adaptor = nullptr;
};

class ScriptedStageMovie : public StageMovie {
public:
    explicit ScriptedStageMovie(ScriptedSkeleton* skeleton) : m_s(skeleton) { m_s->adaptor = this; }
    ~ScriptedStageMovie() override
    {
        if (m_s->adaptor == this)
            m_s->adaptor = nullptr;
    }
    bool Play(const KString& animation) override
    {
        const std::string name = animation.c_str();
        m_s->calls.push_back("play " + name);
        if (m_s->animations.count(name) == 0)
            return false;
        m_s->current = name;
        return true;
    }
    void SetLoop(const KString& animation, bool loop) override
    {
        m_s->calls.push_back(std::string("loop ") + animation.c_str() + (loop ? " on" : " off"));
    }
    void SetDefaultMix(float) override {}
    void SetMix(const KString&, const KString&, float) override {}
    void ResetPose() override { m_s->calls.push_back("pose"); }
    Opal::RectF GetSkeletonBounds() override { return m_s->bounds; }
    void SetListener(StageMovieListener* listener) override { m_s->listener = listener; }

private:
    ScriptedSkeleton* m_s;
};

inline std::unique_ptr<StageMovie> MakeScriptedStageMovie(OpalAnimation::DisplayObject* stage)
{
    auto* skeleton = dynamic_cast<ScriptedSkeleton*>(stage);
    return skeleton != nullptr ? std::make_unique<ScriptedStageMovie>(skeleton) : nullptr;
}

class ScriptedStageMovieScope {
public:
    ScriptedStageMovieScope() { SetStageMovieFactory(&MakeScriptedStageMovie); }
    ~ScriptedStageMovieScope() { SetStageMovieFactory(nullptr); }
    ScriptedStageMovieScope(const ScriptedStageMovieScope&) = delete;
    ScriptedStageMovieScope& operator=(const ScriptedStageMovieScope&) = delete;
};

}  // namespace testsupport
