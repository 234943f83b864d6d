/*
 * Shows things breaking: a picture's tagged pieces fly apart, usually with sounds and particles
 * queued as follow-ups. A constructor picks the picture by kind, flag or level and sets the
 * physics; Start then places the picture and rolls each piece's motion from that physics, so
 * changes to it must come before Start. Update moves the pieces and Draw paints their shadows,
 * then the picture. The plain brick break has no pieces but shares one rising pitch among all
 * bricks. The delayed cell break and the sack act on the match or the brick and do their last step
 * in the destructor.
 */
#include "game/effects/GfxExplosions.h"

#include <algorithm>
#include <utility>

#include "engine/math/FastMath.h"
#include "engine/os/KSysClock.h"
#include "game/board/MatchBrick.h"
#include "game/colors/BrickColors.h"
#include "game/effects/GfxDrawState.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxLimits.h"
#include "game/effects/GfxRandom.h"
#include "game/effects/GfxUtility.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatchServices.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/tweener/TweenEasing.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace {

constexpr float kPi = FastMathConstants::kPi;
constexpr int kDirect = 1;
// The pieces of a picture that fly.
constexpr const char* kPieceTag = "gfx";
// Each piece fades out over the last part of its own life.
constexpr float kPieceFade = 0.2f;
// The default minimum interval of a queued sound.
constexpr float kDefaultInterval = -1.0f;

// Wraps the effect in a delay only for a positive wait; zero or less hands the same effect back,
// so callers can pass a computed wait unchecked.
GfxPtr After(float delay, GfxPtr effect)
{
    if (delay > 0.0f)
        return std::make_unique<GfxDelay>(delay, std::move(effect));
    return effect;
}

// Every descendant carrying the tag, parents before their children, in
// child order (as GetChildrenByTag lists them, without a list of its own).
template <typename Visit>
void ForEachTagged(OpalAnimation::DisplayObject& object, const KString& tag, Visit&& visit)
{
    // Only descendants are tested, not the object itself. The child count is read anew at each
    // step, so a visitor must not add or remove children.
    for (std::size_t i = 0; i < object.GetChildCount(); ++i) {
        OpalAnimation::DisplayObject* child = object.GetChildAt(i);
        if (child == nullptr)
            continue;
        if (child->HasTag(tag))
            visit(child);
        // Goes down into tagged children too, so a piece nested in another is visited on its own.
        // The visitor is passed on as an lvalue, not forwarded, because it is used again for the
        // next child.
        ForEachTagged(*child, tag, visit);
    }
}

}  // namespace

// --- GfxExplodeObject -----------------------------------------------------------------

GfxExplodeObject::GfxExplodeObject(std::unique_ptr<OpalAnimation::DisplayObject> picture)
    : m_picture(std::move(picture))
{}

const std::vector<const char*>& GfxExplodeObject::PictureNames()
{
    // Built once, at the first call. It has to cover each name the picture functions further down
    // can return, since ReadyPictures prepares only what is listed here.
    static const std::vector<const char*> names = {
        "gfx_bamboo",  "gfx_bomb1", "gfx_bomb2",   "gfx_bomb3",   "gfx_bomb4",  "gfx_box1",   "gfx_box2",
        "gfx_cell1",   "gfx_cell2", "gfx_cell3",   "gfx_chain1",  "gfx_chain2", "gfx_ground", "gfx_frozen1",
        "gfx_frozen2", "gfx_lava",  "gfx_locker1", "gfx_locker2", "gfx_stone"};
    return names;
}

GfxExplodeObject::GfxExplodeObject(std::string pictureName, Opal::Vector2 centre, float rotation)
    : m_centre(centre), m_pictureName(std::move(pictureName)), m_rotation(rotation)
{}

GfxExplodeObject::~GfxExplodeObject()
{
    // The pieces hold plain pointers into the picture's tree, so they go before the picture that
    // owns those parts.
    m_pieces.clear();
    m_picture.reset();
}

void GfxExplodeObject::ReadyPictures(ClonePool& pool, std::size_t copies)
{
    const KString tag(kPieceTag);
    for (const char* name : PictureNames()) {
        if (!pool.Ready(name, copies))
            continue;
        // One copy is taken just to count its pieces; the holder lets it go at the end of this
        // round of the loop.
        PooledObject picture = pool.Take(name);
        if (!picture)
            continue;
        std::size_t pieces = 0;
        ForEachTagged(*picture.get(), tag, [&](OpalAnimation::DisplayObject*) { ++pieces; });
        // The same size that m_pieces.reserve(count) asks for in Start: one block for all pieces
        // of a picture, and as many blocks as there are copies.
        if (pieces > 0)
            KBlockPool::reserve(pieces * sizeof(ExplodePiece), copies);
    }
}

