// The board's display objects in a screen: the layout's GameMatchObject
// creates the board named "GameMatch", which finds the screen's effect
// layer, lays the grid widget over each level's grid, forwards pointer
// input to the driver, runs it once per update and draws it.

#include "game/matchview/GameMatchObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "game/effects/GfxLayer.h"
#include "game/gridview/GridLayout.h"
#include "game/level/LevelInfo.h"
#include "game/level/LevelMap.h"
#include "game/matchview/GameMatchView.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "tests/support/game/AsciiLevel.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/MatchDoubles.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"

namespace {

// What a gameplay screen holds for a board: the screen type and its effect
// layer named "GfxBoard".
class Screen : public OpalAnimation::DisplayObject {
public:
    Screen() { AddTypeName("ScreenWidget"); }
};

// Both bases are needed: as a DisplayObject the layer can sit in the screen's tree and be found by
// name, and as the double it supplies the BoardEffectLayer the board asks for.
class EffectLayer : public OpalAnimation::DisplayObject, public testsupport::EffectLayerDouble {
public:
    EffectLayer() { SetName("GfxBoard"); }
};

// Parses the layout bytes and narrows the result to the type under test. The caller owns what
// comes back, and null means the root element made some other kind of object.
std::unique_ptr<GameMatchObject> ReadObject(const std::string& xml, Opal::ObjectLibrary* library)
{
    auto object = OpalAnimation::ReadDisplayObjectBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(),
                                                        0, library);
    auto* typed = dynamic_cast<GameMatchObject*>(object.get());
    // On this early return the base pointer still owns the object, so a wrong type is destroyed
    // here.
    if (typed == nullptr)
        return nullptr;
    // Ownership moves from the base pointer to the typed one. Without the release both would
    // delete the same object.
    object.release();
    return std::unique_ptr<GameMatchObject>(typed);
}

// A 13 x 10 picture of colours 2..5 without any line.
std::vector<std::string> Picture()
{
    std::vector<std::string> rows(10, std::string(13, '0'));
    // Neighbours in a row differ by 1 modulo 4 and neighbours in a column by 2, so no two equal
    // colours touch along either. Row 0 starts 2345, row 1 starts 4523, and column 0 reads 2, 4,
    // 2, 4.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 13; ++c)
            rows[size_t(r)][size_t(c)] = char('2' + (c + 2 * r) % 4);
    return rows;
}

// Builds a 1280 x 1024 widget manager holding one screen with its effect layer. Tests add the
// object with Place(), which gives it a board, and then call Start() to put a level on that board.
// The screen and effects pointers are plain views into the tree, so a test that deletes the layer
// also clears its pointer.
class GameMatchObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = std::make_unique<Opal::WidgetManager>();
        manager->width = 1280;
        manager->height = 1024;
        screen = new Screen();
        manager->AddChild(screen, true);
        effects = new EffectLayer();
        screen->AddChild(effects, true);
    }
    // Destroys the widget tree while the layout services, event registry, recorder and image
    // library still exist, since those members go only with the fixture itself.
    void TearDown() override { manager.reset(); }

    // The object read from a layout and placed in the screen, initialised.
    GameMatchObject* Place(const std::string& xml = "<GameMatchObject/>")
    {
        std::unique_ptr<GameMatchObject> object = ReadObject(xml, &library);
        // A fatal assertion needs a function returning void, so this helper can only record the
        // failure.
        EXPECT_NE(object, nullptr);
        // Taken before the move below, which leaves the unique pointer empty.
        GameMatchObject* raw = object.get();
        screen->AddChild(std::move(object));
        // Initialising the whole tree comes after the object has its parent, because Init makes no
        // board for an object without one.
        screen->InitAll();
        return raw;
    }
    // Loads the 13 x 10 picture as a level with 20 moves and returns what StartLevel reports, so a
    // test can also expect a refusal.
    bool Start(GameMatchView& board)
    {
        map = testsupport::MakeLevelMap(Picture());
        // Starting from a blank LevelInfo keeps parameters set by an earlier start in the same
        // test out of this one.
        info = LevelInfo();
        info.SetParam(LevelParam::GridType, 1);
        info.SetParam(LevelParam::PlayType, 0);
        info.SetParam(LevelParam::Moves, 20);
        info.SetParam(LevelParam::RandomSeed, 77);
        return board.StartLevel(map, info, {1, 2, 3, 4, 5}, nullptr, 0, true);
    }

    testsupport::TestLayoutServices layout;
    testsupport::TestEventRegistry registry;
    testsupport::RecordingGraphics recorder;
    // Takes the address of the recorder's device, so the recorder has to be declared before it.
    testsupport::BoardTestImages library{&recorder.device};
    std::unique_ptr<Opal::WidgetManager> manager;
    Screen* screen = nullptr;
    EffectLayer* effects = nullptr;
    LevelMap map;
    LevelInfo info;
};

}  // namespace

