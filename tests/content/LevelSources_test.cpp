// The shipped level set and its readable descriptions: every level file in
// content/levels is what the level tool makes of its description in
// content/level-sources (byte for byte), the set is numbered without gaps,
// and together the levels use every target, blocker, ground, wall, teleport,
// path, faller and butterfly the board has, and they give stars enough to
// build every town of the carousel.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/kinds/BrickKinds.h"
#include "game/level/LevelFile.h"
#include "sources/opal/document/DOM.h"
#include "tests/support/game/ShippedIslands.h"
#include "tests/support/game/ShippedLevels.h"
#include "tools/leveltool/LevelDescription.h"

namespace {

// A file that does not open gives an empty vector and no failure, so the caller's decoding or
// comparison has to notice it.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    // Binary mode keeps line ends as they are on every platform, which the byte-for-byte
    // comparison needs.
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators take each byte raw, white space included; the default-made one
    // marks the end of the file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number comes from the file list and not from the decoded data, so failures can name the
// file.
struct ShippedLevel {
    int number = 0;
    LevelInfo info;
    LevelMap map;
};

// A level that does not decode is reported and left out, and the rest are still returned.
// Positions then shift: without level 5, index 4 holds level 6, and the numbering test fails from
// there on as well.
std::vector<ShippedLevel> ReadShippedLevels()
{
    std::vector<ShippedLevel> levels;
    for (int number : testsupport::ListShippedLevels()) {
        const std::vector<uint8_t> bytes =
            ReadBytes(testsupport::ShippedLevelsFolder() + "/" + testsupport::ShippedLevelName(number, "lvl"));
        // A new object for each file, because the last one was moved into the vector and nothing
        // of it may carry over into the next decoding.
        ShippedLevel level;
        level.number = number;
        if (LevelFile::Decode(bytes.data(), bytes.size(), &level.map, level.info, number))
            levels.push_back(std::move(level));
        else
            ADD_FAILURE() << "level " << number << " does not read";
    }
    return levels;
}

// Only open cells count, those with a cell level above 0, so data left on a closed cell does not
// make a level use a feature. The search stops at the first match, and a map without cells gives
// false.
bool AnyCell(const LevelMap& map, const std::function<bool(const LevelCell&)>& test)
{
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x)
            if (map.CellAt(x, y)->cellLevel > 0 && test(*map.CellAt(x, y)))
                return true;
    return false;
}

}  // namespace

TEST(LevelSources, EveryLevelIsWhatTheToolMakesOfItsSource)
{
    const std::vector<int> levels = testsupport::ListShippedLevels();
    // The two lists are compared as ordered vectors, so a file missing on either side shows up.
    // The failure does not stop the test, and the levels are still compared one by one.
    EXPECT_EQ(testsupport::ListNumberedFiles(testsupport::LevelSourcesFolder(), "json"), levels)
        << "every level file has a source and every source a level file";
    for (int level : levels) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const std::vector<uint8_t> source =
            ReadBytes(testsupport::LevelSourcesFolder() + "/" + testsupport::ShippedLevelName(level, "json"));
        std::vector<uint8_t> made;
        std::string error;
        // A source the tool refuses ends the whole test, so later levels are not compared in that
        // run; a level file that merely differs is recorded and the loop goes on.
        ASSERT_TRUE(MakeLevelFileBytes(std::string(source.begin(), source.end()), made, error)) << error;
        // The vectors are compared inside EXPECT_TRUE so that a difference prints the message
        // below and not the bytes of both files.
        EXPECT_TRUE(made ==
                    ReadBytes(testsupport::ShippedLevelsFolder() + "/" + testsupport::ShippedLevelName(level, "lvl")))
            << "the level file is out of date: run the level tool on its source";
    }
}

