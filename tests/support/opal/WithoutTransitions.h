#pragma once

// A screen whose changes are immediate: tests that change screens without
// drawing frames run no transition to its end (the program's transitions are
// registered in every test program, as in the program itself).

#include <memory>

#include "engine/system/KString.h"
#include "sources/opal/screens/GameScreen.h"

namespace testsupport {

template <class Screen>
class WithoutTransitions : public Screen {
public:
    std::unique_ptr<Transitions::TransitionWidget> GetEnterTransition(const KString&) override { return nullptr; }
    std::unique_ptr<Transitions::TransitionWidget> GetExitTransition(const KString&) override { return nullptr; }
};

}  // namespace testsupport