TEST_F(GameMatchObjectTest, CreatesItsBoardOnceAndOnlyWithAParent)
{
    // Never added to the screen, so its Init has no parent to work with.
    std::unique_ptr<GameMatchObject> alone = ReadObject("<GameMatchObject game_scale='0.8'/>", &library);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetTypeName(), KString("GameMatchObject"));
    EXPECT_FLOAT_EQ(alone->GetGameScale(), 0.8f);
    alone->Init();
    EXPECT_EQ(alone->GetBoard(), nullptr);

    // The attribute is in capitals here and in small letters above; both spellings must give the
    // same scale.
    GameMatchObject* placed = Place("<GameMatchObject GAME_SCALE='0.8'/>");
    GameMatchView* board = placed->GetBoard();
    ASSERT_NE(board, nullptr);
    // A second Init must be harmless: the same board pointer and still a single child.
    placed->Init();
    EXPECT_EQ(placed->GetBoard(), board);
    EXPECT_EQ(placed->GetChildCount(), 1u);
    // Screens find the board by name; it is scaled and found the layer.
    EXPECT_EQ(screen->FindChild("GameMatch"), board);
    EXPECT_FLOAT_EQ(board->GetScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(board->GetScaleY(), 0.8f);
    // The board holds the layer as a BoardEffectLayer, so the pointer is converted to that base
    // before the two are compared.
    EXPECT_EQ(board->GetEffectLayer(), static_cast<BoardEffectLayer*>(effects));

    // A clone keeps the scale and has no board until its own Init.
    std::unique_ptr<OpalAnimation::DisplayObject> copy = placed->Clone(false);
    auto* cloned = dynamic_cast<GameMatchObject*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetBoard(), nullptr);
    EXPECT_FLOAT_EQ(cloned->GetGameScale(), 0.8f);

    // A scale that is no number reads as 0.
    EXPECT_FLOAT_EQ(ReadObject("<GameMatchObject game_scale='big'/>", &library)->GetGameScale(), 0.0f);
}