TEST(LevelSources, TheSetIsNumberedFromOneWithoutGapsAndHasSquareAndHexagonalBoards)
{
    const std::vector<ShippedLevel> levels = ReadShippedLevels();
    // ReadShippedLevels leaves out what it cannot decode, so this counts readable levels, not
    // files.
    ASSERT_GE(levels.size(), 60u);
    int hexagonal = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        // The levels must come in rising order for this: index 0 is level 1, index 59 is level 60.
        EXPECT_EQ(levels[i].number, int(i) + 1) << "the level set has no gaps";
        // The comparison adds 1 for each level on grid type 2 or 3, the two hexagonal offsets.
        hexagonal += levels[i].info.GetParam(LevelParam::GridType) != 1;
        // The play type picks which limit must be positive. A time level with moves set but no
        // seconds fails.
        const bool timed = levels[i].info.GetParam(LevelParam::PlayType) == 1;
        EXPECT_GT(levels[i].info.GetParam(timed ? LevelParam::Seconds : LevelParam::Moves), 0)
            << "level " << levels[i].number << " has a limit";
    }
    EXPECT_GE(hexagonal, 10);
}

// Each feature of the board, and whether some shipped level uses it.
TEST(LevelSources, TogetherTheLevelsUseEveryFeatureOfTheBoard)
{
    const std::vector<ShippedLevel> levels = ReadShippedLevels();
    using Info = LevelInfo;
    using Test = std::function<bool(const Info&, const LevelMap&)>;
    // The helpers from here on turn each kind of question into one signature, so the table can
    // hold them side by side. The parameter is captured by value because the returned function
    // outlives the call that made it.
    auto param = [](int p) -> Test { return [p](const Info& i, const LevelMap&) { return i.GetParam(p) > 0; }; };
    auto cell = [](std::function<bool(const LevelCell&)> t) -> Test {
        return [t](const Info&, const LevelMap& m) { return AnyCell(m, t); };
    };
    // The reference to the cell helper is used only while the table is being built; the function
    // it returns carries its own copy of the test.
    auto kind = [&cell](int32_t k) { return cell([k](const LevelCell& c) { return c.kind == k; }); };
    // One matching bit is enough, so a brick with other flags besides this one still counts.
    auto flag = [&cell](int32_t f) { return cell([f](const LevelCell& c) { return (c.brickFlags & f) != 0; }); };
    auto grid = [](int g) -> Test {
        return [g](const Info& i, const LevelMap&) { return i.GetParam(LevelParam::GridType) == g; };
    };
    // These two already have the table's signature and go into it as they are, while the helpers
    // above are called to make an entry.
    auto timed = [](const Info& i, const LevelMap&) { return i.GetParam(LevelParam::PlayType) == 1; };
    auto moves = [](const Info& i, const LevelMap&) { return i.GetParam(LevelParam::PlayType) == 0; };
    // Rows may overlap: a cell of ground type 3 without flags serves both "earth" and "deep
    // earth". A puzzle cell's layers are one fewer than its cell level, so two layers are level 3.
    // The middle stones are reached as Stone1 + 1 and + 2, which needs the stone kinds to stay
    // consecutive. In the walls, 7 covers the lowest three bits and 56 the next three, so a value
    // of 9 (8 + 1) is both a wall and a bamboo wall.
    const std::vector<std::pair<const char*, Test>> features = {
        {"square grid", grid(1)},
        {"hexagonal grid", grid(2)},
        {"hexagonal grid, other offset", grid(3)},
        {"move limit", moves},
        {"time limit", timed},
        {"cells target", param(LevelParam::Solidity)},
        {"faller target", param(LevelParam::CollectFaller)},
        {"gold target", param(LevelParam::CollectGold)},
        {"butterfly target", param(LevelParam::CollectButterfly)},
        {"first colour target", param(LevelParam::Collect1)},
        {"second colour target", param(LevelParam::Collect2)},
        {"stone target", param(LevelParam::CollectStone)},
        {"lava target", param(LevelParam::CollectLava)},
        {"bomb 1 target", param(LevelParam::CollectBomb1)},
        {"bomb 2 target", param(LevelParam::CollectBomb2)},
        {"fallers on the field", param(LevelParam::FieldFallers)},
        {"butterflies on the field", param(LevelParam::FieldButterfly)},
        {"generated stones", param(LevelParam::GenerateStone)},
        {"generated lava", param(LevelParam::GenerateLava)},
        {"generated skulls", param(LevelParam::GenerateSkull)},
        {"generated butterflies", param(LevelParam::GenerateButterfly)},
        {"generated sacks", param(LevelParam::GenerateSacks)},
        {"puzzle cells of two layers", cell([](const LevelCell& c) { return c.cellLevel == 3; })},
        {"puzzle cells of three layers", cell([](const LevelCell& c) { return c.cellLevel == 4; })},
        {"locked area", cell([](const LevelCell& c) { return (c.cellFlags & kCellFlagNoBrick) != 0; })},
        {"chain", flag(BrickFlag::Chain1)},
        {"double chain", flag(BrickFlag::Chain2)},
        {"box", flag(BrickFlag::Box1)},
        {"box of two", flag(BrickFlag::Box2)},
        {"box of three", flag(BrickFlag::Box3)},
        {"box of four", flag(BrickFlag::Box4)},
        {"locker", flag(BrickFlag::Locker1)},
        {"double locker", flag(BrickFlag::Locker2)},
        {"ice", flag(BrickFlag::Ice1)},
        {"thick ice", flag(BrickFlag::Ice2)},
        {"stone", kind(BrickKind::Stone1)},
        {"stone of two", kind(BrickKind::Stone1 + 1)},
        {"stone of three", kind(BrickKind::Stone1 + 2)},
        {"stone of four", kind(BrickKind::Stone4)},
        {"lava brick", kind(BrickKind::Lava)},
        {"faller", kind(BrickKind::Faller)},
        {"skull", kind(BrickKind::Skull)},
        {"statue", cell([](const LevelCell& c) { return IsStatueKind(c.kind); })},
        {"butterfly of a colour", cell([](const LevelCell& c) { return IsButterflyKind(c.kind); })},
        {"butterfly of any colour", kind(BrickKind::AnyButterfly)},
        {"sack", cell([](const LevelCell& c) { return c.sack > 0; })},
        {"bomb brick",
         cell([](const LevelCell& c) { return c.kind >= BrickKind::Bomb1 && c.kind <= BrickKind::Bomb4; })},
        {"magnet", kind(BrickKind::Magnet)},
        {"fluids", kind(BrickKind::Fluids)},
        {"row", kind(BrickKind::Row)},
        {"column", kind(BrickKind::Column)},
        {"colour brick", kind(BrickKind::AnyColour)},
        {"earth", cell([](const LevelCell& c) { return c.groundType > 0 && c.groundType < 4 && c.groundFlags == 0; })},
        {"deep earth", cell([](const LevelCell& c) { return c.groundType == 3; })},
        {"solid stone ground", cell([](const LevelCell& c) { return c.groundType == 4; })},
        {"gold in the ground", cell([](const LevelCell& c) { return (c.groundFlags & 4) != 0; })},
        {"lava ground", cell([](const LevelCell& c) { return (c.groundFlags & 8) != 0; })},
        {"wall", cell([](const LevelCell& c) { return (c.walls & 7) != 0; })},
        {"bamboo wall", cell([](const LevelCell& c) { return (c.walls & 56) != 0; })},
        {"teleport", cell([](const LevelCell& c) { return c.teleportIn > 0; })},
        {"teleport exit from any entrance", cell([](const LevelCell& c) { return c.teleportOut == 50; })},
        {"path", cell([](const LevelCell& c) { return c.pathIndex > 0; })},
    };
    // Each feature is judged over the whole set before the next one, and a missing one does not
    // stop the loop, so one run names all that no level uses. Once a feature is found, the
    // remaining levels are not searched for it.
    for (const auto& [name, test] : features) {
        bool used = false;
        for (const ShippedLevel& level : levels)
            used = used || test(level.info, level.map);
        EXPECT_TRUE(used) << "no level has " << name;
    }
}

