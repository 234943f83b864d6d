// The gameplay screen's documents name what the code looks up: every picture
// the board can ask for on square and hexagonal grids, the target and bonus
// icons, the flying items, the sounds and music, the mutator lists and praise
// labels, and the layout's named objects.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "game/board/BoardImageNames.h"
#include "game/bonuses/BonusNames.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/match/LevelTargets.h"
#include "sources/opal/document/DOM.h"

namespace {

// VELTRA_SOURCE_DIR is an absolute or build-given prefix, so the documents are found in the source
// tree and not beside the test program. File names are appended directly, which is why the slash
// at the end must stay, and a name may climb out of the folder: "../windows/level_windows.xml"
// leads to content/screens/windows.
const std::string kFolder = std::string(VELTRA_SOURCE_DIR) + "/content/screens/gameplay/";

// The caller owns the document and must test the pointer. A file that does not open is not
// reported here; it only leaves the text empty, so the parser gets zero bytes.
std::unique_ptr<Opal::DOMDoc> Read(const std::string& file)
{
    std::ifstream in(kFolder + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    return std::unique_ptr<Opal::DOMDoc>(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), Opal::DOMDOC_XML));
}

// Every element of a document, depth first.
void Walk(const Opal::DOMNodeIterator& node, const std::function<void(const Opal::DOMNodeIterator&)>& visit)
{
    // The node passed in is never visited itself, only the elements below it; an invalid one ends
    // the walk without a visit.
    if (!node.IsValid())
        return;
    for (const Opal::DOMNodeIterator& it : Opal::Children(node)) {
        if (it.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        // The parent is visited before its children, and the recursion reaches elements at any
        // depth, so an exported item may sit inside any group.
        visit(it);
        Walk(it, visit);
    }
}

// The value of an attribute for every element that has it.
std::set<std::string> Values(const std::string& file, const char* attribute)
{
    // A set drops repeats, so the counts the tests compare are 0 or 1, and a value that two
    // elements share looks the same as one used once.
    std::set<std::string> out;
    std::unique_ptr<Opal::DOMDoc> doc = Read(file);
    // ASSERT_NE cannot stand here, since it returns nothing from a function that must return a
    // set. The failure is recorded, the walk is skipped and the caller goes on with an empty set.
    EXPECT_NE(doc, nullptr) << file;
    if (doc)
        Walk(doc->GetRoot(), [&](const Opal::DOMNodeIterator& e) {
            const Opal::DOMAttributeIterator a = e.FindAttribute(attribute);
            if (a.IsPresent())
                out.insert(a.GetString().c_str());
        });
    return out;
}

// The names come from the same functions the game code offers, called over their argument ranges,
// so a changed name is demanded of the page without an edit here. Only the four names in the
// initial list are kept by hand.
std::set<std::string> BoardNames()
{
    std::set<std::string> names = {"BOARD_RECT_FALLER_MARK", "BOARD_TELEPORT", "BOARD_SHADOW", "BOARD_PATH_ARROW"};
    // An empty name counts as "no picture for these arguments" and is dropped, or the page would
    // be asked to export an empty name.
    auto add = [&names](const std::string& n) {
        if (!n.empty())
            names.insert(n);
    };
    // The upper bound is inclusive, so a brick kind numbered above Statue3 would go unchecked
    // until the bound is raised.
    for (int kind = 1; kind <= BrickKind::Statue3; ++kind) {
        add(BrickImageName(kind));
        add(GroundBonusImageName(kind));
        const ButterflyImageNames b = GetButterflyImageNames(kind);
        add(b.body);
        add(b.wing);
        add(b.shadow);
    }
    for (int colour = 1; colour <= 9; ++colour)
        add(SackImageName(colour));
    // Grid type 1 is the square board, 2 and 3 are the hexagonal ones with different offsets.
    for (int grid : {1, 2, 3}) {
        for (int level = 1; level <= 4; ++level)
            add(CellImageName(grid, level));
        add(CellHighlightImageName(grid, 1));
        add(CellHighlightImageName(grid, 2));
        add(CellSelectorImageName(grid));
        for (int wall : {1, 2})
            add(WallImageName(grid, wall));
        // Random variants: ask often enough to meet every one.
        for (int round = 0; round < 60; ++round) {
            // The bit doubles on each pass, so every overlay flag from Bonus to Ice2 is asked for
            // alone and never in combination. Sixty rounds make a missed variant unlikely: with
            // four equally likely ones, a given one stays unseen with a chance of 0.75 to the 60th
            // power, about 3 in 100 million.
            for (int bit = BrickFlag::Bonus; bit <= BrickFlag::Ice2; bit <<= 1)
                for (int variant : {0, 1})
                    add(BrickOverlayImageName(bit, grid, variant));
            for (int slot = 0; slot < 16; ++slot)
                for (int flags : {0, 2})
                    add(GroundImageName(grid, slot, flags));
        }
    }
    return names;
}

}  // namespace

// The check runs one way: the page may export more than the board asks for.
TEST(GameplayContent, EveryPictureTheBoardAsksForIsOnTheBoardPage)
{
    const std::set<std::string> exported = Values("board.xml", "export");
    // A missing or nearly empty page stops the test here, with one message in place of one for
    // each name.
    ASSERT_GT(exported.size(), 100u);
    for (const std::string& name : BoardNames())
        EXPECT_EQ(exported.count(name), 1u) << name;
}