void GfxExplodeObject::QueueSound(const char* sound, float pitch, float after)
{
    AddFollowUp(After(after, std::make_unique<GfxPlaySample>(sound, pitch, 0.0f, kDefaultInterval)));
}

void GfxExplodeObject::QueueParticles(const char* effect, float after)
{
    // Reads m_centre, which the base constructor has set by the time a derived constructor's body
    // queues anything.
    AddFollowUp(After(after, std::make_unique<GfxPyroSystem>(effect, m_centre.x, m_centre.y)));
}

void GfxExplodeObject::Place(GfxLayer* layer)
{
    // A picture handed to the constructor is kept as it is. An empty name, which the picture
    // functions return for values they don't know, leaves the effect without a picture.
    if (m_picture || m_pictureName.empty() || !layer)
        return;
    m_picture = layer->GetClonePool().Take(m_pictureName.c_str());
    if (!m_picture)
        return;
    // The position is that of the picture's corner, so half the size is taken off: a 60 by 40
    // picture centred on (100, 100) goes to (70, 80).
    const Opal::Vector2 half(m_picture->GetWidth() * 0.5f, m_picture->GetHeight() * 0.5f);
    m_picture->SetPosition(m_centre - half, true);
    if (m_rotation != 0.0f)
        m_picture->SetRotation(m_rotation);
}

bool GfxExplodeObject::Start(GfxLayer* layer)
{
    Place(layer);
    // Changes the stored duration in place, here rather than later, because the piece lifetimes
    // below are shares of it. A duration of 0.6 becomes 0.63 to 0.66 s.
    physics.duration = GfxLimits::Seconds(physics.duration * GfxRandRange(1.05f, 1.1f));
    if (!m_picture)
        return false;
    const KString tag(kPieceTag);
    // Counted in a pass of its own so that the list is reserved once and does not grow while it is
    // filled.
    std::size_t count = 0;
    ForEachTagged(*m_picture.get(), tag, [&](OpalAnimation::DisplayObject*) { ++count; });
    const Opal::Vector2 middle(m_picture->GetWidth() * 0.5f, m_picture->GetHeight() * 0.5f);
    m_pieces.clear();
    m_pieces.reserve(count);
    ForEachTagged(*m_picture.get(), tag, [&](OpalAnimation::DisplayObject* part) {
        ExplodePiece p;
        p.part = part;
        // Half to all of the duration, so no piece outlives the effect: with 0.64 s a piece lives
        // 0.32 to 0.64 s.
        p.lifetime = GfxRandRange(0.5f, 1.0f) * physics.duration;
        const Opal::Vector2 partMiddle =
            part->GetPosition(false) + Opal::Vector2(part->GetWidth() * 0.5f, part->GetHeight() * 0.5f);
        // Points from the picture's middle out through the piece's middle, then turned a random
        // amount either way so that the burst looks uneven.
        p.direction = (partMiddle - middle).Normalized().Rotated(GfxRandRange(-1.5f, 1.5f));
        p.velocity = p.direction * GfxRandRange(physics.speedMin, physics.speedMax);
        p.spin = GfxRandRange(physics.spinMin, physics.spinMax) * GfxRandSign();
        p.growthX = GfxRandRange(physics.growthMin, physics.growthMax);
        p.growthY = GfxRandRange(physics.growthMin, physics.growthMax);
        m_pieces.push_back(p);
    });
    // A picture without tagged pieces counts as a failed start, just like a missing picture.
    return !m_pieces.empty();
}

