// Linked into every benchmark program: the heap is tuned before main runs,
// as the game's start-up tunes it (KSystem::initialize), so allocation costs
// measured here are the ones the game sees.
#include "engine/os/KSystem.h"

namespace {

const bool g_tuned = [] {
    KSystem::tuneHeap();
    return true;
}();

}  // namespace
