#include "services/store/DummyStore.h"

#include <gtest/gtest.h>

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

}  // namespace