int GfxExplodeObject::Update(float dt)
{
    // The clock may start below zero, as for level 1 ground. Until it reaches zero the pieces rest
    // and Draw shows nothing.
    m_elapsed += dt;
    if (m_elapsed < 0.0f)
        return kRunning;
    if (m_elapsed >= physics.duration)
        return kFinished;
    for (ExplodePiece& p : m_pieces) {
        OpalAnimation::DisplayObject* part = p.part;
        part->SetRotation(part->GetRotation() + p.spin * dt);
        part->SetPosition(part->GetPosition(false) + p.velocity * dt, false);
        part->SetScaleX(part->GetScaleX() + p.growthX * dt);
        part->SetScaleY(part->GetScaleY() + p.growthY * dt);
        // A piece that lives 0.5 s is opaque up to 0.3 s, half faded at 0.4 s and gone at 0.5 s.
        // Pieces past their life stay in the list until the effect ends, so the alpha is held at
        // zero.
        if (m_elapsed >= p.lifetime - kPieceFade)
            part->SetAlpha(std::max(0.0f, (p.lifetime - m_elapsed) / kPieceFade));
        // The rates change after the move, so this step used the old values and the new ones count
        // from the next update.
        p.spin += physics.spinChange * dt;
        // speedChange works along the piece's first direction, and a negative one brakes it;
        // gravity is added to y alone.
        p.velocity.y += p.direction.y * physics.speedChange * dt + physics.gravity * dt;
        p.velocity.x += p.direction.x * physics.speedChange * dt;
        p.growthX += physics.growthChange * dt;
        p.growthY += physics.growthChange * dt;
    }
    return kRunning;
}

void GfxExplodeObject::Draw(Opal::Graphics* graphics)
{
    if (!graphics || !m_picture || m_elapsed < 0.0f)
        return;
    // Each live piece casts a dark, faint copy of itself that drifts 15 px
    // down and right over its life.
    graphics->PushTransform(m_picture->GetWorldTransform());
    for (const ExplodePiece& p : m_pieces) {
        // Also keeps the division below sound: the clock is at least zero here, so a piece that
        // passes has a lifetime above zero and f stays below 1.
        if (m_elapsed >= p.lifetime)
            continue;
        OpalAnimation::DisplayObject* part = p.part;
        const float f = m_elapsed / p.lifetime;
        const Opal::PointF position = part->GetPosition(false);
        // The shadow is drawn with the piece itself, so its alpha, shade and place are kept and
        // put back before the picture is rendered.
        const float alpha = part->GetAlpha();
        const float shade = part->GetShade();
        // The shadow swells and fades along half a sine: nothing at the start, 0.2 at half life
        // with an offset of 7.5 px, and next to nothing at the end.
        part->SetAlpha(0.2f * FastSin(kPi * f));
        part->SetShade(0.2f);
        part->SetPosition(position + Opal::Vector2(15.0f * f, 15.0f * f), false);
        part->Render(graphics);
        part->SetAlpha(alpha);
        part->SetShade(shade);
        part->SetPosition(position, false);
    }
    graphics->PopTransform();
    // Rendered last, so that the pieces cover the shadows.
    m_picture->Render(graphics);
}

// --- the family -----------------------------------------------------------------------

namespace {

// Radius 2 gives gfx_bomb1 and radius 5 gives gfx_bomb4; other radii give an empty name and so no
// picture.
std::string BombDebrisPicture(int radius)
{
    return radius >= 2 && radius <= 5 ? "gfx_bomb" + std::to_string(radius - 1) : std::string();
}

std::string BoxPicture(int flag)
{
    if (flag == BrickFlag::Box1)
        return "gfx_box1";
    if (flag == BrickFlag::Box2 || flag == BrickFlag::Box3 || flag == BrickFlag::Box4)
        return "gfx_box2";
    return {};
}

std::string StonePicture(int kind)
{
    if (kind == BrickKind::Stone1)
        return "gfx_locker1";
    if (IsStatueKind(kind))
        return "gfx_locker2";
    // Needs the stone kinds to be numbered in one run from Stone1 to Stone4. Stone1 and statues
    // have already returned above.
    if (kind > BrickKind::Stone1 && kind <= BrickKind::Stone4)
        return "gfx_stone";
    if (kind == BrickKind::Lava)
        return "gfx_lava";
    return {};
}

// The name is one below the level: level 2 shows gfx_cell1, level 4 gfx_cell3. Level 1 and lower
// have no picture.
std::string CellPicture(int level)
{
    return level >= 2 && level <= 4 ? "gfx_cell" + std::to_string(level - 1) : std::string();
}

std::string ChainPicture(int flag)
{
    return flag == BrickFlag::Chain1 ? "gfx_chain1" : flag == BrickFlag::Chain2 ? "gfx_chain2" : "";
}

// Bits of the ground flags, tested with a mask, so both can be set at once.
constexpr int kGroundBonus = 2;
constexpr int kGroundLava = 8;

std::string GroundPicture(int level, int flags)
{
    // Lava wins over the level: level 4 with the lava bit shows gfx_lava, not gfx_locker1.
    if (flags & kGroundLava)
        return "gfx_lava";
    switch (level) {
    case 1: return "gfx_ground";
    case 2:
    case 3: return "gfx_locker2";
    case 4: return "gfx_locker1";
    default: return {};
    }
}

std::string IcePicture(int flag)
{
    return flag == BrickFlag::Ice1 ? "gfx_frozen1" : flag == BrickFlag::Ice2 ? "gfx_frozen2" : "";
}

std::string LockerPicture(int flag)
{
    return flag == BrickFlag::Locker1 ? "gfx_locker1" : flag == BrickFlag::Locker2 ? "gfx_locker2" : "";
}

}  // namespace

