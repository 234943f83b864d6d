/*
 * Drives GameStore's static interface against a DummyStore, through purchase, grant, saving and
 * restart. A typical test builds a StoreRun, pumps until the first item information has arrived,
 * buys a pack, grants it, and then compares three records: the coins in the profile, the order and
 * the state file on disk. Replies are dispatched only while the test pumps, so a result must be
 * waited for before it is checked. Building a second StoreRun in the same test acts as a restart
 * of the game, because the profile and the state folder belong to the fixture and outlive the run.
 */
#include "services/gamefront/GameStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/profile/Profile.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"
#include "services/store/StoreStateFile.h"
#include "services/store/DummyStore.h"
#include "services/storestatus/StoreStatus.h"
#include "sources/opal/buffer/Buffer.h"
#include "tests/services/store/StoreDoubles.h"
#include "tests/support/analytics/RecordingAnalytics.h"
#include "tests/support/game/ProfileSandbox.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/temp/TempFolder.h"

namespace {

using storetest::PumpUntil;
using storetest::RecordingListener;

KPurchaseItemDesc Pack(const KString& sku, const char* price)
{
    KPurchaseItemDesc desc;
    desc.SetSku(sku);
    desc.SetItemType(KPurchaseItemDesc::kConsumable);
    desc.SetPriceString(price);
    // The number is the price text without its first character: "$4.99" gives 4.99, and a lone "$"
    // gives 0.
    desc.SetPrice(KString(price).substr(1).empty() ? 0.0f : KString(KString(price).substr(1)).toFloat());
    desc.SetCurrencyCode("USD");
    return desc;
}

// Pack 2 is listed in capitals while the tests ask for it in lower case, so its look-ups also show
// that the case of a sku does not matter.
const std::vector<KPurchaseItemDesc> kCatalogue{
    Pack("veltra.coins.pack1", "$0.99"), Pack("VELTRA.COINS.PACK2", "$4.99"), Pack("veltra.coins.pack3", "$9.99")};

// One start of the game's store over a store of its own, answering in 0-1 ms.
class StoreRun {
public:
    // The back end is handed over before Init, which starts the store on it. The listener can join
    // after Init and still see the first reply, since replies wait for pumping.
    explicit StoreRun(const std::vector<KPurchaseItemDesc>& catalogue)
    {
        store.SetLocalDelay(0, 1);
        store.AddItemDescs(catalogue);
        GameStore::SetStore(&store);
        GameStore::Init();
        store.AddListener(&results);
    }
    // Shutdown runs while the back end still exists: the members are destroyed only after this
    // body. The static pointer is then cleared so that it does not outlive the store it points to.
    ~StoreRun()
    {
        GameStore::Shutdown();
        GameStore::SetStore(nullptr);
    }
    // Pumps until `count` item-information replies have been dispatched.
    bool WaitForUpdates(std::size_t count)
    {
        // The count runs from the start of the run, not from the call: after one start, waiting
        // for 2 means waiting for the reply to a later Refresh. Only lines that begin with
        // "update" count, so purchase results do not end the wait.
        return PumpUntil(store, [&] {
            return std::count_if(results.lines.begin(), results.lines.end(),
                                 [](const std::string& l) { return l.rfind("update", 0) == 0; }) >= long(count);
        });
    }

    DummyStore store;
    RecordingListener results;
};

// Gives each test fresh properties, a profile and a state folder of its own. GameStore keeps its
// settings in static state, so the constructor sets them and the destructor puts them back;
// otherwise one test's folder or active flag would reach the next.
class GameStoreTest : public ::testing::Test {
protected:
    GameStoreTest()
    {
        layout.properties.SetBoolean("store_active", true);
        layout.properties.SetBoolean("store_test_backend", true);
        // Pack 3 is left out on purpose, so that its count comes from the default of 1000.
        layout.properties.SetInteger("CoinsPack1", 100);
        layout.properties.SetInteger("CoinsPack2", 250);
        // The active flag is remembered once it has been worked out. It has to be forgotten after
        // the properties change, or the old answer would stay.
        GameStore::ForgetActiveFlag();
        GameStore::SetStateFolder(temp.path());
        (void)profiles.Manager();
        KAnalytics::init("veltra", 0, nullptr);
    }
    ~GameStoreTest() override
    {
        GameStore::SetStateFolder("");
        GameStore::ForgetActiveFlag();
        SetStoreStatus(nullptr);
    }

