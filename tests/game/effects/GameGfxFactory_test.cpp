// The program's effect factory: what each entry makes, how a flight takes
// its creator's settings, and the content libraries naming every picture,
// sound and debris object the effects ask for.

#include "game/effects/GameGfxFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/effects/GfxExplosions.h"
#include "game/effects/GfxFlyBezier.h"
#include "game/effects/GfxFlyItems.h"
#include "game/effects/GfxMatchEffects.h"
#include "engine/files/KPathRules.h"
#include "engine/system/KBlockPool.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/library/store/Library.h"
#include "game/kinds/BrickKinds.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/image/ImageBase.h"
#include "tests/support/game/EffectScene.h"

namespace {

using testsupport::EffectScene;

// A picture without pixels: enough for a flight to be made.
GfxImage Picture()
{
    // Nothing else here keeps the pointer to the new image base, so the returned picture is the
    // one handle to it. The null argument stands where pixel data would go; tests that need a
    // flight refused for want of a picture leave the image unset instead of using this one.
    return GfxImage(new Opal::ImageBase(nullptr), true);
}

// Whether the factory made an effect of that class.
template <typename T>
bool Is(const GfxPtr& effect)
{
    // A dynamic_cast of a null pointer gives null, so an entry that made nothing counts as false
    // just like one that made another class. A class derived from T would pass as well.
    return dynamic_cast<const T*>(effect.get()) != nullptr;
}

// Calls the factory's entries once with small valid arguments and notes for each whether the
// result is right. Some entries are checked for their exact class, the others just for having made
// something. No effect is added to a layer or stepped, so this covers making them and not how they
// run.
TEST(GameGfxFactory, EveryEntryMakesItsEffect)
{
    EffectScene s;
    GameGfxFactory f;
    MatchBoard& board = s.board.board;
    MatchBrick& a = s.Brick(1, 1);
    MatchBrick& b = s.Brick(2, 1);
    // Starts below 0, which the check at the end does not accept, so that check passes just when
    // BricksFluid has written its wait here.
    float start = -1.0f;
    GfxFlight flight;
    flight.image = Picture();
    // The effects are temporaries of one long initializer, so they live side by side until the
    // whole list is built. That is why the entries taking a brick by reference get bricks of
    // different cells: two effects holding one brick could disturb each other.
    const std::vector<std::pair<const char*, bool>> made = {
        {"Delay", f.Delay(0.1f, nullptr) != nullptr},
        {"PlaySample", f.PlaySample("X", 0, 0.1f, 0.1f) != nullptr},
        {"ExplodeDelay", Is<GfxExplodeDelay>(f.ExplodeDelay(s.match, {0, 0}, 0.1f))},
        {"BricksRowCol", f.BricksRowCol({3, 3}, 0, 7, 0, s.match, board) != nullptr},
        {"BricksFluid", f.BricksFluid({4, 4}, s.Brick(4, 4), s.match, {}, {}, &start) != nullptr},
        {"BricksMagnet", f.BricksMagnet({5, 5}, s.Brick(5, 5), 0.1f, 0.2f, s.match) != nullptr},
        {"LightningLine", f.LightningLine({}, {100.0f, 0.0f}, 0.1f, 0.0f, 0.5f) != nullptr},
        {"BricksSwap", f.BricksSwap(board, {}, {}, a, b, SwapEffectMode::Exchange) != nullptr},
        {"ChangeButterfly", f.ChangeButterfly(s.Brick(6, 6), BrickKind::ButterflyFirst) != nullptr},
        {"MatchLazer", Is<GfxMatchLazer>(f.MatchLazer({3, 3}, s.match, board))},
        {"MatchCollapse",
         Is<GfxMatchCollapse>(f.MatchCollapse(board, s.match, {{0, 8}, {1, 8}, {2, 8}, {3, 8}}, {1, 8}))},
        {"FlyChain", Is<GfxFlyChain>(f.FlyChain(s.Brick(7, 7), board))},
        {"ExplodeSack", Is<GfxExplodeSack>(f.ExplodeSack(s.Brick(7, 6)))},
        {"ExplodeBonus", Is<GfxExplodeBonus>(f.ExplodeBonus(BrickKind::Row, {}))},
        {"ExplodeBombDebris", Is<GfxExplodeBombDebris>(f.ExplodeBombDebris({}, 3))},
        {"ExplodeBamboo", Is<GfxExplodeBamboo>(f.ExplodeBamboo({}, 8))},
        {"ExplodeGround", Is<GfxExplodeGround>(f.ExplodeGround({}, 1, 0))},
        {"ExplodeLocker", Is<GfxExplodeLocker>(f.ExplodeLocker({}, BrickFlag::Locker1))},
        {"ExplodeBox", Is<GfxExplodeBox>(f.ExplodeBox({}, BrickFlag::Box1, false))},
        {"ExplodeIce", Is<GfxExplodeIce>(f.ExplodeIce({}, BrickFlag::Ice1))},
        {"ExplodeChain", Is<GfxExplodeChain>(f.ExplodeChain({}, BrickFlag::Chain1))},
        {"ExplodeBrickStone", Is<GfxExplodeBrickStone>(f.ExplodeBrickStone({}, BrickKind::Stone1))},
        {"ExplodeBrick", Is<GfxExplodeBrick>(f.ExplodeBrick({}, 1, false))},
        {"ExplodeCell", Is<GfxExplodeCell>(f.ExplodeCell({}, 2))},
        {"ExplodeStatue", Is<GfxExplodeStatue>(f.ExplodeStatue({}, 0.3f))},
        {"ExplodeLocked", Is<GfxExplodeLocked>(f.ExplodeLocked({}))},
        {"HintsBrick", Is<GfxHintsBrick>(f.HintsBrick({}))},
        {"FlyItem", Is<GfxFlyItem>(f.FlyItem(flight))},
        {"FlyCoin", Is<GfxFlyCoin>(f.FlyCoin(flight))},
        {"FlyBonusBrick", Is<GfxFlyBonusBrick>(f.FlyBonusBrick(flight))},
        {"FlyBonusFluid", Is<GfxFlyBonusFluid>(f.FlyBonusFluid(flight))},
        {"FlyButterfly", Is<GfxFlyButterfly>(f.FlyButterfly(BrickKind::ButterflyFirst, 0.0f, flight))},
        {"FlyOneStar", Is<GfxFlyOneStar>(f.FlyOneStar(flight))},
        {"FlyWave", Is<GfxFlyWave>(f.FlyWave(flight))},
    };
    for (const auto& [name, ok] : made) {
        // The check below sees a bare bool, so without this trace a failure would not tell which
        // entry it came from.
        SCOPED_TRACE(name);
        EXPECT_TRUE(ok);
    }
    EXPECT_GE(start, 0.0f) << "the fluid's wait is written back for its sound";
    // The one entry here that is expected to give null. With false as its last argument the path
    // has nothing to show, so a caller of BricksPath has to accept a null effect.
    EXPECT_EQ(f.BricksPath(board, {0, 2}, {1, 2}, false), nullptr) << "not shown: done when made";
}

// Readied for a board, the pool holds a block for every cell's flight and
// burst and for the collapses the board can hold, and the effects made next
// take those blocks rather than the heap.
TEST(GameGfxFactory, ABoardReadiedHasPoolBlocksForItsCellsEffects)
{
    // A count that does not divide by 3, so the check on collapses below also meets the rounding.
    constexpr std::size_t kCells = 40;
    GameGfxFactory f;
    f.ReserveForBoard(kCells);
    // The pool is asked by block size and not by class. Its counts belong to the whole process,
    // and blocks left by earlier tests may already be waiting, so these checks use a lower bound
    // and not an exact number.
    for (const std::size_t size : {sizeof(GfxFlyItem), sizeof(GfxFlyBonusFluid), sizeof(GfxExplodeBrick),
                                   sizeof(GfxExplodeGround), sizeof(GfxExplodeIce)}) {
        SCOPED_TRACE(size);
        EXPECT_GE(KBlockPool::waitingBlocks(size), kCells);
    }
    // Collapses are counted as one for three cells, in whole numbers: 40 / 3 gives 13.
    EXPECT_GE(KBlockPool::waitingBlocks(sizeof(GfxMatchCollapse)), kCells / 3);

    // Taken after the reserve and before any flight is made, so the exact differences below show
    // where the five flights got their memory. With 40 blocks waiting, the count goes to 35 and
    // then back to 40.
    const std::size_t waiting = KBlockPool::waitingBlocks(sizeof(GfxFlyItem));
    GfxFlight flight;
    flight.image = Picture();
    std::vector<GfxPtr> flights;
    for (int i = 0; i < 5; ++i)
        flights.push_back(f.FlyItem(flight));
    // Had the flights come from the heap, the count would not have moved.
    EXPECT_EQ(KBlockPool::waitingBlocks(sizeof(GfxFlyItem)), waiting - 5);
    // Clearing the vector destroys the flights, and their blocks must then wait in the pool again
    // for the next effects.
    flights.clear();
    EXPECT_EQ(KBlockPool::waitingBlocks(sizeof(GfxFlyItem)), waiting);
}

// Follows a GfxFlight through the factory: values set by the creator are copied or capped, values
// left alone are filled in by the effect, and a flight that could not be shown comes back as null.
// Creators depend on that null to know they must land the item themselves.
TEST(GameGfxFactory, AFlightTakesItsCreatorsSettingsAndAZeroTimeFliesNothing)
{
    GameGfxFactory f;
    GfxFlight flight;
    flight.image = Picture();
    flight.startScale = 0.6f;
    // Far beyond the cap, so the made coin must show 16 and not this value.
    flight.endScale = 1e9f;
    flight.duration = 2.0f;
    flight.shadow = true;
    flight.targetOffset = Opal::Vector2(3.0f, 4.0f);
    GfxPtr made = f.FlyCoin(flight);
    const auto* coin = dynamic_cast<const GfxFlyCoin*>(made.get());
    ASSERT_NE(coin, nullptr);
    EXPECT_FLOAT_EQ(coin->startScale, 0.6f);
    EXPECT_FLOAT_EQ(coin->endScale, 16.0f) << "capped";
    EXPECT_FLOAT_EQ(coin->duration, 2.0f);
    EXPECT_TRUE(coin->shadow);
    EXPECT_EQ(coin->targetOffset, Opal::Vector2(3.0f, 4.0f));
    // The flight time a sound can wait for: the coin's wait and its flight.
    EXPECT_GE(GetFlightTime(made.get()), 2.0f);
    // The upper bound leaves at most 0.15 s for the coin's own wait on top of the 2 s of flight.
    EXPECT_LE(GetFlightTime(made.get()), 2.15f);
    // Null is a valid argument and counts as no time, so a caller can pass on the result of an
    // entry that refused to fly without checking it first.
    EXPECT_EQ(GetFlightTime(nullptr), 0.0f);
    // A butterfly's wings go on from the clock it is given, fractions and all.
    made = f.FlyButterfly(BrickKind::ButterflyFirst, 7.25f, flight);
    const auto* butterfly = dynamic_cast<const GfxFlyButterfly*>(made.get());
    ASSERT_NE(butterfly, nullptr);
    // The quarter is exact in binary, so a clock cut to whole numbers on the way would show up
    // here as 7.
    EXPECT_FLOAT_EQ(butterfly->GetStartClock(), 7.25f);

    // Below 0: the effect's own values.
    GfxFlight own;
    // Apart from the picture the settings stay at their defaults, which stand for "not given".
    own.image = Picture();
    made = f.FlyItem(own);
    const auto* item = dynamic_cast<const GfxFlyItem*>(made.get());
    ASSERT_NE(item, nullptr);
    EXPECT_FLOAT_EQ(item->startScale, 1.0f);
    // The effect picks its own time, so a range around one second is checked and not a single
    // value.
    EXPECT_GE(item->duration, 0.8f);
    EXPECT_LE(item->duration, 1.2f);

    // A time of 0 or no number gives no flight: the creator lands it itself.
    for (float time : {0.0f, std::nanf("")}) {
        // A number that is no number compares false with everything, so a plain test for "0 or
        // less" would let it through. It has its own turn in the loop for that reason.
        SCOPED_TRACE(time);
        GfxFlight none;
        // The picture is set, so a null result can come just from the time. The block after the
        // loop does the reverse, leaving the time alone and the picture out.
        none.image = Picture();
        none.duration = time;
        EXPECT_EQ(f.FlyItem(none), nullptr);
        EXPECT_EQ(f.FlyCoin(none), nullptr);
        EXPECT_EQ(f.FlyBonusBrick(none), nullptr);
        EXPECT_EQ(f.FlyBonusFluid(none), nullptr);
        EXPECT_EQ(f.FlyButterfly(BrickKind::ButterflyFirst, 0.0f, none), nullptr);
        EXPECT_EQ(f.FlyOneStar(none), nullptr);
        // The wave is refused here too, although it can fly without a picture: the rule about the
        // time holds for all seven flights.
        EXPECT_EQ(f.FlyWave(none), nullptr);
    }
    // Without its picture an item does not fly either; the wave flies on its
    // trail.
    GfxFlight bare;
    EXPECT_EQ(f.FlyCoin(bare), nullptr);
    EXPECT_EQ(f.FlyItem(bare), nullptr);
    EXPECT_EQ(f.FlyBonusFluid(bare), nullptr);
    EXPECT_EQ(f.FlyOneStar(bare), nullptr);
    EXPECT_NE(f.FlyWave(bare), nullptr);
    GfxFlight huge;
    // A time this long would keep the effect alive practically for ever; the factory must bring it
    // down to 30 s or less.
    huge.duration = 1e20f;
    made = f.FlyWave(huge);
    ASSERT_NE(made, nullptr);
    EXPECT_LE(dynamic_cast<const GfxFlyWave*>(made.get())->duration, 30.0f);
}

// The scale alone decides here. The other two arguments are the same empty values in the refused
// and the accepted calls, so a null result cannot be blamed on them.
TEST(GameGfxFactory, AnExposedPictureOfNoPositiveSizeShowsNothing)
{
    GameGfxFactory f;
    // Zero, negative and no number are the three ways a size can fail to be positive. The last one
    // needs its own case because it passes a check written as "scale <= 0".
    for (float scale : {0.0f, -1.0f, std::nanf("")})
        EXPECT_EQ(f.ExposeItem({}, {}, scale), nullptr);
    // There is no upper limit that turns an exposed picture away, in contrast to the lower one.
    EXPECT_NE(f.ExposeItem({}, {}, 1e9f), nullptr);
}

// The library document's entries (element, export name, file path, and
// for a burst object the images of its parts tagged "gfx"), read with the
// document model the game's library reads it with.
struct Entry {
    // The tag name, which the test below expects to be Image, Sample or DisplayObject.
    std::string element;
    // The name the effects ask for; it has to be unique across both documents together.
    std::string name;
    // Relative to the content folder. It is checked on disk for pictures and sounds but not for
    // burst objects, which are described by their parts.
    std::string path;
    // Names of exported pictures and not file paths, so they are looked up among the names of the
    // Image entries.
    std::vector<std::string> parts;
};

// Gives an empty list when no document could be built from the file. The caller asserts that the
// list is not empty, so a missing or broken document stops the test there and does not pass with
// nothing checked.
std::vector<Entry> LibraryEntries(const std::filesystem::path& file)
{
    // Opening is not checked here: a file that cannot be read just leaves the text empty.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    std::vector<Entry> out;
    std::unique_ptr<Opal::DOMDoc> doc(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0));
    if (!doc)
        return out;
    // The entries are one level further down: the first child of the root is the library element,
    // and its child elements are what gets listed.
    const Opal::DOMNodeIterator root = doc->GetRoot().ChildrenBegin();
    for (const Opal::DOMNodeIterator& e : Opal::ChildElements(root)) {
        // The strings are copied into the entry because the document is destroyed when this
        // function returns, while the entries live on.
        Entry entry{e.GetName().c_str(),
                    e.FindAttribute("export").GetString().c_str(),
                    e.FindAttribute("path").GetString().c_str(),
                    {}};
        // The tag has to be exactly "gfx"; a child with further words in the attribute would not
        // be counted as a flying part.
        for (const Opal::DOMNodeIterator& c : Opal::Children(e))
            if (c.GetType() == Opal::DOMNODE_ELEMENT && c.FindAttribute("tags").GetString() == KString("gfx"))
                entry.parts.push_back(c.FindAttribute("image").GetString().c_str());
        out.push_back(entry);
    }
    return out;
}