GfxExplodeBamboo::GfxExplodeBamboo(Opal::Vector2 centre, float rotation)
    : GfxExplodeObject("gfx_bamboo", centre, rotation)
{
    physics.duration = 0.6f;
    physics.spinMin = 10.0f;
    physics.spinMax = 15.0f;
    physics.spinChange = -10.0f;
    physics.growthMin = 0.3f;
    physics.growthMax = 0.5f;
    physics.speedMin = 100.0f;
    physics.speedMax = 130.0f;
    // Brakes without turning a piece back: over the longest life of 0.66 s it takes off 66, and
    // the slowest piece starts at 100.
    physics.speedChange = -100.0f;
}

GfxExplodeBombDebris::GfxExplodeBombDebris(Opal::Vector2 centre, int bombRadius)
    : GfxExplodeObject(BombDebrisPicture(bombRadius), centre)
{
    physics.duration = 0.7f;
    physics.spinMin = 5.0f;
    physics.spinMax = 8.0f;
    // An empty range, so the pieces start out with no growth at all.
    physics.growthMin = 0.0f;
    physics.growthMax = 0.0f;
    physics.speedMin = 80.0f;
    physics.speedMax = 120.0f;
}

GfxExplodeBox::GfxExplodeBox(Opal::Vector2 centre, int boxFlag, bool bonusInside)
    : GfxExplodeObject(BoxPicture(boxFlag), centre)
{
    QueueParticles("cell_clouds");
    // The pitch is shifted by 2 up or down at random, so that several boxes breaking don't sound
    // alike.
    QueueSound("BOARD_BREAK_BOX", 2.0f * GfxRandSign());
    QueueParticles("brick_explode");
    if (boxFlag == BrickFlag::Box1 && bonusInside) {
        // -m_elapsed is the time until the pieces start to fly, which keeps the bonus in step with
        // the burst; After() drops the wait if it is zero.
        QueueSound("BOARD_UNLOCKED_BONUS", 0.0f, -m_elapsed);
        QueueParticles("coin_flash", -m_elapsed);
    }
}

GfxExplodeBrickStone::GfxExplodeBrickStone(Opal::Vector2 centre, int kind)
    : GfxExplodeObject(StonePicture(kind), centre)
{
    physics.duration = 0.7f;
    physics.speedMin = 100.0f;
    physics.speedMax = 200.0f;
    physics.gravity = 400.0f;
    // Queued for any kind, even one that has neither a picture nor a sound.
    QueueParticles("cell_clouds");
    QueueParticles("brick_explode");
    // Follows the same grouping as StonePicture, so a new stone kind has to be added in both
    // places.
    if (kind == BrickKind::Stone1 || IsStatueKind(kind))
        QueueSound("BOARD_BREAK_BRICK_STONE", 2.0f * GfxRandSign());
    else if (kind > BrickKind::Stone1 && kind <= BrickKind::Stone4)
        QueueSound("BOARD_BREAK_BRICK_BELT");
    else if (kind == BrickKind::Lava)
        QueueSound("BOARD_BREAK_BRICK_LAVA");
}

GfxExplodeCell::GfxExplodeCell(Opal::Vector2 centre, int cellLevel) : GfxExplodeObject(CellPicture(cellLevel), centre)
{
    physics.speedMin = 100.0f;
    physics.speedMax = 200.0f;
    // Level 1 has no picture either, so such a cell queues nothing.
    if (cellLevel > 1) {
        QueueParticles("cell_clouds");
        QueueSound("BOARD_BREAK_CELL");
    }
}

