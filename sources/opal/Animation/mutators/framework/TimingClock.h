#pragma once

// The clock the timing mutators read and reset: the bound object's manager's
// unless `global` is set (or the object is gone), else that of the manager
// holding the mutator. For mutators added through a display object the two
// are one manager.

namespace OpalAnimation {

class Mutator;
class MutatorManager;

MutatorManager* TimingClock(const Mutator& mutator, bool global);

}  // namespace OpalAnimation
