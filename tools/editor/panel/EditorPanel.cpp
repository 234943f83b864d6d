// The editor panel: selections and counters to a LevelInfo and a brush and
// back.

#include "tools/editor/panel/EditorPanel.h"

#include <climits>
#include <cstring>

#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "game/controls/SliderOnNumber.h"
#include "game/level/LevelFile.h"
#include "sources/opal/Animation/controls/CheckboxGroup.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

constexpr int kTimerGroup = -1;
// Indexed by Counter::group, so the order must stay collect, generate, game to match the 0, 1 and
// 2 in kCounters.
constexpr const char* kSettingsNames[3] = {"CollectSettings", "GenerateSettings", "GameSettings"};

// A counter's position here is also its slot in m_shownNumbers, and the loops over the counters
// run to kCounterCount. With fewer than 18 rows the rest would have a null name.
constexpr EditorPanel::Counter kCounters[EditorPanel::kCounterCount] = {
    {"time_counter", kTimerGroup, LevelParam::Seconds},
    {"moves_counter", kTimerGroup, LevelParam::Moves},
    {"brickscount_counter", 2, LevelParam::BricksCount},
    {"collect1_counter", 0, LevelParam::Collect1},
    {"collect2_counter", 0, LevelParam::Collect2},
    {"collectstone_counter", 0, LevelParam::CollectStone},
    {"collectlava_counter", 0, LevelParam::CollectLava},
    {"collectbomb1_counter", 0, LevelParam::CollectBomb1},
    {"collectbomb2_counter", 0, LevelParam::CollectBomb2},
    {"collectfaller_counter", 0, LevelParam::CollectFaller},
    {"collectbutterfly_counter", 0, LevelParam::CollectButterfly},
    {"generatestone_counter", 1, LevelParam::GenerateStone},
    {"generatelava_counter", 1, LevelParam::GenerateLava},
    {"generateskull_counter", 1, LevelParam::GenerateSkull},
    {"generatebutterfly_counter", 1, LevelParam::GenerateButterfly},
    {"generatesacks_counter", 1, LevelParam::GenerateSacks},
    {"hardness_counter", 2, LevelParam::Hardness},
    {"random_counter", 2, LevelParam::RandomSeed},
};

// Same order as the Group enum, which indexes m_groups; moving a name in one without the other
// would bind a group to the wrong controls.
constexpr const char* kGroupNames[] = {"CellsGroup", "BricksGroup", "FlagsGroup", "GroundGroup",  "GridType",
                                       "WallType",   "TimerType",   "SacksGroup", "TeleportType", "PathType"};

bool Is(const KString& selected, const char* option)
{
    return std::strcmp(selected.c_str(), option) == 0;
}

// "<prefix><1..count>" -> 1..count; 0 otherwise.
int Numbered(const KString& selected, const char* prefix, int count)
{
    // Compares whole names, so with prefix "bomb" and count 4, "bomb3" gives 3 while "bomb" and
    // "bomb5" give 0. The 0 lets callers use the result as a condition.
    for (int i = 1; i <= count; ++i) {
        const std::string name = std::string(prefix) + std::to_string(i);
        if (Is(selected, name.c_str()))
            return i;
    }
    return 0;
}

// Turns the selected brick option into its kind number. Fixed names are tried first, then the
// numbered families, each with its own offset: "type2" is 2, "butterfly2" is 11, "bomb1" is 20 and
// "stone4" is 33. Plain "butterfly" is 41 from the table, since Numbered needs a digit. No
// selection or an unknown name such as "asis" gives -1.
int32_t BrickKind(const KString& s)
{
    struct Option {
        const char* name;
        int32_t kind;
    };
    static constexpr Option kPlain[] = {{"random", 0}, {"empty", 40},  {"fluids", 24},    {"magnet", 25},
                                        {"row", 26},   {"col", 27},    {"lava", 34},      {"faller", 35},
                                        {"skull", 36}, {"statue", 39}, {"butterfly", 41}, {"color", 42}};
    for (const Option& o : kPlain)
        if (Is(s, o.name))
            return o.kind;
    if (int n = Numbered(s, "type", 4))
        return n;
    if (int n = Numbered(s, "bomb", 4))
        return 19 + n;
    if (int n = Numbered(s, "stone", 4))
        return 29 + n;
    if (int n = Numbered(s, "butterfly", 4))
        return 9 + n;
    return -1;
}

}  // namespace

