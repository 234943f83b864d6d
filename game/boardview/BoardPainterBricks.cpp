// The bricks' part of the board painter: overlays (lockers, boxes) and
// bodies (ice backing, picture or sack, chains, ice) with the fall stretch,
// the landing sway, the push, the hit flash and the hint shake.

#include <cmath>

#include "engine/math/FastMath.h"
#include "engine/math/Transform.h"
#include "game/board/MatchBoard.h"
#include "game/boardview/BoardPainter.h"
#include "game/boardview/ButterflyDrawing.h"
#include "game/kinds/BrickKinds.h"
#include "sources/opal/graphics/Image.h"

namespace {

constexpr float kPi = FastMathConstants::kPi;

float SignOf(float v)
{
    return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f;
}

// The flash's swell: 0.15 x sin(4 pi t) while it runs, else 0.
float FlashSwell(const MatchBrick& brick, const BrickMotion& m)
{
    if (!(brick.GetAnimations() & BrickAnim::Flash) || m.flashTime <= 0.0f)
        return 0.0f;
    return 0.15f * FastSin(4.0f * kPi * m.flashTime);
}

}  // namespace

void BoardPainter::DrawBricks(Opal::Graphics& g, int layer)
{
    PreparedBricks& prepared = m_prepared;
    prepared.ready.fill(false);
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const BoardCell& cell = m_board.GetBoardCell(c, r);
            if (cell.cell.GetLevel() < 1 || Covered(cell))
                continue;
            // The layer is picked by the flags before the draw state is
            // worked out: most bricks have nothing on the overlay layer.
            const MatchBrick& b = *cell.brick;
            const int32_t flags = b.GetFlags();
            if (layer == 1 && !(flags & (BrickFlag::Boxes | BrickFlag::Lockers)))
                continue;
            if (layer == 0 && ((flags & (BrickFlag::Boxes | BrickFlag::Lockers)) || b.GetKind(true) == 0))
                continue;
            const BrickDrawState d = b.GetDrawState();
            if (!d.visible)
                continue;
            // A body at rest at its own size, with nothing on it, of a kind
            // whose picture the pass has prepared, is queued without the
            // transforms DrawBrickWith works out for it: with no motion they
            // are the identity and the body's offset is zero.
            if (layer == 0 && d.alpha == 1.0f && d.scaleX == 1.0f && d.scaleY == 1.0f && b.GetAnimations() == 0 &&
                !(flags & (BrickFlag::Chains | BrickFlag::Ices)) && b.GetSack() == 0) {
                const int32_t kind = b.GetKind(true);
                if (kind > 0 && size_t(kind) < prepared.ready.size() && prepared.ready[size_t(kind)]) {
                    const Opal::Vector2 at = d.position + Opal::Vector2();
                    prepared.queue.Add(g, prepared.images[size_t(kind)], at.x, at.y);
                    continue;
                }
            }
            if (d.alpha != 1.0f) {
                // Queued bodies are drawn in the colour of their flush.
                prepared.queue.Flush(g);
                const Opal::Color saved = g.color;
                Opal::Color faded = saved;
                faded.a *= d.alpha;
                g.SetColor(faded);
                DrawBrickWith(g, b, d.position, 0.0f, d.scaleX, d.scaleY, layer, Look(c, r).box1, &prepared);
                prepared.queue.Flush(g);
                g.SetColor(saved);
            } else {
                DrawBrickWith(g, b, d.position, 0.0f, d.scaleX, d.scaleY, layer, Look(c, r).box1, &prepared);
            }
        }
    }
    prepared.queue.Flush(g);
}