// The three documents are merged before the lookup, so it does not matter which of them holds an
// icon.
TEST(GameplayContent, TheHeadsUpPageAndTheLevelWindowsHoldTheIconsAndFlyingItems)
{
    std::set<std::string> exported = Values("hud.xml", "export");
    for (const std::string& shared : Values("../windows/level_windows.xml", "export"))
        exported.insert(shared);
    for (const std::string& effect : Values("../../effects/effects.xml", "export"))
        exported.insert(effect);
    std::set<std::string> wanted = {"GFX_FLUID_DOT", "GFX_TRAIL", "UI_LABEL_COIN", "UI_SKULL"};
    for (int grid : {1, 2, 3}) {
        // The level's grid type is set before the targets are built from it. Icon names that
        // several grids share fall together in the set.
        LevelInfo info;
        info.SetParam(LevelParam::GridType, grid);
        BoardStats stats;
        LevelTargets targets(info, {1, 2}, stats);
        for (int type : {LevelTargetType::Cells, LevelTargetType::Faller, LevelTargetType::Gold,
                         LevelTargetType::Butterfly, LevelTargetType::Bomb1, LevelTargetType::Bomb2})
            wanted.insert(targets.GetIconName(type));
    }
    // No empty name is filtered out here, unlike in the board's names: a bonus or target without
    // an icon name fails the test.
    for (const char* bonus : {BonusName::Hammer, BonusName::Bomb1, BonusName::Bomb2, BonusName::Bomb3, BonusName::Bomb4,
                              BonusName::Magnet, BonusName::Fluids, BonusName::Row, BonusName::Column})
        wanted.insert(GetBonusIconName(bonus));
    for (const std::string& name : wanted)
        EXPECT_EQ(exported.count(name), 1u) << name;
}

// These names are a list kept by hand, so a sound, mutator list or label newly used in play must
// be added here to be covered. The comparison is exact, upper and lower case included.
TEST(GameplayContent, TheLibraryNamesTheSoundsListsAndLabelsThePlayUses)
{
    std::set<std::string> exported = Values("library.xml", "export");
    for (const char* other : {"sounds.xml", "../windows/level_windows.xml"})
        for (const std::string& shared : Values(other, "export"))
            exported.insert(shared);
    for (const char* name : {"BOARD_SWAP_ITEM_SELECT",
                             "BOARD_SWAP_ITEM_WRONG",
                             "BOARD_BRICK_LANDED",
                             "GAME_BONUS_TAKE",
                             "GAME_BONUS_PUT",
                             "GAME_BONUS_BOUGHT",
                             "GAME_FLY_BRICK",
                             "BOARD_BUTTERFLY_FLY",
                             "GAME_TASK_DONE",
                             "GAME_TASK_COUNTER",
                             "GAME_TIMER_WARNING",
                             "GAME_LEVEL_COMPLETED_COIN",
                             "GAME_SKULL_BAD",
                             "GAME_SKULL_GOOD",
                             "UI_COINS_START",
                             "UI_COINS_UPDATE",
                             "GAME_FLY_GOLD",
                             "GAME_COUNTER_FLUID",
                             "UI_SFX_TEST",
                             "GAMEPLAY1",
                             "GAMEPLAY2",
                             "AMBIENT",
                             "Setup",
                             "Leave",
                             "ShowOnStart",
                             "ShowOnContinue",
                             "HideOnCompleteDetected",
                             "HideOnCompleted",
                             "HideOnFailed",
                             "BackgroundDarkOn",
                             "BackgroundDarkOff",
                             "GfxShowLabel",
                             "TopPanel_FlashText",
                             "TopPanel_FlashText2",
                             "TopPanel_FlashIcon",
                             "TopPanel_Check1",
                             "TopPanel_Check2",
                             "TopPanel_SwitchToCoins",
                             "gfx_label_master",
                             "gfx_label_fantastic",
                             "gfx_label_spectacular",
                             "gfx_label_terrific",
                             "gfx_label_boom"})
        EXPECT_EQ(exported.count(name), 1u) << name;
}

// This reads the "name" attribute, not "export". A name passes wherever in the layout it stands,
// so neither the object's parent nor its type is checked.
TEST(GameplayContent, TheLayoutHoldsWhatTheScreenAndThePanelLookUp)
{
    const std::set<std::string> named = Values("layout.xml", "name");
    for (const char* name : {"GameMatchObject", "GfxBoard",    "GfxWaves",   "GfxScreen",      "GfxTopmost",
                             "BonusPanel",      "TopPanel",    "Exit",       "BackgroundDark", "target1",
                             "target2",         "image1",      "image2",     "text1",          "text2",
                             "check1",          "check2",      "coins",      "coin",           "text",
                             "TimerMoves",      "TimerTime",   "TimerZen",   "Moves",          "Time",
                             "Level",           "BonusHammer", "BonusBomb1", "BonusBomb2",     "BonusBomb3",
                             "BonusMagnet"})
        EXPECT_EQ(named.count(name), 1u) << name;
}
