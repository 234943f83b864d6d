#pragma once

// A mutator for tests of mutator managers and timing: it answers its
// scripted results in turn (the last one repeats), may run an action in each
// Update, and journals "start <name>" and "<name> <dt in ms>".

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/mutators/Mutator.h"

namespace testsupport {

class ScriptedMutator : public OpalAnimation::Mutator {
public:
    using Journal = std::vector<std::string>;

    ScriptedMutator(std::string n, Journal* j, std::vector<int> r, bool starts = true)
        : name(std::move(n)), journal(j), results(std::move(r)), startResult(starts)
    {}
    std::unique_ptr<OpalAnimation::Mutator> Clone() const override { return std::make_unique<ScriptedMutator>(*this); }
    bool Start() override
    {
        journal->push_back("start " + name);
        return startResult && Mutator::Start();
    }
    int Update(float dt) override
    {
        journal->push_back(name + " " + std::to_string(static_cast<int>(dt * 1000.0f + 0.5f)));
        if (onUpdate)
            onUpdate();
        const int r = results[std::min(step, results.size() - 1)];
        ++step;
        return r;
    }

    std::string name;
    Journal* journal;
    std::vector<int> results;
    bool startResult;
    std::size_t step = 0;
    std::function<void()> onUpdate;
};

}  // namespace testsupport
