/*
 * Emits bubbles at the bottom middle of the object and lets them rise, sway and fade. OnUpdate
 * advances the fades, then moves and removes bubbles, and spawns new ones last; Draw only reads
 * the result. The tweener works on the address of each bubble's alpha, so bubbles are held by
 * pointer and stay put when the list grows, and a tween must end before its bubble is reused or
 * freed.
 */
#include "game/controls/BubbleEmitter.h"

#include <cmath>
#include <utility>

#include "engine/math/FastMath.h"
#include "engine/math/Random.h"
#include "game/controls/AttributeNames.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace {

constexpr int kLinear = 0;
constexpr int kIn = 0;
constexpr int kAdditive = 1;

}  // namespace

BubbleEmitter::BubbleEmitter()
{
    AddTypeName("BubbleEmitter");
}

BubbleEmitter::BubbleEmitter(const BubbleEmitter& other)
    : OpalAnimation::DisplayObject(other),
      m_bubbleAge(other.m_bubbleAge),
      m_bubbleScale(other.m_bubbleScale),
      m_bubbleEmission(other.m_bubbleEmission),
      m_carry(other.m_carry),
      m_image(other.m_image)
{}

BubbleEmitter::~BubbleEmitter()
{
    ClearBubbles();
}

void BubbleEmitter::OnCloned(const DisplayObject* source)
{
    OpalAnimation::DisplayObject::OnCloned(source);
    // The copy's own lists only: the source keeps its bubbles.
    m_tweener.Clear();
    m_bubbles.clear();
}

void BubbleEmitter::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    KString imageName;
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "image"))
            imageName = a.GetValue();
        else if (NameIs(name, "bubble_scale"))
            m_bubbleScale = a.AsFloat(m_bubbleScale);
        else if (NameIs(name, "bubble_age"))
            m_bubbleAge = a.AsFloat(m_bubbleAge);
        else if (NameIs(name, "bubble_emission"))
            m_bubbleEmission = a.AsFloat(m_bubbleEmission);
    });
    // Without an image name the image set earlier stays in place.
    if (library != nullptr && !imageName.empty())
        m_image = library->GetImage(imageName);
}

void BubbleEmitter::Init()
{
    OpalAnimation::DisplayObject::Init();
    // A random starting fraction keeps emitters with equal rates from releasing their bubbles in
    // step.
    m_carry = Opal::RandFloat(1.0f);
}

void BubbleEmitter::SpawnBubbles(float x, float y, int count)
{
    for (int i = 0; i < count; ++i) {
        const float sign = Opal::RandSign();
        const float factor = 1.0f + sign * Opal::RandRange(0.1f, 0.2f);
        std::unique_ptr<Bubble> bubble;
        // Bubbles retired by RemoveAt are used up before new ones are allocated. They are reset
        // first, so no age or speed carries over.
        if (!m_spare.empty()) {
            bubble = std::move(m_spare.back());
            m_spare.pop_back();
            *bubble = Bubble();
        } else {
            bubble = std::make_unique<Bubble>();
        }
        // Target and position start equal, so the first update finds no distance left and picks a
        // sway target.
        bubble->x = bubble->originX = bubble->targetX = x;
        bubble->y = y;
        bubble->size = m_bubbleScale * factor;
        bubble->rise = (Opal::RandFloat(20.0f) + 50.0f) * bubble->size;
        bubble->phase = Opal::RandRange(0.0f, 3.14f);
        // While this fade-in runs, OnUpdate neither removes the bubble for zero alpha nor starts
        // its fade-out.
        m_tweener.TweenTo(&bubble->alpha, 1.0f, 0.5f, kLinear, kIn, 0.0f);
        m_bubbles.push_back(std::move(bubble));
    }
}

void BubbleEmitter::RemoveAt(size_t index)
{
    // A bubble can leave through the top in mid-fade; a tween left behind would go on changing the
    // alpha of its next use.
    m_tweener.RemoveTween(&m_bubbles[index]->alpha);
    m_spare.push_back(std::move(m_bubbles[index]));
    m_bubbles.erase(m_bubbles.begin() + static_cast<std::ptrdiff_t>(index));
}

void BubbleEmitter::ClearBubbles()
{
    m_tweener.Clear();
    m_bubbles.clear();
    m_spare.clear();
}

void BubbleEmitter::OnUpdate(float dt)
{
    OpalAnimation::DisplayObject::OnUpdate(dt);
    m_tweener.Update(dt);
    const float height = GetHeight();
    // The index advances only when a bubble stays, because a removal moves the next one into the
    // same place.
    for (size_t i = 0; i < m_bubbles.size();) {
        Bubble& b = *m_bubbles[i];
        b.age += dt;
        const float d = b.targetX - b.x;
        // Close to its target the bubble gets a new one, 15 to 20 times its size to either side of
        // where it started. The pull below still uses the old distance for this update.
        if (std::fabs(d) < 4.0f) {
            const float reach = Opal::RandRange(15.0f, 20.0f);
            b.targetX = b.originX + reach * Opal::RandSign() * b.size;
        }
        // The rise value is an acceleration: at 60, a bubble climbs at 60 units per second after
        // one second.
        b.speedY += b.rise * dt;
        b.speedX += b.size * d * 2.0f * dt;
        b.y -= b.speedY * dt;
        b.x += b.speedX * dt;
        b.phase += 10.0f * dt;
        const bool fading = m_tweener.IsTweening(&b.alpha);
        // Without a height there is no top edge to cross, and bubbles end only by fading out.
        if ((height > 0.0f && b.y < 0.0f) || (b.alpha == 0.0f && !fading)) {
            RemoveAt(i);
            continue;
        }
        // An age limit of 0 or less turns the fade-out off.
        if (m_bubbleAge > 0.0f && b.age > m_bubbleAge && !fading)
            m_tweener.TweenTo(&b.alpha, 0.0f, 0.2f, kLinear, kIn, 0.0f);
        ++i;
    }
    // The carry keeps fractions between frames: at 4 per second, dt 0.1 and a carry of 0.7, the
    // sum is 1.1 before the random extra of up to a tenth of the rate, so one bubble appears and
    // about 0.1 is kept.
    const float n = dt * m_bubbleEmission + m_carry + Opal::RandFloat(0.1f) * m_bubbleEmission * dt;
    const auto k = static_cast<int>(n);
    m_carry = n - static_cast<float>(k);
    SpawnBubbles(GetWidth() / 2.0f, height, k);
}

void BubbleEmitter::Draw(Opal::Graphics* graphics)
{
    if (graphics == nullptr || m_image.Get() == nullptr)
        return;
    graphics->SetColorizeImages(true);
    graphics->SetDrawMode(kAdditive);
    const Opal::Color c = GetWorldColor();
    for (const auto& bubble : m_bubbles) {
        graphics->SetColor(Opal::Color(c.r, c.g, c.b, bubble->alpha * 0.5f * c.a));
        // Width grows as height shrinks, by up to a tenth of the size: at size 1 and sine 1 the
        // scales are 1.1 and 0.9.
        const float w = FastSinPrecise(bubble->phase) * bubble->size * 0.1f;
        Opal::Transform t;
        t.Scale(bubble->size + w, bubble->size - w);
        t.Translate(bubble->x, bubble->y);
        graphics->DrawImageTransformed(m_image.Get(), t, 0.0f, 0.0f, true);
    }
}