EditorPanel::EditorPanel()
{
    AddTypeName(kTypeName);
    // Until SetLevelInfo runs, no realistic counter number equals INT_MIN, so GetLevelInfo takes
    // the displayed number of each counter it finds.
    m_shownNumbers.fill(INT_MIN);
}

// m_shown and m_shownNumbers have to be copied as a pair, because GetLevelInfo compares the
// counters with one and falls back to the other.
EditorPanel::EditorPanel(const EditorPanel& other)
    : OpalAnimation::DisplayObject(other),
      m_groups(other.m_groups),
      m_gridType(other.m_gridType),
      m_settings(other.m_settings),
      m_shown(other.m_shown),
      m_shownNumbers(other.m_shownNumbers)
{}

EditorPanel::~EditorPanel() = default;

Opal::CheckboxGroup* EditorPanel::FindGroup(const char* name)
{
    return dynamic_cast<Opal::CheckboxGroup*>(FindChild(name));
}

void EditorPanel::Init()
{
    OpalAnimation::DisplayObject::Init();
    // Fills in this panel's own controls; on a copy this replaces the pointers taken from the
    // source panel. A group that is not found becomes null, which the readers below check for.
    for (int g = 0; g < GroupCount; ++g)
        m_groups[size_t(g)] = FindGroup(kGroupNames[g]);
    m_gridType = m_groups[GridType];
    for (size_t i = 0; i < m_settings.size(); ++i)
        m_settings[i] = FindChild(kSettingsNames[i]);
}

void EditorPanel::InitAll()
{
    OpalAnimation::DisplayObject::InitAll();
    // The keep preset leaves the grid and timer groups alone, so both get their starting choice
    // separately afterwards.
    SelectKeepPreset();
    if (m_gridType != nullptr)
        m_gridType->SetCheckedByName("rect", true);
    if (Opal::CheckboxGroup* timer = m_groups[Timer])
        timer->SetCheckedByName("moves", true);
}

SliderOnNumber* EditorPanel::FindCounter(int index) const
{
    // Looks the control up on each call instead of caching it. The two timer counters sit below
    // the timer group itself, the others below one of the settings containers.
    const Counter& c = kCounters[index];
    OpalAnimation::DisplayObject* holder = c.group == kTimerGroup
                                               ? static_cast<OpalAnimation::DisplayObject*>(m_groups[Timer])
                                               : m_settings[size_t(c.group)];
    return holder != nullptr ? dynamic_cast<SliderOnNumber*>(holder->FindChild(c.name)) : nullptr;
}

SliderOnNumber* EditorPanel::FindSlider(Opal::CheckboxGroup* group, const char* path) const
{
    return group != nullptr ? dynamic_cast<SliderOnNumber*>(group->FindChild(path)) : nullptr;
}

KString EditorPanel::Selected(Group g) const
{
    return m_groups[size_t(g)] != nullptr ? m_groups[size_t(g)]->GetSelectedName() : KString();
}

LevelInfo EditorPanel::GetLevelInfo() const
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the editor panel is used on the update thread only");
    LevelInfo info = m_shown;
    // Field types are not edited here; CompleteLevelInfo derives them from the map and the
    // generation rates.
    info.ClearFieldTypes();
    const KString grid = Selected(GridType);
    // Any other selection leaves the grid type of the last level shown, and the timer below works
    // the same way.
    if (Is(grid, "rect"))
        info.SetParam(LevelParam::GridType, 1);
    else if (Is(grid, "hex"))
        info.SetParam(LevelParam::GridType, 2);
    const KString timer = Selected(Timer);
    if (Is(timer, "moves"))
        info.SetParam(LevelParam::PlayType, 0);
    else if (Is(timer, "time"))
        info.SetParam(LevelParam::PlayType, 1);
    for (int i = 0; i < kCounterCount; ++i) {
        const SliderOnNumber* counter = FindCounter(i);
        if (counter == nullptr)
            continue;
        // An untouched counter gives back the level's own value, also one
        // its range cannot show.
        if (counter->GetNumber() != m_shownNumbers[size_t(i)])
            info.SetParam(kCounters[i].param, counter->GetNumber());
    }
    return info;
}