// The gameplay screen shows a blocker's first-time hint from the field types a
// level declares, so a level declares the type of everything it puts on the
// board or generates.
TEST(LevelSources, EveryLevelDeclaresTheFieldTypesOfWhatItUses)
{
    using Uses = std::function<bool(const LevelInfo&, const LevelMap&)>;
    auto cell = [](std::function<bool(const LevelCell&)> t) -> Uses {
        return [t](const LevelInfo&, const LevelMap& m) { return AnyCell(m, t); };
    };
    // The mask may hold several bits, as BrickFlag::Boxes does for the boxes of every size; one of
    // them on an open cell is enough.
    auto flags = [&cell](int32_t f) { return cell([f](const LevelCell& c) { return (c.brickFlags & f) != 0; }); };
    // Widens a test to things that need not be on the board at the start: a positive parameter is
    // enough, and the cells are searched only when it is not. The result has the same signature,
    // so calls can be nested.
    auto orParam = [](Uses a, int p) -> Uses {
        return [a, p](const LevelInfo& i, const LevelMap& m) { return i.GetParam(p) > 0 || a(i, m); };
    };
    // Bit 8 of the ground flags splits ground from lava ground, so a cell counts for one of the
    // two and never both: with ground type 2, flags of 4 mean Ground and flags of 12 (8 + 4) mean
    // GroundLava.
    const std::vector<std::pair<int, Uses>> types = {
        {LevelFieldType::Box, flags(BrickFlag::Boxes)},
        {LevelFieldType::Chain, flags(BrickFlag::Chains)},
        {LevelFieldType::Ice, flags(BrickFlag::Ices)},
        {LevelFieldType::Lockers, flags(BrickFlag::Lockers)},
        {LevelFieldType::Ground, cell([](const LevelCell& c) { return c.groundType > 0 && !(c.groundFlags & 8); })},
        {LevelFieldType::GroundLava, cell([](const LevelCell& c) { return c.groundType > 0 && (c.groundFlags & 8); })},
        {LevelFieldType::Stone,
         orParam(cell([](const LevelCell& c) { return IsStoneKind(c.kind); }), LevelParam::GenerateStone)},
        {LevelFieldType::StoneLava,
         orParam(cell([](const LevelCell& c) { return c.kind == BrickKind::Lava; }), LevelParam::GenerateLava)},
        {LevelFieldType::Sacks,
         orParam(cell([](const LevelCell& c) { return c.sack > 0; }), LevelParam::GenerateSacks)},
        {LevelFieldType::Butterfly, orParam(orParam(cell([](const LevelCell& c) {
                                                        // Two nested calls stand around this test, so the
                                                        // type is due when a level collects butterflies,
                                                        // generates them or places one on the board.
                                                        return IsButterflyKind(c.kind) ||
                                                               c.kind == BrickKind::AnyButterfly;
                                                    }),
                                                    LevelParam::GenerateButterfly),
                                            LevelParam::CollectButterfly)},
        {LevelFieldType::Skulls,
         orParam(cell([](const LevelCell& c) { return c.kind == BrickKind::Skull; }), LevelParam::GenerateSkull)},
        {LevelFieldType::Statue, cell([](const LevelCell& c) { return IsStatueKind(c.kind); })},
        {LevelFieldType::Wall, cell([](const LevelCell& c) { return (c.walls & 7) != 0; })},
        {LevelFieldType::WallBamboo, cell([](const LevelCell& c) { return (c.walls & 56) != 0; })},
        {LevelFieldType::Teleports, cell([](const LevelCell& c) { return c.teleportIn > 0 || c.teleportOut > 0; })},
        {LevelFieldType::Paths, cell([](const LevelCell& c) { return c.pathIndex > 0; })},
    };
    for (const ShippedLevel& level : ReadShippedLevels()) {
        for (const auto& [type, uses] : types) {
            SCOPED_TRACE(testing::Message() << "level " << level.number << " field type " << type);
            // Equality checks both directions: a type that is used but not declared fails, and so
            // does one that is declared but not used. A new field type is checked only once it has
            // a row in the table.
            EXPECT_EQ(level.info.HasFieldType(type), uses(level.info, level.map));
        }
    }
}