    void WriteState(const std::string& bytes)
    {
        // Binary mode keeps the bytes as given. The stream closes on return, so the file is
        // complete before a StoreRun reads it.
        std::ofstream out(std::string(GameStore::GetStatePath()), std::ios::binary);
        out << bytes;
    }
    std::vector<KPurchaseItemDesc> SavedState()
    {
        // For use once the file must exist: a missing or unreadable state fails the test here.
        Opal::Buffer file;
        std::vector<KPurchaseItemDesc> items;
        EXPECT_TRUE(Opal::LoadFileToBuffer(GameStore::GetStatePath().c_str(), file));
        EXPECT_TRUE(DecodeStoreState(file, "veltra-store-state-2b91e4d6", items));
        return items;
    }
    // The saved state while it may still be on its way: none until it reads.
    static std::vector<KPurchaseItemDesc> SavedStateSoFar()
    {
        Opal::Buffer file;
        std::vector<KPurchaseItemDesc> items;
        // Plain conditions instead of expectations, because this is polled while pumping and an
        // early miss is normal. The list is cleared so that a failed decode cannot hand back part
        // of its items.
        if (!Opal::LoadFileToBuffer(GameStore::GetStatePath().c_str(), file) ||
            !DecodeStoreState(file, "veltra-store-state-2b91e4d6", items))
            items.clear();
        return items;
    }
    // Answers -1 when no item has the sku, so a check that a pack is not kPurchased also holds
    // when the pack is gone from the file.
    static int SavedStateOf(const std::vector<KPurchaseItemDesc>& items, const char* sku)
    {
        for (const KPurchaseItemDesc& item : items)
            if (item.HasSku(sku))
                return item.GetPurchasedState();
        return -1;
    }

