/*
 * Builds brick looks that live apart from the board, as a picture with a clock or as a butterfly
 * with its own wings. SetKind fetches the pictures, Update advances the clock or wings, and Draw
 * only reads them. CopyBrickLook runs these steps on a brick's present state and then drops the
 * brick, while ExpectBrickLooks names the same pictures to the source beforehand.
 */
#include "game/boardview/MatchBrickRenderer.h"

#include "game/board/BoardImageNames.h"
#include "game/board/MatchBrick.h"
#include "game/boardview/BoardImageSource.h"
#include "game/kinds/BrickKinds.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppRandom.h"

// --- image ------------------------------------------------------------------------------

MatchBrickRendererImage::MatchBrickRendererImage(const MatchBrick* brick, BoardImageSource* images)
    : MatchBrickRenderer(brick, images), m_time(Opal::OpalRandFloat(10.0f))
{}

std::unique_ptr<MatchBrickRenderer> MatchBrickRendererImage::Clone() const
{
    // The copy has its own clock but shares the brick and picture source pointers, so a clone of
    // an attached renderer still depends on that brick.
    return std::make_unique<MatchBrickRendererImage>(*this);
}

void MatchBrickRendererImage::SetKind(int32_t kind)
{
    m_animated = false;
    // Cleared first, so a kind without a picture draws nothing instead of the previous one.
    m_image = nullptr;
    if (kind != BrickKind::None && m_images) {
        const std::string name = BrickImageName(kind);
        m_image = name.empty() ? nullptr : m_images->GetImage(name);
    }
    m_animated = m_image && m_image->GetCelCount() > 1;
}

void MatchBrickRendererImage::Update(float dt)
{
    // A frozen brick's picture stands still.
    if (!m_brick || GetFrozenLevel(m_brick->GetFlags()) == 0)
        m_time += dt;
}

void MatchBrickRendererImage::Draw(Opal::Graphics& g, const Opal::Transform& t, float x, float y)
{
    if (!m_image)
        return;
    Opal::RectF source(0.0f, 0.0f, float(m_image->GetWidth()), float(m_image->GetHeight()));
    if (m_animated) {
        // The clock is in seconds and the cel is asked for in hundredths: 1.25 s gives 125.
        const Opal::RectD cel = m_image->GetAnimCelRect(int(m_time * 100.0f));
        source = Opal::RectF(float(cel.x), float(cel.y), float(cel.width), float(cel.height));
    }
    g.DrawImageTransformedRect(m_image, t, source, x, y, true);
}

// --- butterfly --------------------------------------------------------------------------

MatchBrickRendererButterfly::MatchBrickRendererButterfly(const MatchBrick* brick, BoardImageSource* images)
    : MatchBrickRenderer(brick, images), wings(brick ? brick->GetWings() : ButterflyWings(uint32_t(Opal::OpalRand())))
{}

std::unique_ptr<MatchBrickRenderer> MatchBrickRendererButterfly::Clone() const
{
    return std::make_unique<MatchBrickRendererButterfly>(*this);
}

void MatchBrickRendererButterfly::SetKind(int32_t kind)
{
    if (IsButterflyKind(kind) && m_images) {
        const ButterflyImageNames names = GetButterflyImageNames(kind);
        m_pictures = {m_images->GetImage(names.body), m_images->GetImage(names.wing), m_images->GetImage(names.shadow)};
    }
    // This discards the wings' present state, so a caller that wants to keep it must put it back
    // after SetKind.
    wings.Reset();
}

void MatchBrickRendererButterfly::Update(float dt)
{
    // A detached butterfly counts as not moving, since there is no brick whose state could say
    // otherwise.
    const bool moving = m_brick && m_brick->GetState() != BrickState::Settled && !m_brick->IsHeld();
    wings.Update(dt, moving);
}

void MatchBrickRendererButterfly::Draw(Opal::Graphics& g, const Opal::Transform& t, float x, float y)
{
    DrawButterfly(g, m_pictures, wings, t, {x, y});
}

std::unique_ptr<MatchBrickRenderer> CopyBrickLook(const MatchBrick& brick, BoardImageSource& images)
{
    const int32_t kind = brick.GetKind(true);
    if (IsButterflyKind(kind)) {
        auto r = std::make_unique<MatchBrickRendererButterfly>(&brick, &images);
        const ButterflyWings state = brick.GetWings();
        r->SetKind(kind);
        // Must follow SetKind, whose reset would otherwise replace the brick's beat and make the
        // copy jump.
        r->wings = state;
        r->Detach();
        return r;
    }
    auto r = std::make_unique<MatchBrickRendererImage>(&brick, &images);
    r->SetKind(kind);
    // Replaces the random start from the constructor, so the copy goes on from the cel the brick
    // was showing.
    r->SetTime(brick.GetMotion().renderTime);
    r->Detach();
    return r;
}

void ExpectBrickLooks(BoardImageSource& images)
{
    // Both ends are included. The choice between butterfly and plain kinds must match
    // CopyBrickLook, or a copy would ask for names not announced here.
    for (int32_t kind = BrickKind::ColourFirst; kind <= BrickKind::SackLast; ++kind) {
        if (IsButterflyKind(kind)) {
            const ButterflyImageNames names = GetButterflyImageNames(kind);
            images.Expect(names.body);
            images.Expect(names.wing);
            images.Expect(names.shadow);
        } else {
            images.Expect(BrickImageName(kind));
        }
    }
}