namespace {

// The stars of each price table, by its export name, below `node`.
void SumTownStars(const Opal::DOMNodeIterator& node, const std::string& town, std::map<std::string, int>& stars)
{
    // The town argument is the export name of the price table around these nodes, and empty
    // outside of one.
    for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        const std::string name = e.GetName().c_str();
        // Children inherit the current town; only a TownPrice element changes it for what lies
        // below.
        std::string inner = town;
        if (name == "TownPrice") {
            const Opal::DOMAttributeIterator exported = e.FindAttribute("export");
            // A price table without an export name passes on an empty town, so its buildings are
            // added to no sum.
            inner = exported.IsPresent() ? exported.GetString().c_str() : "";
            // Adding 0 creates the entry without disturbing a sum already there. A table without
            // buildings is thus known with 0 stars, and the test can tell it from a missing table.
            stars[inner] += 0;
        }
        const Opal::DOMAttributeIterator a = e.FindAttribute("stars");
        // Only a building inside a named table counts; a "stars" attribute on another element is
        // ignored. Buildings of 2 and 3 stars bring their town to 5, and a value that is not a
        // number adds 0.
        if (!town.empty() && name == "building" && a.IsPresent())
            stars[town] += std::atoi(a.GetString().c_str());
        // The recursion goes through every element, so buildings wrapped in further groups are
        // found too.
        SumTownStars(e, inner, stars);
    }
}