GfxExplodeChain::GfxExplodeChain(Opal::Vector2 centre, int chainFlag)
    : GfxExplodeObject(ChainPicture(chainFlag), centre)
{
    physics.duration = 0.6f;
    physics.spinMin = 14.0f;
    physics.spinMax = 18.0f;
    physics.spinChange = -20.0f;
    physics.growthMin = 0.0f;
    physics.growthMax = 0.0f;
    physics.speedMin = 180.0f;
    physics.speedMax = 220.0f;
    QueueSound("BOARD_BREAK_CHAIN", GfxRandSign());
    QueueParticles("brick_explode");
}

GfxExplodeGround::GfxExplodeGround(Opal::Vector2 centre, int level, int groundFlags)
    : GfxExplodeObject(GroundPicture(level, groundFlags), centre)
{
    physics.duration = 0.6f;
    physics.speedMin = 100.0f;
    physics.speedMax = 200.0f;
    physics.gravity = 800.0f;
    // Replaces only what differs for level 4; the lowest speed of 100 stays.
    if (level == 4) {
        physics.duration = 0.8f;
        physics.speedMax = 250.0f;
        physics.gravity = 500.0f;
    }
    const bool lava = (groundFlags & kGroundLava) != 0;
    const char* burst = lava ? "BOARD_BREAK_LAVA_CELL" : "BOARD_BREAK_GROUND";
    if (level == 1) {
        // The ground cracks first and bursts half a second later.
        QueueSound("BOARD_BREAK_GROUND_CRACK");
        QueueSound(burst, 0.0f, 0.5f);
        // Holds the pieces back for half a second, which comes on top of the duration: the effect
        // lasts 0.5 s plus 0.63 to 0.66 s. It must be set before the lines below, which turn it
        // into the wait of their follow-ups.
        m_elapsed = -0.5f;
    } else if (lava) {
        QueueSound("BOARD_BREAK_LAVA_CELL");
    } else {
        QueueSound(level == 4 ? "BOARD_BREAK_GROUND3" : "BOARD_BREAK_GROUND2");
    }
    if (lava)
        QueueParticles("brick_explode");
    // With level 1 the wait is 0.5 s, so the bonus sound and flash come with the burst and not
    // with the crack.
    if (level == 1 && (groundFlags & kGroundBonus)) {
        QueueSound("BOARD_UNLOCKED_BONUS", 0.0f, -m_elapsed);
        QueueParticles("coin_flash", -m_elapsed);
    }
    // The clouds wait for the burst at level 1; the other levels leave the clock as it was.
    QueueParticles("cell_clouds", -m_elapsed);
}

GfxExplodeIce::GfxExplodeIce(Opal::Vector2 centre, int iceFlag) : GfxExplodeObject(IcePicture(iceFlag), centre)
{
    physics.duration = 0.6f;
    physics.spinMin = 5.0f;
    physics.spinMax = 8.0f;
    physics.spinChange = -10.0f;
    // Negative growth shrinks the pieces as they fly: at -0.6 a piece has lost 0.3 of its scale
    // after half a second, leaving growthChange aside.
    physics.growthMin = -1.0f;
    physics.growthMax = -0.6f;
    physics.speedMin = 100.0f;
    physics.speedMax = 150.0f;
    physics.speedChange = -100.0f;
    physics.gravity = 400.0f;
    if (iceFlag == BrickFlag::Ice1)
        QueueSound("BOARD_BREAK_ICE1");
    else if (iceFlag == BrickFlag::Ice2)
        QueueSound("BOARD_BREAK_ICE2");
}

GfxExplodeLocker::GfxExplodeLocker(Opal::Vector2 centre, int lockerFlag)
    : GfxExplodeObject(LockerPicture(lockerFlag), centre)
{
    physics.duration = 0.6f;
    physics.speedMin = 100.0f;
    physics.speedMax = 200.0f;
    physics.gravity = 400.0f;
    if (lockerFlag == BrickFlag::Locker1)
        QueueSound("BOARD_BREAK_LOCKER1");
    else if (lockerFlag == BrickFlag::Locker2)
        QueueSound("BOARD_BREAK_LOCKER2");
    // Queued for any flag, while the picture and the sound need Locker1 or Locker2.
    QueueParticles("locker_explode");
}