void EditorPanel::SetLevelInfo(const LevelInfo& info)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the editor panel is used on the update thread only");
    m_shown = info;
    const int grid = info.GetParam(LevelParam::GridType);
    if (m_gridType != nullptr && (grid == 1 || grid == 2))
        m_gridType->SetCheckedByName(grid == 1 ? "rect" : "hex", true);
    const int play = info.GetParam(LevelParam::PlayType);
    if (m_groups[Timer] != nullptr && (play == 0 || play == 1))
        m_groups[Timer]->SetCheckedByName(play == 0 ? "moves" : "time", true);
    for (int i = 0; i < kCounterCount; ++i) {
        SliderOnNumber* counter = FindCounter(i);
        if (counter == nullptr)
            continue;
        const int value = info.GetParam(kCounters[i].param);
        // The number is read back after the slider has been positioned, because that is what
        // GetLevelInfo compares with. If a value of 500 came back as 100, 100 is remembered here,
        // 500 stays in m_shown, and an unmoved counter returns 500.
        counter->NumberToPosition(value);
        m_shownNumbers[size_t(i)] = counter->GetNumber();
        if (counter->GetNumber() != value) {
            const char* key = LevelFile::GetParamKey(kCounters[i].param);
            KLog::print(
                "Editor: \"%s\" is %d, which \"%s\" cannot show (it shows %d); the value is kept unless the "
                "counter is moved",
                key != nullptr ? key : "?", value, kCounters[i].name, counter->GetNumber());
        }
    }
}

// Builds the brush from one selection per group. An "asis" selection matches none of the names, so
// the fields it governs keep the defaults of EditorBrush; kind gets -1 from BrickKind instead.
EditorBrush EditorPanel::GetBrush() const
{
    EditorBrush b;
    const KString cells = Selected(Cells);
    if (Is(cells, "empty"))
        b.cellLevel = 0;
    else if (Is(cells, "simple"))
        b.cellLevel = 1;
    else if (int n = Numbered(cells, "puzzled", 3))
        b.cellLevel = 1 + n;

    b.kind = BrickKind(Selected(Bricks));

    const KString flags = Selected(Flags);
    struct FlagOption {
        const char* name;
        int32_t brick;
        int32_t cell;
    };
    // Each further layer adds a bit to those below it: "box1" is 8, "box2" is 8 + 16 = 24, "box3"
    // is 24 + 32 = 56. Brick options hold -1 in the cell column and "locked" holds -1 in the brick
    // column, while "empty" zeroes both.
    static constexpr FlagOption kFlags[] = {{"empty", 0, 0},      {"chain1", 2, -1},     {"chain2", 6, -1},
                                            {"box1", 8, -1},      {"box2", 24, -1},      {"box3", 56, -1},
                                            {"box4", 120, -1},    {"locker1", 128, -1},  {"locker2", 384, -1},
                                            {"frozen1", 512, -1}, {"frozen2", 1536, -1}, {"locked", -1, 4}};
    for (const FlagOption& o : kFlags)
        if (Is(flags, o.name)) {
            b.brickFlags = o.brick;
            b.cellFlags = o.cell;
        }

    const KString ground = Selected(Ground);
    // "empty" clears type and flags together; the other choices set one of the two and leave the
    // other at its default.
    if (Is(ground, "empty")) {
        b.groundType = 0;
        b.groundFlags = 0;
    } else if (int n = Numbered(ground, "ground", 4)) {
        b.groundType = n;
    } else if (Is(ground, "gold")) {
        b.groundFlags = 4;
    } else if (Is(ground, "lava")) {
        b.groundFlags = 8;
    }

    const KString wall = Selected(Wall);
    if (Is(wall, "empty"))
        b.walls = 0;
    else if (Is(wall, "wall"))
        b.walls = 1;
    else if (Is(wall, "wall2"))
        b.walls = 2;

    const KString sacks = Selected(Sacks);
    // "sack" has no digit, so it is matched by itself and gives 10, apart from "sack1" to "sack4",
    // which give 1 to 4.
    if (Is(sacks, "empty"))
        b.sack = 0;
    else if (Is(sacks, "sack"))
        b.sack = 10;
    else if (int n = Numbered(sacks, "sack", 4))
        b.sack = n;

    const KString teleport = Selected(Teleport);
    if (Is(teleport, "empty")) {
        b.teleportIn = 0;
        b.teleportOut = 0;
    } else if (Is(teleport, "teleportin")) {
        b.teleportIn = GetTeleportInValue();
    } else if (Is(teleport, "teleportout")) {
        // Not 0 even with the slider at 0, because GetTeleportOutValue turns that into
        // kTeleportAnyExit. A 0 here would be the same exit value as the "empty" choice.
        b.teleportOut = GetTeleportOutValue();
    }

    const KString path = Selected(Path);
    if (Is(path, "empty"))
        b.pathIndex = 0;
    else if (Is(path, "path"))
        b.pathIndex = GetPathValue();
    b.pathCode = 0;
    return b;
}

