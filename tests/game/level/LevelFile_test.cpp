// Level files: the bytes (hand-framed UBJSON blocks as outside packs may hold
// them), the round trip of the writer, the two roots and the listing.

#include "game/level/LevelFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <utility>

#include "engine/files/KPathRules.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/var/OpalVar.h"
#include "sources/opal/var/UBJSON.h"
#include "tests/support/game/AsciiLevel.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/files/TarBytes.h"
#include "tests/support/temp/TempFolder.h"

using Opal::OpalVar;
using Opal::OpalVarArray;
using Opal::OpalVarMap;

namespace {

// The bytes are copied into a vector because the buffer that holds them is a local and ends with
// the call.
std::vector<uint8_t> Ubj(const OpalVar& v)
{
    const Opal::Buffer b = Opal::OpalVarToUBJBuffer(v);
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetDataSize());
}

// The length is passed on its own instead of being taken from the block, so a test can state one
// that does not fit the bytes. It goes out as four bytes, lowest first: 300 (0x12C) becomes 2C 01
// 00 00.
void PutBlock(std::vector<uint8_t>& out, const std::vector<uint8_t>& block, uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(length >> (8 * i)));
    out.insert(out.end(), block.begin(), block.end());
}

// A level file framed by hand; every part can be spoiled.
struct RawFile {
    // A test that leaves "moves" alone can look for 25 afterwards to tell that the info block was
    // read. The play_type 1 here is the file's number for a move level, which reads back as
    // PlayType 0.
    OpalVarMap info{{"play_type", OpalVar(int32_t(1))}, {"moves", OpalVar(int32_t(25))}};
    OpalVarArray items;
    // The three 0xFF bytes stand at the start, between the two blocks and at the end. Each has its
    // own field so that a case can break one and leave the others good.
    uint8_t first = 0xFF;
    uint8_t version = 1;
    uint8_t middle = 0xFF;
    uint8_t last = 0xFF;
    // These two are added to the stated lengths only. The blocks keep their real bytes, so an
    // extra of 5 makes the reader look for five bytes more than the block has.
    int infoLengthExtra = 0;
    int mapLengthExtra = 0;
    std::vector<uint8_t> mapBlock;  // replaces the map document when set

    // Puts the file together in its fixed order: first byte, version, info length and block,
    // middle marker, map length and block, last marker. With the defaults the result is a file
    // that Decode accepts.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out{first, version};
        const std::vector<uint8_t> infoBlock = Ubj(OpalVar(OpalVarMap{{"info", OpalVar(info)}}));
        // The sum is made in int before the cast. The largest extra in use is 0x7FFFFF00, so the
        // info block has to stay below 256 bytes there or the sum would overflow.
        PutBlock(out, infoBlock, uint32_t(int(infoBlock.size()) + infoLengthExtra));
        out.push_back(middle);
        // The map states 20 x 20 on purpose. The reader still gives 13 x 10, so the size checks in
        // the tests below also show that these two keys do not set the size.
        const std::vector<uint8_t> map =
            !mapBlock.empty()
                ? mapBlock
                : Ubj(OpalVar(OpalVarMap{
                      {"width", OpalVar(int32_t(20))}, {"height", OpalVar(int32_t(20))}, {"items", OpalVar(items)}}));
        PutBlock(out, map, uint32_t(int(map.size()) + mapLengthExtra));
        out.push_back(last);
        return out;
    }
};

// Takes int32 values only. Cells that need text, a long integer or a real are built from an
// OpalVarMap by hand. A key that is not named is absent from the item, which leaves the reader to
// use its default.
OpalVar Item(std::initializer_list<std::pair<const char*, int32_t>> keys)
{
    OpalVarMap m;
    for (const auto& [k, v] : keys)
        m[k] = OpalVar(v);
    return OpalVar(std::move(m));
}

// A level that uses every key: all parameters, all field types, a hex grid
// and cells with every field in its table.
void MakeRichLevel(LevelMap& map, LevelInfo& info)
{
    // A different nonzero value for each parameter lets the round trip show two keys that are
    // mixed up, as neither a swap nor a lost value would compare equal. Parameter 0 is left out.
    for (int p = 1; p < LevelParam::Count; ++p)
        info.SetParam(p, p * 3);
    // These overwrite what the loop gave, because p * 3 need not be a value the file can carry.
    // Grid type and play type go through a table: a file's grid_type 2 reads as 3, while 5 reads
    // as 0.
    info.SetParam(LevelParam::GridType, 3);
    info.SetParam(LevelParam::PlayType, 1);
    info.SetParam(LevelParam::RandomSeed, 123456789);
    for (int t = 0; t <= LevelFieldType::Paths; ++t)
        info.AddFieldType(t);
    // Ten rows of 13 characters fill exactly the 13 x 10 cells that a level file keeps, so nothing
    // here is lost for lying outside.
    std::vector<std::string> rows(10, ".............");
    rows[0] = "1234bB.FMRCSs";
    rows[1] = "VQKTPYA0abcd1";
    rows[2] = "2222222222222";
    map = testsupport::MakeLevelMap(rows, {"LlcIXGgWN234 ", "2"}, {{0, 0, 63}, {1, 1, 8}},
                                    {{2, 1, 20, 0}, {3, 1, 0, 50}, {4, 1, 0, 7}});
    // These fields are set on the finished cells of row 2. They have to keep to values the file
    // can hold: a sack of 10 reads back, while 11 is dropped, as
    // ValuesOutsideTheTablesDoNotSurvive shows.
    map.CellAt(5, 2)->sack = 10;
    map.CellAt(6, 2)->pathIndex = 4;
    map.CellAt(6, 2)->pathCode = 17;
    map.CellAt(7, 2)->groundFlags = 4;
    map.CellAt(12, 2)->kind = 38;
}

