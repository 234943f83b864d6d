#pragma once

// The game's effect factory: every entry the board driver, the bonuses and
// the screens call makes its effect (timed and utility effects, fluids and
// lightning, brick movement, bonus effects, flights, explosions and debris,
// collapses, the laser, chains, bonus flashes and hints). Sounds play
// through the game's sound calls (Opal::PlaySound). RegisterGameEffects
// installs one at start-up.
//
// A flight's settings come from its creator: a scale or a time below 0
// takes the effect's own value; a flight time of 0 (or not a number), or a
// flight of a picture without one, gives no effect, so the creator runs its
// callbacks at once; a huge time is capped. (The wave flies without a
// picture: its trail shows the way.)

#include "game/effects/GfxFactory.h"

class GameGfxFactory : public GfxFactory {
public:
    void ReserveForBoard(std::size_t cells) override;

    GfxPtr Delay(float delay, GfxFunction function) override;
    GfxPtr PlaySample(const char* sound, int pitchSteps, float delay, float minimumInterval) override;
    void PlaySound(const char* sound, float minimumInterval) override;

    GfxPtr ExplodeDelay(GameMatchServices& match, GridCell cell, float delay) override;
    GfxPtr BricksRowCol(GridCell cell, int first, int last, int orientation, GameMatchServices& match,
                        MatchBoard& board) override;
    GfxPtr BricksFluid(GridCell cell, MatchBrick& brick, GameMatchServices& match, Opal::Vector2 from, Opal::Vector2 to,
                       float* startDelay) override;
    GfxPtr BricksMagnet(GridCell cell, MatchBrick& brick, float start, float end, GameMatchServices& match) override;
    GfxPtr BricksMagnetFly(MatchBrick& magnet, MatchBrick& target, GfxFunction onArrival) override;
    GfxPtr MatchLazer(GridCell cell, GameMatchServices& match, MatchBoard& board) override;
    GfxPtr DoubleBombExplode(MatchBrick& a, MatchBrick& b, GfxFunction function) override;
    GfxPtr DoubleExplode(MatchBrick& a, MatchBrick& b, GfxFunction function) override;
    GfxPtr MatchCollapse(MatchBoard& board, GameMatchServices& match, const std::vector<GridCell>& group,
                         GridCell target) override;

    GfxPtr BricksSwap(MatchBoard& board, Opal::Vector2 from, Opal::Vector2 to, MatchBrick& selected, MatchBrick& target,
                      SwapEffectMode mode) override;
    GfxPtr BricksTeleport(MatchBoard& board, GridCell from, GridCell to) override;
    GfxPtr FlyChain(MatchBrick& brick, MatchBoard& board) override;
    GfxPtr BricksExchange(MatchBrick& a, Opal::Vector2 oldA, Opal::Vector2 newA, MatchBrick& b, Opal::Vector2 oldB,
                          Opal::Vector2 newB, Opal::Vector2 half) override;
    GfxPtr BricksPath(MatchBoard& board, GridCell from, GridCell to, bool shown) override;
    GfxPtr ChangeBrick(MatchBrick& brick, int kind) override;
    GfxPtr ChangeButterfly(MatchBrick& brick, int kind) override;
    GfxPtr ExplodeSack(MatchBrick& brick) override;

    GfxPtr LightningLine(Opal::Vector2 from, Opal::Vector2 to, float drawTime, float startDelay,
                         float remaining) override;
    GfxPtr ExplodeBonus(int kind, Opal::Vector2 point) override;
    GfxPtr ExplodeBombDebris(Opal::Vector2 point, int size) override;
    GfxPtr ExplodeBamboo(Opal::Vector2 point, int wallBit) override;
    GfxPtr ExplodeGround(Opal::Vector2 point, int level, int groundFlags) override;
    GfxPtr ExplodeLocker(Opal::Vector2 point, int lockerFlag) override;
    GfxPtr ExplodeBox(Opal::Vector2 point, int boxFlag, bool bonusBrick) override;
    GfxPtr ExplodeIce(Opal::Vector2 point, int iceFlag) override;
    GfxPtr ExplodeChain(Opal::Vector2 point, int chainFlag) override;
    GfxPtr ExplodeBrickStone(Opal::Vector2 point, int kind) override;
    GfxPtr ExplodeBrick(Opal::Vector2 point, int kind, bool direct) override;
    GfxPtr ExplodeCell(Opal::Vector2 point, int cellType) override;
    GfxPtr ExplodeStatue(Opal::Vector2 point, float delay) override;
    GfxPtr ExplodeLocked(Opal::Vector2 point) override;
    GfxPtr HintsBrick(Opal::Vector2 point) override;

    GfxPtr FlyItem(const GfxFlight& flight) override;
    GfxPtr FlyCoin(const GfxFlight& flight) override;
    GfxPtr FlyBonusBrick(const GfxFlight& flight) override;
    GfxPtr FlyBonusFluid(const GfxFlight& flight) override;
    GfxPtr FlyButterfly(int kind, float wingClock, const GfxFlight& flight) override;
    GfxPtr FlyOneStar(const GfxFlight& flight) override;
    GfxPtr FlyWave(const GfxFlight& flight) override;
    GfxPtr ExposeItem(const Opal::SharedItem<Opal::Image>& image, Opal::Vector2 point, float imageScale) override;
    GfxPtr Object(Opal::ObjectLibrary& library, const KString& objectName, const KString& mutatorList,
                  Opal::Vector2 point) override;
};
