#pragma once

// A brick's body as an object of its own, for effects that carry a brick's
// look away from its cell (a collapse drawing a group into one cell, a
// butterfly flying off): a copy keeps animating after the brick has moved
// on. The board itself draws bricks from their state (BoardPainter), with
// the same rules; these objects draw the same way.
// - MatchBrickRendererImage: the kind's brick picture, animated pictures by
//   their clock in hundredths (standing still while the brick is frozen).
// - MatchBrickRendererButterfly: the three butterfly pictures and the wings
//   (ButterflyWings): its mode is wings.requestedMode (1 trapped, 2
//   flutter, 3 flying).
// Pictures come from a BoardImageSource, which must outlive the renderer;
// the brick, when given, must too (an effect watches its life).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/math/Transform.h"
#include "engine/system/KBlockPool.h"
#include "game/board/ButterflyWings.h"
#include "game/boardview/ButterflyDrawing.h"

class BoardImageSource;
class MatchBrick;

namespace Opal {
class Graphics;
class Image;
}  // namespace Opal

class MatchBrickRenderer {
public:
    MatchBrickRenderer(const MatchBrick* brick, BoardImageSource* images) : m_brick(brick), m_images(images) {}
    virtual ~MatchBrickRenderer() = default;

    // Copies are made for effects in the middle of play (a collapse holds
    // one per brick): their storage is reused from the block pool.
    static void* operator new(std::size_t size) { return KBlockPool::allocate(size); }
    static void operator delete(void* block, std::size_t size) { KBlockPool::release(block, size); }

    virtual std::unique_ptr<MatchBrickRenderer> Clone() const = 0;
    virtual void SetKind(int32_t kind) = 0;
    virtual void Update(float dt) = 0;
    // Through `t`, centred at (x, y).
    virtual void Draw(Opal::Graphics& g, const Opal::Transform& t, float x, float y) = 0;
    virtual void SetTime(float time) = 0;
    virtual float GetTime() const = 0;

    // Forgets the brick: the copy runs on by itself.
    void Detach() { m_brick = nullptr; }

protected:
    const MatchBrick* m_brick;
    BoardImageSource* m_images;
};

class MatchBrickRendererImage : public MatchBrickRenderer {
public:
    // The clock starts at a random point within 10 s (the application's
    // generator) so that neighbours run out of step.
    MatchBrickRendererImage(const MatchBrick* brick, BoardImageSource* images);

    std::unique_ptr<MatchBrickRenderer> Clone() const override;
    void SetKind(int32_t kind) override;
    void Update(float dt) override;
    void Draw(Opal::Graphics& g, const Opal::Transform& t, float x, float y) override;
    void SetTime(float time) override { m_time = time; }
    float GetTime() const override { return m_time; }
    bool IsAnimated() const { return m_animated; }

private:
    bool m_animated = false;
    float m_time;
    Opal::Image* m_image = nullptr;
};

class MatchBrickRendererButterfly : public MatchBrickRenderer {
public:
    // Wings of their own (a brick's, when given).
    MatchBrickRendererButterfly(const MatchBrick* brick, BoardImageSource* images);

    std::unique_ptr<MatchBrickRenderer> Clone() const override;
    // Kinds 10..18 take the pictures of their colour; other kinds keep the
    // old ones. The wings start calm with new base values.
    void SetKind(int32_t kind) override;
    void Update(float dt) override;
    void Draw(Opal::Graphics& g, const Opal::Transform& t, float x, float y) override;
    void SetTime(float time) override { wings.SetClock(time); }
    float GetTime() const override { return wings.GetClock(); }
    const ButterflyPictures& GetPictures() const { return m_pictures; }

    ButterflyWings wings;

private:
    ButterflyPictures m_pictures;
};

// A copy of the brick's look as it is now: the butterfly renderer for a
// butterfly kind (with the brick's wings), the image renderer with the
// brick's clock otherwise. It does not follow the brick afterwards.
std::unique_ptr<MatchBrickRenderer> CopyBrickLook(const MatchBrick& brick, BoardImageSource& images);

// Tells `images` to expect every picture a copy of a brick's look can ask
// for (each brick kind's, a butterfly's three), so that a source keeping what
// it finds has room for them all before play, not at the first copy.
void ExpectBrickLooks(BoardImageSource& images);
