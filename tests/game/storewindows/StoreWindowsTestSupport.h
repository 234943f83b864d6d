#pragma once

// The store windows' test world: the panels' world (application, screen,
// profile sandbox) with the store windows registered, an active store over
// a store of its own whose local back end answers in 0-1 ms, a catalogue of
// coin packs, and the mutator lists the windows play (each a short wait).

#include <chrono>
#include <functional>
#include <thread>

#include "game/storewindows/RegisterStoreWindows.h"
#include "game/windows/WindowMakers.h"
#include "services/gamefront/GameStore.h"
#include "services/store/DummyStore.h"
#include "sources/opal/properties/Properties.h"
#include "tests/game/panels/PanelsTestSupport.h"
#include "tests/support/wait/StateWait.h"

namespace storewindows_test {

class StoreWindowsTest : public panels_test::PanelsTest {
protected:
    // The local back end answers after `minDelayMs`..`maxDelayMs`.
    explicit StoreWindowsTest(int minDelayMs = 0, int maxDelayMs = 1)
    {
        RegisterStoreWindows();
        Opal::Properties* properties = app->GetProperties();
        properties->SetBoolean("store_active", true);
        properties->SetInteger("CoinsPack2", 1200);
        properties->SetInteger("CoinsPack8", 1300);
        properties->SetInteger("RefillLives_Price", 900);
        properties->SetInteger("Island_Price", 5000);
        GameStore::ForgetActiveFlag();
        store.SetLocalDelay(minDelayMs, maxDelayMs);
        store.AllowLocalBackEnd(true);
        store.Initialize("");
        std::vector<KPurchaseItemDesc> packs;
        for (int pack = 1; pack <= GameStore::kPackCount; ++pack) {
            KPurchaseItemDesc desc;
            desc.SetSku(GameStore::GetProductId(pack));
            desc.SetItemType(KPurchaseItemDesc::kConsumable);
            desc.SetPriceString("$" + KString::fromInt(pack) + ".99");
            desc.SetPrice(float(pack) + 0.99f);
            packs.push_back(desc);
        }
        store.AddItemDescs(packs);
        GameStore::SetStore(&store);
        store.Update();
        for (const char* list : {"WindowStoreCoins_Activating", "WindowStoreCoins_Error", "WindowStoreCoins_Repeat",
                                 "Window_FadeIn", "Window_FadeOut", "WindowStoreBonus_ShowBonus"})
            AddWaitList(list, 0.0f);
    }
    ~StoreWindowsTest() override
    {
        GameStore::SetStore(nullptr);
        GameStore::ForgetActiveFlag();
    }

    // Steps the windows (and pumps the store) until `done`; false once the state wait runs out.
    bool StepUntil(const std::function<bool()>& done)
    {
        const auto limit = testsupport::StateDeadline();
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            Step();
            store.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Opens a window of the registered class for the dialog and shows it.
    template <class T>
    T* OpenAndShow(const char* dialogName)
    {
        auto* window = dynamic_cast<T*>(MakeWindow(dialogName, screen));
        EXPECT_NE(window, nullptr);
        if (window == nullptr || window->Open(dialogName) == nullptr)
            return nullptr;
        (void)window->Show();
        Steps(2);
        return window;
    }
    // Watches a window for its close: the result lands in `result`.
    static void Watch(WindowController* window, std::string& result, bool& closed)
    {
        window->SetOnClosed([&result, &closed](const KString& r) {
            result = r.c_str();
            closed = true;
        });
    }

    DummyStore store;
};

}  // namespace storewindows_test
