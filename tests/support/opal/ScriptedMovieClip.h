#pragma once

// A movie clip double for the controls: it knows a set of scene names,
// answers GotoAndPlay for those only, and records every scene asked for
// ("scene@blend", known or not) so tests compare the requests of state
// changes. Its stopped flag is set by the test.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "sources/opal/Animation/movie/MovieClip.h"

namespace testsupport {

class ScriptedMovieClip : public OpalAnimation::MovieClip {
public:
    explicit ScriptedMovieClip(std::set<std::string> sceneNames = {}) : scenes(std::move(sceneNames)) {}
    ScriptedMovieClip(const ScriptedMovieClip&) = default;

    KString GetTypeName() const override { return "ScriptedMovieClip"; }
    bool GotoAndPlay(const KString& sceneName, float blendTime) override
    {
        char blend[32];
        std::snprintf(blend, sizeof blend, "%g", static_cast<double>(blendTime));
        requests.push_back(std::string(sceneName.c_str()) + "@" + blend);
        if (scenes.count(sceneName.c_str()) == 0)
            return false;
        current = sceneName.c_str();
        return true;
    }
    void OnKeyFrame(const OpalAnimation::KeyFrame&) override {}
    void Restart() override {}
    void Stop() override { stopped = true; }
    bool IsStopped() const override { return stopped; }
    unsigned GetSceneCount() const override { return static_cast<unsigned>(scenes.size()); }
    KString GetCurrentSceneName() const override { return current.c_str(); }
    KString GetSceneName(unsigned index) const override
    {
        for (const std::string& s : scenes)
            if (index-- == 0)
                return s.c_str();
        return "";
    }
    OpalAnimation::MovieClipListener* GetListener() const override { return nullptr; }
    void SetListener(OpalAnimation::MovieClipListener*) override {}
    void OpenFile(const KString&, Opal::ObjectLibrary*) override {}

    // The requests since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(requests);
        return out;
    }

    std::set<std::string> scenes;
    std::vector<std::string> requests;
    std::string current;
    bool stopped = false;
};

}  // namespace testsupport