TEST_F(GameMatchObjectTest, StartedLevelTakesTheGridAndPlaysByPointer)
{
    GameMatchObject* placed = Place();
    GameMatchView& board = *placed->GetBoard();
    ASSERT_TRUE(Start(board));
    GridLayout* grid = board.GetGridLayout();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetParent(), &board);
    EXPECT_FALSE(board.GetMatch().IsBusy(false));
    // Cells are 64 units apart, so 13 columns give 832 and 10 rows give 640. The object has no
    // game_scale here and reports the same width.
    EXPECT_FLOAT_EQ(board.GetWidth(), 832.0f);
    EXPECT_FLOAT_EQ(board.GetHeight(), 640.0f);
    EXPECT_FLOAT_EQ(placed->GetWidth(), 832.0f);
    // A full board sits where the whole grid would.
    EXPECT_FLOAT_EQ(board.GetX(), 0.0f);
    EXPECT_FLOAT_EQ(board.GetY(), 0.0f);

    // A click on a cell selects it through the widget manager.
    const Opal::Vector2 p = grid->GetCellScreenPosition(3, 4);
    EXPECT_EQ(board.GetCellPosition(3, 4).x, p.x);
    // Cell (-1, -1) stands for the middle of the board: 13 / 2 = 6 and 10 / 2 = 5 in whole
    // numbers.
    EXPECT_EQ(board.GetCellPosition(-1, -1).y, grid->GetCellScreenPosition(6, 5).y);
    manager->Events().MouseMove(int(p.x), int(p.y));
    manager->Events().MouseDown(int(p.x), int(p.y), 1);
    manager->Events().MouseUp(int(p.x), int(p.y), 1);
    int c = -1;
    int r = -1;
    ASSERT_TRUE(board.GetMatch().GetBoard().GetSelected(c, r));
    EXPECT_EQ(c, 3);
    EXPECT_EQ(r, 4);

    // The screen's update runs the driver; drawing gives draws.
    const float before = board.GetMatch().GetClock();
    screen->Update(0.05f);
    EXPECT_FLOAT_EQ(board.GetMatch().GetClock(), before + 0.05f);
    // Earlier draws are dropped so that only the coming Render can satisfy the check.
    recorder.device.draws.clear();
    screen->Render(recorder.get());
    // The batch is closed before the list is read, so that quads still waiting in it are counted.
    recorder.get()->EndBatch();
    EXPECT_FALSE(recorder.device.draws.empty());

    // Hidden: the widget hides too and the driver's clock stands.
    placed->SetVisible(false);
    EXPECT_FALSE(grid->visible);
    screen->Update(0.05f);
    // The same value as after the first update: the second 0.05 s was not added.
    EXPECT_FLOAT_EQ(board.GetMatch().GetClock(), before + 0.05f);
    placed->SetVisible(true);

    // Paused with hidden input: the widget is disabled and hears nothing.
    board.SetPaused(true, true);
    EXPECT_TRUE(grid->IsDisabled());
    manager->Events().MouseDown(int(p.x), int(p.y), 1);
    manager->Events().MouseUp(int(p.x), int(p.y), 1);
    // Cell (3, 4) was selected before the pause, so this also requires that selection to be gone
    // by now.
    EXPECT_FALSE(board.GetMatch().GetBoard().GetSelected(c, r));
}

TEST_F(GameMatchObjectTest, ABoardWithoutTheEffectLayerStartsNoLevel)
{
    testsupport::LogCapture log;
    // RemoveChild only detaches the layer, so the test deletes it. This has to come before
    // Place(), where the board looks for its layer.
    screen->RemoveChild(effects);
    delete effects;
    effects = nullptr;
    GameMatchObject* placed = Place();
    ASSERT_NE(placed->GetBoard(), nullptr);
    // The missing layer does not stop the board from being created; it is the level start that
    // refuses.
    EXPECT_EQ(placed->GetBoard()->GetEffectLayer(), nullptr);
    EXPECT_FALSE(Start(*placed->GetBoard()));
    EXPECT_TRUE(log.contains("no effect layer \"GfxBoard\""));
}

TEST_F(GameMatchObjectTest, NewLevelReplacesTheGridWidget)
{
    GameMatchObject* placed = Place();
    GameMatchView& board = *placed->GetBoard();
    ASSERT_TRUE(Start(board));
    ASSERT_TRUE(Start(board));
    size_t widgets = 0;
    // Each child that is a GridLayout adds 1, so a widget left over from the first start would
    // make the count 2.
    for (const OpalAnimation::ChildEntry& e : board.GetChildren())
        widgets += dynamic_cast<GridLayout*>(e.child) != nullptr;
    EXPECT_EQ(widgets, 1u);
}

