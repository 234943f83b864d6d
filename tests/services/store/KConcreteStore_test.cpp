/*
 * Checks how a store passes requests to its back end and turns the replies into item states,
 * orders and listener calls. Requests leave through the recording docks on another thread, replies
 * are posted through the receiving dock, and results reach the listener while the test pumps the
 * store. A test therefore waits for a request with WaitForRequests, for a result with PumpUntil,
 * and uses Settle to show that nothing more comes. The first Update of an available store must
 * come before a request can leave.
 */
#include "services/store/KConcreteStore.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/services/store/StoreDoubles.h"

namespace {

using storetest::Desc;
using storetest::PumpUntil;
using storetest::RecordingDocks;
using storetest::RecordingListener;
using storetest::TestStore;
using State = KPurchaseItemDesc::PurchaseState;

// Keeps a plain pointer to the docks it hands to the store, so a test can inspect requests. The
// receiving dock points at the store and is declared after it, so it is destroyed first.
class KConcreteStoreTest : public ::testing::Test {
protected:
    KConcreteStoreTest()
    {
        auto recording = std::make_unique<RecordingDocks>();
        // Taken before the move, which leaves the unique_ptr empty. The pointer is good only while
        // the store keeps its docks, so not after Stop.
        docks = recording.get();
        store.SetDocks(std::move(recording));
        store.AddListener(&listener);
    }

    // A short wait, only to show that nothing more happens.
    static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
    // For known skus only: GetItemDesc gives an empty reference for an unknown one, and this
    // dereferences it unchecked.
    int StateOf(const char* sku) { return store.GetItemDesc(sku)->GetPurchasedState(); }

    TestStore store;
    RecordingDocks* docks = nullptr;  // owned by the store
    KStoreReceivingDock dock{&store};
    RecordingListener listener;
};

TEST_F(KConcreteStoreTest, UnknownOrPurchasedSkuGivesNoOrderAndSendsNothing)
{
    store.AddItemDescs({Desc("sword", false, State::kPurchased), Desc("coins", true)});
    store.Update();
    EXPECT_FALSE(store.Purchase("shield"));
    // Skus match in any letter case, so this finds the purchased "sword" and is refused for that
    // reason, not as unknown.
    EXPECT_FALSE(store.Purchase("SWORD"));
    EXPECT_EQ(StateOf("sword"), State::kPurchased);
    EXPECT_FALSE(store.IsPurchased("shield"));
    EXPECT_FALSE(store.Consume("shield"));
    EXPECT_FALSE(store.GetItemDesc("shield"));

    // The first request the back end sees is the one made now.
    ASSERT_TRUE(store.Purchase("coins"));
    ASSERT_TRUE(docks->WaitForRequests(1));
    EXPECT_EQ(docks->Requests()[0].kind, "purchase");
    EXPECT_EQ(docks->Requests()[0].sku, "coins");
}

TEST_F(KConcreteStoreTest, RequestsWaitForTheFirstUpdateOfAnAvailableStoreThenGoOneAtATime)
{
    store.AddItemDescs({Desc("coins", true), Desc("gems", true)});
    const KOrderRef order = store.Purchase("Coins");
    ASSERT_TRUE(order);
    EXPECT_TRUE(order->IsPending());
    // The item changes state as soon as the order is made, although the request itself is still
    // held back.
    EXPECT_EQ(StateOf("coins"), State::kPurchasing);
    Settle();
    EXPECT_EQ(docks->Count(), 0u) << "held before the first update";

    store.available = false;
    store.Update();
    Settle();
    EXPECT_EQ(docks->Count(), 0u) << "an unavailable store keeps holding";
    EXPECT_TRUE(store.IsHeld());

    store.available = true;
    store.Update();
    ASSERT_TRUE(docks->WaitForRequests(1));
    // Made while the coins request has no reply, so it queues behind it. The reply posted below,
    // and not a further Update, lets it go.
    ASSERT_TRUE(store.Purchase("gems"));
    Settle();
    EXPECT_EQ(docks->Count(), 1u) << "the second request waits for a reply";

    dock.PostPurchased("coins");
    ASSERT_TRUE(docks->WaitForRequests(2));
    EXPECT_EQ(docks->Requests()[1].sku, "gems");
    ASSERT_TRUE(PumpUntil(store, [&] { return !listener.lines.empty(); }));
    EXPECT_EQ(listener.lines, std::vector<std::string>{"success coins"});
    // The listener gets the very order that Purchase returned, so a caller may recognise its order
    // by address.
    EXPECT_EQ(listener.orders[0].get(), order.get());
    EXPECT_TRUE(order->IsPurchased());
    EXPECT_EQ(store.GetItemDesc("coins")->GetCount(), 1);
}

TEST_F(KConcreteStoreTest, ASecondOrderForARunningPurchaseIsTheRunningOrder)
{
    store.AddItemDescs({Desc("coins", true)});
    store.Update();
    const KOrderRef first = store.Purchase("coins");
    const KOrderRef second = store.Purchase("COINS");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    ASSERT_TRUE(docks->WaitForRequests(1));
    dock.PostPurchased("coins");
    ASSERT_TRUE(PumpUntil(store, [&] { return !listener.lines.empty(); }));
    // Gives a second request or a second result time to appear before both are ruled out.
    Settle();
    store.Update();
    EXPECT_EQ(docks->Count(), 1u) << "one charge";
    EXPECT_EQ(listener.lines, std::vector<std::string>{"success coins"});

    // A completed purchase stays a success after its consumable is used up,
    // and buying again is a new order.
    EXPECT_TRUE(store.Consume("coins"));
    EXPECT_EQ(StateOf("coins"), State::kConsuming);
    EXPECT_TRUE(first->IsPurchased());
    EXPECT_FALSE(first->IsPending());
    // Allowed while the consume request is still unanswered: an item in kConsuming can be bought
    // again, and the finished order is not reused.
    const KOrderRef again = store.Purchase("coins");
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), first.get());
}

