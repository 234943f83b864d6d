#pragma once

// A label that counts to a new value: "%s%d%s" of "text_prefix", the shown
// value truncated toward zero and "text_postfix". SetCount(value, true)
// tweens the shown value linearly over "count_time" seconds (0.25 by
// default); a plain SetText resets the count to the text's number without
// counting. Keys are read in document order, so "count" uses the prefix and
// postfix read before it. Writes nothing when a layout is saved. Registered
// as "LabelCounter".

#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/Animation/tweener/ValueTweener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class LabelCounter : public OpalAnimation::Label {
public:
    LabelCounter();
    // Every field; the copy's tweener starts empty.
    LabelCounter(const LabelCounter& other);

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "LabelCounter"; }
    void SetText(const KString& value) override;

    void SetCount(int value, bool animated);
    int GetCount() const { return m_count; }
    float GetShown() const { return m_shown; }
    void SetCountTime(float seconds) { m_countTime = seconds; }
    void SetPrefix(const KString& prefix) { m_prefix = prefix; }
    void SetPostfix(const KString& postfix) { m_postfix = postfix; }

private:
    void WriteShown();

    int m_count = 0;
    float m_shown = 0.0f;
    float m_countTime = 0.25f;
    ValueTweener m_tweener;
    KString m_postfix;
    KString m_prefix;
};

// Documents create LabelCounter by the name "LabelCounter".
static const OpalAnimation::CDisplayObjectConcreteCreator<LabelCounter> kLabelCounterCreator("LabelCounter", 0);