TEST_F(GameMatchObjectTest, AScaledBoardTakesClicksWhereItsCellsAreShown)
{
    GameMatchObject* placed = Place("<GameMatchObject x='100' y='20' game_scale='0.5'/>");
    GameMatchView& board = *placed->GetBoard();
    ASSERT_TRUE(Start(board));
    const Opal::Vector2 a = board.GetCellPosition(2, 2);
    const Opal::Vector2 b = board.GetCellPosition(3, 2);
    // Cells are drawn half as far apart, and the driver (which places
    // effects and drops bonuses) maps cells the same way.
    EXPECT_FLOAT_EQ(b.x - a.x, 32.0f);
    // Each pair is a column and a row. The last cell, (12, 9), is included because a scale error
    // grows with distance: at column 12 an unscaled mapping would be 12 x 32 = 384 pixels off, at
    // column 2 only 64.
    for (const Opal::Vector2& cell : {Opal::Vector2{2, 2}, Opal::Vector2{12, 9}}) {
        const Opal::Vector2 shown = board.GetCellPosition(int(cell.x), int(cell.y));
        const Opal::Vector2 driven = board.GetMatch().GetCellPosition(int(cell.x), int(cell.y));
        EXPECT_FLOAT_EQ(driven.x, shown.x);
        EXPECT_FLOAT_EQ(driven.y, shown.y);
        int column = -1;
        int row = -1;
        // The way back: the shown position of a cell must hit that same cell.
        ASSERT_TRUE(board.GetMatch().HitTestScreen(shown.x, shown.y, column, row));
        EXPECT_EQ(column, int(cell.x));
        EXPECT_EQ(row, int(cell.y));
    }
    const Opal::Vector2 p = board.GetCellPosition(7, 6);
    manager->Events().MouseMove(int(p.x), int(p.y));
    manager->Events().MouseDown(int(p.x), int(p.y), 1);
    manager->Events().MouseUp(int(p.x), int(p.y), 1);
    int c = -1;
    int r = -1;
    ASSERT_TRUE(board.GetMatch().GetBoard().GetSelected(c, r));
    EXPECT_EQ(c, 7);
    EXPECT_EQ(r, 6);
}

TEST_F(GameMatchObjectTest, BigBombsShakeTheDrawnBoard)
{
    GameMatchObject* placed = Place();
    GameMatchView& board = *placed->GetBoard();
    ASSERT_TRUE(Start(board));
    // A small bomb does not shake; the largest does, towards its cell.
    board.OnBonusFired(0, 0, 2);
    EXPECT_FALSE(board.GetShake().IsActive());
    // Bonus 5 has strength 4, the highest there is, while bonus 2 has strength 0.
    board.OnBonusFired(0, 0, 5);
    ASSERT_TRUE(board.GetShake().IsActive());
    // The lean is full at 0.105 s, so after 0.1 s the jolt is close to its peak.
    screen->Update(0.1f);
    // Cell (0, 0) is the top left corner, and a jolt from there gives a positive offset on both
    // axes.
    EXPECT_GT(board.GetShake().GetOffset().x, 0.0f);
    EXPECT_GT(board.GetShake().GetOffset().y, 0.0f);
    EXPECT_LT(board.GetShake().GetScale(), 1.0f);
    // Drawing through the jolt.
    recorder.device.draws.clear();
    screen->Render(recorder.get());
    recorder.get()->EndBatch();
    EXPECT_FALSE(recorder.device.draws.empty());
    // Together with the first update this makes 0.4 s, past the jolt's length of 0.35 s.
    screen->Update(0.3f);
    EXPECT_FALSE(board.GetShake().IsActive());
}

namespace {

// A shadow layer of the gameplay screen: counts its layouts.
class ShadowLayer : public OpalAnimation::DisplayObject {
public:
    ShadowLayer() { AddTypeName("ShadowLayer"); }
    void EvaluateLayout(bool recursive) override
    {
        // Counts the call and then lets the base class do the normal layout.
        ++layouts;
        OpalAnimation::DisplayObject::EvaluateLayout(recursive);
    }
    int layouts = 0;
};

}  // namespace