TEST_F(KConcreteStoreTest, AFailedPurchaseEndsItsOrderWithTheReason)
{
    store.AddItemDescs({Desc("coins", true)});
    store.Update();
    const KOrderRef order = store.Purchase("coins");
    ASSERT_TRUE(docks->WaitForRequests(1));
    dock.PostPurchaseFailed("coins", "card declined");
    ASSERT_TRUE(PumpUntil(store, [&] { return !listener.lines.empty(); }));
    EXPECT_EQ(listener.lines, std::vector<std::string>{"failed coins: card declined"});
    // A failed order is neither pending nor purchased, and its item returns to kNotPurchased
    // instead of hanging in kPurchasing.
    EXPECT_FALSE(order->IsPending());
    EXPECT_TRUE(order->HasFailed());
    EXPECT_FALSE(order->IsPurchased());
    EXPECT_EQ(StateOf("coins"), State::kNotPurchased);
}

TEST_F(KConcreteStoreTest, ListenersChangedDuringADispatchCountFromTheNextResult)
{
    RecordingListener added;
    // Allocated by hand because it has to die in the middle of a dispatch. It is registered after
    // `listener`, so its own turn in that dispatch is still to come when it is deleted.
    auto* doomed = new RecordingListener;
    store.AddListener(doomed);  // after `listener`
    listener.onCall = [&] {
        // Holds on the first call only, since the line is recorded before onCall runs; a second
        // pass would delete `doomed` twice.
        if (listener.lines.size() == 1) {
            store.RemoveListener(&listener);
            store.AddListener(&added);
            store.RemoveListener(doomed);
            delete doomed;  // removed earlier in the same dispatch: never called again
        }
    };
    store.AddItemDescs({Desc("coins", true)});
    store.Update();
    // The number in "update 1" counts the store's items, not those in the reply, which is empty
    // here.
    dock.PostItemInfo({});
    ASSERT_TRUE(PumpUntil(store, [&] { return !listener.lines.empty(); }));
    // `added` joined during the first dispatch and must have missed it, so its single line comes
    // from this second reply.
    dock.PostItemInfo({});
    ASSERT_TRUE(PumpUntil(store, [&] { return !added.lines.empty(); }));
    EXPECT_EQ(listener.lines, std::vector<std::string>{"update 1"});
    EXPECT_EQ(added.lines, std::vector<std::string>{"update 1"});
}

TEST_F(KConcreteStoreTest, AddingAnItemTwiceInAnyCaseKeepsOneItemAndOneRequest)
{
    store.Update();
    store.AddItem("gems.pack", "Gems", true);
    store.AddItem("GEMS.Pack", "More gems", false);
    const KItemList items = store.GetAllItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetName(), "More gems");
    EXPECT_TRUE(items[0]->IsConsumable()) << "false never turns a consumable back";
    ASSERT_TRUE(docks->WaitForRequests(1));
    // Without this reply the check below would prove nothing: a second info request would merely
    // wait behind the unanswered first one and the count would be 1 anyway.
    dock.PostItemInfo(items);
    ASSERT_TRUE(PumpUntil(store, [&] { return !listener.lines.empty(); }));
    Settle();
    EXPECT_EQ(docks->Count(), 1u);
    EXPECT_EQ(docks->Requests()[0].kind, "info");
}

TEST_F(KConcreteStoreTest, MergedDescriptionsUpdateEveryItemOfTheSku)
{
    store.AddItemDescs({Desc("coins", true)});
    store.AddItem("other", "Other", false);
    // Differs from the stored item in letter case, name, price and purchase state, so the merge
    // shows what each does: one item remains for the sku, the blank name is ignored, and the price
    // and the purchase are taken over.
    KPurchaseItemDesc fresh = Desc("COINS", true, State::kPurchased);
    fresh.SetName("");
    fresh.SetPriceString("$1.99");
    store.AddItemDescs({fresh});
    ASSERT_EQ(store.GetAllItems().size(), 2u);
    const KItemRef coins = store.GetItemDesc("coins");
    EXPECT_EQ(coins->GetName(), "coins") << "an empty text keeps the old one";
    EXPECT_EQ(coins->GetPriceString(), "$1.99");
    EXPECT_EQ(coins->GetListingState(), KPurchaseItemDesc::kListed);
    EXPECT_TRUE(coins->IsPurchased());
}

