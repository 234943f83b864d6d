// Stress of the purchase store with its local test back end answering after
// 0 to 2 ms: purchases, consumption, refreshes and restores in random order
// while the logic thread pumps Update, reads every item and saves the list.
// Run under ThreadSanitizer and AddressSanitizer with --gtest_repeat.

#include "services/store/DummyStore.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>

#include "sources/opal/buffer/Buffer.h"
#include "tests/services/store/StoreDoubles.h"
#include "tests/support/log/LogCapture.h"

namespace {

using storetest::Desc;
using storetest::PumpUntil;

// Grants each purchased consumable the way the game's store front does
// (consume it at once), and counts every result per order.
class GrantingListener : public KPurchaseStoreListener {
public:
    explicit GrantingListener(KPurchaseStore& store) : m_store(store) {}

    void OnPurchaseSuccess(const KOrderRef& order) override
    {
        ++results[order.get()];
        if (order->GetItemDesc()->IsConsumable())
            ++consumablesBought;
        Grant();
    }
    void OnPurchaseFailed(const KOrderRef& order) override { ++results[order.get()]; }
    void OnUpdate(const KItemList&) override
    {
        ++updates;
        Grant();
    }

    void Grant()
    {
        for (const KItemRef& item : m_store.GetAllItems())
            if (item->IsConsumable() && item->IsPurchased()) {
                item->Consume();
                ++grants;
            }
    }

    std::map<const KPurchaseOrder*, int> results;
    int consumablesBought = 0;
    int grants = 0;
    std::size_t updates = 0;

private:
    KPurchaseStore& m_store;
};

// Reads every field of every item, as windows and the state file do.
void ReadEverything(KPurchaseStore& store)
{
    std::size_t bytes = 0;
    for (const KItemRef& item : store.GetAllItems())
        bytes += item->GetName().size() + item->GetPriceString().size() + item->GetDescription().size() +
                 item->GetCurrencyCode().size() + static_cast<std::size_t>(item->GetPrice() + item->GetCount());
    Opal::Buffer saved;
    ASSERT_TRUE(KPurchaseItemDesc::ListToJSON(&saved, store.GetAllItems()));
    EXPECT_GT(saved.GetDataSize() + static_cast<int>(bytes), 0);
}

TEST(DummyStoreStress, EveryOrderEndsOnceAndEveryPurchaseIsGrantedOnce)
{
    testsupport::LogCapture log;
    DummyStore store;
    store.AllowLocalBackEnd(true);
    store.SetLocalDelay(0, 2);
    store.Initialize("key");
    // Lines of earlier tests may be flushed into this log when it opens.
    const int charged = log.count("nothing is charged");
    EXPECT_GE(charged, 1);
    store.AddItemDescs({Desc("coins1", true), Desc("coins2", true), Desc("coins3", true), Desc("sword", false),
                        Desc("shield", false)});
    GrantingListener listener(store);
    store.AddListener(&listener);
    const char* skus[] = {"coins1", "COINS2", "coins3", "sword", "Shield", "unknown"};

    std::mt19937 random(std::random_device{}());
    std::vector<KOrderRef> orders;
    for (int step = 0; step < 150; ++step) {
        const char* sku = skus[random() % 6];
        switch (random() % 8) {
        case 0:
        case 1:
        case 2:
            if (KOrderRef order = store.Purchase(sku))
                orders.push_back(order);
            break;
        case 3: listener.Grant(); break;
        case 4: store.Refresh(); break;
        case 5: store.RestorePurchases(); break;
        case 6: {
            // Renamed on this thread while a clerk may write the same item.
            const bool pack = KString::compareNoCaseAscii(KString(sku).substr(0, 5).c_str(), "coins") == 0;
            store.AddItem(sku, "Item " + std::to_string(step), pack);
            break;
        }
        default: ReadEverything(store); break;
        }
        store.Update();
        if (random() % 4 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500));
    }
    // Every order ends and its result reaches the listener, so the hold never
    // stayed on.
    ASSERT_TRUE(PumpUntil(store, [&] {
        for (const KOrderRef& order : orders)
            if (order->IsPending() || listener.results.count(order.get()) == 0)
                return false;
        return true;
    })) << "an order never ended";
    const std::size_t updates = listener.updates;
    store.Refresh();
    ASSERT_TRUE(PumpUntil(store, [&] { return listener.updates > updates; })) << "the hold stayed on";
    for (const KOrderRef& order : orders) {
        EXPECT_TRUE(order->IsPurchased());
        EXPECT_EQ(listener.results[order.get()], 1) << order->GetItemDesc()->GetSku();
    }
    for (const auto& [order, count] : listener.results)
        EXPECT_EQ(count, 1);
    EXPECT_EQ(listener.grants, listener.consumablesBought);
    EXPECT_EQ(log.count("nothing is charged"), charged) << "said once";
}

TEST(DummyStoreStress, StopAndExitWhileTheBackEndWaits)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        KOrderRef order;
        {
            DummyStore store;
            store.AllowLocalBackEnd(true);
            // An hour: only the store's stop ends this wait in time.
            store.SetLocalDelay(3600 * 1000, 3600 * 1000);
            store.Initialize("");
            store.AddItemDescs({Desc("coins1", true), Desc("sword", false)});
            store.Update();
            order = store.Purchase("coins1");
            (void)store.Purchase("sword");
            store.Refresh();
            if (round % 2 == 0)
                store.Shutdown();
            // Destroyed while the shipping clerk waits inside the back end.
        }
        ASSERT_TRUE(order);
        EXPECT_TRUE(order->IsPending()) << "no reply after the stop";
        order->Consume();  // the store is gone: nothing happens
    }
}

TEST(DummyStoreStress, StopWhileRequestsAreInFlight)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        KOrderRef order;
        {
            DummyStore store;
            store.AllowLocalBackEnd(true);
            store.SetLocalDelay(0, 2);
            store.Initialize("");
            store.AddItemDescs({Desc("coins1", true), Desc("sword", false)});
            store.Update();
            order = store.Purchase("coins1");
            store.RestorePurchases();
            store.Refresh();
            for (int i = 0; i < round % 5; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                store.Update();
            }
        }
        // The stop refuses nothing: the order ended purchased or is left
        // waiting, and stays as it is once the store is gone.
        ASSERT_TRUE(order);
        EXPECT_FALSE(order->HasFailed()) << order->GetError().c_str();
        const bool pending = order->IsPending();
        EXPECT_NE(pending, order->IsPurchased());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // longer than any answer takes
        EXPECT_EQ(order->IsPending(), pending) << "no answer arrives after the stop";
        order->Consume();  // the store is gone: nothing happens
    }
}

}  // namespace
