#pragma once

// What the coin store and the sale window share: a coin pack bought for
// real money through the game's store front, in three visible states, each
// entered by playing a mutator list of the owner screen on the dialog:
//   offer       as shown; "WindowStoreCoins_Repeat" after an error
//   activating  "WindowStoreCoins_Activating" once an order runs: every
//               button and a press outside the dialog are ignored
//   error       "WindowStoreCoins_Error" when no order could start or the
//               order ended unpurchased: a pack button buys again, any
//               other button returns to the offer
// The order is polled every 20 update ticks. A completed order grants its
// coins (GameStore::GrantPurchasedCoins: a pack already granted by the
// store's logger grants nothing more, and the window still closes as a
// success) and closes the window with an empty result.
//
// Each window class keeps its order in a holder of its own that outlives
// the window, so that only one order of that kind is watched at a time; a
// new window of the class drops the order of an old one.
//
// The update thread only.

#include "game/windows/WindowController.h"
#include "services/store/KPurchaseOrder.h"

class WindowCoinPurchase : public WindowBase {
public:
    static constexpr int kPollTicks = 20;

    // `order` is the class's holder; it is emptied here and in the destructor.
    WindowCoinPurchase(Opal::ScreenWidget* owner, WindowControllerListener* listener, KOrderRef& order);
    ~WindowCoinPurchase() override;

    void Tick() override;
    void MouseDown(int x, int y) override;
    using WindowBase::MouseDown;
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

    bool IsPurchasing() const { return m_purchasing; }
    bool HasError() const { return m_error; }

protected:
    // The pack a button buys; 0 when it buys none.
    virtual int PackOfButton(const KString& buttonName) = 0;

private:
    void Buy(int pack);
    void ShowError();

    KOrderRef& m_order;
    bool m_purchasing = false;
    bool m_error = false;
};
