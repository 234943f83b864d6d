#pragma once

// A display object for the tests: registered as "Probe", it writes what
// happens to it into a journal shared by the test and, when drawn, fills its
// rectangle in a red level that names it (code / 255), keeping the alpha the
// drawing state carries so the highlight pass shows.

#include <functional>
#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace displayobject_test {

inline std::vector<std::string>& ProbeJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

class Probe : public OpalAnimation::DisplayObject {
public:
    Probe() { AddTypeName("Probe"); }
    Probe(const Probe& other) = default;
    KString GetTypeName() const override { return "Probe"; }

    void OnUpdate(float) override
    {
        ProbeJournal().push_back("update " + std::string(name));
        if (onUpdate)
            onUpdate(this);
    }
    void Init() override { ProbeJournal().push_back("init " + std::string(name)); }
    void Draw(Opal::Graphics* g) override
    {
        const bool highlight = g->drawMode == 1;
        ProbeJournal().push_back((highlight ? "highlight " : "draw ") + std::string(name));
        lastClip = g->clip;
        lastTransform = g->GetTransform();
        g->SetColor(Opal::Color(static_cast<float>(code) / 255.0f, 0.0f, 0.0f, g->colorizeImages ? g->color.a : 1.0f));
        g->FillRect(0.0f, 0.0f, 10.0f, 10.0f);
    }
    void OnChildrenChanged() override { ProbeJournal().push_back("children " + std::string(name)); }
    void OnDescendantsChanged() override { ProbeJournal().push_back("descendants " + std::string(name)); }
    void OnAddedToParent() override { ProbeJournal().push_back("added " + std::string(name)); }
    void OnRemovedFromParent() override { ProbeJournal().push_back("removed " + std::string(name)); }
    void OnAncestorRemoved() override { ProbeJournal().push_back("ancestor " + std::string(name)); }

    int code = 0;
    Opal::RectF lastClip;
    // The drawing transform (y up) at the last draw.
    Opal::Matrix4 lastTransform;
    // Runs inside OnUpdate.
    std::function<void(Probe*)> onUpdate;
};

// Registers "Probe" and this layer's classes once and clears the journal.
inline void ResetProbes()
{
    static const OpalAnimation::CDisplayObjectConcreteCreator<Probe> creator("Probe", 0);
    ProbeJournal().clear();
}

// A new probe named `name` with z-order z and drawing code `code`.
inline Probe* MakeProbe(const std::string& name, int z = 0, int code = 0)
{
    auto* p = new Probe;
    p->name = name;
    p->z_order = z;
    p->code = code;
    return p;
}

}  // namespace displayobject_test