// --- GfxExplodeBrick ------------------------------------------------------------------

namespace {

// The run of brick breaks, shared by every brick for the whole program.
struct PitchRun {
    // False until the first break, when last holds no real time yet. That break then measures a
    // gap of zero and plays at pitch 0.
    bool started = false;
    uint32_t last = 0;
    float pitch = 0.0f;
};

// Plain variables without a lock, so bricks that break must be made on one thread.
PitchRun g_pitchRun;
// Null means the system clock is used.
GfxExplodeBrick::Clock g_brickClock = nullptr;

constexpr uint32_t kSameBurst = 100;
constexpr uint32_t kRunPause = 1000;
constexpr float kPitchStep = 0.5f;
// Reached after eight steps of 0.5; later breaks in the same run stay there.
constexpr float kTopPitch = 4.0f;

}  // namespace

// Each brick advances the shared run as it is made. With breaks at times 0, 50, 150 and 400 the
// pitches are 0, 0, 0.5 and 1: the second is within 100 of the first and belongs to the same
// burst. A break at 1500 comes 1100 after the last step, so the run starts again at 0.
GfxExplodeBrick::GfxExplodeBrick(Opal::Vector2 centre, int /*kind*/, bool quiet)
{
    AddFollowUp(std::make_unique<GfxPyroSystem>("brick_explode", centre.x, centre.y));
    const uint32_t now = g_brickClock ? g_brickClock() : KSysClock::getTime();
    PitchRun& run = g_pitchRun;
    if (!run.started) {
        run.started = true;
        run.last = now;
    }
    // Unsigned: a clock that stepped back gives a huge gap, which ends the run.
    const uint32_t gap = now - run.last;
    // A gap of up to 100 falls through both branches and leaves last alone, so a burst is measured
    // from its first brick and a stream of quick breaks still climbs.
    if (gap >= kRunPause) {
        run.pitch = 0.0f;
        run.last = now;
    } else if (gap > kSameBurst) {
        run.last = now;
        if (run.pitch < kTopPitch)
            run.pitch += kPitchStep;
    }
    // A quiet brick skips only its sound; it has already moved the run on for the bricks after it.
    if (!quiet)
        AddFollowUp(std::make_unique<GfxPlaySample>("BOARD_MATCH_SIMPLE", run.pitch, 0.0f, kDefaultInterval));
}

float GfxExplodeBrick::GetPitch()
{
    return g_pitchRun.pitch;
}

// Null goes back to the system clock. The run still remembers a time from the former clock, so
// call ResetPitchRun along with a change.
void GfxExplodeBrick::SetClock(Clock clock)
{
    g_brickClock = clock;
}

void GfxExplodeBrick::ResetPitchRun()
{
    // The next break starts a new run at pitch 0, however soon it comes. The chosen clock is kept.
    g_pitchRun = PitchRun();
}

// --- GfxExplodeLocked, GfxExplodeStatue -----------------------------------------------

GfxExplodeLocked::GfxExplodeLocked(Opal::Vector2 centre)
{
    AddFollowUp(std::make_unique<GfxPlaySample>("BOARD_UNLOCKED_AREA", 0.0f, 0.0f, kDefaultInterval));
    AddFollowUp(std::make_unique<GfxPyroSystem>("locker_unlocked", centre.x, centre.y));
}

GfxExplodeStatue::GfxExplodeStatue(Opal::Vector2 centre, float delay)
{
    // Limited once, before both uses, so that the particles and the sound get the same wait.
    delay = GfxLimits::Seconds(delay);
    AddFollowUp(After(delay, std::make_unique<GfxPyroSystem>("statue_explode", centre.x, centre.y)));
    AddFollowUp(After(delay, std::make_unique<GfxPlaySample>("BOARD_EXPLODE_STATUES", 0.0f, 0.0f, kDefaultInterval)));
}

// --- GfxExplodeDelay ------------------------------------------------------------------

GfxExplodeDelay::GfxExplodeDelay(GameMatchServices& match, GridCell cell, float delay)
    : m_match(&match), m_life(match.GetLife()), m_cell(cell), m_remaining(GfxLimits::Seconds(delay))
{}

// The cell is broken here and not in Update, so it happens once, however the effect ends. With the
// match gone the pointer is not touched.
GfxExplodeDelay::~GfxExplodeDelay()
{
    if (m_life.IsAlive())
        m_match->BreakCell(m_cell, kDirect);
}

