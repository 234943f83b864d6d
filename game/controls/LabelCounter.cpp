/*
 * Keeps the number last asked for in m_count apart from m_shown, the value on display. SetCount
 * sets m_shown directly or starts a tween on it, OnUpdate advances the tween, and WriteShown puts
 * the formatted result into the base label.
 */
#include "game/controls/LabelCounter.h"

#include <cstdlib>

#include "engine/system/StringUtils.h"
#include "game/controls/AttributeNames.h"

LabelCounter::LabelCounter()
{
    AddTypeName("LabelCounter");
}

// m_tweener is left out because its tweens point at the source's m_shown.
LabelCounter::LabelCounter(const LabelCounter& other)
    : OpalAnimation::Label(other),
      m_count(other.m_count),
      m_shown(other.m_shown),
      m_countTime(other.m_countTime),
      m_postfix(other.m_postfix),
      m_prefix(other.m_prefix)
{}

void LabelCounter::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::Label::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "count_time"))
            m_countTime = a.AsFloat(m_countTime);
        else if (NameIs(name, "text_prefix"))
            m_prefix = a.GetValue();
        else if (NameIs(name, "text_postfix"))
            m_postfix = a.GetValue();
        else if (NameIs(name, "count"))
            SetCount(a.AsInt(0), false);
    });
}

void LabelCounter::WriteShown()
{
    // Straight into the label: the count keeps the target while it runs.
    OpalAnimation::Label::SetText(
        Opal::FormatString("%s%d%s", m_prefix.c_str(), static_cast<int>(m_shown), m_postfix.c_str()).c_str());
}

void LabelCounter::SetCount(int value, bool animated)
{
    if (animated && value != m_count) {
        // Dropping the running tween first keeps two tweens from writing m_shown; the new one
        // starts from the value on display.
        m_tweener.RemoveTween(&m_shown);
        m_tweener.TweenTo(&m_shown, static_cast<float>(value), m_countTime, 0, 0, 0.0f);
    } else {
        m_tweener.RemoveTween(&m_shown);
        m_shown = static_cast<float>(value);
        WriteShown();
    }
    m_count = value;
}

void LabelCounter::SetText(const KString& value)
{
    OpalAnimation::Label::SetText(value);
    // strtol stops at the first character that is no digit: "12 coins" gives 12, and text without
    // a leading number gives 0.
    m_count = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
    m_shown = static_cast<float>(m_count);
}

void LabelCounter::OnUpdate(float dt)
{
    OpalAnimation::Label::OnUpdate(dt);
    if (m_tweener.Update(dt))
        WriteShown();
}
