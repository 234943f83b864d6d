#pragma once

// "mutatorDockItem": eases a dock item's zoom (DockItem::SetZoom) from its
// value at start to an end value over a time. Dropped at start without a
// dock item as target, or when the item's zoom is the end value already.
// Made by the dock from code; registered under its type name (a document
// that names it makes one that zooms to 0 at once).

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/tweener/EasingFuncWrapper.h"

class MutatorDockItem : public OpalAnimation::Mutator {
public:
    MutatorDockItem() = default;
    MutatorDockItem(float endZoom, float seconds, int easeFunc, int easeType);
    MutatorDockItem(const MutatorDockItem&) = default;

    // A new one with the same end zoom, time 0 and linear easing.
    std::unique_ptr<OpalAnimation::Mutator> Clone() const override;
    bool Start() override;
    int Update(float dt) override;
    KString GetTypeName() const override { return "mutatorDockItem"; }

    float GetEndZoom() const { return m_end; }
    float GetTime() const { return m_time; }

private:
    float m_start = 0.0f;
    float m_end = 0.0f;
    float m_time = 0.0f;
    float m_elapsed = 0.0f;
    OpalTweener::EasingFuncWrapper m_easing{0, 0};
};
