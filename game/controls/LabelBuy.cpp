#include "game/controls/LabelBuy.h"

#include <cmath>
#include <string>

#include "engine/system/StringUtils.h"
#include "game/controls/AttributeNames.h"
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
    space = static_cast<int>(f->CharWidth(' '));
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
    const float full = font->StringWidth(m_display.c_str());
    const float own = font->StringWidth(text.c_str());
    m_iconX = std::floor((width - full) / 2.0f + own + static_cast<float>((count + 1) * space) / 2.0f);
    m_iconY = std::floor(height / 2.0f - 1.0f);
}

void LabelBuy::Draw(Opal::Graphics* graphics)
{
    OpalAnimation::Label::Draw(graphics);
    if (m_number >= 1 && m_icon)
        graphics->DrawImage(m_icon.Get(), m_iconX, m_iconY, true);
}