// The path is relative to the content folder. The caller owns the result and must check it for
// null before asking for the root.
std::unique_ptr<Opal::DOMDoc> ReadXml(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadBytes(std::string(VELTRA_SOURCE_DIR) + "/content/" + path);
    return std::unique_ptr<Opal::DOMDoc>(Opal::DOMDoc::FromBytes(bytes.data(), bytes.size(), Opal::DOMDOC_XML));
}

}  // namespace

// Every finished level gives one star and the towns' buildings are bought with
// stars; finishing a town opens the next island. So the level set must give
// at least the stars of every town of the carousel together, or a player who
// only plays could never finish the last towns.
TEST(LevelSources, TheLevelsGiveStarsEnoughForEveryTown)
{
    std::unique_ptr<Opal::DOMDoc> menu = ReadXml("screens/mainmenu/layout.xml");
    std::unique_ptr<Opal::DOMDoc> prices = ReadXml("screens/town/prices.xml");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(prices, nullptr);
    // The number of towns comes from the menu's carousel, so a new island there demands a price
    // table of its own here.
    const int islands = testsupport::CountIslandItems(menu->GetRoot());
    EXPECT_GE(islands, 6);
    std::map<std::string, int> stars;
    SumTownStars(prices->GetRoot(), "", stars);
    int total = 0;
    for (int town = 1; town <= islands; ++town) {
        char name[32];
        // Two digits with a leading zero: town 1 looks for "TownPrice01", town 12 for
        // "TownPrice12".
        std::snprintf(name, sizeof(name), "TownPrice%02d", town);
        SCOPED_TRACE(name);
        // This has to come before the map is indexed below, which would create a missing entry
        // with 0 stars. It also ends the test, since a total without one town would prove nothing.
        ASSERT_EQ(stars.count(name), 1u) << "the town has no price table";
        EXPECT_GT(stars[name], 0);
        total += stars[name];
    }
    // At one star a level, the number of level files is the number of stars to be had: towns
    // costing 30 and 35 would need 65 levels. Price tables beyond the carousel's islands are not
    // in the total.
    EXPECT_GE(int(testsupport::ListShippedLevels().size()), total)
        << "the levels give fewer stars than the towns of the carousel cost";
}