// Gives each test its own game and user data folder below a temporary one and points the path
// rules at them. The tests then tell the two roots apart by where a file lies or by the move count
// inside it.
class LevelFolders : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(game);
        std::filesystem::create_directories(user);
        KPathRules::setGameFolder(game.c_str());
        KPathRules::setUserDataFolder(user.c_str());
    }
    // The path rules are set through static calls and so outlast the fixture. Without this reset a
    // later test would still have these folders as its roots, or would run in developer mode
    // because an earlier one turned it on.
    void TearDown() override
    {
        KPathRules::setGameFolder("");
        KPathRules::setUserDataFolder("");
        KPathRules::setDeveloperMode(false);
    }
    // Creates the parent folders first, so a test can name a set that does not exist yet. An
    // existing file is replaced. The stream is a temporary and closes at the end of the statement,
    // so the bytes are on disk before the next call reads them.
    static void Put(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // A file that cannot be opened gives an empty vector, not an error, so a comparison with the
    // expected bytes fails in that case too.
    static std::vector<uint8_t> Get(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // The move count serves as a label: copies of one level get different counts, and the count
    // that comes back tells which copy was read.
    static std::vector<uint8_t> LevelWithMoves(int moves)
    {
        RawFile f;
        f.info["moves"] = OpalVar(int32_t(moves));
        return f.Bytes();
    }

    // Has to be declared before the two paths below, since members are initialised in order of
    // declaration and both are built from it.
    TempFolder temp{"levelfile"};
    std::string game = temp / "game";
    std::string user = temp / "user";
};

}  // namespace

TEST(LevelFileTest, NamesAndFolderPaths)
{
    // The number is padded to at least four digits and never cut, so 12345 keeps all five. The
    // root may end in a slash or not; the path gets a single one either way.
    EXPECT_EQ(LevelFile::MakeFileName(0), "0000.lvl");
    EXPECT_EQ(LevelFile::MakeFileName(7), "0007.lvl");
    EXPECT_EQ(LevelFile::MakeFileName(12345), "12345.lvl");
    EXPECT_EQ(LevelFile::MakeFolderPath("/g/", ""), "/g/levels");
    EXPECT_EQ(LevelFile::MakeFolderPath("/g", "set2"), "/g/levels/set2");
    EXPECT_EQ(LevelFile::MakePath(12, "/g/", "set2"), "/g/levels/set2/0012.lvl");

    testsupport::LogCapture log;
    // A set has to be one plain folder name. "a/b" is refused although it would stay below
    // "levels", and a drive prefix such as "C:x" is refused as well. MakePath passes the refusal
    // on as an empty path instead of building a file name on it.
    for (const char* bad : {"..", ".", "../..", "a/b", "a\\b", "/abs", "C:x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(LevelFile::MakeFolderPath("/g/", bad), "");
        EXPECT_EQ(LevelFile::MakePath(1, "/g/", bad), "");
    }
    EXPECT_TRUE(log.contains("refused level set '../..'"));
}

TEST(LevelFileTest, ListingTakesOnlyDigitsThenLvl)
{
    // The digits need not be padded, so "12.lvl" and "0012.lvl" both give 12. The extension has to
    // match in case and end the name. 2147483647 is the largest int and still counts, while
    // 99999999999 does not fit and gives -1 like any other foreign name.
    const std::pair<const char*, int> cases[] = {
        {"0012.lvl", 12},        {"12.lvl", 12},
        {"0000.lvl", 0},         {"10000.lvl", 10000},
        {"0012.txt", -1},        {"12a.lvl", -1},
        {"a12.lvl", -1},         {".lvl", -1},
        {"-12.lvl", -1},         {"0012.lvl.bak", -1},
        {"0012.LVL", -1},        {" 12.lvl", -1},
        {"99999999999.lvl", -1}, {"2147483647.lvl", 2147483647},
    };
    for (const auto& [name, level] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LevelFile::ParseFileName(name), level);
    }
}

TEST(LevelFileTest, AWrittenMoveLevelOnASquareGridReadsBack)
{
    LevelInfo info;
    // Grid type 1 is the value a missing grid_type reads back as, which is why the writer can
    // leave the key out and the decoded level below still holds 1.
    info.SetParam(LevelParam::GridType, 1);
    info.SetParam(LevelParam::PlayType, 0);
    info.SetParam(LevelParam::Moves, 30);
    LevelMap map = testsupport::MakeLevelMap({"12", "34"});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LevelFile::Encode(map, info, bytes));
    ASSERT_GE(bytes.size(), LevelFile::kMinFileSize);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes.back(), 0xFF);

    // The info block as a tree: play_type 1, no grid_type, the level number
    // never written.
    const uint32_t n =
        uint32_t(bytes[2]) | uint32_t(bytes[3]) << 8 | uint32_t(bytes[4]) << 16 | uint32_t(bytes[5]) << 24;
    // The info block starts at byte 6, after the first byte, the version and the four length
    // bytes. Those four are joined by hand, lowest first, so the layout is checked without help
    // from the reader.
    const OpalVar root = Opal::UBJBytesToOpalVar(bytes.data() + 6, n);
    const OpalVarMap& keys = *root.MapOrNull()->find("info")->second.MapOrNull();
    // Two keys and no more: the grid type is at its default, and the parameters this test did not
    // set do not appear either. The file says play_type 1 for the PlayType 0 set above.
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(*keys.find("play_type")->second.Get<int32_t>(), 1);
    EXPECT_EQ(*keys.find("moves")->second.Get<int32_t>(), 30);

    LevelInfo back;
    LevelMap backMap;
    // The level number is an argument because the file does not hold it; the 9 given here is what
    // Number returns below.
    ASSERT_TRUE(LevelFile::Decode(bytes.data(), bytes.size(), &backMap, back, 9));
    EXPECT_EQ(back.GetParam(LevelParam::Number), 9);
    EXPECT_EQ(back.GetParam(LevelParam::GridType), 1);
    EXPECT_EQ(back.GetParam(LevelParam::PlayType), 0);
    EXPECT_EQ(back.GetParam(LevelParam::Moves), 30);
    // The map went in as 2 x 2 and comes back at the full 13 x 10. Cells outside the written
    // corner, such as (2, 0), read as level 0.
    EXPECT_EQ(backMap.GetWidth(), 13);
    EXPECT_EQ(backMap.GetHeight(), 10);
    EXPECT_EQ(backMap.CellAt(0, 0)->kind, 1);
    EXPECT_EQ(backMap.CellAt(1, 1)->kind, 4);
    EXPECT_EQ(backMap.CellAt(0, 0)->cellLevel, 1);
    EXPECT_EQ(backMap.CellAt(2, 0)->cellLevel, 0);
}