int GfxExplodeDelay::Update(float dt)
{
    m_remaining -= dt;
    // Also ends early when the match is gone, since there is nothing left to break. A delay of
    // zero is over at the first update.
    return m_remaining <= 0.0f || !m_life.IsAlive() ? kFinished : kRunning;
}

// --- GfxExplodeSack -------------------------------------------------------------------

GfxExplodeSack::GfxExplodeSack(MatchBrick& brick)
    : m_brick(brick), m_colour(brick.GetSack()), m_speed(3.0f * GfxRandRange(1.0f, 1.1f))
{
    // Held from here to the destructor, so the board leaves the brick alone even before Start.
    m_brick.Hold();
}

GfxExplodeSack::~GfxExplodeSack()
{
    // Released first, then delayed for 0.02 s; both do nothing if the brick's board is gone.
    m_brick.Release();
    if (MatchBrick* b = m_brick.Get())
        b->Delay(0.02f);
}

bool GfxExplodeSack::Start(GfxLayer* layer)
{
    m_layer = layer;
    if (!layer)
        return false;
    m_front = layer->GetImage("BRICK_SACK_ANIM_FRONT");
    m_back = layer->GetImage("BRICK_SACK_ANIM_BACK");
    // The running time comes from the front image alone, in tenths: a total of 12 gives an end of
    // 1.2, and Draw multiplies the clock by 10 to get back to image time.
    if (Opal::Image* front = m_front.Get())
        m_end = GfxLimits::Seconds(float(front->GetAnimInfo().totalDuration) / 10.0f);
    // Fails without a front image or with an empty animation. The back image may be missing, as
    // Draw skips an image that is null.
    if (m_end <= 0.0f)
        return false;
    if (const MatchBrick* b = m_brick.Get()) {
        const Opal::Vector2 p = b->GetPosition(true);
        AddFollowUp(std::make_unique<GfxPyroSystem>("sack_explode", p.x, p.y));
    }
    layer->GetFactory().PlaySound("BOARD_BREAK_SACK", 0.1f);
    return true;
}

int GfxExplodeSack::Update(float dt)
{
    // The clock runs 3 to 3.3 times as fast as real time, so an end of 1.2 is reached in about
    // 0.36 to 0.4 s.
    m_clock += m_speed * dt;
    return m_clock > m_end || m_brick.IsGone() ? kFinished : kRunning;
}

void GfxExplodeSack::Draw(Opal::Graphics* graphics)
{
    const MatchBrick* b = m_brick.Get();
    if (!graphics || !b || m_end <= 0.0f)
        return;
    const int time = int(m_clock * 10.0f);
    const Opal::Vector2 p = b->GetPosition(false);
    // Full for the first 70 percent, then down in a straight line: with an end of 1.2 the fade
    // starts at 0.84, is half at 1.02 and reaches zero at 1.2.
    const float fade = m_clock >= 0.7f * m_end ? 1.0f - (m_clock - 0.7f * m_end) / (0.3f * m_end) : 1.0f;
    // The scale eases in and changes mostly towards the end, while the alpha eases out, so the
    // brick shows early.
    const float brickScale = Tween::Cubic::In(m_clock, 0.8f, 1.0f, m_end);
    const float brickAlpha = Tween::Cubic::Out(m_clock, 0.0f, 1.0f, m_end);
    const GfxDrawState saved(*graphics);
    // The colour is replaced below, so the alpha that was set before is read here and multiplied
    // into the sack and the brick.
    const float alpha = saved.SavedAlpha();
    graphics->SetColorizeImages(true);
    auto sack = [&](Opal::Image* image) {
        if (!image)
            return;
        const Opal::RectD r = image->GetAnimCelRect(time);
        graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, fade * alpha));
        // Lives only for this one image, so the sack's colours are off again before the brick is
        // drawn.
        const GfxColorMatrixScope colours(*graphics, GetBrickColors(m_colour));
        graphics->DrawImageRect(image, p.x, p.y, Opal::RectF(float(r.x), float(r.y), float(r.width), float(r.height)),
                                true);
    };
    // Back, brick, front: this order makes the brick appear to sit inside the sack.
    sack(m_back.Get());
    m_brick.Draw(m_layer, graphics, p, 0.0f, brickScale, brickScale, brickAlpha * alpha);
    sack(m_front.Get());
}
