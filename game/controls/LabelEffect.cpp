/*
 * Shows a label letter by letter, each one popping up shortly after its neighbour. Init cuts
 * plain_text into letters and measures them, StartEffect queues their scale tweens, OnUpdate runs
 * those once the delay has passed, and Draw places the letters in the aligned text box. The tweens
 * point into m_letters, so the vector must not change while they run.
 */
#include "game/controls/LabelEffect.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/controls/AttributeNames.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/graphics/Graphics.h"

namespace {

// Sine easing, in-out, as the tweener counts them.
constexpr int kSine = 1;
constexpr int kInOut = 2;
// Seconds between the starts of neighbouring letters: the fifth, j = 4, starts at 0.2.
constexpr float kLetterStep = 0.05f;

}  // namespace

LabelEffect::LabelEffect()
{
    AddTypeName("LabelEffect");
}

// The tweener is not copied, since its tweens point at the source's letters; Init queues new ones
// for the copy.
LabelEffect::LabelEffect(const LabelEffect& other)
    : OpalAnimation::Label(other),
      m_letters(other.m_letters),
      m_elapsed(other.m_elapsed),
      m_effectDelay(other.m_effectDelay)
{}

void LabelEffect::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::Label::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "effect_delay"))
            m_effectDelay = a.AsFloat(m_effectDelay);
    });
}

void LabelEffect::Init()
{
    OpalAnimation::Label::Init();
    m_letters.clear();
    m_elapsed = 0.0f;
    Opal::Font* font = FontObject();
    const char* p = plain_text.c_str();
    float x = 0.0f;
    while (*p != '\0') {
        // A malformed byte stands for itself so the walk always advances.
        const int bytes = std::max(1, KString::charBytes(static_cast<unsigned char>(*p)));
        int taken = 0;
        // Stopping at the terminator keeps a multi-byte character cut short at the end from being
        // read past the string.
        while (taken < bytes && p[taken] != '\0')
            ++taken;
        Letter letter;
        letter.text.assign(p, static_cast<size_t>(taken));
        letter.x = x;
        if (font != nullptr) {
            letter.width = font->StringWidth(letter.text.c_str());
            letter.height = static_cast<float>(font->GetLineHeight());
        }
        x += letter.width;
        m_letters.push_back(std::move(letter));
        p += taken;
    }
    // Only now are the letters' addresses settled: push_back may move them while the vector grows.
    StartEffect();
}

void LabelEffect::StartEffect()
{
    // Drops tweens still pointing at letters from an earlier Init.
    m_tweener.Clear();
    for (size_t j = 0; j < m_letters.size(); ++j) {
        Letter& letter = m_letters[j];
        const float t = kLetterStep * static_cast<float>(j);
        letter.scaleX = 0.0f;
        letter.scaleY = 0.0f;
        // Each delay is the sum of the durations before it, so changing one means shifting the
        // next. Width peaks at t + 0.2, height at t + 0.15 before dipping to 0.8, and both settle
        // at 1 at t + 0.35.
        m_tweener.TweenTo(&letter.scaleX, 1.3f, 0.2f, kSine, kInOut, t);
        m_tweener.TweenTo(&letter.scaleX, 1.0f, 0.15f, kSine, kInOut, t + 0.2f);
        m_tweener.TweenTo(&letter.scaleY, 1.3f, 0.15f, kSine, kInOut, t);
        m_tweener.TweenTo(&letter.scaleY, 0.8f, 0.1f, kSine, kInOut, t + 0.15f);
        m_tweener.TweenTo(&letter.scaleY, 1.0f, 0.1f, kSine, kInOut, t + 0.25f);
    }
}

void LabelEffect::OnUpdate(float dt)
{
    OpalAnimation::Label::OnUpdate(dt);
    m_elapsed += dt;
    if (m_elapsed > m_effectDelay)
        m_tweener.Update(dt);
}

void LabelEffect::Draw(Opal::Graphics* graphics)
{
    Opal::Font* font = FontObject();
    if (font == nullptr || graphics == nullptr)
        return;
    graphics->SetFont(font);
    Opal::Color colour = color * GetWorldColor();
    colour.a *= graphics->color.a;
    graphics->SetColor(colour);
    const float s = text_scale;
    // Also keeps the divisions by s below away from zero.
    if (std::fabs(s) < 0.01f || s < 0.0f)
        return;
    float boxWidth = width;
    float boxHeight = height;
    // Under a scale of s the box must be measured in unscaled units: a width of 200 at 0.5 becomes
    // 400.5.
    if (std::fabs(s - 1.0f) >= 0.01f) {
        // Released with the state Render pushes around Draw.
        boxWidth = width / s + 0.5f;
        boxHeight = height / s + 0.5f;
        Opal::Transform scale;
        scale.ScaleUniform(s);
        graphics->PushTransform(scale);
    }
    const float textWidth = font->StringWidth(plain_text.c_str());
    const auto lineHeight = static_cast<float>(font->GetLineHeight());
    // 0 centres, 1 aligns to the far edge, other values to the near one. A box of 100 with text 61
    // wide gives 19.5, floored to 19.
    const float dx = std::floor(h_align == 0   ? (boxWidth - textWidth) * 0.5f
                                : h_align == 1 ? boxWidth - textWidth
                                               : 0.0f);
    const float dy = std::floor(v_align == 0   ? (boxHeight - lineHeight) * 0.5f
                                : v_align == 1 ? boxHeight - lineHeight
                                               : 0.0f);
    for (const Letter& letter : m_letters) {
        Opal::Transform t;
        // Moving the letter's centre to the origin before scaling, and back afterwards, makes it
        // grow from its middle instead of its top-left corner.
        t.Translate(-letter.width * 0.5f, -letter.height * 0.5f);
        t.RotateRad(letter.rotation);
        t.Scale(letter.scaleX, letter.scaleY);
        t.Translate(letter.width * 0.5f, letter.height * 0.5f);
        t.Translate(letter.x + dx, letter.y + dy);
        graphics->PushTransform(t);
        // Starts from the label's colour each time, so one letter's alpha does not carry over to
        // the next.
        Opal::Color letterColour = colour;
        letterColour.a *= letter.alpha;
        graphics->SetColor(letterColour);
        Opal::DrawString(*graphics, letter.text.c_str(), 0.0f, 0.0f, -1);
        graphics->PopTransform();
    }
}
