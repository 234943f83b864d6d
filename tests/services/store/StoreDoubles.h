#pragma once

// Doubles for the purchase store's tests: a store whose availability the
// test sets, a back end that records each request and answers only when the
// test tells it to, a listener that records every result, and a pump that
// runs the store's Update until a condition holds (with a time limit).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/store/KConcreteStore.h"
#include "tests/support/wait/StateWait.h"

namespace storetest {

// A store with a back end installed by the test; available unless told.
class TestStore : public KConcreteStore {
public:
    ~TestStore() override { Stop(); }
    void Initialize(const KString&) override {}
    bool IsAvailable() override { return available; }
    bool available = true;
};

// Records the requests it gets; replies go through `dock` when the test
// chooses.
class RecordingDocks : public ShippingDocks {
public:
    struct Request {
        std::string kind;
        std::string sku;
        KItemList items;
    };

    void RequestItemInfo(const KItemList& items) override { Record({"info", "", items}); }
    void RestorePurchases(const KItemList& items) override { Record({"restore", "", items}); }
    void Purchase(const KString& sku) override { Record({"purchase", sku, {}}); }
    void Consume(const KString& sku) override { Record({"consume", sku, {}}); }

    // Waits until `count` requests have come; false once the state wait runs out.
    bool WaitForRequests(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, testsupport::kStateWait, [&] { return m_requests.size() >= count; });
    }
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.size();
    }

private:
    void Record(Request request)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(std::move(request));
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Request> m_requests;
};

// Records each result as a line ("success sku", "failed sku: error",
// "update n", "refund sku", ...), and keeps the orders it was given.
class RecordingListener : public KPurchaseStoreListener {
public:
    void OnPurchaseSuccess(const KOrderRef& order) override
    {
        lines.push_back("success " + Sku(order));
        orders.push_back(order);
        if (onCall)
            onCall();
    }
    void OnPurchaseFailed(const KOrderRef& order) override
    {
        lines.push_back("failed " + Sku(order) + ": " + order->GetError());
        orders.push_back(order);
        if (onCall)
            onCall();
    }
    void OnUpdate(const KItemList& items) override
    {
        lines.push_back("update " + std::to_string(items.size()));
        if (onCall)
            onCall();
    }
    void OnUpdateFailed() override { lines.push_back("update failed"); }
    void OnRefund(const KItemRef& item) override { lines.push_back("refund " + item->GetSku()); }
    void OnRestoreSuccess() override { lines.push_back("restored"); }
    void OnRestoreFailure() override { lines.push_back("restore failed"); }

    std::vector<std::string> lines;
    std::vector<KOrderRef> orders;
    std::function<void()> onCall;

private:
    static std::string Sku(const KOrderRef& order)
    {
        KItemRef item = order ? order->GetItemDesc() : KItemRef();
        return item ? std::string(item->GetSku()) : std::string("?");
    }
};

// Runs Update until `done` answers true; false once the state wait runs out.
inline bool PumpUntil(KPurchaseStore& store, const std::function<bool()>& done)
{
    const auto limit = testsupport::StateDeadline();
    for (;;) {
        store.Update();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline KPurchaseItemDesc Desc(const char* sku, bool consumable, int state = KPurchaseItemDesc::kNotPurchased)
{
    KPurchaseItemDesc desc;
    desc.SetSku(sku);
    desc.SetName(sku);
    desc.SetItemType(consumable ? KPurchaseItemDesc::kConsumable : KPurchaseItemDesc::kNonConsumable);
    desc.SetPurchasedState(state);
    desc.SetPriceString("$0.99");
    desc.SetPrice(0.99f);
    desc.SetCurrencyCode("USD");
    return desc;
}

}  // namespace storetest
