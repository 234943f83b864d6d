/*
 * Offers a sale pack beside a usual one. The constructor loads the window's own library,
 * LoadDialog takes the dialog from it and fills in the fixed comparison pack, and SetSaleType
 * fills in the pack on sale. The purchase itself runs in the base class, which asks PackOfButton
 * what to buy.
 */
#include "game/storewindows/WindowSale.h"

#include "game/storewindows/StoreWindowParts.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/gamefront/GameStore.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/library/store/Library.h"

namespace {

// The sale windows' order, apart from the coin store's.
KOrderRef g_saleOrder;

}  // namespace

WindowSale::WindowSale(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowCoinPurchase(owner, listener, g_saleOrder),
      m_library(std::make_unique<Opal::Library>(owner != nullptr ? owner->GetScreenLibrary() : nullptr))
{
    AddTypeName("WindowSale");
    if (m_library->OpenRepository(kRepository))
        m_library->Load(true);
}

// Defined here, where Opal::Library is a complete type, because unique_ptr must delete it and the
// header only declares the class.
WindowSale::~WindowSale() = default;

OpalAnimation::DisplayObject* WindowSale::LoadDialog(const KString& name)
{
    // The window's own library comes first; the base class's lookup is the fallback.
    OpalAnimation::DisplayObject* dialog = m_library->GetDisplayObject(name);
    if (dialog == nullptr)
        dialog = WindowController::LoadDialog(name);
    if (dialog != nullptr) {
        if (auto* coins = dynamic_cast<OpalAnimation::Label*>(dialog->FindChild("CoinsCount")))
            coins->SetText(KString::fromInt(GameStore::GetCoinsPackCount(kComparedPack)));
        if (auto* price = dynamic_cast<OpalAnimation::Label*>(dialog->FindChild("PriceOld")))
            price->SetText(GameStore::GetCoinsPackPrice(kComparedPack));
    }
    return dialog;
}

void WindowSale::SetSaleType(int type)
{
    // Type 2 gives pack 8 and the mark "sale2"; type 5 falls back to 1, so pack 7. The type is
    // kept even without a dialog, since PackOfButton depends on it.
    m_saleType = type >= 1 && type <= 3 ? type : 1;
    Opal::Dialog* dialog = GetDialog();
    if (dialog == nullptr)
        return;
    StoreWindowParts::SetLabel(*this, "PriceNew", GameStore::GetCoinsPackPrice(GetSalePack()));
    for (int mark = 1; mark <= 3; ++mark)
        if (OpalAnimation::DisplayObject* sale = dialog->FindChild("sale" + std::to_string(mark)))
            sale->SetVisible(mark == m_saleType);
}

void WindowSale::OnShow()
{
    GameAnalytics::LogEvent("WindowSale_Open");
    WindowBase::OnShow();
}

void WindowSale::OnHide()
{
    GameAnalytics::LogEvent("WindowSale_Close");
    WindowBase::OnHide();
}

int WindowSale::PackOfButton(const KString& buttonName)
{
    return KString::compareNoCaseAscii(buttonName.c_str(), "Buy") == 0 ? GetSalePack() : 0;
}
