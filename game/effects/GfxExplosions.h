#pragma once

// What the player sees when a hit breaks something on the board.
// - GfxExplodeObject and its family (bamboo walls, bomb debris, boxes,
//   stones and lava, cell covers, chains, ground, ice, lockers): a library
//   display object whose parts carry the tag "gfx" is placed with its
//   middle on the cell and every part flies off on its own path, spinning,
//   growing or shrinking, slowing, falling and fading out over the last
//   0.2 s of its own life, with a faint shadow drifting down-right. The
//   picture is a copy of the library object of its name, as fresh as the
//   library makes it, taken when the effect starts from the clone pool of
//   the layer that starts it (which serves that layer's library) and given
//   back when the effect goes. Without that picture, or with no tagged part
//   in it, the effect and everything it queued (its sounds and particles)
//   is dropped without a trace.
// - GfxExplodeBrick: a brick's burst and its match sound, whose pitch climbs
//   by half a step for every break 0.1 to 1 s after the last counted one (up
//   to 4) and falls back to 0 after a pause of a second; breaks within
//   0.1 s count as one. The run is shared by every brick of the program.
// - GfxExplodeLocked, GfxExplodeStatue: only particles and sounds.
// - GfxExplodeDelay: breaks its cell (direct) when it is deleted: normally
//   when its delay has run out, at once when its layer is cleared before.
// - GfxExplodeSack: the sack around a held brick opens (its animation at
//   speed 3 to 3.3 times ten frames a second), the brick inside growing
//   back; the brick is released, and waits 0.02 s, when the effect goes.
// Sounds and particles are follow-ups (GfxPlaySample, GfxPyroSystem, a
// GfxDelay round them when they come later), started right behind the
// effect.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/system/KBlockPool.h"
#include "game/effects/ClonePool.h"
#include "game/effects/GfxBrickRef.h"
#include "game/effects/GfxFactory.h"

namespace OpalAnimation {
class DisplayObject;
}

struct ExplodePhysics {
    // Seconds (times 1.05 to 1.1 at start); each piece lives half to all of it.
    float duration = 0.5f;
    // Radians per second, and their change per second.
    float spinMin = 2.0f;
    float spinMax = 6.0f;
    float spinChange = -2.0f;
    // Scale units per second, and their change per second.
    float growthMin = 0.5f;
    float growthMax = 1.0f;
    float growthChange = -1.0f;
    // Pixels per second along the piece's direction, and their change.
    float speedMin = 150.0f;
    float speedMax = 200.0f;
    float speedChange = -200.0f;
    // Pixels per second², downwards.
    float gravity = 0.0f;
};

struct ExplodePiece {
    Opal::Vector2 velocity;
    Opal::Vector2 direction;
    float spin = 0.0f;
    float growthX = 0.0f;
    float growthY = 0.0f;
    float lifetime = 0.0f;
    // Belongs to the picture.
    OpalAnimation::DisplayObject* part = nullptr;
};

// A burst's pieces: their room comes from the block pool, as the effect's.
using ExplodePieces = std::vector<ExplodePiece, KBlockPool::Allocator<ExplodePiece>>;

class GfxExplodeObject : public GfxBase {
public:
    // Every picture name the family's bursts use.
    static const std::vector<const char*>& PictureNames();
    // Readies `copies` copies of each picture the library of the pool holds,
    // and the block pool's room for their piece lists, for a level's start.
    static void ReadyPictures(ClonePool& pool, std::size_t copies);

    // Takes the picture as it stands (may be null).
    explicit GfxExplodeObject(std::unique_ptr<OpalAnimation::DisplayObject> picture);
    // The library object `pictureName` (none for an empty name), made when
    // the effect starts, with its middle on `centre`, turned by `rotation`.
    GfxExplodeObject(std::string pictureName, Opal::Vector2 centre, float rotation = 0.0f);
    ~GfxExplodeObject() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    ExplodePhysics physics;

