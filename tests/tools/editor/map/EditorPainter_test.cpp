/*
 * Paints and erases cells and wall edges on a 13 by 10 map and checks the cell fields that result;
 * the last test checks how CompleteLevelInfo derives a level's targets and field types from a map.
 * A default brush leaves cell fields as they are, so each test sets just the brush fields it is
 * about. The square and the hexagonal painter work on the same map and differ only in their grid.
 * PaintCell also returns which teleport entrance to offer next.
 */
#include "tools/editor/map/EditorPainter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tools/editor/map/LevelCompletion.h"

namespace {

class Painting : public ::testing::Test {
protected:
    // The painters are built before this runs, over a map without its size yet, so nothing may be
    // painted earlier than here.
    void SetUp() override { map.Resize(13, 10); }
    // Gives a copy, so a later stroke doesn't change a cell already fetched. The position must lie
    // on the map, as the pointer is used unchecked.
    LevelCell At(int c, int r) const { return *map.CellAt(c, r); }
    static EditorBrush Brush() { return EditorBrush(); }

    // The map and the grids stay above the painters, which are initialised from them and must be
    // destroyed first.
    LevelMap map;
    std::unique_ptr<Grid> square = CreateGrid(Grid::kSquare, 13, 10, 60.0f);
    std::unique_ptr<Grid> hex = CreateGrid(Grid::kHexPointy, 13, 10, 34.0f);
    EditorPainter painter{map, *square};
    EditorPainter hexPainter{map, *hex};
};

TEST_F(Painting, ATeleportEntranceExistsOnceAndTheNextIdIsOffered)
{
    EditorBrush b = Brush();
    b.teleportIn = 3;
    EXPECT_EQ(painter.PaintCell(1, 1, b, 0).nextTeleportIn, 4);
    // Painting entrance 3 again moves it: the cell at (1, 1) loses the id, and the next one
    // offered is still 4.
    const PaintOutcome second = painter.PaintCell(5, 2, b, 0);
    EXPECT_EQ(second.nextTeleportIn, 4);
    EXPECT_FALSE(second.teleportIdsExhausted);
    EXPECT_EQ(At(1, 1).teleportIn, 0);
    EXPECT_EQ(At(5, 2).teleportIn, 3);
}

TEST_F(Painting, TeleportIdsStopAtTwentyAndFiftyStaysTheExit)
{
    EditorBrush b = Brush();
    // 20 is the last entrance id that is stored. There is no 21 to offer, so 20 is returned again
    // along with the exhausted flag.
    b.teleportIn = 20;
    PaintOutcome out = painter.PaintCell(0, 0, b, 0);
    EXPECT_EQ(out.nextTeleportIn, 20);
    EXPECT_TRUE(out.teleportIdsExhausted);
    EXPECT_EQ(At(0, 0).teleportIn, 20);

    b.teleportIn = 21;
    out = painter.PaintCell(1, 0, b, 0);
    EXPECT_TRUE(out.teleportIdsExhausted);
    EXPECT_EQ(out.nextTeleportIn, -1);
    EXPECT_EQ(At(1, 0).teleportIn, 0) << "a level file would drop it";

    b = Brush();
    b.teleportOut = kTeleportAnyExit;
    EXPECT_FALSE(painter.PaintCell(2, 0, b, 0).teleportIdsExhausted);
    EXPECT_EQ(At(2, 0).teleportOut, 50);
    // Exits have the same limit with one exception, 50. 33 lies between the two and is dropped,
    // leaving the cell at 0.
    b.teleportOut = 33;
    EXPECT_TRUE(painter.PaintCell(3, 0, b, 0).teleportIdsExhausted);
    EXPECT_EQ(At(3, 0).teleportOut, 0);
}

TEST_F(Painting, PathsExtendFromTheirEndAndAreCutFromInside)
{
    // Path codes count the cells from 1 in painting order, and a new cell has to adjoin the path.
    EditorBrush b = Brush();
    b.pathIndex = 1;
    for (int c = 2; c <= 4; ++c)
        painter.PaintCell(c, 5, b, 0);
    EXPECT_EQ(At(2, 5).pathCode, 1);
    EXPECT_EQ(At(3, 5).pathCode, 2);
    EXPECT_EQ(At(4, 5).pathCode, 3);

    painter.PaintCell(7, 7, b, 0);
    EXPECT_EQ(At(7, 7).pathIndex, 0) << "no neighbour on the path";
    painter.PaintCell(3, 5, b, 0);
    EXPECT_EQ(At(3, 5).pathCode, 2) << "a cell on the path stays as it is";

    // Next to the first cell: the path is cut after it and goes on here.
    painter.PaintCell(2, 6, b, 0);
    // The neighbour (2, 5) has code 1, so codes 2 and 3 are taken off the map and this cell
    // becomes the new 2.
    EXPECT_EQ(At(2, 6).pathCode, 2);
    EXPECT_EQ(At(3, 5).pathIndex, 0);
    EXPECT_EQ(At(4, 5).pathIndex, 0);

    // Erasing takes the end cell off its path even with a default brush. Only the cell with code 1
    // is left, and that is the end reported below.
    painter.EraseCell(2, 6, Brush(), 0);
    EXPECT_EQ(At(2, 6).pathIndex, 0);
    EXPECT_EQ(At(2, 5).pathCode, 1);
    EXPECT_EQ(painter.GetPathEnd(1), 1);
}

TEST_F(Painting, CellRulesAfterTheMerge)
{
    // A locker frees a chained, frozen statue of chains and ice and of the statue.
    LevelCell statue;
    statue.kind = 39;
    statue.cellLevel = 1;
    // A plain merge with the locker's 128 would give 2 + 512 + 128 = 642; the check for exactly
    // 128 proves that both old flags went.
    statue.brickFlags = 2 | 512;
    map.SetCell(0, 0, statue);
    EditorBrush locker = Brush();
    locker.brickFlags = 128;
    painter.PaintCell(0, 0, locker, 0);
    EXPECT_EQ(At(0, 0).kind, 0);
    EXPECT_EQ(At(0, 0).brickFlags, 128);

    // Lava ground on bare cell: ground 1; gold on top: ground 2.
    EditorBrush lava = Brush();
    lava.groundFlags = 8;
    painter.PaintCell(1, 0, lava, 0);
    EXPECT_EQ(At(1, 0).groundType, 1);
    EditorBrush gold = Brush();
    gold.groundFlags = 4;
    painter.PaintCell(1, 0, gold, 0);
    EXPECT_EQ(At(1, 0).groundType, 2);
    // Ground flags add up over strokes, 8 + 4 = 12, and the ground type follows from the sum, not
    // from the last brush.
    EXPECT_EQ(At(1, 0).groundFlags, 12);

    // A bomb takes the gold away.
    painter.PaintCell(2, 0, gold, 0);
    EditorBrush bomb = Brush();
    bomb.kind = 21;
    painter.PaintCell(2, 0, bomb, 0);
    EXPECT_EQ(At(2, 0).groundFlags & 4, 0);

    // Flags on a cell of no type make it a simple cell.
    EditorBrush locked = Brush();
    locked.cellFlags = 4;
    painter.PaintCell(3, 0, locked, 0);
    EXPECT_EQ(At(3, 0).cellLevel, 1);
}

TEST_F(Painting, ErasingClearsOnlyWhatTheBrushPaints)
{
    LevelCell cell;
    cell.kind = 3;
    cell.cellLevel = 1;
    cell.brickFlags = 6;
    cell.cellFlags = 4;
    map.SetCell(4, 4, cell);
    painter.EraseCell(4, 4, Brush(), 0);  // "asis" everywhere
    EXPECT_EQ(At(4, 4), cell);
    EditorBrush flagsEmpty = Brush();
    // 0 is a value of its own here, different from the default: it marks the field as one to
    // clear. kind is left at the default, so the 3 survives.
    flagsEmpty.brickFlags = 0;
    flagsEmpty.cellFlags = 0;
    painter.EraseCell(4, 4, flagsEmpty, 0);
    EXPECT_EQ(At(4, 4).brickFlags, 0);
    EXPECT_EQ(At(4, 4).cellFlags, 0);
    EXPECT_EQ(At(4, 4).kind, 3);
}

TEST_F(Painting, WallsLiveInTheCellLeftOfOrAboveTheirEdge)
{
    struct Case {
        bool hexagonal;
        int edge;
        int column, row;  // the cell whose bits change
        int wallBit;
    };
    // A cell stores the walls on its right (1) and lower (2) edge; on the hexagonal grid 2 is the
    // lower right edge and 4 the lower left. Other edges belong to the neighbour: the left edge of
    // (5, 4) is the right edge of (4, 4). A bit of 0 marks an edge the grid doesn't have, where
    // nothing may change.
    const std::vector<Case> cases = {
        {false, GridRight, 5, 4, 1},   {false, GridDown, 5, 4, 2},        {false, GridLeft, 4, 4, 1},
        {false, GridUp, 5, 3, 2},      {false, GridDownRight, -1, -1, 0}, {true, GridDownRight, 5, 4, 2},
        {true, GridDownLeft, 5, 4, 4}, {true, GridUpLeft, 4, 3, 2},       {true, GridUpRight, 5, 3, 4},
        {true, GridRight, 5, 4, 1},    {false, GridNone, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.hexagonal ? "hex" : "square") << " edge " << c.edge);
        map.Resize(13, 10);
        EditorPainter& p = c.hexagonal ? hexPainter : painter;
        p.PaintWall(5, 4, 2, c.edge);  // bamboo
        LevelMap expected;
        expected.Resize(13, 10);
        if (c.wallBit != 0)
            expected.CellAt(c.column, c.row)->walls = c.wallBit * 8;
        // Compares the whole map, so a bit set in a wrong cell fails too.
        EXPECT_EQ(map, expected);
        if (c.wallBit != 0) {
            p.PaintWall(5, 4, 1, c.edge);
            // Wall type 1 uses the three low bits and type 2 the next three, so both fit on one
            // edge: bit 2 gives 16 for bamboo, and 16 + 2 = 18 once type 1 joins it. Type 0 clears
            // both.
            EXPECT_EQ(At(c.column, c.row).walls, c.wallBit * 9);
            p.PaintWall(5, 4, 0, c.edge);
            EXPECT_EQ(At(c.column, c.row).walls, 0);
        }
    }
    // Odd rows of the hexagonal grid lean right.
    map.Resize(13, 10);
    // From even row 4 the upper left neighbour was one column back, (4, 3). From odd row 3 it is
    // in the same column, and the upper right one is a column further on.
    hexPainter.PaintWall(5, 3, 1, GridUpLeft);
    EXPECT_EQ(At(5, 2).walls, 2);
    hexPainter.PaintWall(5, 3, 1, GridUpRight);
    EXPECT_EQ(At(6, 2).walls, 4);
}