int EditorPanel::GetPathValue() const
{
    const SliderOnNumber* s = FindSlider(m_groups[Path], "path/value");
    return s != nullptr ? s->GetNumber() : 0;
}

int EditorPanel::GetTeleportInValue() const
{
    const SliderOnNumber* s = FindSlider(m_groups[Teleport], "teleportin/value");
    return s != nullptr ? s->GetNumber() : 0;
}

int EditorPanel::GetTeleportOutValue() const
{
    const SliderOnNumber* s = FindSlider(m_groups[Teleport], "teleportout/value");
    return s != nullptr && s->GetNumber() != 0 ? s->GetNumber() : kTeleportAnyExit;
}

void EditorPanel::SetPathValue(int n)
{
    if (SliderOnNumber* s = FindSlider(m_groups[Path], "path/value"))
        s->NumberToPosition(n);
}

void EditorPanel::SetTeleportInValue(int n)
{
    if (SliderOnNumber* s = FindSlider(m_groups[Teleport], "teleportin/value"))
        s->NumberToPosition(n < 0 ? 0 : n);
}

void EditorPanel::SetTeleportOutValue(int n)
{
    if (SliderOnNumber* s = FindSlider(m_groups[Teleport], "teleportout/value"))
        s->NumberToPosition(n < 0 ? 0 : n);
}

void EditorPanel::SelectAll(const char* const names[GroupCount])
{
    for (int g = 0; g < GroupCount; ++g)
        if (names[g] != nullptr && m_groups[size_t(g)] != nullptr)
            m_groups[size_t(g)]->SetCheckedByName(names[g], true);
    // Both presets also put the sliders back to 1, so a teleport or path option picked next starts
    // from the first number.
    SetPathValue(1);
    SetTeleportInValue(1);
    SetTeleportOutValue(1);
}

void EditorPanel::SelectEmptyPreset()
{
    // Positions follow the Group enum. The nulls skip GridType and Timer, which describe the level
    // and not the brush.
    const char* const names[GroupCount] = {"empty", "random", "empty", "empty", nullptr,
                                           "empty", nullptr,  "empty", "empty", "empty"};
    SelectAll(names);
}

void EditorPanel::SelectKeepPreset()
{
    // GetBrush knows no option called "asis", so those parts of the brush stay unset; cells are
    // the exception and get level 1.
    const char* const names[GroupCount] = {"simple", "asis",  "asis", "asis", nullptr,
                                           "asis",   nullptr, "asis", "asis", "asis"};
    SelectAll(names);
}

void EditorPanel::ShowNotice(const KString& text)
{
    KLog::print("Editor: %s", text.c_str());
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(FindChild("Notice")))
        label->SetText(text);
}
