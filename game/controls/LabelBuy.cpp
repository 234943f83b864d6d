#include "game/controls/LabelBuy.h"

#include <cmath>
#include <string>

#include "engine/system/StringUtils.h"
#include "game/controls/AttributeNames.h"
#include "game/controls/ClampedInt.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/LayoutServices.h"

LabelBuy::LabelBuy()
{
    AddTypeName("LabelBuy");
}

void LabelBuy::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::Label::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "number")) {
            m_number = a.AsInt(0);
        } else if (NameIs(name, "property")) {
            Opal::Properties* properties = Opal::GetAppProperties();
            m_number = properties != nullptr ? properties->GetIntegerOr(a.GetValue(), 0) : 0;
        } else if (NameIs(name, "currency")) {
            m_icon = library != nullptr ? library->GetImage(a.GetValue()) : Opal::SharedItem<Opal::Image>();
        }
    });
    m_display = text;
}

void LabelBuy::Init()
{
    OpalAnimation::Label::Init();
    SetNumber(m_number);
}

bool LabelBuy::SpaceRun(int& space, int& count) const
{
    Opal::Font* f = font.Get();
    if (f == nullptr || !m_icon)
        return false;
    space = ClampedInt(f->CharWidth(' '));
    if (space <= 0)
        space = 1;
    count = m_icon->GetWidth() / space;
    return true;
}

void LabelBuy::SetNumber(int number)
{
    m_display = text;
    m_number = number;
    int space = 0;
    int count = 0;
    if (number < 1 || !m_icon)
        return;
    if (!SpaceRun(space, count))
        count = 0;
    m_display = text + KString(std::string(static_cast<std::size_t>(count + 1), ' ').c_str()) +
                KString(Opal::FormatString("%d", number).c_str());
    EvaluateLayout(false);
}

void LabelBuy::EvaluateLayout(bool recursive)
{
    OpalAnimation::Label::EvaluateLayout(recursive);
    int space = 0;
    int count = 0;
    if (m_number < 1 || !SpaceRun(space, count))
        return;
    // The text is drawn at the label's text scale (font_scale, or less when
    // it must fit): its widths, and the icon that fills its run of spaces,
    // shrink or grow with it around the label's centre.
    const float s = GetTextScale();
    const float full = s * font->StringWidth(m_display.c_str());
    const float own = s * font->StringWidth(text.c_str());
    const float run = s * static_cast<float>((count + 1) * space);
    m_iconX = std::floor((width - full) / 2.0f + own + run / 2.0f);
    m_iconY = std::floor(height / 2.0f - s);
}

void LabelBuy::Draw(Opal::Graphics* graphics)
{
    // The label leaves its text scale on the transform: the icon is placed
    // in the label's own frame and scaled as the text is.
    graphics->PushState();
    OpalAnimation::Label::Draw(graphics);
    graphics->PopState();
    if (m_number < 1 || !m_icon)
        return;
    const float s = GetTextScale();
    if (std::fabs(s - 1.0f) < 0.01f)
        graphics->DrawImage(m_icon.Get(), m_iconX, m_iconY, true);
    else
        graphics->DrawImageScaled(m_icon.Get(), m_iconX, m_iconY, s, s, true);
}
