/*
 * Presents one town offer as a button that can open into a popup. Init reads the popup's size and
 * centres its open place in the parent. SetZoom then blends the item's size between the rest size,
 * which the dock stores in the item, and the popup size. SetPrice keeps the price in the base
 * class and fills in whichever popup children exist, taking texts and images from the screen's
 * library or else the application's.
 */
#include "game/town/DockItem.h"

#include <cmath>

#include "engine/system/VeltraAssert.h"
#include "game/bonuses/BonusNames.h"
#include "game/controls/LabelBuy.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

void SetLabel(OpalAnimation::DisplayObject* parent, const char* name, const KString& text)
{
    if (parent == nullptr)
        return;
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(parent->FindChild(name)))
        label->SetText(text);
}

void SetShown(OpalAnimation::DisplayObject* object, bool shown)
{
    if (object != nullptr)
        object->SetVisible(shown);
}

Opal::Library* ApplicationLibrary()
{
    return dynamic_cast<Opal::Library*>(Opal::GetAppObjectLibrary());
}

// The library of the screen the item is on (the town's, which holds the bonus
// icons and the offers' texts), else the application's.
Opal::Library* ScreenOrApplicationLibrary(OpalAnimation::DisplayObject* item)
{
    if (auto* screen = dynamic_cast<Opal::ScreenWidget*>(item->FindParentOfType("ScreenWidget")))
        if (Opal::Library* library = screen->GetScreenLibrary())
            return library;
    return ApplicationLibrary();
}

}  // namespace

DockItem::DockItem() : Opal::ButtonWidget("")
{
    AddTypeName("DockItem");
}

DockBuilding::DockBuilding()
{
    // The DockItem constructor has run by now and added its own name, so DockPanel's search for
    // "DockItem" children can find this type too.
    AddTypeName("DockBuilding");
}

void DockBuilding::Init()
{
    DockItem::Init();
    Opal::Properties* properties = GetProperties();
    // The current size is passed as the fallback, so a missing property leaves the default of 100.
    m_popupWidth = static_cast<float>(properties->GetIntegerOr("popup_width", static_cast<int>(m_popupWidth)));
    m_popupHeight = static_cast<float>(properties->GetIntegerOr("popup_height", static_cast<int>(m_popupHeight)));
    if (OpalAnimation::DisplayObject* parent = GetParent()) {
        // Centred by the popup's size rather than the resting one: a parent 800 wide and a popup
        // 300 wide give 400 - 150 = 250.
        zoomX = std::floor(parent->GetWidth() / 2.0f - m_popupWidth / 2.0f);
        zoomY = std::floor(parent->GetHeight() / 2.0f - m_popupHeight / 2.0f);
    }
}

void DockBuilding::SetZoom(float zoom)
{
    DockItem::SetZoom(zoom);
    // Zoom 0 gives the rest size and 1 the popup size; a rest width of 60 and a popup width of 100
    // give 80 at zoom 0.5.
    SetWidth((m_popupWidth - restWidth) * zoom + restWidth);
    SetHeight((m_popupHeight - restHeight) * zoom + restHeight);
    (void)SetAnimationValue(0, zoom);
    // Comes last, so that the children's layout formulas see the new size and animation value.
    EvaluateLayout(true);
}

void DockBuilding::SetPrice(const TownPriceEntry& price)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a dock item is used on the update thread only");
    DockItem::SetPrice(price);
    if (auto* buy = dynamic_cast<LabelBuy*>(FindChildOfType("LabelBuy")))
        buy->SetNumber(price.stars);
    OpalAnimation::DisplayObject* coinsOnly = FindChild("Target1");
    OpalAnimation::DisplayObject* withTool = FindChild("Target2");
    const int kind = BrickKindFromBonusName(price.bonusTool.c_str());
    const KString coins = KString::fromInt(price.bonusCoins);
    // An unknown tool name or a count below 1 leaves only coins to show, in "Target1".
    if (kind < 1 || price.bonusCount < 1) {
        SetShown(withTool, false);
        SetShown(coinsOnly, true);
        SetLabel(coinsOnly, "textCoin", coins);
    } else {
        SetShown(coinsOnly, false);
        SetShown(withTool, true);
        SetLabel(withTool, "textCoin", coins);
        Opal::Library* library = ScreenOrApplicationLibrary(this);
        KString count = KString::fromInt(price.bonusCount);
        // A single tool shows the library's text instead of the number 1; without a library the
        // label is empty.
        if (price.bonusCount == 1) {
            count.clear();
            if (library != nullptr)
                (void)library->GetString("bonus_label", count);
        }
        SetLabel(withTool, "textBonus", count);
        auto* image =
            withTool != nullptr ? dynamic_cast<OpalAnimation::Sprite*>(withTool->FindChild("imageBonus")) : nullptr;
        if (image != nullptr && library != nullptr)
            image->SetImage(GetBonusImageByName(price.bonusTool.c_str(), *library), false);
    }
    SetShown(FindChild("SignNote"), false);
}
