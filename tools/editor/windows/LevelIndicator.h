#pragma once

// "LevelIndicator": a level card of the editor's level dialogs and of the
// editor's own summary ("LevelInfo"). It keeps a level number and its level
// set and shows the level through named children: "Level" (the number,
// "%04d"), "Updating" (hidden once filled), "GridRect"/"GridHex",
// "TimerMoves"/"TimerTime", the target slots "Collect1" and "Collect2" (a
// child per target kind and "Empty"), "Hardness" (animation value 0) and
// "Features" (a child per field type). Missing children are skipped.

#include <string>

#include "game/level/LevelInfo.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class LevelIndicator : public OpalAnimation::DisplayObject {
public:
    static constexpr const char* kTypeName = "LevelIndicator";

    LevelIndicator();
    LevelIndicator(const LevelIndicator& other);
    KString GetTypeName() const override { return kTypeName; }

    // Stores the level and shows its number; the rest of the card is filled
    // once a background worker has read the file.
    void SetLevel(int level, const std::string& folder);
    int GetLevel() const { return m_level; }
    const std::string& GetFolder() const { return m_folder; }

    // Shows a level's description on a card; `loaded` false shows an
    // unreadable level (no grid or timer mark, empty targets, no features).
    static void Fill(OpalAnimation::DisplayObject& card, const LevelInfo& info, bool loaded);

private:
    int m_level = 0;
    std::string m_folder;
};

// Documents create LevelIndicator by the name LevelIndicator::kTypeName.
static const OpalAnimation::CDisplayObjectConcreteCreator<LevelIndicator> kLevelIndicatorCreator(
    LevelIndicator::kTypeName, 0);