TEST_F(GameMatchObjectTest, SmallAndHighDensityScreensScaleTheBoardToItsArea)
{
    // The board (640 units of used height) inside "GameRTT" inside "_screen".
    struct Case {
        int deviceSize;
        bool retina;
        float areaHeight;
        // When false the parent gets another name, so the board finds no area to fit itself to.
        bool withArea;
        float scale;
    };
    // The small screen uses the fitted value itself: 500 / 640 x 0.95 is about 0.742, while 2000
    // would give 2.97 and is held at 1.5. High density only compares it with 1.1: 800 gives about
    // 1.07, so the scale is 1.0, and 900 gives about 1.22, so it is 1.1.
    const Case cases[] = {
        {3, false, 500.0f, true, 0.8f},                     // desktop: the layout's scale stays
        {1, false, 500.0f, true, 500.0f / 640.0f * 0.95f},  // small: fill the area's height
        {1, false, 2000.0f, true, 1.5f},                    // small: at most 1.5
        {3, true, 800.0f, true, 1.0f},                      // high density: (800 - 80) / 640 * 0.95 < 1.1
        {3, true, 900.0f, true, 1.1f},                      // high density with room: 1.1
        {1, false, 500.0f, false, 0.8f},                    // no "GameRTT": only centred
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << c.deviceSize << " retina " << c.retina << " area "
                                        << c.areaHeight << (c.withArea ? "" : " (none)"));
        // Both properties are set on every pass, before the object exists, so no case inherits the
        // screen kind of the one before.
        layout.properties.SetInteger("device_size", c.deviceSize);
        layout.properties.SetBoolean("retina_flag", c.retina);
        screen->SetName("_screen");
        auto* shadow = new ShadowLayer();
        screen->AddChild(shadow, true);
        auto* area = new OpalAnimation::DisplayObject();
        area->SetName(c.withArea ? "GameRTT" : "Elsewhere");
        area->SetHeight(c.areaHeight);
        screen->AddChild(area, true);
        std::unique_ptr<GameMatchObject> object = ReadObject("<GameMatchObject game_scale='0.8'/>", &library);
        GameMatchObject* placed = object.get();
        area->AddChild(std::move(object));
        screen->InitAll();
        // Layouts caused by adding and initialising the tree do not count; only those made by
        // starting the level do.
        shadow->layouts = 0;
        GameMatchView& board = *placed->GetBoard();
        ASSERT_TRUE(Start(board));
        EXPECT_FLOAT_EQ(board.GetScaleX(), c.scale);
        EXPECT_FLOAT_EQ(board.GetScaleY(), c.scale);
        // Shadows must be laid out again exactly when the board was refitted, which takes both the
        // area and a small or high density screen.
        const bool fitted = c.withArea && (c.deviceSize == 1 || c.retina);
        EXPECT_EQ(shadow->layouts > 0, fitted);
        // The area and the shadow layer leave the screen after each pass, so the next case cannot
        // find this one's "GameRTT".
        screen->RemoveChild(area);
        delete area;
        screen->RemoveChild(shadow);
        delete shadow;
    }
}

TEST_F(GameMatchObjectTest, ABoardOnTheScreensEffectLayerHasEveryBonus)
{
    // The screen's real effect layer instead of the double.
    screen->RemoveChild(effects);
    delete effects;
    effects = nullptr;
    auto* layer = new GfxLayer();
    layer->SetName("GfxBoard");
    screen->AddChild(layer, true);
    GameMatchView& board = *Place()->GetBoard();
    EXPECT_EQ(board.GetEffectLayer(), static_cast<BoardEffectLayer*>(layer));
    // Id 0 means no bonus; ids 1 to 17 must each be installed.
    EXPECT_EQ(board.GetMatch().GetBonus(0), nullptr);
    for (int id = 1; id <= 17; ++id) {
        SCOPED_TRACE(id);
        EXPECT_NE(board.GetMatch().GetBonus(id), nullptr);
    }
    ASSERT_TRUE(Start(board));
    EXPECT_TRUE(board.GetMatch().ApplyBonus(4, 4, 1, 0.0f)) << "the hammer breaks a brick";
}