    const std::string& GetPictureName() const { return m_pictureName; }
    OpalAnimation::DisplayObject* GetPicture() const { return m_picture.get(); }
    const ExplodePieces& GetPieces() const { return m_pieces; }
    float GetElapsed() const { return m_elapsed; }

protected:
    // Follow-ups, in the order given; `after` > 0 wraps one in a GfxDelay.
    void QueueSound(const char* sound, float pitch = 0.0f, float after = 0.0f);
    void QueueParticles(const char* effect, float after = 0.0f);

    // Below 0 the debris waits.
    float m_elapsed = 0.0f;
    Opal::Vector2 m_centre;

private:
    void Place(GfxLayer* layer);

    std::string m_pictureName;
    float m_rotation = 0.0f;
    PooledObject m_picture;
    ExplodePieces m_pieces;
};

class GfxExplodeBamboo : public GfxExplodeObject {
public:
    GfxExplodeBamboo(Opal::Vector2 centre, float rotation);
};

class GfxExplodeBombDebris : public GfxExplodeObject {
public:
    // The radius of the firing bomb: 2 (bomb 1) to 5 (bomb 4).
    GfxExplodeBombDebris(Opal::Vector2 centre, int bombRadius);
};

class GfxExplodeBox : public GfxExplodeObject {
public:
    // `boxFlag` one of BrickFlag Box1..Box4; `bonusInside`: the boxed brick
    // is a bonus brick.
    GfxExplodeBox(Opal::Vector2 centre, int boxFlag, bool bonusInside);
};

class GfxExplodeBrickStone : public GfxExplodeObject {
public:
    GfxExplodeBrickStone(Opal::Vector2 centre, int kind);
};

class GfxExplodeCell : public GfxExplodeObject {
public:
    // The cell's level before the hit.
    GfxExplodeCell(Opal::Vector2 centre, int cellLevel);
};

class GfxExplodeChain : public GfxExplodeObject {
public:
    GfxExplodeChain(Opal::Vector2 centre, int chainFlag);
};

class GfxExplodeGround : public GfxExplodeObject {
public:
    // The ground's level before the hit (1..4) and the cell's ground flags
    // (2 a buried bonus, 4 gold, 8 lava).
    GfxExplodeGround(Opal::Vector2 centre, int level, int groundFlags);
};

class GfxExplodeIce : public GfxExplodeObject {
public:
    GfxExplodeIce(Opal::Vector2 centre, int iceFlag);
};

class GfxExplodeLocker : public GfxExplodeObject {
public:
    GfxExplodeLocker(Opal::Vector2 centre, int lockerFlag);
};

class GfxExplodeBrick : public GfxBase {
public:
    using Clock = uint32_t (*)();

    // `kind` is not used; a quiet break plays no sound.
    GfxExplodeBrick(Opal::Vector2 centre, int kind, bool quiet);

    // The pitch the next counted break would be heard at.
    static float GetPitch();
    // Milliseconds; null restores the game clock (KSysClock). Tests install
    // a fake one.
    static void SetClock(Clock clock);
    // Forgets the run: the next break starts it anew.
    static void ResetPitchRun();
};

class GfxExplodeLocked : public GfxBase {
public:
    explicit GfxExplodeLocked(Opal::Vector2 centre);
};

class GfxExplodeStatue : public GfxBase {
public:
    GfxExplodeStatue(Opal::Vector2 centre, float delay);
};

class GfxExplodeDelay : public GfxBase {
public:
    GfxExplodeDelay(GameMatchServices& match, GridCell cell, float delay);
    ~GfxExplodeDelay() override;
    int Update(float dt) override;

private:
    GameMatchServices* m_match;
    LifeWatch m_life;
    GridCell m_cell;
    float m_remaining;
};

class GfxExplodeSack : public GfxBase {
public:
    // Made before the sack is taken off the brick (it keeps its colour).
    explicit GfxExplodeSack(MatchBrick& brick);
    // Releases the brick, which then waits 0.02 s.
    ~GfxExplodeSack() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    float GetEnd() const { return m_end; }
    float GetClock() const { return m_clock; }

private:
    GfxBrickRef m_brick;
    int32_t m_colour;
    GfxImage m_front;
    GfxImage m_back;
    float m_clock = 0.0f;
    float m_end = 0.0f;
    float m_speed;
    GfxLayer* m_layer = nullptr;
};