TEST(LevelFileTest, WriteThenReadIsByteExactOverACorpus)
{
    // The four entries cover grid types 3, 1, 2 and 1 in that order, both a dense and a nearly
    // empty map, and a map without cells. Entries are told apart by index in the trace.
    std::vector<std::pair<LevelMap, LevelInfo>> corpus(4);
    MakeRichLevel(corpus[0].first, corpus[0].second);
    corpus[1].first.Resize(0, 5);  // no cells at all
    corpus[1].second.SetParam(LevelParam::GridType, 1);
    corpus[2].first = testsupport::MakeLevelMap(std::vector<std::string>(10, "1234123412341"));
    corpus[2].second.SetParam(LevelParam::GridType, 2);
    corpus[3].first.Resize(13, 10);
    corpus[3].first.CellAt(0, 0)->cellLevel = 1;  // the corner cell has no x and y
    corpus[3].second.SetParam(LevelParam::GridType, 1);
    corpus[3].second.SetParam(LevelParam::Seconds, 90);
    corpus[3].second.SetParam(LevelParam::PlayType, 1);
    for (size_t i = 0; i < corpus.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> first;
        ASSERT_TRUE(LevelFile::Encode(corpus[i].first, corpus[i].second, first));
        LevelMap map;
        LevelInfo info;
        ASSERT_TRUE(LevelFile::Decode(first.data(), first.size(), &map, info, 1));
        // Starts at 1, as the setup of the rich level does. The level number comes from the Decode
        // call and not from the file, so it is no part of the round trip.
        for (int p = 1; p < LevelParam::Count; ++p)
            EXPECT_EQ(info.GetParam(p), corpus[i].second.GetParam(p)) << "parameter " << p;
        for (int t = 0; t <= LevelFieldType::Paths; ++t)
            EXPECT_EQ(info.HasFieldType(t), corpus[i].second.HasFieldType(t));
        // Only cells that both maps have are compared. For the 0 x 5 entry the width is 0 and the
        // loop does not run at all.
        for (int x = 0; x < std::min(13, corpus[i].first.GetWidth()); ++x)
            for (int y = 0; y < std::min(10, corpus[i].first.GetHeight()); ++y)
                EXPECT_EQ(*map.CellAt(x, y), *corpus[i].first.CellAt(x, y)) << x << "," << y;
        std::vector<uint8_t> second;
        // Writing the decoded level again and comparing the bytes catches what the field checks
        // above cannot see, such as a key that is written differently the second time. The 0 x 5
        // entry is skipped only after its second Encode has succeeded.
        ASSERT_TRUE(LevelFile::Encode(map, info, second));
        if (i == 1)
            continue;  // the 0 x 5 map reads back as 13 x 10, so its size keys differ
        EXPECT_EQ(second, first);
    }
}

TEST(LevelFileTest, ValuesOutsideTheTablesDoNotSurvive)
{
    LevelMap map;
    // One more than 13 x 10 each way, so (13, 10) is a real cell in memory and only the file
    // format leaves it out.
    map.Resize(14, 11);
    LevelCell c;
    c.kind = 5;  // colour slot 5 has no file value
    c.cellLevel = 7;
    // Of these three bits only 2 comes back; 1 and 2048 are lost. The masks below go the same way:
    // walls 64 | 1 returns as 1, and ground flags 4 | 8 | 16 return as 4 | 8.
    c.brickFlags = 1 | 2 | 2048;
    c.cellFlags = 4 | 8;
    c.groundFlags = 4 | 8 | 16;
    c.walls = 64 | 1;
    c.teleportIn = 21;
    c.teleportOut = 50;
    c.sack = 11;
    map.SetCell(2, 3, c);
    map.SetCell(13, 10, c);  // outside 13 x 10
    std::vector<uint8_t> bytes;
    // Encode reports success although values are dropped, so a true result does not mean that the
    // whole cell was stored.
    ASSERT_TRUE(LevelFile::Encode(map, LevelInfo(), bytes));
    LevelMap back;
    LevelInfo info;
    ASSERT_TRUE(LevelFile::Decode(bytes.data(), bytes.size(), &back, info, 1));
    // Starts from a default cell and sets just the fields that survive. The kind, cell level,
    // teleportIn and sack are thus expected back at their defaults, while teleportOut 50 is kept
    // next to the lost teleportIn 21.
    LevelCell want;
    want.brickFlags = 2;
    want.cellFlags = 4;
    want.groundFlags = 4 | 8;
    want.walls = 1;
    want.teleportOut = 50;
    EXPECT_EQ(*back.CellAt(2, 3), want);
    EXPECT_EQ(back.GetWidth(), 13);
}

