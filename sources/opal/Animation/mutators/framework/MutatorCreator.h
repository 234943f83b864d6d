#pragma once

// Creation of mutators by the type names documents use ("mutWait").
// Names are found ignoring ASCII case. Registering a name again with a
// creator of the same class keeps the first; a creator of another class
// replaces it. This layer registers its classes with one function
// (RegisterAnimationMutators, RegisterMutators.h) at start-up; afterwards the
// registry is only read.

#include <map>
#include <memory>
#include <string>

#include "sources/opal/Animation/mutators/Mutator.h"

namespace OpalAnimation {

class CMutatorCreator {
public:
    virtual ~CMutatorCreator() = default;
    // A new mutator in its class's default state.
    virtual std::unique_ptr<Mutator> Create() const = 0;

protected:
    void Register(const std::string& name);
};

struct MutatorNameLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return KString::compareNoCaseAscii(a.c_str(), b.c_str()) < 0;
    }
};
using MutatorCreatorMap = std::map<std::string, const CMutatorCreator*, MutatorNameLess>;

// The program-wide registry (values are not owned; creators live as long as
// the program).
MutatorCreatorMap& GetMutatorCreators();

template <class T>
class CMutatorConcreteCreator : public CMutatorCreator {
public:
    explicit CMutatorConcreteCreator(const std::string& name) { Register(name); }
    std::unique_ptr<Mutator> Create() const override { return std::make_unique<T>(); }
};

// None for an unregistered name; nothing is logged.
std::unique_ptr<Mutator> CreateRegisteredMutator(const std::string& name);

}  // namespace OpalAnimation