    testsupport::RecordingAnalytics analytics;
    testsupport::TestLayoutServices layout;
    testsupport::ProfileSandbox profiles;
    TempFolder temp{"gamestore"};
};

TEST_F(GameStoreTest, PricesComeFromThePropertiesWithTheirDefaults)
{
    // Continue 7 has no property of its own and reads Continue_Price4, here 900, while continue 0
    // falls back to its default of 100.
    layout.properties.SetInteger("Continue_Price4", 900);
    layout.properties.SetInteger("Island_Price", 5000);
    EXPECT_EQ(GameStore::GetCoinsPackCount(3), 1000);
    EXPECT_EQ(GameStore::GetCoinsPackCount(2), 250);
    EXPECT_EQ(GameStore::GetContinuePrice(7), 900);
    EXPECT_EQ(GameStore::GetContinuePrice(0), 100);
    EXPECT_EQ(GameStore::GetContinueMoves(2), 10);
    EXPECT_EQ(GameStore::GetContinueSeconds(1), 10);
    EXPECT_EQ(GameStore::GetIslandPrice(), 5000);
    EXPECT_EQ(GameStore::GetRefillLivesPrice(), 1000);
    EXPECT_EQ(GameStore::GetTownCompletedCoins(), 400);
    EXPECT_EQ(GameStore::GetPrice("BonusHammer"), 1000);
    EXPECT_EQ(GameStore::GetProductId(7), "veltra.coins.pack7");
}

TEST_F(GameStoreTest, AnInactiveStoreSellsNothingAndKeepsNoState)
{
    // The first round switches the store off by property and expects no log line. The second
    // leaves it on without a usable back end, which has to be reported.
    for (const bool byProperty : {true, false}) {
        SCOPED_TRACE(byProperty);
        testsupport::LogCapture log;
        // Inactive by property, or active but without a back end that may run.
        layout.properties.SetBoolean("store_active", !byProperty);
        layout.properties.SetBoolean("store_test_backend", false);
        GameStore::ForgetActiveFlag();
        {
            StoreRun run(kCatalogue);
            EXPECT_FALSE(GameStore::IsActive());
            EXPECT_FALSE(IsStoreActive());
            EXPECT_EQ(GameStore::GetCoinsPackPrice(1), "N/A");
            EXPECT_FALSE(GameStore::PurchaseCoinsPack(1));
            EXPECT_FALSE(GameStore::GrantPurchasedCoins());
            // A value no pack costs: it shows that a failed price look-up leaves the caller's
            // variable untouched.
            float price = 5.0f;
            EXPECT_FALSE(GameStore::GetProductPrice("veltra.coins.pack1", &price, nullptr));
            EXPECT_EQ(price, 5.0f);
            GameStore::SaveDatabase();
        }
        std::ifstream saved(std::string(GameStore::GetStatePath()));
        EXPECT_FALSE(saved.good());
        EXPECT_EQ(log.contains("the store is not available"), !byProperty);
    }
}

TEST_F(GameStoreTest, APurchaseIsGrantedOnceAndSavedAtOnce)
{
    testsupport::LogCapture log;
    StoreRun run(kCatalogue);
    ASSERT_TRUE(GameStore::IsActive());
    ASSERT_TRUE(run.WaitForUpdates(1));
    EXPECT_EQ(GameStore::GetCoinsPackPrice(2), "$4.99");
    const int before = ProfileManager::GetCoins();

    // The back end holds its reply while the second press is made, however
    // slow the machine; then answers at once.
    run.store.SetLocalDelay(3600 * 1000, 3600 * 1000);
    // The reply is an hour away, so the order is certain to be pending at the second press, which
    // must return the same object and not start another purchase.
    const KOrderRef order = GameStore::PurchaseCoinsPack(2);
    ASSERT_TRUE(order);
    EXPECT_EQ(GameStore::PurchaseCoinsPack(2).get(), order.get()) << "a second press is the same order";
    EXPECT_TRUE(order->IsPending());
    run.store.SetLocalDelay(0, 0);
    // The order turns purchased on the store's thread; the logger saves it
    // when the result is dispatched on this one.
    ASSERT_TRUE(PumpUntil(run.store, [&] {
        return !order->IsPending() &&
               SavedStateOf(SavedStateSoFar(), "veltra.coins.pack2") == KPurchaseItemDesc::kPurchased;
    }));
    EXPECT_TRUE(order->IsPurchased());
    EXPECT_EQ(SavedStateOf(SavedState(), "veltra.coins.pack2"), KPurchaseItemDesc::kPurchased)
        << "saved by the logger before the grant";

    // The first call pays CoinsPack2, 250 coins, and uses the purchase up. The second finds
    // nothing left to pay and answers false.
    EXPECT_TRUE(GameStore::GrantPurchasedCoins());
    EXPECT_FALSE(GameStore::GrantPurchasedCoins());
    EXPECT_EQ(ProfileManager::GetCoins(), before + 250);
    EXPECT_TRUE(order->IsPurchased()) << "a granted purchase still reads as a success";
    // Consuming, or already consumed when the back end answered first.
    EXPECT_NE(SavedStateOf(SavedState(), "veltra.coins.pack2"), KPurchaseItemDesc::kPurchased)
        << "saved right after the grant";

    // Later item information grants nothing more.
    run.store.Refresh();
    // The reply at the start was the first, so 2 waits for the one that Refresh asked for.
    ASSERT_TRUE(run.WaitForUpdates(2));
    EXPECT_EQ(ProfileManager::GetCoins(), before + 250);
    ASSERT_EQ(analytics.purchases.size(), 1u);
    EXPECT_EQ(analytics.purchases[0].sku, "veltra.coins.pack2");
    EXPECT_FLOAT_EQ(analytics.purchases[0].price, 4.99f);
    EXPECT_FALSE(log.contains("veltra-store")) << "no key in the log";
}

TEST_F(GameStoreTest, APackSavedWhilePurchasedIsGrantedAtTheNextStartOnly)
{
    {
        StoreRun first(kCatalogue);
        ASSERT_TRUE(first.WaitForUpdates(1));
        // Each order is waited for before the next begins. Packs 1 and 3 cover both sources of a
        // coin count: the property and the default.
        for (int pack : {1, 3}) {
            const KOrderRef order = GameStore::PurchaseCoinsPack(pack);
            ASSERT_TRUE(PumpUntil(first.store, [&] { return order->IsPurchased(); }));
        }
        // The game ends before anything granted the packs.
    }
    // Neither the purchase nor the shutdown pays coins by itself.
    EXPECT_EQ(ProfileManager::GetCoins(), 0);
    {
        StoreRun second(kCatalogue);
        ASSERT_TRUE(second.WaitForUpdates(1));
        EXPECT_EQ(ProfileManager::GetCoins(), 100 + 1000) << "both packs in one reply; pack 3 has no property";
    }
    {
        // A third start shows that the grant itself was saved: a pack still stored as purchased
        // would raise 1100 to 2200.
        StoreRun third(kCatalogue);
        ASSERT_TRUE(third.WaitForUpdates(1));
        EXPECT_EQ(ProfileManager::GetCoins(), 1100) << "granted packs come back not purchased";
    }
}

// The state a kill between the two saves of a grant leaves: the profile
// holds the coins and the order, the store state still the purchased pack.
TEST_F(GameStoreTest, APackWhoseOrderTheProfileHoldsIsUsedUpWithoutCoins)
{
    Profile* profile = profiles.Manager().GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(profile->SetInt(ProfileKeys::kCoins, 250));
    // The orders already paid stand in one string, separated by spaces. The one that matters comes
    // second, so the whole list has to be searched.
    ASSERT_TRUE(profile->SetString(ProfileKeys::kCoinOrders, "order-earlier order-1234"));
    ASSERT_TRUE(profiles.Manager().Save());
    KPurchaseItemDesc waiting = kCatalogue[1];
    waiting.SetPurchasedState(KPurchaseItemDesc::kPurchased);
    waiting.SetOrderId("order-1234");
    Opal::Buffer file;
    // The file is written before any StoreRun exists, with the key GameStore itself uses, so the
    // start takes it for its own saved state.
    ASSERT_TRUE(EncodeStoreState({KItemRef(new KPurchaseItemDesc(waiting))}, "veltra-store-state-2b91e4d6", file));
    ASSERT_TRUE(Opal::SaveBufferToFile(GameStore::GetStatePath().c_str(), file));

    testsupport::LogCapture log;
    {
        StoreRun run(kCatalogue);
        ASSERT_TRUE(run.WaitForUpdates(1));
        // Paying the order again would make this 500.
        EXPECT_EQ(ProfileManager::GetCoins(), 250);
        EXPECT_FALSE(run.store.IsPurchased("veltra.coins.pack2"));
    }
    EXPECT_NE(SavedStateOf(SavedState(), "veltra.coins.pack2"), KPurchaseItemDesc::kPurchased);
    EXPECT_TRUE(log.contains("were granted before")) << log.text();
    EXPECT_TRUE(analytics.purchases.empty());
}

TEST_F(GameStoreTest, APackSavedWithoutAnOrderIdIsGrantedOnce)
{
    // The saved state of a version whose purchases had no order ids.
    const std::string older =
        "[{\"sku\": \"veltra.coins.pack1\", \"consumable\": true, \"purchased_state\": 2, "
        "\"count\": 1}]";
    Opal::Buffer file;
    file.SetData(older.data(), int(older.size()));
    (void)file.Encrypt("veltra-store-state-2b91e4d6");
    WriteState(std::string(reinterpret_cast<const char*>(file.GetData()), file.GetDataSize()));
    // The first start pays the 100 coins and the second must add none, although the stored pack
    // had no order id to recognise it by.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        StoreRun run(kCatalogue);
        ASSERT_TRUE(run.WaitForUpdates(1));
        EXPECT_EQ(ProfileManager::GetCoins(), 100);
    }
    // An entry is recorded for the pack even though its saved state named no order.
    EXPECT_NE(ProfileManager::GetString(ProfileKeys::kCoinOrders, ""), "");
}

