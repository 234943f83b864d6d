/*
 * Records mutator traffic in a journal instead of playing any animation. The factory owns the
 * journal and hands its address to the managers and mutators it makes, so it must outlive any use
 * of them that writes there. Mutators enter a manager's list through Add, whether directly, from a
 * mutator list or as clones in CopyTo. The manager casts without a check, so only TestMutator and
 * TestMutatorList objects may be given to it.
 */
#pragma once

// A mutator framework for tests: managers and mutators that write what
// happens to them into a shared journal ("update <name> <dt>", "add <name>"),
// installed as the mutator factory for the double's lifetime. Mutators are
// made by any name listed in `known` (case ignored).

#include <memory>
#include <string>
#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/Mutator.h"

namespace testsupport {

using Journal = std::vector<std::string>;

class TestMutator : public OpalAnimation::Mutator {
public:
    TestMutator(std::string n, Journal* j) : name(std::move(n)), journal(j) {}
    std::unique_ptr<OpalAnimation::Mutator> Clone() const override
    {
        // Only the name and journal carry over; the copy's target stays null until a manager's Add
        // sets it.
        return std::make_unique<TestMutator>(name, journal);
    }
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary*) override
    {
        // A non-empty label replaces the name given at creation, so later journal entries show the
        // label.
        const KString label = node.FindAttribute("label").GetString();
        if (!label.empty())
            name = label;
    }
    std::string name;
    Journal* journal;
    OpalAnimation::DisplayObject* target = nullptr;
};

class TestMutatorList : public OpalAnimation::MutatorList {
public:
    std::vector<std::unique_ptr<OpalAnimation::Mutator>> mutators;
};

class TestMutatorManager : public OpalAnimation::MutatorManager {
public:
    explicit TestMutatorManager(Journal* j) : journal(j) {}
    void Add(OpalAnimation::DisplayObject* target, std::unique_ptr<OpalAnimation::Mutator> mutator, int mode) override
    {
        auto* m = static_cast<TestMutator*>(mutator.get());
        m->target = target;
        journal->push_back("add " + m->name);
        if (mode == kFront)
            list.insert(list.begin(), std::move(mutator));
        else
            list.push_back(std::move(mutator));
    }
    bool AddList(OpalAnimation::DisplayObject* target, std::unique_ptr<OpalAnimation::MutatorList> mutatorList,
                 int mode) override
    {
        auto* l = static_cast<TestMutatorList*>(mutatorList.get());
        // With kFront each mutator goes ahead of the one before it, so a list of A, B ends up as
        // B, A at the front.
        for (auto& m : l->mutators)
            Add(target, std::move(m), mode);
        return true;
    }
    void Clear() override { list.clear(); }
    void Update(float dt) override
    {
        // The mutators' own Update is not called, so none of them finishes or leaves the list
        // here. A step of 0.5 over Fade only adds "update Fade 0.5".
        for (const auto& m : list)
            journal->push_back(Opal::FormatString("update %s %g", static_cast<TestMutator*>(m.get())->name.c_str(),
                                                  static_cast<double>(dt)));
    }
    int GetCount() const override { return static_cast<int>(list.size()); }
    void CopyTo(OpalAnimation::DisplayObject* target) const override
    {
        OpalAnimation::MutatorManager* other = target->GetMutatorManager();
        // The target needs a manager other than this one, since Clear would empty the list about
        // to be copied. Each clone is also journalled by Add.
        other->Clear();
        for (const auto& m : list)
            other->Add(target, m->Clone(), kAppend);
    }
    const TestMutator* At(int index) const { return static_cast<const TestMutator*>(list[index].get()); }

    Journal* journal;
    std::vector<std::unique_ptr<OpalAnimation::Mutator>> list;
};

class TestMutatorFactory : public OpalAnimation::MutatorFactory {
public:
    TestMutatorFactory() { OpalAnimation::SetMutatorFactory(this); }
    ~TestMutatorFactory() override { OpalAnimation::SetMutatorFactory(nullptr); }
    TestMutatorFactory(const TestMutatorFactory&) = delete;
    TestMutatorFactory& operator=(const TestMutatorFactory&) = delete;

    std::unique_ptr<OpalAnimation::MutatorManager> CreateManager() override
    {
        return std::make_unique<TestMutatorManager>(&journal);
    }
    std::unique_ptr<OpalAnimation::Mutator> CreateMutator(const KString& name) override
    {
        // The mutator takes the spelling in known, not the one asked for: "FADE" gives a mutator
        // named "Fade".
        for (const std::string& k : known)
            if (KString::compareNoCaseAscii(k.c_str(), name.c_str()) == 0)
                return std::make_unique<TestMutator>(k, &journal);
        return nullptr;
    }

    std::vector<std::string> known = {"Fade", "Move"};
    Journal journal;
};

}  // namespace testsupport
