// The icons of the level targets: one library image name per target type.

#include "game/board/BoardImageNames.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/LevelTargets.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppServices.h"

std::string LevelTargets::GetIconName(int type) const
{
    switch (type) {
    // Grid type 1 takes the square picture; any other value takes the hexagonal one.
    case LevelTargetType::Cells: return m_gridType == 1 ? "UI_LABEL_COLLECT_CELLS_RECT" : "UI_LABEL_COLLECT_CELLS_HEX";
    case LevelTargetType::Faller: return "UI_LABEL_COLLECT_FALLER";
    case LevelTargetType::Gold: return "UI_LABEL_COLLECT_GOLD";
    case LevelTargetType::Butterfly: return "UI_LABEL_COLLECT_BUTTERFLY";
    case LevelTargetType::Collect1:
    case LevelTargetType::Collect2:
    case LevelTargetType::Stone:
    // The kind comes from the table filled by the constructor, so both colour targets show this
    // level's own colours. The case labels also keep the index within the array.
    case LevelTargetType::Lava: return BrickImageName(m_targets[size_t(type)].kind);
    case LevelTargetType::Bomb1: return "UI_LABEL_COLLECT_BOMB1";
    case LevelTargetType::Bomb2: return "UI_LABEL_COLLECT_BOMB2";
    default: return {};
    }
}

Opal::SharedItem<Opal::Image> LevelTargets::GetIcon(int type, Opal::ImageLibrary& library) const
{
    const std::string name = GetIconName(type);
    // An unknown type or a missing colour ends here, so the library is not asked for an image
    // without a name.
    if (name.empty())
        return {};
    return library.GetImage(KString(name.c_str()));
}