// Ties the names used in code to the content on disk. It reads both effect documents, checks their
// entries against each other and against the files, and then looks up a written list of names. A
// name newly asked for by an effect is covered once it is added to that list.
TEST(GameGfxFactory, TheContentLibrariesNameEveryPictureSoundAndBurstTheEffectsAskFor)
{
    const std::filesystem::path content = std::filesystem::path(VELTRA_FIXTURES) / ".." / ".." / "content";
    // Shared by both documents, so a name exported once in each of them is caught as well as one
    // repeated within a single document.
    std::set<std::string> names;
    std::set<std::string> images;
    // Kept until both documents are read, because a burst of one document may use a picture that
    // is exported by the other.
    std::vector<Entry> bursts;
    for (const char* document : {"effects.xml", "effects2.xml"}) {
        SCOPED_TRACE(document);
        const std::vector<Entry> entries = LibraryEntries(content / "effects" / document);
        ASSERT_FALSE(entries.empty());
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.name);
            EXPECT_TRUE(e.element == "Image" || e.element == "Sample" || e.element == "DisplayObject") << e.element;
            // The set's insert reports false in its second value when the name is already there.
            EXPECT_TRUE(names.insert(e.name).second) << "exported twice";
            if (e.element == "DisplayObject")
                bursts.push_back(e);
            else
                EXPECT_TRUE(std::filesystem::exists(content / e.path)) << e.path;
            if (e.element == "Image")
                images.insert(e.name);
        }
    }
    // Every burst has flying parts, each of a picture of these documents.
    for (const Entry& b : bursts) {
        SCOPED_TRACE(b.name);
        // A burst without tagged parts would load well and yet have nothing to throw about.
        EXPECT_FALSE(b.parts.empty());
        for (const std::string& image : b.parts)
            EXPECT_TRUE(images.count(image)) << image;
    }
    // The main library brings them in, for every screen.
    std::ifstream resources(content / "properties" / "resources.xml");
    // The main library is searched as plain text, so the import lines must match to the letter,
    // spaces and quotes included.
    std::stringstream resourcesText;
    resourcesText << resources.rdbuf();
    for (const char* import : {"<Import path=\"effects/effects.xml\"/>", "<Import path=\"effects/effects2.xml\"/>"})
        EXPECT_NE(resourcesText.str().find(import), std::string::npos) << import;
    for (const char* asked : {"GFX_FLUID",
                              "GFX_FLUID_DOT",
                              "GFX_LIGHTNING_ANIMATION",
                              "GFX_LIGHTNING_DOT",
                              "GFX_LIGHTNING_ANIM",
                              "GFX_ROW_TOP",
                              "GFX_ROW_BOTTOM",
                              "GFX_ROW_LEFT",
                              "GFX_ROW_RIGHT",
                              "GFX_LAZER",
                              "GFX_EXPLODE_ENERGY",
                              "BRICK_SACK_ANIM_FRONT",
                              "BRICK_SACK_ANIM_BACK",
                              "BONUS_LIGHTNING_EXPLODE",
                              "BOARD_BUTTERFLY_APPEAR",
                              "BOARD_BRICK_CHAINED",
                              "BOARD_BREAK_SACK",
                              "BOARD_MATCH_BRICKS4",
                              "BOARD_MATCH_BRICKS5",
                              "BOARD_MATCH_BRICKS6",
                              "BOARD_MATCH_BRICKS7",
                              "BONUS_ROW",
                              "BONUS_MAGNET",
                              "BONUS_MAGNET_LINE",
                              "BONUS_MAGNET_END",
                              "BONUS_LIGHTNING",
                              "BONUS_LIGHTNING_START",
                              "BONUS_DOUBLE_SWAP",
                              "BONUS_EXPLOSION",
                              "BOARD_MATCH_SIMPLE",
                              "BOARD_BREAK_BOX",
                              "BOARD_UNLOCKED_BONUS",
                              "BOARD_BREAK_BRICK_STONE",
                              "BOARD_BREAK_BRICK_BELT",
                              "BOARD_BREAK_BRICK_LAVA",
                              "BOARD_BREAK_CELL",
                              "BOARD_BREAK_CHAIN",
                              "BOARD_BREAK_GROUND_CRACK",
                              "BOARD_BREAK_GROUND",
                              "BOARD_BREAK_GROUND2",
                              "BOARD_BREAK_GROUND3",
                              "BOARD_BREAK_LAVA_CELL",
                              "BOARD_BREAK_ICE1",
                              "BOARD_BREAK_ICE2",
                              "BOARD_BREAK_LOCKER1",
                              "BOARD_BREAK_LOCKER2",
                              "BOARD_UNLOCKED_AREA",
                              "BOARD_EXPLODE_STATUES",
                              "gfx_bamboo",
                              "gfx_bomb1",
                              "gfx_bomb2",
                              "gfx_bomb3",
                              "gfx_bomb4",
                              "gfx_box1",
                              "gfx_box2",
                              "gfx_locker1",
                              "gfx_locker2",
                              "gfx_stone",
                              "gfx_lava",
                              "gfx_cell1",
                              "gfx_cell2",
                              "gfx_cell3",
                              "gfx_chain1",
                              "gfx_chain2",
                              "gfx_ground",
                              "gfx_frozen1",
                              "gfx_frozen2"})
        EXPECT_TRUE(names.count(asked)) << asked;
}

