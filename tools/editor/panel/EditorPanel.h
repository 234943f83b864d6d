#pragma once

// "EditorPanel": the level editor's side panel. Its child controls, declared
// in the editor's layout, hold the level's settings and the brush; the panel
// only translates between their selections and numbers. Ten radio groups
// (Opal::CheckboxGroup, found by name: "CellsGroup", "BricksGroup",
// "FlagsGroup", "GroundGroup", "GridType", "WallType", "TimerType",
// "SacksGroup", "TeleportType", "PathType") whose check boxes are named after
// the options, eighteen counters and three value sliders (SliderOnNumber;
// "teleportin/value" and "teleportout/value" below "TeleportType",
// "path/value" below "PathType"). A missing or wrongly typed control is
// skipped: a group reads as no selection, a slider as described below.
//
// Parameters the panel has no control for (version, probabilities, ...) and
// the parameters of missing controls come back as the last level shown with
// SetLevelInfo had them, so opening and saving a level keeps them. A number
// that a counter's range cannot show is logged when shown, and the level's
// own value comes back as long as the counter is not moved.
//
// An optional Label "Notice" below the panel shows the panel's notices (the
// last teleport id reached). Update thread only.

#include <array>

#include "game/level/LevelInfo.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "tools/editor/map/EditorBrush.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class CheckboxGroup;
}
class SliderOnNumber;

class EditorPanel : public OpalAnimation::DisplayObject {
public:
    static constexpr const char* kTypeName = "EditorPanel";
    // The counters, each with the parameter it carries.
    struct Counter {
        const char* name;
        int group;  // index into the three settings containers, or -1 for the timer group
        int param;
    };
    static constexpr int kCounterCount = 18;

    EditorPanel();
    // Takes the references as they are until its own Init.
    EditorPanel(const EditorPanel& other);
    ~EditorPanel() override;

    KString GetTypeName() const override { return kTypeName; }
    void Init() override;
    // The inherited pass, then the keep preset, "rect" and "moves".
    void InitAll() override;

    LevelInfo GetLevelInfo() const;
    void SetLevelInfo(const LevelInfo& info);
    EditorBrush GetBrush() const;

    int GetPathValue() const;
    int GetTeleportInValue() const;
    // 50 (any exit) when the slider is missing or shows 0.
    int GetTeleportOutValue() const;
    void SetPathValue(int n);
    // Negative values set 0.
    void SetTeleportInValue(int n);
    void SetTeleportOutValue(int n);

    void SelectEmptyPreset();
    void SelectKeepPreset();

    Opal::CheckboxGroup* GetGridTypeGroup() const { return m_gridType; }
    // Shows a line in the "Notice" label (when there is one) and logs it.
    void ShowNotice(const KString& text);

private:
    enum Group { Cells, Bricks, Flags, Ground, GridType, Wall, Timer, Sacks, Teleport, Path, GroupCount };
    Opal::CheckboxGroup* FindGroup(const char* name);
    SliderOnNumber* FindCounter(int index) const;
    SliderOnNumber* FindSlider(Opal::CheckboxGroup* group, const char* path) const;
    void SelectAll(const char* const names[GroupCount]);
    KString Selected(Group g) const;

    std::array<Opal::CheckboxGroup*, GroupCount> m_groups{};
    Opal::CheckboxGroup* m_gridType = nullptr;
    std::array<OpalAnimation::DisplayObject*, 3> m_settings{};  // collect, generate, game
    // The last level shown and what each counter showed for it.
    LevelInfo m_shown;
    std::array<int, kCounterCount> m_shownNumbers{};
};

// Documents create EditorPanel by the name EditorPanel::kTypeName.
static const OpalAnimation::CDisplayObjectConcreteCreator<EditorPanel> kEditorPanelCreator(EditorPanel::kTypeName, 0);