TEST_F(GameStoreTest, APackWhoseCoinsCannotBeSavedStaysPurchased)
{
    StoreRun run(kCatalogue);
    ASSERT_TRUE(run.WaitForUpdates(1));
    const KOrderRef order = GameStore::PurchaseCoinsPack(2);
    // Waits for the file as well as the order, so that the later check of the saved state does not
    // depend on timing.
    ASSERT_TRUE(PumpUntil(run.store, [&] {
        return order->IsPurchased() &&
               SavedStateOf(SavedStateSoFar(), "veltra.coins.pack2") == KPurchaseItemDesc::kPurchased;
    }));
    // A folder in place of the slot file: the profile's save fails.
    const std::string slot = ProfileManager::GetSlotPath(profiles.Manager().GetActiveSlot());
    std::filesystem::remove(slot);
    // The inner folder keeps the outer one from being empty, so a plain remove cannot clear it out
    // of the way.
    std::filesystem::create_directories(slot + "/blocked");
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(GameStore::GrantPurchasedCoins());
        // The coins are taken back in memory too when the profile cannot be saved. Otherwise the
        // later retry would pay them twice.
        EXPECT_EQ(ProfileManager::GetCoins(), 0);
        EXPECT_TRUE(run.store.IsPurchased("veltra.coins.pack2"));
        EXPECT_EQ(SavedStateOf(SavedState(), "veltra.coins.pack2"), KPurchaseItemDesc::kPurchased);
        EXPECT_TRUE(log.contains("stays purchased")) << log.text();
    }
    // With the path free again the same purchase is paid on the next call, without a new order.
    std::filesystem::remove_all(slot);
    EXPECT_TRUE(GameStore::GrantPurchasedCoins());
    EXPECT_EQ(ProfileManager::GetCoins(), 250);
    EXPECT_FALSE(GameStore::GrantPurchasedCoins());
}