TEST(LevelFileTest, TheReaderTable)
{
    struct Case {
        const char* name;
        std::function<void(RawFile&)> spoil;
        std::function<void(const LevelInfo&, const LevelMap&)> check;
    };
    // Each case changes a good file in one respect, and Decode still has to accept it without an
    // ERROR in the log. Values that have to be named in the log belong to the next test, and
    // refused files to the one after it.
    const Case cases[] = {
        {"play_type missing reads as a time level", [](RawFile& f) { f.info.erase("play_type"); },
         [](const LevelInfo& i, const LevelMap&) { EXPECT_EQ(i.GetParam(LevelParam::PlayType), 1); }},
        {"play_type 7 reads as a time level", [](RawFile& f) { f.info["play_type"] = OpalVar(int32_t(7)); },
         [](const LevelInfo& i, const LevelMap&) { EXPECT_EQ(i.GetParam(LevelParam::PlayType), 1); }},
        {"grid_type 2 and 5", [](RawFile& f) { f.info["grid_type"] = OpalVar(int32_t(2)); },
         [](const LevelInfo& i, const LevelMap&) { EXPECT_EQ(i.GetParam(LevelParam::GridType), 3); }},
        {"grid_type 5 reads as 0", [](RawFile& f) { f.info["grid_type"] = OpalVar(int32_t(5)); },
         [](const LevelInfo& i, const LevelMap&) { EXPECT_EQ(i.GetParam(LevelParam::GridType), 0); }},
        {"ft_box 1 declares nothing, ft_ice true does",
         [](RawFile& f) {
             // A field type is declared by the truth value true alone: the number 1 and false both
             // declare nothing. "FT_ICE" is in capitals to show that the spelling's case does not
             // matter.
             f.info["ft_box"] = OpalVar(int32_t(1));
             f.info["FT_ICE"] = OpalVar(true);
             f.info["ft_chain"] = OpalVar(false);
         },
         [](const LevelInfo& i, const LevelMap&) {
             EXPECT_FALSE(i.HasFieldType(LevelFieldType::Box));
             EXPECT_FALSE(i.HasFieldType(LevelFieldType::Chain));
             EXPECT_TRUE(i.HasFieldType(LevelFieldType::Ice));
         }},
        {"reals are cut toward zero, a long integer or a long real seed keeps its low 32 bits or saturates",
         [](RawFile& f) {
             // The cut drops the fraction, so -7.9 becomes -7 and not -8. The long -12 fits an int
             // and is kept as it is. 0x100000005 does not fit, and its low 32 bits leave 5 for the
             // seed.
             f.info["moves"] = OpalVar(-7.9f);
             f.info["seconds"] = OpalVar(int64_t(-12));
             f.info["randomseed"] = OpalVar(int64_t(0x100000005LL));
         },
         [](const LevelInfo& i, const LevelMap&) {
             EXPECT_EQ(i.GetParam(LevelParam::Moves), -7);
             EXPECT_EQ(i.GetParam(LevelParam::Seconds), -12);
             EXPECT_EQ(i.GetParam(LevelParam::RandomSeed), 5);
         }},
        {"a real seed past the int range saturates", [](RawFile& f) { f.info["randomseed"] = OpalVar(-1e30f); },
         [](const LevelInfo& i, const LevelMap&) { EXPECT_EQ(i.GetParam(LevelParam::RandomSeed), INT32_MIN); }},
        {"items beyond 13 x 10 or negative are dropped; a later item replaces an earlier",
         [](RawFile& f) {
             // Valid columns are 0 to 12 and valid rows 0 to 9, so 13 and 10 are each the first
             // value outside, and -1 is the first below.
             f.items.push_back(Item({{"x", 13}, {"y", 2}, {"clt", 1}}));
             f.items.push_back(Item({{"x", 2}, {"y", 10}, {"clt", 1}}));
             f.items.push_back(Item({{"x", -1}, {"y", 2}, {"clt", 1}}));
             // This item and the next name the same cell, the last valid one. The second wins as a
             // whole: cell level 2, and brt 27, which reads as kind 37.
             f.items.push_back(Item({{"x", 12}, {"y", 9}, {"clt", 1}, {"brt", 13}}));
             f.items.push_back(Item({{"x", 12}, {"y", 9}, {"clt", 2}, {"brt", 27}}));
             // Without x and y the item belongs to (0, 0). It has to come before the next one,
             // which is no map, also lands there and leaves the cell empty, so this level and kind
             // must be gone at the end.
             f.items.push_back(Item({{"clt", 1}, {"brt", 1}}));
             f.items.push_back(OpalVar(int32_t(4)));  // not a map: an empty cell at (0, 0)
             // Without y the cell is (1, 0). Neither brt 99 nor clt 9 has a meaning and both read
             // as 0, while bro 10 in the same item is kept as the sack.
             f.items.push_back(Item({{"x", 1}, {"brt", 99}, {"clt", 9}, {"bro", 10}}));
         },
         [](const LevelInfo&, const LevelMap& m) {
             EXPECT_EQ(m.GetWidth(), 13);
             EXPECT_EQ(m.GetHeight(), 10);
             // The count over the whole grid shows that no dropped item was moved to some other
             // cell. Only (12, 9) keeps a level.
             int cells = 0;
             for (int x = 0; x < 13; ++x)
                 for (int y = 0; y < 10; ++y)
                     cells += m.CellAt(x, y)->cellLevel > 0;
             EXPECT_EQ(cells, 1);
             EXPECT_EQ(m.CellAt(12, 9)->cellLevel, 2);
             EXPECT_EQ(m.CellAt(12, 9)->kind, 37);
             EXPECT_EQ(*m.CellAt(0, 0), LevelCell());
             EXPECT_EQ(m.CellAt(1, 0)->kind, 0);
             EXPECT_EQ(m.CellAt(1, 0)->sack, 10);
         }},
        {"a map block that is no map gives empty cells",
         [](RawFile& f) { f.mapBlock = Ubj(OpalVar(OpalVarArray{OpalVar(int32_t(1))})); },
         [](const LevelInfo&, const LevelMap& m) {
             // A list is valid UBJSON and merely not a map, so the level is accepted with empty
             // cells. Bytes that cannot be parsed are refused instead, as the damaged map in
             // RefusalsAndWhatTheyLeaveFilled shows.
             EXPECT_EQ(m.GetWidth(), 13);
             EXPECT_EQ(*m.CellAt(0, 0), LevelCell());
         }},
        {"version 0 reads", [](RawFile& f) { f.version = 0; }, [](const LevelInfo&, const LevelMap&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawFile f;
        c.spoil(f);
        const std::vector<uint8_t> bytes = f.Bytes();
        testsupport::LogCapture log;
        LevelInfo info;
        LevelMap map;
        // The map comes in small and with a brick at (0, 0). Decode has to replace both the size
        // and the content, which the checks for width 13 and an empty corner cell would otherwise
        // miss.
        map.Resize(2, 2);
        map.CellAt(0, 0)->kind = 3;
        ASSERT_TRUE(LevelFile::Decode(bytes.data(), bytes.size(), &map, info, 4));
        EXPECT_EQ(info.GetParam(LevelParam::Number), 4);
        c.check(info, map);
        EXPECT_FALSE(log.contains("ERROR")) << log.text();
    }
}

// A number key whose value is of another kind, or past the int range, is
// named once with the file, the key and the value as written; it keeps the
// missing key's default and the rest of the file is read. The seed is the one
// key that keeps a long integer's low 32 bits (see TheReaderTable).
TEST(LevelFileTest, ANumberKeyThatStatesNoNumberIsNamedAndKeepsTheDefault)
{
    struct Case {
        const char* name;
        std::function<void(RawFile&)> spoil;
        // Matched as a part of the log, so a case may give the whole line or only the piece that
        // matters to it.
        std::string line;
        std::function<void(const LevelInfo&, const LevelMap&)> check;
    };
    // Builds a spoil step that puts one value under one info key. The key and value are captured
    // by copy because the returned lambda is run later, when the parameters of this call are gone.
    const auto info = [](const char* key, OpalVar value) { return [key, value](RawFile& f) { f.info[key] = value; }; };
    // The counterpart for the check: one parameter has to hold the given value, which in this
    // table is the default that a missing key would have.
    const auto param = [](int p, int32_t want) {
        return [p, want](const LevelInfo& i, const LevelMap&) { EXPECT_EQ(i.GetParam(p), want); };
    };
    // 101 characters, of which the log shows the first 64 followed by "...". The line break at the
    // end lies behind the cut and so does not appear in the expected text.
    const std::string longText = std::string(100, 'x') + "\n";
    const Case cases[] = {
        {"text", info("moves", OpalVar(std::string("30"))),
         "ERROR: level file 0004.lvl: the info key 'moves' is \"30\", text where a number belongs; the entry is "
         "left out",
         param(LevelParam::Moves, 0)},
        {"empty text", info("moves", OpalVar(std::string())),
         "ERROR: level file 0004.lvl: the info key 'moves' has no value; the entry is left out",
         param(LevelParam::Moves, 0)},
        {"a line break and a quote are shown escaped", info("hardness", OpalVar(std::string("4\n\"5"))),
         "the info key 'hardness' is \"4\\n\\\"5\", text where", param(LevelParam::Hardness, 0)},
        {"long text is cut", info("hardness", OpalVar(longText)),
         "the info key 'hardness' is \"" + std::string(64, 'x') + "...\", text where", param(LevelParam::Hardness, 0)},
        {"a truth value", info("hardness", OpalVar(true)),
         "the info key 'hardness' is true, a truth value where a number belongs", param(LevelParam::Hardness, 0)},
        {"null", info("seconds", OpalVar()), "the info key 'seconds' is null, an empty value where a number belongs",
         param(LevelParam::Seconds, 0)},
        {"a map", info("seconds", OpalVar(OpalVarMap{{"a", OpalVar(int32_t(1))}})),
         "the info key 'seconds' is {...}, a map where a number belongs", param(LevelParam::Seconds, 0)},
        // The default of a missing play_type is a time level (1); "1" as a
        // number would make a move level (0).
        {"play_type as text keeps a missing key's meaning", info("play_type", OpalVar(std::string("1"))),
         "the info key 'play_type' is \"1\"", param(LevelParam::PlayType, 1)},
        {"grid_type as a list", info("grid_type", OpalVar(OpalVarArray{OpalVar(int32_t(2))})),
         "the info key 'grid_type' is [...], a list where a number belongs", param(LevelParam::GridType, 1)},
        {"the key as written",
         [](RawFile& f) {
             // Without the erase the earlier entry would stay under its old spelling. The log has
             // to quote the capitals found in the file, not the reader's own name for the key.
             f.info.erase("moves");
             f.info["MOVES"] = OpalVar(false);
         },
         "the info key 'MOVES' is false", param(LevelParam::Moves, 0)},
        {"a long integer past the int range", info("collect1", OpalVar(int64_t(0x100000005LL))),
         "the info key 'collect1' is 4294967301, past the int range; the entry is left out",
         param(LevelParam::Collect1, 0)},
        {"a long integer below the int range", info("collect2", OpalVar(int64_t(-3000000000LL))),
         "the info key 'collect2' is -3000000000, past the int range", param(LevelParam::Collect2, 0)},
        {"a real past the int range", info("seconds", OpalVar(1e30f)),
         "the info key 'seconds' is 1e+30, past the int range", param(LevelParam::Seconds, 0)},
        {"a real below the int range", info("moves", OpalVar(-3e9f)),
         "the info key 'moves' is -3e+09, past the int range", param(LevelParam::Moves, 0)},
        {"the seed as text", info("randomseed", OpalVar(std::string("7"))),
         "the info key 'randomseed' is \"7\", text where a number belongs", param(LevelParam::RandomSeed, 0)},
        {"a cell's key as text",
         [](RawFile& f) {
             // A good cell comes first, so the spoiled one is items[1]: the index in the log
             // counts from 0 and includes good items.
             f.items.push_back(Item({{"x", 4}, {"y", 1}, {"clt", 1}}));
             f.items.push_back(OpalVar(OpalVarMap{{"x", OpalVar(int32_t(2))},
                                                  {"y", OpalVar(int32_t(3))},
                                                  {"clt", OpalVar(std::string("2"))},
                                                  {"brt", OpalVar(int32_t(2))}}));
         },
         "ERROR: level file 0004.lvl: the map key 'items[1].clt' is \"2\", text where a number belongs; the entry "
         "is left out",
         [](const LevelInfo&, const LevelMap& m) {
             // Only the bad entry is lost, not its cell or the cells before it. At (2, 3) the
             // level falls to 0 while brt 2 from the same item still reads as kind 1.
             EXPECT_EQ(m.CellAt(4, 1)->cellLevel, 1);
             EXPECT_EQ(m.CellAt(2, 3)->cellLevel, 0);
             EXPECT_EQ(m.CellAt(2, 3)->kind, 1);
         }},
        // A wrapped x of 1 would move the cell; the default 0 is the corner
        // column a missing x gives.
        {"a cell's x past the int range",
         [](RawFile& f) {
             // 0x100000001 is 4294967297, and its low 32 bits are 1. If it were cut to 32 bits as
             // the seed is, the cell would land at (1, 1), which the check below expects to be
             // empty.
             f.items.push_back(OpalVar(OpalVarMap{
                 {"x", OpalVar(int64_t(0x100000001LL))}, {"y", OpalVar(int32_t(1))}, {"clt", OpalVar(int32_t(3))}}));
         },
         "the map key 'items[0].x' is 4294967297, past the int range",
         [](const LevelInfo&, const LevelMap& m) {
             EXPECT_EQ(m.CellAt(0, 1)->cellLevel, 3);
             EXPECT_EQ(m.CellAt(1, 1)->cellLevel, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawFile f;
        f.info["collect_gold"] = OpalVar(int32_t(6));  // a good key after the spoiled info keys
        c.spoil(f);
        const std::vector<uint8_t> bytes = f.Bytes();
        testsupport::LogCapture log;
        LevelInfo info;
        LevelMap map;
        ASSERT_TRUE(LevelFile::Decode(bytes.data(), bytes.size(), &map, info, 4));
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        // One bad value gives one ERROR. A second line would mean that the value was reported
        // twice or that reading it disturbed another key.
        EXPECT_EQ(log.count("ERROR"), 1) << log.text();
        c.check(info, map);
        EXPECT_EQ(info.GetParam(LevelParam::CollectGold), 6);
        if (f.info.find("moves")->second == OpalVar(int32_t(25))) {
            EXPECT_EQ(info.GetParam(LevelParam::Moves), 25);
        }

        // Saved back, the level holds the default, not a made-up value.
        std::vector<uint8_t> saved;
        ASSERT_TRUE(LevelFile::Encode(map, info, saved));
        LevelInfo back;
        LevelMap backMap;
        ASSERT_TRUE(LevelFile::Decode(saved.data(), saved.size(), &backMap, back, 4));
        // Starts at 0 here, as both levels were decoded with the number 4 and have to agree in
        // every parameter.
        for (int p = 0; p < LevelParam::Count; ++p)
            EXPECT_EQ(back.GetParam(p), info.GetParam(p)) << "parameter " << p;
    }
}

TEST(LevelFileTest, RefusalsAndWhatTheyLeaveFilled)
{
    // Names what Decode has already filled when it refuses. The info is set before the map block
    // is looked at, and the map before the last marker is checked, so a late fault leaves more
    // behind than an early one.
    enum Left { Nothing, InfoOnly, Both };
    struct Case {
        const char* name;
        std::function<void(RawFile&)> spoil;
        Left left;
        const char* logLine;
        // The result expected when no map is asked for. In these cases the faults after the middle
        // marker then no longer matter, but the info block and that marker still have to be good.
        bool readsWithoutMap;
    };
    const Case cases[] = {
        {"first byte", [](RawFile& f) { f.first = 0xFE; }, Nothing, "not a level file", false},
        {"version 2", [](RawFile& f) { f.version = 2; }, Nothing, "not a level file", false},
        {"empty info", [](RawFile& f) { f.info.clear(); }, Nothing, "no \"info\" map", false},
        {"info block past the end", [](RawFile& f) { f.infoLengthExtra = 1000; }, Nothing, "info block runs past",
         false},
        {"huge info length", [](RawFile& f) { f.infoLengthExtra = 0x7FFFFF00; }, Nothing, "info block runs past",
         false},
        {"marker after info", [](RawFile& f) { f.middle = 0; }, InfoOnly, "no marker after the info", false},
        {"map block past the end", [](RawFile& f) { f.mapLengthExtra = 5; }, InfoOnly, "map block runs past", true},
        {"damaged map", [](RawFile& f) { f.mapBlock = {'{', '#', 'i', 3, 'i', 5, 'w'}; }, InfoOnly,
         "map block is damaged", true},
        {"garbage map",
         [](RawFile& f) {
             f.mapBlock = {'x', 'y', 'z'};
         },
         InfoOnly, "map block is damaged", true},
        // Small typed containers of nulls claim values without bytes: their
        // total is capped, so a short file cannot ask for millions.
        {"typed nulls beyond the allowance",
         [](RawFile& f) {
             f.mapBlock = {'['};
             // Each round adds nine bytes: a list of type null with a four-byte count, high byte
             // first as UBJSON has it, and 0x9C40 is 40000. Three of them claim 120000 values in
             // 27 bytes, and a list with a type and a count needs no closing bracket of its own.
             for (int i = 0; i < 3; ++i)
                 f.mapBlock.insert(f.mapBlock.end(), {'[', '$', 'Z', '#', 'l', 0, 0, 0x9C, 0x40});
             f.mapBlock.push_back(']');
         },
         InfoOnly, "map block is damaged", true},
        {"last marker", [](RawFile& f) { f.last = 0x7F; }, Both, "no marker at the end", true},
        // Numbers that are not finite would read as a 68-year timer or a
        // cell nowhere.
        {"an infinite time", [](RawFile& f) { f.info["seconds"] = OpalVar(std::numeric_limits<float>::infinity()); },
         Nothing, "the info block holds a number that is not finite", false},
        {"a NaN move count", [](RawFile& f) { f.info["moves"] = OpalVar(std::numeric_limits<float>::quiet_NaN()); },
         Nothing, "the info block holds a number that is not finite", false},
        {"a cell at minus infinity",
         [](RawFile& f) {
             f.items.push_back(OpalVar(OpalVarMap{{"x", OpalVar(-std::numeric_limits<float>::infinity())},
                                                  {"y", OpalVar(int32_t(1))},
                                                  {"clt", OpalVar(int32_t(1))}}));
         },
         InfoOnly, "the map block holds a number that is not finite", true},
        {"a NaN cell value",
         [](RawFile& f) {
             // The good item comes first to show that the map is filled as a whole or not at all:
             // the caller's map keeps its old size although this cell could have been read.
             f.items.push_back(Item({{"x", 1}, {"clt", 1}}));
             f.items.push_back(OpalVar(OpalVarMap{{"brt", OpalVar(std::numeric_limits<float>::quiet_NaN())}}));
         },
         InfoOnly, "the map block holds a number that is not finite", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawFile f;
        c.spoil(f);
        const std::vector<uint8_t> bytes = f.Bytes();
        testsupport::LogCapture log;
        LevelInfo info;
        // The -1 and the 2 x 2 map below are marks that no case's file would produce. If they are
        // still there after the refusal, Decode did not touch that object; otherwise the moves are
        // 25 and the width is 13.
        info.SetParam(LevelParam::Moves, -1);
        LevelMap map;
        map.Resize(2, 2);
        EXPECT_FALSE(LevelFile::Decode(bytes.data(), bytes.size(), &map, info, 4));
        EXPECT_TRUE(log.contains(c.logLine)) << log.text();
        EXPECT_EQ(info.GetParam(LevelParam::Moves), c.left == Nothing ? -1 : 25);
        EXPECT_EQ(map.GetWidth(), c.left == Both ? 13 : 2);

        LevelInfo alone;
        // The same bytes are read once more with no map asked for, into a fresh info so that
        // nothing from the first call can be mistaken for its result.
        EXPECT_EQ(LevelFile::Decode(bytes.data(), bytes.size(), nullptr, alone, 4), c.readsWithoutMap);
    }

    // Every truncation of a good file fails cleanly.
    const std::vector<uint8_t> good = RawFile().Bytes();
    // Stops one byte short of the full size, since the complete file is good. The longest prefix
    // lacks only the last marker and has to fail as well.
    for (size_t n = 0; n < good.size(); ++n) {
        LevelInfo info;
        LevelMap map;
        EXPECT_FALSE(LevelFile::Decode(good.data(), n, &map, info, 1)) << n;
    }
    testsupport::LogCapture log;
    LevelInfo info;
    // Too short for any level file, so the message has to speak of the size and not of a marker or
    // a block. Leaving out the map does not lift this limit.
    EXPECT_FALSE(LevelFile::Decode(good.data(), 31, nullptr, info, 1));
    EXPECT_TRUE(log.contains("too few for a level file"));
}

TEST_F(LevelFolders, TheUserCopyWinsWhileFindPathPrefersTheGameFolder)
{
    Put(game + "/levels/0003.lvl", LevelWithMoves(11));
    Put(user + "/levels/0003.lvl", LevelWithMoves(22));
    Put(game + "/levels/0004.lvl", LevelWithMoves(44));
    LevelInfo info;
    // Both roots hold level 3, and the 22 shows that Read took the user copy. FindPath answers
    // with the game copy for the same level, so its path is not always the file that Read opens.
    ASSERT_TRUE(LevelFile::Read(nullptr, info, 3, ""));
    EXPECT_EQ(info.GetParam(LevelParam::Moves), 22);
    EXPECT_EQ(LevelFile::FindPath(3, ""), game + "/levels/0003.lvl");
    ASSERT_TRUE(LevelFile::Read(nullptr, info, 4, ""));
    EXPECT_EQ(info.GetParam(LevelParam::Moves), 44);
    EXPECT_TRUE(LevelFile::Exists(4, ""));

    Put(user + "/levels/0005.lvl", LevelWithMoves(55));
    EXPECT_FALSE(LevelFile::Exists(5, "")) << "only the game folder counts";
    // FindPath does go on to the user folder when the game folder has no such level, though Exists
    // has just said false for it. With neither copy the path is empty and Read fails.
    EXPECT_EQ(LevelFile::FindPath(5, ""), user + "/levels/0005.lvl");
    EXPECT_EQ(LevelFile::FindPath(6, ""), "");
    EXPECT_FALSE(LevelFile::Read(nullptr, info, 6, ""));
    EXPECT_EQ(LevelFile::GetLevelsFolder(), game + "/levels");
}

// A level's paths are built in one place, below both roots, and a set name
// is checked once per file operation: a refused one is logged once.
TEST_F(LevelFolders, EachOperationLocatesItsLevelOnceAndRefusesABadSetOnce)
{
    const LevelFile::Location where = LevelFile::Locate(12, "set2");
    EXPECT_EQ(where.GamePath(), game + "/levels/set2/0012.lvl");
    EXPECT_EQ(where.UserPath(), user + "/levels/set2/0012.lvl");

    LevelInfo info;
    std::vector<uint8_t> bytes;
    // Every entry checks its own way of saying no: false, an empty path or an empty list. The
    // names only label the trace.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"Read", [&] { EXPECT_FALSE(LevelFile::Read(nullptr, info, 1, "../x")); }},
        {"LoadBuffer", [&] { EXPECT_FALSE(LevelFile::LoadBuffer(bytes, 1, "../x")); }},
        {"SaveBuffer", [&] { EXPECT_FALSE(LevelFile::SaveBuffer({1}, 1, "../x")); }},
        {"Exists", [&] { EXPECT_FALSE(LevelFile::Exists(1, "../x")); }},
        {"FindPath", [&] { EXPECT_EQ(LevelFile::FindPath(1, "../x"), ""); }},
        {"ListLevels", [&] { EXPECT_TRUE(LevelFile::ListLevels("../x").empty()); }},
        {"Locate", [&] { EXPECT_EQ(LevelFile::Locate(1, "../x").GamePath(), ""); }},
    };
    for (const auto& [name, run] : operations) {
        SCOPED_TRACE(name);
        // A new capture for each operation, so the count below belongs to that one call. An
        // operation that builds the game path and the user path separately would log the refusal
        // twice.
        testsupport::LogCapture log;
        run();
        EXPECT_EQ(log.count("refused level set '../x'"), 1) << log.text();
    }

    // A root that is not set has no path below it.
    KPathRules::setUserDataFolder("");
    EXPECT_EQ(LevelFile::Locate(3, "").UserPath(), "");
    EXPECT_EQ(LevelFile::Locate(3, "").GamePath(), game + "/levels/0003.lvl");
}

TEST_F(LevelFolders, ListingJoinsBothRootsAndTakesOnlyLevelNames)
{
    // The files hold a single byte and are no levels inside. Listing goes by the name alone and
    // does not open them.
    for (const char* name : {"0001.lvl", "0012.txt", "10000.lvl", "7.lvl", "notes.lvl", "0003.lvl.tmp"})
        Put(game + "/levels/" + name, {1});
    for (const char* name : {"0001.lvl", "0002.lvl"})
        Put(user + "/levels/" + name, {1});
    std::filesystem::create_directories(game + "/levels/0009.lvl");  // a folder is no level
    Put(game + "/levels/hard/0100.lvl", {1});
    Put(user + "/levels/mine/0101.lvl", {1});
    Put(user + "/levels/hard/0102.lvl", {1});

    // Level 1 lies in both roots and is listed once. The order is by number, so 10000 comes last,
    // and the folder 0009.lvl is missing.
    EXPECT_EQ(LevelFile::ListLevels(""), (std::vector<int>{1, 2, 7, 10000}));
    EXPECT_EQ(LevelFile::ListLevels("hard"), (std::vector<int>{100, 102}));
    EXPECT_EQ(LevelFile::ListLevels("absent"), std::vector<int>{});
    // Folders are listed whatever they are called, so "0009.lvl" shows up here though it is no
    // level. "hard" exists below both roots and appears once.
    EXPECT_EQ(LevelFile::ListLevelFolders(), (std::vector<std::string>{"0009.lvl", "hard", "mine"}));
    testsupport::LogCapture log;
    EXPECT_EQ(LevelFile::ListLevels(".."), std::vector<int>{});
}

TEST_F(LevelFolders, SavingReportsItsResultAndFallsBackToTheUserDataFolder)
{
    LevelInfo info;
    info.SetParam(LevelParam::Moves, 9);
    const LevelMap map = testsupport::MakeLevelMap({"123"});

    // Outside developer mode the game folder is never written.
    ASSERT_TRUE(LevelFile::Write(map, info, 1, ""));
    EXPECT_FALSE(std::filesystem::exists(game + "/levels/0001.lvl"));
    EXPECT_TRUE(std::filesystem::exists(user + "/levels/0001.lvl"));

    // In developer mode the editor replaces the loose game copy.
    KPathRules::setDeveloperMode(true);
    ASSERT_TRUE(LevelFile::Write(map, info, 2, "set"));
    EXPECT_TRUE(std::filesystem::exists(game + "/levels/set/0002.lvl"));
    LevelInfo back;
    ASSERT_TRUE(LevelFile::Read(nullptr, back, 2, "set"));
    EXPECT_EQ(back.GetParam(LevelParam::Moves), 9);

    // A game folder that cannot take the file: the save goes to the user data.
    Put(game + "/levels/blocked", {1});  // a file where the set's folder would be
    testsupport::LogCapture log;
    ASSERT_TRUE(LevelFile::Write(map, info, 3, "blocked"));
    EXPECT_TRUE(std::filesystem::exists(user + "/levels/blocked/0003.lvl"));

    // Neither root writable: the save says so.
    Put(user + "/levels/both", {1});
    Put(game + "/levels/both", {1});
    EXPECT_FALSE(LevelFile::Write(map, info, 4, "both"));
    EXPECT_TRUE(log.contains("level 4 not saved"));

    // A set name that would leave "levels" writes nothing anywhere.
    EXPECT_FALSE(LevelFile::Write(map, info, 5, "../.."));
    // From game/levels the two steps up would end in the temporary folder itself, so this is where
    // an unchecked path would have put the file. The next line looks one level lower.
    EXPECT_FALSE(std::filesystem::exists(temp / "0005.lvl"));
    EXPECT_FALSE(std::filesystem::exists(game + "/0005.lvl"));
    EXPECT_TRUE(log.contains("refused level set '../..'"));

    // The bytes saved are the writer's, whole.
    std::vector<uint8_t> bytes;
    // Compared with the file saved as level 1 at the start of the test. Encode takes no level
    // number, so the bytes do not depend on the number used for saving.
    ASSERT_TRUE(LevelFile::Encode(map, info, bytes));
    EXPECT_EQ(Get(user + "/levels/0001.lvl"), bytes);
}

TEST_F(LevelFolders, ALevelShippedInAnArchiveIsReplacedThroughTheUserDataFolder)
{
    // The level exists only inside the archive. Nothing is put into the game folder, so what is
    // read as level 3 at first can come from nowhere else.
    const std::string pack = temp / "levels.tar";
    Put(pack, testsupport::MakeTar({{"levels/", {}}, {"levels/0003.lvl", LevelWithMoves(33)}}));
    ASSERT_TRUE(Opal::ResourceLoader::AddArchive(pack.c_str(), nullptr));
    KPathRules::setDeveloperMode(true);

    LevelInfo info;
    ASSERT_TRUE(LevelFile::Read(nullptr, info, 3, ""));
    EXPECT_EQ(info.GetParam(LevelParam::Moves), 33);
    EXPECT_TRUE(LevelFile::Exists(3, ""));
    // This is the path the level has below the game root, although no such file lies on the disk
    // there.
    EXPECT_EQ(LevelFile::FindPath(3, ""), game + "/levels/0003.lvl");

    // The shipped copy and a new level of the archived folder both go to the
    // user data, even in developer mode; the saved copy is then read.
    LevelInfo edited;
    edited.SetParam(LevelParam::Moves, 34);
    const LevelMap map = testsupport::MakeLevelMap({"1"});
    ASSERT_TRUE(LevelFile::Write(map, edited, 3, ""));
    // Level 4 is not in the archive, but its folder is, and that alone sends the save to the user
    // data.
    ASSERT_TRUE(LevelFile::Write(map, edited, 4, ""));
    EXPECT_TRUE(std::filesystem::exists(user + "/levels/0003.lvl"));
    EXPECT_TRUE(std::filesystem::exists(user + "/levels/0004.lvl"));
    // In developer mode a save would normally go to the game folder. That "levels" was not even
    // created there shows that no attempt left anything behind.
    EXPECT_FALSE(std::filesystem::exists(game + "/levels"));
    ASSERT_TRUE(LevelFile::Read(nullptr, info, 3, ""));
    EXPECT_EQ(info.GetParam(LevelParam::Moves), 34);
    // Archives are added to the loader through a static call and stay until removed, so a later
    // test would otherwise still find this level 3.
    EXPECT_TRUE(Opal::ResourceLoader::RemoveArchive(pack.c_str()));
}
