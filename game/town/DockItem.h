#pragma once

// An offer of the town's dock: a button that shows a building's next stage
// (the town screen moves the building's PreviewControl into its child
// "PreviewLayer"). The dock (DockPanel.h) lays items out, zooms one open and
// removes a bought one; the item keeps its rest and zoom places, its zoom
// (0 resting, 1 open), the building it offers and the offer's price.
//
// "DockItem" is the plain item; "DockBuilding" grows into a popup of its own
// size ("popup_width", "popup_height" properties, 100 by default) as it
// zooms, sets its animation value 0 to the zoom (the popup's children fade
// or scale with it through their layout formulas) and fills the popup from
// the price: "LabelBuy" the stars, "Target1" (coins only) or "Target2"
// (coins and a bonus tool: "textCoin", "textBonus", "imageBonus"), and hides
// "SignNote". Every popup child is optional.
//
// Update thread only.

#include "game/town/TownPrice.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class DockItem : public Opal::ButtonWidget {
public:
    DockItem();
    DockItem(const DockItem&) = default;

    KString GetTypeName() const override { return "DockItem"; }

    virtual void SetZoom(float zoom) { m_zoom = zoom; }
    virtual float GetZoom() const { return m_zoom; }
    virtual void SetIndex(int building) { m_building = building; }
    virtual int GetIndex() const { return m_building; }
    virtual void SetPrice(const TownPriceEntry& price) { m_price = price; }
    virtual TownPriceEntry GetPrice() const { return m_price; }

    // Where the dock lays the item out and where it zooms it to.
    float restX = 0.0f;
    float restY = 0.0f;
    float restWidth = 0.0f;
    float restHeight = 0.0f;
    float zoomX = 0.0f;
    float zoomY = 0.0f;

private:
    int m_building = -1;
    float m_zoom = 0.0f;
    TownPriceEntry m_price;
};

// Documents create DockItem by the name "DockItem".
static const OpalAnimation::CDisplayObjectConcreteCreator<DockItem> kDockItemCreator("DockItem", 0);

class DockBuilding : public DockItem {
public:
    DockBuilding();
    DockBuilding(const DockBuilding&) = default;

    KString GetTypeName() const override { return "DockBuilding"; }
    // The popup size from the properties, and the zoom place centred in the
    // parent (the dock).
    void Init() override;
    void SetZoom(float zoom) override;
    void SetPrice(const TownPriceEntry& price) override;

    float GetPopupWidth() const { return m_popupWidth; }
    float GetPopupHeight() const { return m_popupHeight; }

private:
    float m_popupWidth = 100.0f;
    float m_popupHeight = 100.0f;
};

// Documents create DockBuilding by the name "DockBuilding".
static const OpalAnimation::CDisplayObjectConcreteCreator<DockBuilding> kDockBuildingCreator("DockBuilding", 0);