TEST_F(GameMatchObjectTest, TheEffectLayerLiesOverTheBoardWhereverTheLayoutPutsIt)
{
    GameMatchObject* placed = Place("<GameMatchObject x='130' y='112' game_scale='0.5'/>");
    GameMatchView& board = *placed->GetBoard();
    ASSERT_TRUE(Start(board));
    // The origin checks only the layer's place. The second point also checks its scale: at 0.5 it
    // must lie 32 to the right of the origin and 64 below it.
    for (const Opal::PointF p : {Opal::PointF(0.0f, 0.0f), Opal::PointF(64.0f, 128.0f)}) {
        const Opal::PointF onBoard = board.LocalToGlobal(p);
        const Opal::PointF onLayer = effects->LocalToGlobal(p);
        EXPECT_FLOAT_EQ(onLayer.x, onBoard.x);
        EXPECT_FLOAT_EQ(onLayer.y, onBoard.y);
    }
    placed->SetX(200.0f);
    // The object moved after the level had started, and the layer has to follow by the end of the
    // next update.
    screen->Update(0.01f);
    EXPECT_FLOAT_EQ(effects->LocalToGlobal(Opal::PointF(0.0f, 0.0f)).x,
                    board.LocalToGlobal(Opal::PointF(0.0f, 0.0f)).x);
}

TEST_F(GameMatchObjectTest, TheObjectTakesTheBoardsDrawnSizeAndTheBoardShrinksToTheLayoutsBounds)
{
    // Pointy hexagons: the odd rows reach half a cell further right than
    // the even ones, and each row's picture is taller than its step.
    struct Case {
        const char* xml;
        // The exact scale expected, or 0 where a bound forces a smaller one and the test checks
        // the resulting size instead.
        float scale;
    };
    const Case cases[] = {
        {"<GameMatchObject game_scale='0.5'/>", 0.5f},
        {"<GameMatchObject game_scale='0.5' max_width='2000' max_height='2000'/>", 0.5f},
        {"<GameMatchObject game_scale='0.5' max_width='300' max_height='2000'/>", 0.0f},
        {"<GameMatchObject game_scale='0.5' max_width='2000' max_height='200'/>", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        GameMatchObject* placed = Place(c.xml);
        GameMatchView& board = *placed->GetBoard();
        // Set up by hand because Start() uses grid type 1 and the hexagons need type 2.
        map = testsupport::MakeLevelMap(Picture());
        info = LevelInfo();
        info.SetParam(LevelParam::GridType, 2);
        info.SetParam(LevelParam::Moves, 20);
        info.SetParam(LevelParam::RandomSeed, 77);
        ASSERT_TRUE(board.StartLevel(map, info, {1, 2, 3, 4, 5}, nullptr, 0, true));
        ASSERT_NE(board.GetPainter(), nullptr);
        // Every cell's drawn rectangle on the screen, together.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        // The limits start inside out, so the first cell replaces all four. Mapping both corners
        // of each cell through LocalToGlobal brings in the board's place and scale.
        for (int r = 0; r < 10; ++r) {
            for (int col = 0; col < 13; ++col) {
                const Opal::RectF cell = board.GetPainter()->GetCellDrawnRect(col, r);
                const Opal::PointF a = board.LocalToGlobal(Opal::PointF(cell.x, cell.y));
                const Opal::PointF b = board.LocalToGlobal(Opal::PointF(cell.x + cell.width, cell.y + cell.height));
                left = std::min(left, a.x);
                top = std::min(top, a.y);
                right = std::max(right, b.x);
                bottom = std::max(bottom, b.y);
            }
        }
        // The drawn cells must begin exactly at the object's own position, with no gap from the
        // grid's shape.
        const Opal::PointF at = placed->GetPosition(true);
        EXPECT_NEAR(left, at.x, 0.01f);
        EXPECT_NEAR(top, at.y, 0.01f);
        EXPECT_NEAR(right - left, placed->GetWidth(), 0.01f);
        EXPECT_NEAR(bottom - top, placed->GetHeight(), 0.01f);
        const float scale = board.GetScaleX();
        if (c.scale > 0.0f)
            EXPECT_FLOAT_EQ(scale, c.scale);
        else
            EXPECT_TRUE(std::fabs(placed->GetWidth() - 300.0f) < 0.01f ||
                        std::fabs(placed->GetHeight() - 200.0f) < 0.01f)
                << "shrunk to the bound it passed: " << placed->GetWidth() << " x " << placed->GetHeight();
        // A bound may only shrink the board: wide limits of 2000 leave it at the layout's 0.5.
        EXPECT_LE(scale, 0.5f);
        screen->RemoveChild(placed);
        delete placed;
    }
}