TEST_F(Painting, WallsOutsideTheMapAreIgnoredAndErasedFromEitherSide)
{
    // The cells that would store these edges lie in column -1 or row -1.
    painter.PaintWall(0, 0, 1, GridLeft);
    painter.PaintWall(0, 0, 1, GridUp);
    hexPainter.PaintWall(0, 0, 1, GridUpLeft);
    EXPECT_EQ(map, [] {
        LevelMap m;
        m.Resize(13, 10);
        return m;
    }());
    EditorBrush bamboo = Brush();
    bamboo.walls = 2;
    painter.PaintCell(3, 3, bamboo, GridRight);
    EXPECT_EQ(At(3, 3).walls, 8) << "bamboo on the right edge";
    // The left edge of (4, 3) is the one painted as the right edge of (3, 3), so the wall goes
    // although the stroke is on the other cell.
    painter.EraseCell(4, 3, Brush(), GridLeft);
    EXPECT_EQ(At(3, 3).walls, 0);
}

TEST_F(Painting, LevelInfoIsCompletedFromTheMap)
{
    LevelCell faller;
    faller.kind = 35;
    faller.cellLevel = 2;
    LevelCell stone;
    stone.kind = 30;
    // 8 is bamboo on the right edge, the only source for the WallBamboo type expected below.
    stone.walls = 8;
    map.SetCell(0, 0, faller);
    map.SetCell(1, 0, stone);
    LevelInfo info;
    info.SetParam(LevelParam::CollectStone, 5);
    info.SetParam(LevelParam::CollectLava, 2);
    info.SetParam(LevelParam::GenerateLava, 1);
    info.SetParam(LevelParam::GenerateSkull, 1);
    // Nothing on the map calls for this type, so its absence afterwards shows that stale types are
    // removed, not just new ones added.
    info.AddFieldType(LevelFieldType::Box);
    CompleteLevelInfo(map, info);
    EXPECT_EQ(info.GetParam(LevelParam::CollectStone), 1) << "capped by the stones on the map";
    EXPECT_EQ(info.GetParam(LevelParam::CollectLava), 2) << "lava is generated";
    EXPECT_EQ(info.GetParam(LevelParam::CollectFaller), 1);
    EXPECT_EQ(info.GetParam(LevelParam::FieldFallers), 1);
    // Skulls is expected though the map holds none: the generator parameter set above is enough to
    // bring the type in.
    for (int type :
         {LevelFieldType::Stone, LevelFieldType::StoneLava, LevelFieldType::Skulls, LevelFieldType::WallBamboo})
        EXPECT_TRUE(info.HasFieldType(type)) << type;
    EXPECT_FALSE(info.HasFieldType(LevelFieldType::Box));

    // A faller target without fallers on the map puts three on the field.
    LevelMap empty;
    empty.Resize(13, 10);
    LevelInfo wants;
    wants.SetParam(LevelParam::CollectFaller, 2);
    CompleteLevelInfo(empty, wants);
    EXPECT_EQ(wants.GetParam(LevelParam::FieldFallers), 3);
}

}  // namespace
