/*
 * Builds an editor panel from XML written in the test and checks both directions of its work:
 * checkbox choices and sliders become an EditorBrush, and a LevelInfo goes into the controls and
 * comes back. The helpers write the XML, the fixture parses it and initialises the panel, and each
 * test then drives the panel through its own methods or through child controls found by name. A
 * brush field the panel leaves alone reads -1 in these tests, except the cell level, whose keep
 * value is 1. The option names and slider ranges in the XML are therefore part of what the
 * expected numbers depend on.
 */
#include "tools/editor/panel/EditorPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/controls/SliderOnNumber.h"
#include "sources/opal/Animation/controls/CheckboxGroup.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "tests/game/controls/ControlsTestSupport.h"
#include "tests/support/log/LogCapture.h"

namespace {

// The extra markup goes inside the group, after its checkboxes, so sliders passed there become
// children of the group and not its siblings.
std::string Group(const char* name, const std::vector<const char*>& options, const std::string& extra = "")
{
    std::string xml = std::string("<CheckboxGroup name='") + name + "'>";
    for (const char* o : options)
        xml += std::string("<Checkbox name='") + o + "' width='10' height='10'/>";
    return xml + extra + "</CheckboxGroup>";
}

// The range is handed on as text. It can hold several intervals split by semicolons: "0,20;50,50"
// allows 0 to 20 and also the single value 50.
std::string Counter(const char* name, const char* range = "0,100")
{
    return std::string("<SliderOnNumber name='") + name + "' range='" + range +
           "' width='40' height='20'><Slider name='track' width='100' height='10'/><Label name='value'/>"
           "</SliderOnNumber>";
}

// Wraps controls in a named parent. Three sliders here are all called "value", so the holder's
// name is what tells them apart.
std::string Holder(const char* name, const std::string& inner)
{
    return std::string("<DisplayObject name='") + name + "'>" + inner + "</DisplayObject>";
}

class EditorPanelTest : public controls_test::GameControlsTest {
protected:
    // Returns null when the XML does not parse to a panel, so callers assert on the result first.
    // Without the teleport-out holder the "teleportout" checkbox is still there, which gives a
    // panel with the option but no slider to read its id from.
    std::unique_ptr<EditorPanel> Make(bool withTeleportOut = true)
    {
        const std::string teleport =
            Holder("teleportin", Counter("value", "0,20")) +
            (withTeleportOut ? Holder("teleportout", Counter("value", "0,20;50,50")) : std::string());
        const std::string xml =
            "<EditorPanel>" + Group("CellsGroup", {"asis", "empty", "simple", "puzzled1", "puzzled2", "puzzled3"}) +
            Group("BricksGroup", {"asis", "random", "empty", "type1", "type4", "bomb2", "butterfly", "butterfly1",
                                  "stone3", "statue", "color"}) +
            Group("FlagsGroup", {"asis", "empty", "chain2", "box3", "locker2", "frozen1", "locked"}) +
            Group("GroundGroup", {"asis", "empty", "ground3", "gold", "lava"}) + Group("GridType", {"rect", "hex"}) +
            Group("WallType", {"asis", "empty", "wall", "wall2"}) +
            Group("TimerType", {"moves", "time"}, Counter("moves_counter", "0,10;10,50") + Counter("time_counter")) +
            Group("SacksGroup", {"asis", "empty", "sack", "sack3"}) +
            Group("TeleportType", {"asis", "empty", "teleportin", "teleportout"}, teleport) +
            Group("PathType", {"asis", "empty", "path"}, Holder("path", Counter("value", "-5,10"))) +
            Holder("CollectSettings", Counter("collect1_counter")) +
            Holder("GenerateSettings", Counter("generatestone_counter")) +
            Holder("GameSettings", Counter("brickscount_counter", "0,8") + Counter("random_counter")) +
            "<Label name='Notice'/></EditorPanel>";
        auto panel = Read<EditorPanel>(xml);
        // InitAll runs after the whole tree has been read, and only on a panel that exists.
        if (panel)
            panel->InitAll();
        return panel;
    }
    // An ASSERT in a helper ends only the helper, not the calling test. A wrong group or option
    // name is reported here, and the test then goes on with the old selection.
    static void Select(EditorPanel& p, const char* group, const char* option)
    {
        auto* g = dynamic_cast<Opal::CheckboxGroup*>(p.FindChild(group));
        ASSERT_NE(g, nullptr) << group;
        ASSERT_TRUE(g->SetCheckedByName(option, false)) << option;
    }
};

TEST_F(EditorPanelTest, StartsOnTheKeepPresetWithSquareGridAndMoves)
{
    auto panel = Make();
    ASSERT_NE(panel, nullptr);
    // The expected brush is a default one with only the cell level changed, so the comparison also
    // covers each field this test does not name.
    EditorBrush keep;
    keep.cellLevel = 1;
    EXPECT_EQ(panel->GetBrush(), keep);
    const LevelInfo info = panel->GetLevelInfo();
    EXPECT_EQ(info.GetParam(LevelParam::GridType), 1);
    EXPECT_EQ(info.GetParam(LevelParam::PlayType), 0);
    EXPECT_EQ(panel->GetPathValue(), 1);
    EXPECT_EQ(panel->GetTeleportInValue(), 1);
    EXPECT_EQ(panel->GetTeleportOutValue(), 1);
}

// Each row selects one option from the keep state and names the brush field it must set. A second
// field, where given, shows what else the option touches: "locked" sets the cell flags and leaves
// the brick flags at -1, while "empty" in the same group clears both to 0.
TEST_F(EditorPanelTest, OptionsMakeTheBrush)
{
    auto panel = Make();
    ASSERT_NE(panel, nullptr);
    struct Case {
        const char* group;
        const char* option;
        // Pointers to members let one loop check different fields. A null second pointer means
        // that the row has no second check.
        int32_t EditorBrush::*field;
        int32_t value;
        int32_t EditorBrush::*second;
        int32_t secondValue;
    };
    const std::vector<Case> cases = {
        {"CellsGroup", "puzzled2", &EditorBrush::cellLevel, 3, nullptr, 0},
        {"CellsGroup", "empty", &EditorBrush::cellLevel, 0, nullptr, 0},
        {"BricksGroup", "random", &EditorBrush::kind, 0, nullptr, 0},
        {"BricksGroup", "empty", &EditorBrush::kind, 40, nullptr, 0},
        {"BricksGroup", "butterfly", &EditorBrush::kind, 41, nullptr, 0},
        {"BricksGroup", "butterfly1", &EditorBrush::kind, 10, nullptr, 0},
        {"BricksGroup", "bomb2", &EditorBrush::kind, 21, nullptr, 0},
        {"BricksGroup", "stone3", &EditorBrush::kind, 32, nullptr, 0},
        {"FlagsGroup", "locked", &EditorBrush::cellFlags, 4, &EditorBrush::brickFlags, -1},
        {"FlagsGroup", "empty", &EditorBrush::cellFlags, 0, &EditorBrush::brickFlags, 0},
        {"FlagsGroup", "box3", &EditorBrush::brickFlags, 56, &EditorBrush::cellFlags, -1},
        {"FlagsGroup", "locker2", &EditorBrush::brickFlags, 384, nullptr, 0},
        {"GroundGroup", "empty", &EditorBrush::groundType, 0, &EditorBrush::groundFlags, 0},
        {"GroundGroup", "ground3", &EditorBrush::groundType, 3, &EditorBrush::groundFlags, -1},
        {"GroundGroup", "lava", &EditorBrush::groundFlags, 8, &EditorBrush::groundType, -1},
        {"WallType", "wall2", &EditorBrush::walls, 2, nullptr, 0},
        {"SacksGroup", "sack", &EditorBrush::sack, 10, nullptr, 0},
        {"SacksGroup", "sack3", &EditorBrush::sack, 3, nullptr, 0},
        {"TeleportType", "empty", &EditorBrush::teleportIn, 0, &EditorBrush::teleportOut, 0},
        {"TeleportType", "teleportin", &EditorBrush::teleportIn, 1, &EditorBrush::teleportOut, -1},
        {"PathType", "path", &EditorBrush::pathIndex, 1, &EditorBrush::pathCode, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.option);
        // Goes back to the keep state before each row. Without it the -1 expectations would see
        // values left by the row before, such as the brick flags 0 from "empty" when "locked" or a
        // ground option is tried in another order.
        panel->SelectKeepPreset();
        Select(*panel, c.group, c.option);
        const EditorBrush b = panel->GetBrush();
        EXPECT_EQ(b.*c.field, c.value);
        if (c.second != nullptr) {
            EXPECT_EQ(b.*c.second, c.secondValue);
        }
    }
}

TEST_F(EditorPanelTest, TeleportOutFallsBackToTheAnyExit)
{
    // Both passes must end at exit id 50: in the first the slider stands at 0, in the second there
    // is no slider, so setting its value must also be harmless.
    for (bool withSlider : {true, false}) {
        SCOPED_TRACE(withSlider ? "slider at 0" : "no slider");
        auto panel = Make(withSlider);
        ASSERT_NE(panel, nullptr);
        panel->SetTeleportOutValue(0);
        panel->SetTeleportInValue(-3);
        Select(*panel, "TeleportType", "teleportout");
        EXPECT_EQ(panel->GetBrush().teleportOut, 50);
        EXPECT_EQ(panel->GetTeleportInValue(), 0) << "negative ids set 0";
    }
    auto panel = Make();
    // The path slider starts at 1, so reading 4 shows that the call moved it.
    panel->SetPathValue(4);
    EXPECT_EQ(panel->GetPathValue(), 4);
}

TEST_F(EditorPanelTest, ThePresetsSelectEveryGroup)
{
    auto panel = Make();
    ASSERT_NE(panel, nullptr);
    // Moves the slider off its starting value first; otherwise the later check for 1 would pass
    // even if the preset ignored the slider.
    panel->SetTeleportInValue(7);
    panel->SelectEmptyPreset();
    const EditorBrush b = panel->GetBrush();
    EXPECT_EQ(b.cellLevel, 0);
    // The empty preset gives kind 0, the value the "random" brick option gives, and not the 40 of
    // the "empty" brick option.
    EXPECT_EQ(b.kind, 0);
    for (int32_t v : {b.brickFlags, b.cellFlags, b.groundType, b.groundFlags, b.walls, b.sack, b.teleportIn,
                      b.teleportOut, b.pathIndex})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(panel->GetTeleportInValue(), 1);
    panel->SelectKeepPreset();
    EditorBrush keep;
    keep.cellLevel = 1;
    EXPECT_EQ(panel->GetBrush(), keep);
}

TEST_F(EditorPanelTest, LevelSettingsGoOutAndComeBackWithoutLosingUncontrolledOnes)
{
    // The capture has to exist before SetLevelInfo, which logs the message checked below.
    testsupport::LogCapture log;
    auto panel = Make();
    ASSERT_NE(panel, nullptr);
    LevelInfo level;
    level.SetParam(LevelParam::Version, 3);
    level.SetParam(LevelParam::GridType, 2);
    level.SetParam(LevelParam::PlayType, 1);
    level.SetParam(LevelParam::Seconds, 90);
    // The range "0,10;10,50" ends at 50, so the slider cannot stand at 70. The panel reports this
    // in the log and still has to hand back 70, not the slider's own position.
    level.SetParam(LevelParam::Moves, 70);  // past the counter's range
    level.SetParam(LevelParam::Collect1, 30);
    level.SetParam(LevelParam::BricksCount, 5);
    level.SetParam(LevelParam::Probability1 + 2, 44);
    level.SetParam(LevelParam::Hardness, 4);  // no counter in this panel
    panel->SetLevelInfo(level);
    EXPECT_TRUE(log.contains("\"moves\" is 70, which \"moves_counter\" cannot show"));

    LevelInfo back = panel->GetLevelInfo();
    // Equality covers the whole LevelInfo, including settings without a control in this panel,
    // such as Hardness 4.
    EXPECT_EQ(back, level) << "nothing moved: the level comes back as it was";

    auto* collect = dynamic_cast<SliderOnNumber*>(panel->FindChild("collect1_counter"));
    ASSERT_NE(collect, nullptr);
    // Once a slider is moved its new value wins over the stored one: Collect1 goes from 30 to 12,
    // while Version stays 3.
    collect->NumberToPosition(12);
    back = panel->GetLevelInfo();
    EXPECT_EQ(back.GetParam(LevelParam::Collect1), 12);
    EXPECT_EQ(back.GetParam(LevelParam::Version), 3);

    // A grid type the panel does not know leaves the selection.
    LevelInfo odd;
    odd.SetParam(LevelParam::GridType, 3);
    odd.SetParam(LevelParam::PlayType, 2);
    panel->SetLevelInfo(odd);
    // "hex" was selected by grid type 2 of the first level; type 3 has no checkbox, so that choice
    // stands.
    EXPECT_EQ(panel->GetGridTypeGroup()->GetSelectedName(), KString("hex"));
}

TEST_F(EditorPanelTest, NoticesReachTheLabel)
{
    auto panel = Make();
    ASSERT_NE(panel, nullptr);
    panel->ShowNotice("Teleport ids end at 20");
    auto* label = dynamic_cast<OpalAnimation::Label*>(panel->FindChild("Notice"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), KString("Teleport ids end at 20"));
}

}  // namespace