TEST_F(GameStoreTest, WithoutAnInstalledProfileAPackWaitsAndPricesReadZero)
{
    StoreRun run(kCatalogue);
    ASSERT_TRUE(run.WaitForUpdates(1));
    const KOrderRef order = GameStore::PurchaseCoinsPack(2);
    ASSERT_TRUE(PumpUntil(run.store, [&] { return order->IsPurchased(); }));
    RemoveServiceData();
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(GameStore::GrantPurchasedCoins());
        EXPECT_TRUE(run.store.IsPurchased("veltra.coins.pack2"));
        EXPECT_TRUE(log.contains("stays purchased")) << log.text();
        // Without the installed data even the defaults are gone: continue 0 reads 0 here and not
        // 100, and BonusHammer 0 and not 1000.
        EXPECT_EQ(GameStore::GetContinuePrice(0), 0);
        EXPECT_EQ(GameStore::GetPrice("BonusHammer"), 0);
    }
    EXPECT_EQ(ProfileManager::GetCoins(), 0);
    // The purchase waited in the store meanwhile, so one grant after the data returns pays the
    // full 250.
    InstallServiceData();
    EXPECT_TRUE(GameStore::GrantPurchasedCoins());
    EXPECT_EQ(ProfileManager::GetCoins(), 250);
}

TEST_F(GameStoreTest, ADamagedOrForeignStateFileAddsNothing)
{
    KPurchaseItemDesc stranger = Pack("stranger.item", "$1.00");
    stranger.SetPurchasedState(KPurchaseItemDesc::kPurchased);
    KPurchaseItemDesc owned = kCatalogue[0];
    owned.SetPurchasedState(KPurchaseItemDesc::kPurchased);
    // Two items, so that either kind of leak shows: the stranger would raise the item count above
    // the catalogue's three, and the owned pack would read as purchased and pay 100 coins.
    const KItemList foreign{KItemRef(new KPurchaseItemDesc(stranger)), KItemRef(new KPurchaseItemDesc(owned))};
    Opal::Buffer otherKey;
    ASSERT_TRUE(EncodeStoreState(foreign, "another key", otherKey));
    Opal::Buffer plainText;
    ASSERT_TRUE(KPurchaseItemDesc::ListToJSON(&plainText, foreign));
    Opal::Buffer noSku;
    noSku.SetData("[{\"sku\": \"veltra.coins.pack1\", \"purchased\": true}, {\"name\": \"x\"}]", 62);
    (void)noSku.Encrypt("veltra-store-state-2b91e4d6");

    // The size is passed along because enciphered data may hold zero bytes, which would end a
    // plain C string early.
    auto text = [](const Opal::Buffer& b) {
        return std::string(reinterpret_cast<const char*>(b.GetData()), b.GetDataSize());
    };
    const std::pair<const char*, std::string> cases[] = {
        {"garbage", std::string("\x00\x13\xff garbage \x80", 14)},
        {"base64 of nothing useful", "QUJDREVGR0hJSktMTU5PUA=="},
        {"another key", text(otherKey)},
        {"not enciphered", text(plainText)},
        {"an entry without sku", text(noSku)},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        testsupport::LogCapture log;
        // The file has to be in place before the run begins, since the saved state is read at the
        // start.
        WriteState(bytes);
        StoreRun run(kCatalogue);
        ASSERT_TRUE(run.WaitForUpdates(1));
        EXPECT_EQ(run.store.GetAllItems().size(), kCatalogue.size());
        EXPECT_FALSE(run.store.IsPurchased("veltra.coins.pack1"));
        EXPECT_EQ(ProfileManager::GetCoins(), 0);
        EXPECT_TRUE(log.contains("the saved store state is ignored")) << log.text();
    }
}

}  // namespace
