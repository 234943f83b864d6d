#pragma once

// Transitions are made by name ("Fade", "Wait"), so screens only name the
// transition they want. Names compare byte for byte ("fade" is not "Fade").
// Registering a name that is taken: a creator of the same class keeps the
// first; one of another class replaces it when its priority is at least the
// existing one's. The registry is filled before main by the static creators
// beside each transition's declaration, and only read afterwards (from any
// thread: RegistrationPhase refuses a later one).

#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "sources/opal/Animation/transitions/TransitionWidget.h"

namespace Transitions {

class ITransitionCreator {
public:
    explicit ITransitionCreator(int creatorPriority) : priority(creatorPriority) {}
    virtual ~ITransitionCreator() = default;
    // A new transition in its class's construction state.
    virtual std::unique_ptr<TransitionWidget> Create() const = 0;
    // The class the creator makes.
    virtual const std::type_info& GetClass() const = 0;
    int GetPriority() const { return priority; }

protected:
    void Register(const std::string& name);

private:
    int priority;
};

// Values are not owned: creators live as long as the program.
using TransitionCreatorMap = std::map<std::string, const ITransitionCreator*>;
TransitionCreatorMap& GetTransitionCreators();

template <class T>
class TTransitionConcreteCreator : public ITransitionCreator {
public:
    TTransitionConcreteCreator(const std::string& name, int priority) : ITransitionCreator(priority) { Register(name); }
    std::unique_ptr<TransitionWidget> Create() const override { return std::make_unique<T>(); }
    const std::type_info& GetClass() const override { return typeid(T); }
};

// A new transition of the class registered under the name; none for a name
// that is not registered.
std::unique_ptr<TransitionWidget> CreateTransition(const std::string& name);

}  // namespace Transitions
