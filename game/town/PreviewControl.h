#pragma once

// The small picture of a building's next stage ("PreviewControl") that the
// town screen moves into the building's dock item. Every direct child is a
// picture named "1", "2", ...: the child named k + 1 shows at preview stage
// k, the look of building stage k + 1. One picture has alpha 1, the others
// alpha 0.
//
// Update thread only.

#include <map>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class PreviewControl : public OpalAnimation::DisplayObject {
public:
    PreviewControl() = default;
    PreviewControl(const PreviewControl&) = default;

    KString GetTypeName() const override { return "PreviewControl"; }
    // Collects the pictures and shows stage 0.
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;

    // Shows the stage's picture (none when it has none).
    void SetStage(int stage);
    int GetStage() const { return m_stage; }
    // A picture exists for the current stage.
    bool HasStage() const { return m_pictures.count(m_stage) != 0; }
    // No picture exists for the stage after the current one.
    bool IsLastStage() const { return m_pictures.count(m_stage + 1) == 0; }

private:
    int m_stage = 0;
    std::map<int, OpalAnimation::DisplayObject*> m_pictures;  // children, not owned
};

// Documents create PreviewControl by the name "PreviewControl".
static const OpalAnimation::CDisplayObjectConcreteCreator<PreviewControl> kPreviewControlCreator("PreviewControl", 0);

// The number a stage or picture name reads as: a whole decimal number
// without sign; false for any other name.
bool ReadStageNumber(const KString& name, int& number);
