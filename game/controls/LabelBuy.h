#pragma once

// A price label: its own text, then a run of spaces wide enough for the
// currency icon ("currency", a library image), then the number ("number", or
// the integer application property named by "property"). The icon sits
// centred in the run of spaces of the centred text, at the text's scale
// (font_scale), so that it covers the run whatever the scale. Without an
// icon, or with a number below 1, only the own text shows. Registered as
// "LabelBuy".

#include "engine/system/SharedItem.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class LabelBuy : public OpalAnimation::Label {
public:
    LabelBuy();
    LabelBuy(const LabelBuy&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "LabelBuy"; }
    void EvaluateLayout(bool recursive) override;
    void Init() override;
    // The text the label draws.
    KString GetText() const override { return m_display; }

    void SetNumber(int number);
    int GetNumber() const { return m_number; }
    void SetCurrency(const Opal::SharedItem<Opal::Image>& icon) { m_icon = icon; }
    // The icon's centre in the label's own frame.
    float GetIconX() const { return m_iconX; }
    float GetIconY() const { return m_iconY; }

private:
    // The width of one space in whole units (at least 1), and the spaces the
    // icon covers; false without a font.
    bool SpaceRun(int& space, int& count) const;

    int m_number = 0;
    float m_iconX = 0.0f;
    float m_iconY = 0.0f;
    Opal::SharedItem<Opal::Image> m_icon;
    KString m_display;
};

// Documents create LabelBuy by the name "LabelBuy".
static const OpalAnimation::CDisplayObjectConcreteCreator<LabelBuy> kLabelBuyCreator("LabelBuy", 0);
