#include "services/store/DummyStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/services/store/StoreDoubles.h"
#include "tests/support/log/LogCapture.h"

namespace {

using storetest::Desc;
using storetest::PumpUntil;
using storetest::RecordingListener;

TEST(DummyStore, WithoutPermissionTheStoreIsNotAvailableAndSendsNothing)
{
    testsupport::LogCapture log;
    DummyStore store;
    store.SetLocalDelay(0, 0);
    store.Initialize("store-key-text");
    store.Initialize("store-key-text");
    EXPECT_FALSE(store.IsAvailable());
    EXPECT_EQ(log.count("the store is not available"), 1);
    EXPECT_FALSE(log.contains("store-key-text")) << "the key is never logged";

    store.AddItemDescs({Desc("coins1", true)});
    const KOrderRef order = store.Purchase("coins1");
    for (int i = 0; i < 20; ++i)
        store.Update();
    EXPECT_TRUE(store.IsHeld());
    EXPECT_TRUE(order->IsPending());
}

TEST(DummyStore, TheLocalBackEndGrantsEveryPurchaseAndSaysNothingIsCharged)
{
    testsupport::LogCapture log;
    DummyStore store;
    store.AllowLocalBackEnd(true);
    store.SetLocalDelay(1, 1);
    store.Initialize("store-key-text");
    store.Initialize("store-key-text");
    ASSERT_TRUE(store.IsAvailable());
    EXPECT_EQ(log.count("nothing is charged"), 1);
    EXPECT_FALSE(log.contains("store-key-text"));

    RecordingListener listener;
    store.AddListener(&listener);
    store.AddItemDescs({Desc("coins1", true), Desc("sword", false)});
    const KOrderRef order = store.Purchase("coins1");
    ASSERT_TRUE(PumpUntil(store, [&] { return !listener.lines.empty(); }));
    EXPECT_EQ(listener.lines, std::vector<std::string>{"success coins1"});
    EXPECT_TRUE(order->IsPurchased());

    // A consuming item whose information arrives before the consume reply is
    // not purchased any more: the reply lists the store's own item.
    order->Consume();
    store.Refresh();
    ASSERT_TRUE(PumpUntil(store, [&] { return listener.lines.size() >= 2; }));
    EXPECT_EQ(listener.lines[1], "update 2");
    EXPECT_EQ(store.GetItemDesc("coins1")->GetPurchasedState(), KPurchaseItemDesc::kNotPurchased);
}

// A new wait reaches the installed back end, also a reply already waiting:
// a test can hold an order pending for as long as it needs, then release it.
TEST(DummyStore, ANewWaitReachesTheInstalledBackEndAndAReplyAlreadyWaiting)
{
    DummyStore store;
    store.AllowLocalBackEnd(true);
    store.SetLocalDelay(0, 0);
    store.Initialize("store-key-text");
    ASSERT_TRUE(store.IsAvailable());
    RecordingListener listener;
    store.AddListener(&listener);
    store.AddItemDescs({Desc("coins1", true)});

    store.SetLocalDelay(3600 * 1000, 3600 * 1000);
    const KOrderRef order = store.Purchase("coins1");
    for (int i = 0; i < 20; ++i)
        store.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // to show that no reply comes
    store.Update();
    EXPECT_TRUE(order->IsPending());
    EXPECT_TRUE(listener.lines.empty());

    store.SetLocalDelay(0, 0);
    ASSERT_TRUE(PumpUntil(store, [&] { return !listener.lines.empty(); }));
    EXPECT_TRUE(order->IsPurchased());
}

}  // namespace