// Goes one step beyond reading names: the library itself loads the second document and clones a
// few bursts, which shows that the described objects can really be built with their parts.
TEST(GameGfxFactory, TheBurstObjectsCloneWithTheirFlyingParts)
{
    // The content folder stands for the game folder, as the packs do.
    KPathRules::setGameFolder(VELTRA_SOURCE_DIR "/content");
    Opal::Library library;
    const bool read = library.OpenRepository(VELTRA_SOURCE_DIR "/content/effects/effects2.xml");
    // Put back before the assertion, because a failed ASSERT leaves the test at once and the tests
    // after it would then run with the changed folder.
    KPathRules::setGameFolder("");
    ASSERT_TRUE(read);
    for (const char* name : {"gfx_box1", "gfx_bomb4", "gfx_bamboo", "gfx_ground", "gfx_frozen2"}) {
        SCOPED_TRACE(name);
        // The clone belongs to the caller, so the pointer frees it at the end of each round.
        std::unique_ptr<OpalAnimation::DisplayObject> burst = library.Clone(name);
        ASSERT_NE(burst, nullptr);
        OpalAnimation::DisplayObjectContainer::ObjectList parts;
        burst->GetChildrenByTag("gfx", parts, true);
        // A lower bound, so parts can be added to a burst without touching this test.
        EXPECT_GE(parts.size(), 4u);
        EXPECT_FLOAT_EQ(burst->GetWidth(), 60.0f);
    }
}

}  // namespace