TEST_F(KConcreteStoreTest, ItemInformationThatNoLongerListsAPurchaseRefundsIt)
{
    store.AddItemDescs({Desc("sword", false, State::kPurchased), Desc("shield", false)});
    store.Update();
    // Listed without a purchase while the store holds the sword as purchased; that difference is
    // what counts as a refund. The shield is absent from the reply and so ends as kNotListed.
    KPurchaseItemDesc* listed = new KPurchaseItemDesc(Desc("SWORD", false));
    listed->SetName("Sword of dawn");
    dock.PostItemInfo({KItemRef(listed)});
    ASSERT_TRUE(PumpUntil(store, [&] { return listener.lines.size() >= 2; }));
    // The refund is told before the update, so a listener can take the item back before it redraws
    // its list.
    EXPECT_EQ(listener.lines, (std::vector<std::string>{"refund sword", "update 2"}));
    const KItemRef sword = store.GetItemDesc("sword");
    EXPECT_EQ(sword->GetPurchasedState(), State::kNotPurchased);
    EXPECT_EQ(sword->GetName(), "Sword of dawn");
    EXPECT_EQ(sword->GetListingState(), KPurchaseItemDesc::kListed);
    EXPECT_EQ(store.GetItemDesc("shield")->GetListingState(), KPurchaseItemDesc::kNotListed);
}

TEST_F(KConcreteStoreTest, ARestoreBringsBackWhatStaysBoughtButNoConsumable)
{
    store.AddItemDescs({Desc("sword", false), Desc("coins", true)});
    store.Update();
    // Both items are reported as purchased, but only the sword is brought back. Coins were already
    // granted when they were bought, and restoring them would grant them a second time.
    dock.PostRestored({KItemRef(new KPurchaseItemDesc(Desc("sword", false, State::kPurchased))),
                       KItemRef(new KPurchaseItemDesc(Desc("coins", true, State::kPurchased)))});
    ASSERT_TRUE(PumpUntil(store, [&] { return listener.lines.size() >= 2; }));
    // One more round, so that a late "success coins" would show up in the comparison.
    store.Update();
    EXPECT_EQ(listener.lines, (std::vector<std::string>{"restored", "success sword"}));
    EXPECT_TRUE(store.IsPurchased("sword"));
    EXPECT_EQ(StateOf("coins"), State::kNotPurchased) << "a granted pack must not come back";
}

TEST_F(KConcreteStoreTest, ARunServesEveryReplyThatArrivedDuringIt)
{
    // One restore reply makes three purchase replies inside the receiving
    // clerk's run; nothing wakes it afterwards.
    store.AddItemDescs({Desc("a", false), Desc("b", false), Desc("c", false)});
    store.Update();
    KItemList restored;
    for (const char* sku : {"a", "b", "c"})
        restored.push_back(KItemRef(new KPurchaseItemDesc(Desc(sku, false, State::kPurchased))));
    dock.PostRestored(restored);
    // Four lines are needed: the restore and three purchases. A run that served only the replies
    // present at its start would leave the three lying, and this wait would fail.
    ASSERT_TRUE(PumpUntil(store, [&] { return listener.lines.size() >= 4; }));
    EXPECT_EQ(listener.lines, (std::vector<std::string>{"restored", "success a", "success b", "success c"}));
}

TEST_F(KConcreteStoreTest, ConsumingAPurchasedConsumableAsksTheBackEnd)
{
    store.AddItemDescs({Desc("coins", true, State::kPurchased), Desc("sword", false, State::kPurchased)});
    store.Update();
    EXPECT_FALSE(store.Consume("sword")) << "a non-consumable stays purchased";
    EXPECT_EQ(StateOf("sword"), State::kPurchased);
    EXPECT_TRUE(store.Consume("coins"));
    EXPECT_EQ(StateOf("coins"), State::kConsuming);
    // The first request seen is the one for coins, which also shows that the refused sword sent
    // nothing.
    ASSERT_TRUE(docks->WaitForRequests(1));
    EXPECT_EQ(docks->Requests()[0].kind, "consume");
    dock.PostConsumed("coins");
    // The state leaves kConsuming only when the reply has been handled, so the store has to be
    // pumped until then.
    ASSERT_TRUE(PumpUntil(store, [&] { return StateOf("coins") == State::kNotPurchased; }));
}

TEST_F(KConcreteStoreTest, StopRunsOnceAndStartsNoClerkAfterwards)
{
    store.AddItemDescs({Desc("coins", true)});
    store.Stop();
    EXPECT_TRUE(store.GetAllItems().empty());
    // A second stop must do no harm, and the refresh after it must not start work again. The test
    // then asks the store and not `docks`, because a stopped store no longer has any.
    store.Stop();
    store.Refresh();
    Settle();
    EXPECT_FALSE(store.HasDocks());
}

}  // namespace