void BoardPainter::DrawBrickWith(Opal::Graphics& g, const MatchBrick& brick, Opal::Vector2 position, float angle,
                                 float scaleX, float scaleY, int layer, Opal::Image* box1,
                                 PreparedBricks* prepared) const
{
    const int32_t flags = brick.GetFlags();
    const int32_t anims = brick.GetAnimations();
    const BrickMotion m = brick.GetMotion();
    const int box = GetBoxLevel(flags);
    const int locker = GetLockerLevel(flags);
    const int ice = GetFrozenLevel(flags);

    // The body's own motion, about the brick's centre.
    Opal::Transform local;
    Opal::Vector2 displacement;
    if ((anims & BrickAnim::Push) && m.pushTime > 0.0f && box == 0 && locker == 0 && ice == 0) {
        const float f = m.pushTime / 0.45f;
        const float out = 80.0f * f * (1.0f - f);
        displacement = m.pushDirection * out;
        const float w = 0.4f * FastSinPrecise(3.0f * kPi * f);
        if (displacement.x != 0.0f && displacement.y != 0.0f)
            local.Skew(w * m.pushDirection.x * SignOf(displacement.y), w * m.pushDirection.y * SignOf(displacement.x));
        else if (displacement.x == 0.0f)
            local.Scale(1.0f, 1.0f - f * (1.0f - f));
        else
            local.Scale(1.0f - f * (1.0f - f), 1.0f);
    }
    if (anims & BrickAnim::Bounce)
        local.RotateRadFast(FastSin(kPi * m.bounceProgress) * 0.06f * m.fallX);
    const float swell = FlashSwell(brick, m);
    if ((box > 0 || locker > 0) && swell != 0.0f) {
        scaleX += swell;
        scaleY += swell;
    }
    // A brick at its own size keeps an untouched placing: the body's motion
    // then needs no product with it.
    Opal::Transform placing;
    if (scaleX != 1.0f || scaleY != 1.0f)
        placing.Scale(scaleX, scaleY);
    if (angle != 0.0f)
        placing.RotateRadFast(angle);

    if (layer != 0) {
        auto overlay = [&](Opal::Image* image) {
            if (image)
                g.DrawImageTransformed(image, placing, position.x, position.y, true);
        };
        if (locker > 0) {
            overlay(locker == 2 ? m_pictures.locker2 : m_pictures.locker1);
        } else if (box > 0) {
            overlay(box1);
            if (box >= 2)
                overlay(m_pictures.boxTop[size_t(box)]);
            else if (flags & BrickFlag::Bonus)
                overlay(m_pictures.bow);
        }
    }
    if (layer > 0 || box > 0 || locker > 0 || brick.GetKind(true) == 0)
        return;
    if ((anims & BrickAnim::Shake) && m.shakeTime > 0.0f)
        displacement += m.shakeOffset;
    // Most bricks have neither motion nor swell: their body's transform is
    // the placing itself.
    if (local.IsIdentity() && swell == 0.0f) {
        DrawBrickBody(g, brick, position, placing, placing, displacement, prepared);
        return;
    }
    Opal::Transform body = local * placing;
    if (swell != 0.0f)
        body.Scale(scaleX + swell, scaleY + swell);
    DrawBrickBody(g, brick, position, body, placing, displacement, prepared);
}

void BoardPainter::DrawBrickBody(Opal::Graphics& g, const MatchBrick& brick, Opal::Vector2 position,
                                 const Opal::Transform& local, const Opal::Transform& placing,
                                 Opal::Vector2 displacement, PreparedBricks* prepared) const
{
    const int32_t flags = brick.GetFlags();
    // Before anything is drawn other than a queued body.
    auto flush = [&] {
        if (prepared != nullptr)
            prepared->queue.Flush(g);
    };
    auto onPlace = [&](Opal::Image* image) {
        if (image) {
            flush();
            g.DrawImageTransformed(image, placing, position.x, position.y, true);
        }
    };
    if (GetFrozenLevel(flags) == 1)
        onPlace(m_pictures.iceBacking);
    const Opal::Vector2 at = position + displacement;
    const int32_t kind = brick.GetKind(true);
    const float clock = brick.GetMotion().renderTime;
    if (brick.GetSack() > 0 && brick.GetSack() < int32_t(m_pictures.sack.size())) {
        if (Opal::Image* sack = m_pictures.sack[size_t(brick.GetSack())]) {
            flush();
            g.DrawImageTransformed(sack, local, at.x, at.y, true);
        }
    } else if (IsButterflyKind(kind)) {
        const size_t i = size_t(kind - BrickKind::ButterflyFirst);
        const ButterflyPictures pictures{m_pictures.butterflyBody[i], m_pictures.butterflyWing[i],
                                         m_pictures.butterflyShadow[i]};
        flush();
        DrawButterfly(g, pictures, brick.GetWings(), local, at);
    } else if (kind > 0 && kind < int32_t(m_pictures.brick.size())) {
        if (Opal::Image* image = m_pictures.brick[size_t(kind)]) {
            // An animated picture shows the cel of its clock in hundredths.
            if (image->GetCelCount() > 1) {
                flush();
                const Opal::RectD cel = image->GetAnimCelRect(int(clock * 100.0f));
                const Opal::RectF source(float(cel.x), float(cel.y), float(cel.width), float(cel.height));
                g.DrawImageTransformedRect(image, local, source, at.x, at.y, true);
            } else if (prepared != nullptr) {
                Opal::PreparedImage& quad = prepared->images[size_t(kind)];
                if (!prepared->ready[size_t(kind)]) {
                    quad = g.PrepareImage(image, true);
                    prepared->ready[size_t(kind)] = true;
                }
                prepared->queue.Add(g, quad, local, at.x, at.y);
            } else {
                flush();
                g.DrawImageTransformed(image, local, at.x, at.y, true);
            }
        }
    }
    if (flags & BrickFlag::Chain2)
        onPlace(m_pictures.chain2);
    if (flags & BrickFlag::Chain1)
        onPlace(m_pictures.chain1);
    if (flags & BrickFlag::Ice2)
        onPlace(m_pictures.ice2);
    else if (flags & BrickFlag::Ice1)
        onPlace(m_pictures.ice1);
}

void BoardPainter::PaintBrick(Opal::Graphics& g, const MatchBrick& brick, Opal::Vector2 position, float angle,
                              float scaleX, float scaleY, int layer) const
{
    DrawBrickWith(g, brick, position, angle, scaleX, scaleY, layer, nullptr, nullptr);
}
