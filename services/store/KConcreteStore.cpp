/*
 * Runs a store in which the game's thread, two clerks and a replaceable back end pass
 * KStoreMessage values through queues. Requests wait in m_outgoing until Ship hands them to the
 * docks; results wait in m_results until Update delivers them to the listeners. Items are guarded
 * by the lock in m_shared, and orders move from m_active to m_finished under locks of their own.
 * Where these locks nest, the docks lock comes before the items lock, and the items lock before
 * the active, finished and clerks locks. Stop is final, while Refresh can start new clerks after
 * Shutdown.
 */
#include "services/store/KConcreteStore.h"

#include <algorithm>
#include <chrono>

#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

// The listener list's rule (the header): the thread that runs the game logic
// runs the frame's update.
[[maybe_unused]] constexpr const char* kThreadRule =
    "a store's listeners are used on the thread that runs the game logic only";

}  // namespace

KConcreteStore::KConcreteStore() : m_shared(std::make_shared<KStoreItemsShared>())
{
    m_shared->store = this;
    m_shipping = StartClerk(KStoreClerk::kShipping);
    m_receiving = StartClerk(KStoreClerk::kReceiving);
}

KConcreteStore::~KConcreteStore()
{
    Stop();
}

std::unique_ptr<KStoreClerk> KConcreteStore::StartClerk(KStoreClerk::Role role)
{
    auto clerk = std::make_unique<KStoreClerk>(this, role);
    // A clerk that failed to start is still returned; EnsureClerks replaces it at the next Refresh
    // if it does not report itself started.
    if (!clerk->start(role == KStoreClerk::kShipping ? "Shipping Clerk" : "Receiving Clerk"))
        KLog::print("ERROR: Store: the %s clerk could not start",
                    role == KStoreClerk::kShipping ? "shipping" : "receiving");
    return clerk;
}

// ---- catalogue

KItemRef KConcreteStore::FindItem(const KString& sku)
{
    // Takes no lock itself: the caller holds m_shared->lock. The first match wins.
    for (const KItemRef& item : m_items)
        if (const KPurchaseItemDesc* desc = item.get(); desc != nullptr && desc->HasSku(sku))
            return item;
    return KItemRef();
}

KItemList KConcreteStore::GetItems(const KPurchaseItemDescFilter& filter)
{
    KSysLockGuard guard(&m_shared->lock);
    KItemList chosen;
    for (const KItemRef& item : m_items)
        if (filter.Accept(item.get()))
            chosen.push_back(item);
    return chosen;
}

KItemList KConcreteStore::GetAllItems()
{
    KSysLockGuard guard(&m_shared->lock);
    return m_items;
}

// Merges by SKU. Empty texts keep the known value, while price, purchased state, order id, type
// and count are overwritten: for an item named "Gems", an incoming empty name with count 5 leaves
// "Gems" and sets 5. New items are appended inside the loop, so a SKU repeated in the input
// updates the entry its first occurrence added.
void KConcreteStore::AddItemDescs(const std::vector<KPurchaseItemDesc>& descs)
{
    KSysLockGuard guard(&m_shared->lock);
    for (const KPurchaseItemDesc& desc : descs) {
        KItemRef fresh(new KConcreteStoreItemDesc(desc, m_shared));
        const KPurchaseItemDesc& source = *fresh.get();
        bool matched = false;
        for (const KItemRef& ref : m_items) {
            KPurchaseItemDesc* item = ref.get();
            if (item == nullptr || !item->HasSku(source.GetSku()))
                continue;
            matched = true;
            item->SetListingState(KPurchaseItemDesc::kListed);
            if (!source.GetDescription().empty())
                item->SetDescription(source.GetDescription());
            if (!source.GetName().empty())
                item->SetName(source.GetName());
            if (!source.GetPriceString().empty())
                item->SetPriceString(source.GetPriceString());
            if (!source.GetCurrencyCode().empty())
                item->SetCurrencyCode(source.GetCurrencyCode());
            item->SetPrice(source.GetPrice());
            item->SetPurchasedState(source.GetPurchasedState());
            item->SetOrderId(source.GetOrderId());
            item->SetItemType(source.GetItemType());
            item->SetCount(source.GetCount());
        }
        if (!matched)
            m_items.push_back(fresh);
    }
}

// For a known SKU this renames the item and can turn it into a consumable, but passing false
// leaves its type alone. Only a new SKU queues an item information request.
void KConcreteStore::AddItem(const KString& sku, const KString& name, bool consumable)
{
    KSysLockGuard guard(&m_shared->lock);
    if (KItemRef existing = FindItem(sku)) {
        existing->SetName(name);
        if (consumable)
            existing->SetItemType(KPurchaseItemDesc::kConsumable);
        WakeShipping();
        return;
    }
    KPurchaseItemDesc desc;
    desc.SetSku(sku);
    desc.SetName(name);
    if (consumable)
        desc.SetItemType(KPurchaseItemDesc::kConsumable);
    m_items.push_back(KItemRef(new KConcreteStoreItemDesc(desc, m_shared)));
    PostOutgoing(KStoreMessage(KStoreMessage::kItemInfoRequest));
}

bool KConcreteStore::IsPurchased(const KString& sku)
{
    KSysLockGuard guard(&m_shared->lock);
    const KItemRef item = FindItem(sku);
    return item && item->IsPurchased();
}

// The result is read from the item's state right after the call, not from a back end reply; an
// unknown SKU gives false.
bool KConcreteStore::Consume(const KString& sku)
{
    KSysLockGuard guard(&m_shared->lock);
    const KItemRef item = FindItem(sku);
    if (!item)
        return false;
    item->Consume();
    return !item->IsPurchased();
}

KItemRef KConcreteStore::GetItemDesc(const KString& sku)
{
    KSysLockGuard guard(&m_shared->lock);
    return FindItem(sku);
}

// ---- requests

void KConcreteStore::RestorePurchases()
{
    PostOutgoing(KStoreMessage(KStoreMessage::kRestoreRequest));
}

void KConcreteStore::Refresh()
{
    // Comes before the post so that clerks ended by Shutdown are replaced and can handle the
    // request. After Stop it starts nothing.
    EnsureClerks();
    PostOutgoing(KStoreMessage(KStoreMessage::kItemInfoRequest));
}

// Compares item identity, not SKU. Purchase calls this with the items lock held, the same nesting
// as in SweepActiveOrders.
KOrderRef KConcreteStore::FindRunningOrder(const KPurchaseItemDesc* item)
{
    KSysLockGuard guard(&m_activeLock);
    for (const KOrderRef& order : m_active) {
        const KPurchaseOrder* po = order.get();
        if (po != nullptr && po->IsPending() && po->GetItemDesc().get() == item)
            return order;
    }
    return KOrderRef();
}

// Returns an empty reference for an unknown or already purchased item, the running order if there
// is one, and otherwise a new order. The items lock is held throughout, so two calls cannot both
// find the item free and start two orders.
KOrderRef KConcreteStore::Purchase(const KString& sku)
{
    KSysLockGuard guard(&m_shared->lock);
    const KItemRef item = FindItem(sku);
    if (!item)
        return KOrderRef();
    if (item->GetPurchasedState() == KPurchaseItemDesc::kPurchased)
        return KOrderRef();
    // A second press while the purchase runs must not charge again.
    if (KOrderRef running = FindRunningOrder(item.get()))
        return running;
    item->SetPurchasedState(KPurchaseItemDesc::kPurchasing);
    KOrderRef order(new KConcreteStorePO(item, m_shared));
    // The order is listed before the request is posted, so even an immediate reply finds it among
    // the active orders.
    AddActiveOrder(order);
    const int type = item->GetItemType();
    KStoreMessage request;
    request.sku = item->GetSku();
    if (type == KPurchaseItemDesc::kConsumable || type == KPurchaseItemDesc::kNonConsumable)
        request.type = KStoreMessage::kPurchaseRequest;
    else if (type >= KPurchaseItemDesc::kSubscriptionFirst && type <= KPurchaseItemDesc::kSubscriptionLast)
        request.type = KStoreMessage::kSubscribeRequest;
    if (request.type != KStoreMessage::kNone)
        PostOutgoing(request);
    return order;
}

// ---- the pump

void KConcreteStore::Update()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    // Runs in the first frame that finds the store available: clearing the hold lets
    // TakeHoldForRequest accept requests queued before then.
    if (m_firstUpdate && IsAvailable()) {
        m_firstUpdate = false;
        ReleaseHold();
        WakeShipping();
    }
    SweepActiveOrders();
    KStoreMessage result;
    // Drains the queue, so a result posted by a listener during this loop is still delivered in
    // the same frame.
    while (m_results.TakeFront(result))
        Dispatch(result);
    // Finished orders are swapped out after the listeners have run, and their references are
    // dropped when the method returns, outside the lock.
    OrderList done;
    {
        KSysLockGuard guard(&m_finishedLock);
        done.swap(m_finished);
    }
}

void KConcreteStore::SweepActiveOrders()
{
    // The items lock is taken first, as in Purchase; the reverse order could deadlock with it. An
    // order leaves the active list when it is no longer pending or has failed.
    KSysLockGuard items(&m_shared->lock);
    KSysLockGuard active(&m_activeLock);
    OrderList keep;
    for (const KOrderRef& order : m_active) {
        const KPurchaseOrder* po = order.get();
        if (po != nullptr && po->IsPending() && !po->HasFailed()) {
            keep.push_back(order);
            continue;
        }
        KSysLockGuard finished(&m_finishedLock);
        m_finished.push_back(order);
    }
    m_active.swap(keep);
}

void KConcreteStore::Dispatch(const KStoreMessage& message)
{
    m_dispatching = true;
    // The copy keeps the loop valid while listeners add or remove themselves. Such changes wait in
    // m_listenerChanges, so a listener added now first hears the next message. If A removes B
    // here, B is skipped below and erased afterwards.
    const std::vector<KPurchaseStoreListener*> listeners = m_listeners;
    for (KPurchaseStoreListener* listener : listeners) {
        // One removed by an earlier listener of this dispatch (and perhaps
        // deleted) is not called.
        const bool removed = std::any_of(m_listenerChanges.begin(), m_listenerChanges.end(), [listener](auto& change) {
            return change.first == listener && change.second == kRemove;
        });
        if (!removed)
            Deliver(listener, message);
    }
    m_dispatching = false;
    ApplyListenerChanges();
}

void KConcreteStore::Deliver(KPurchaseStoreListener* listener, const KStoreMessage& message)
{
    switch (message.type) {
    case KStoreMessage::kPurchaseSucceeded: listener->OnPurchaseSuccess(message.order); break;
    case KStoreMessage::kPurchaseFailed: listener->OnPurchaseFailed(message.order); break;
    // The list is read at delivery, so each listener gets the items as they are now, not as they
    // were when the reply was posted.
    case KStoreMessage::kItemInfoReply: listener->OnUpdate(GetAllItems()); break;
    case KStoreMessage::kItemInfoFailed: listener->OnUpdateFailed(); break;
    case KStoreMessage::kRefunded: listener->OnRefund(message.item); break;
    case KStoreMessage::kRestoreSucceeded: listener->OnRestoreSuccess(); break;
    case KStoreMessage::kRestoreFailed: listener->OnRestoreFailure(); break;
    default: break;
    }
}

void KConcreteStore::ApplyListenerChanges()
{
    // A listener may have been deleted after its change was queued: the
    // pointers are compared here, never followed.
    std::vector<std::pair<KPurchaseStoreListener*, int>> changes;
    changes.swap(m_listenerChanges);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        KPurchaseStoreListener* listener = changes[i].first;
        if (listener == nullptr)
            continue;
        if (changes[i].second == kRemove) {
            m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
            continue;
        }
        // An addition followed by a removal is dropped, as the pointer may be dead by now. For
        // add, remove, add of one listener, the first is skipped, the second erases any old entry
        // and the third appends it once.
        const bool removedLater = std::any_of(changes.begin() + i + 1, changes.end(), [listener](auto& change) {
            return change.first == listener && change.second == kRemove;
        });
        if (!removedLater)
            m_listeners.push_back(listener);
    }
}

void KConcreteStore::AddListener(KPurchaseStoreListener* listener)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    if (listener == nullptr)
        return;
    // Set at once even when the listing is deferred, so a listener deleted during the dispatch
    // still queues its own removal.
    listener->m_store = this;
    if (m_dispatching)
        m_listenerChanges.emplace_back(listener, kAdd);
    else
        m_listeners.push_back(listener);
}

void KConcreteStore::RemoveListener(KPurchaseStoreListener* listener)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    // Cleared so that the listener's destructor does not remove it a second time; a listener since
    // added to another store keeps that link.
    if (listener != nullptr && listener->m_store == this)
        listener->m_store = nullptr;
    if (m_dispatching)
        m_listenerChanges.emplace_back(listener, kRemove);
    else
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

KPurchaseStoreListener::~KPurchaseStoreListener()
{
    // The removal asserts the game logic thread, so a listener still registered must be deleted
    // there.
    if (m_store != nullptr)
        m_store->RemoveListener(this);
}

// ---- clerks and back end

void KConcreteStore::WakeShipping()
{
    // The lock keeps EnsureClerks and Stop from taking the clerk away in the middle of the call.
    KSysLockGuard guard(&m_clerksLock);
    if (m_shipping)
        m_shipping->wake();
}

void KConcreteStore::WakeReceiving()
{
    KSysLockGuard guard(&m_clerksLock);
    if (m_receiving)
        m_receiving->wake();
}

void KConcreteStore::PostOutgoing(const KStoreMessage& message)
{
    // Pushed before the wake: a clerk woken first could find the queue empty and sleep again.
    m_outgoing.Push(message);
    WakeShipping();
}

void KConcreteStore::PostIncoming(const KStoreMessage& message)
{
    m_incoming.Push(message);
    WakeReceiving();
}

void KConcreteStore::PostResult(const KStoreMessage& message)
{
    // Wakes nobody, since Update looks at this queue every frame.
    m_results.Push(message);
}

// Tests and sets the hold under one lock, so only one caller wins it, and no further request is
// let through until ReleaseHold. An empty queue leaves the hold free.
bool KConcreteStore::TakeHoldForRequest()
{
    KSysLockGuard guard(&m_holdLock);
    if (m_hold || m_outgoing.IsEmpty())
        return false;
    m_hold = true;
    return true;
}

void KConcreteStore::ReleaseHold()
{
    KSysLockGuard guard(&m_holdLock);
    m_hold = false;
}

bool KConcreteStore::IsHeld()
{
    KSysLockGuard guard(&m_holdLock);
    return m_hold;
}

KConcreteStore::OrderList KConcreteStore::CopyActiveOrders()
{
    KSysLockGuard guard(&m_activeLock);
    return m_active;
}

void KConcreteStore::AddActiveOrder(const KOrderRef& order)
{
    KSysLockGuard guard(&m_activeLock);
    m_active.push_back(order);
}

void KConcreteStore::Ship(const KStoreMessage& request)
{
    // Held during the whole back end call, so SetDocks cannot remove the docks while they are in
    // use. Requests that list items take the items lock inside it, so Ship must not be called with
    // that lock held. Without docks the request is dropped.
    KSysLockGuard guard(&m_docksLock);
    ShippingDocks* docks = m_docks.get();
    if (docks == nullptr)
        return;
    switch (request.type) {
    case KStoreMessage::kPurchaseRequest: docks->Purchase(request.sku); break;
    case KStoreMessage::kSubscribeRequest: docks->Subscribe(request.sku); break;
    case KStoreMessage::kItemInfoRequest: docks->RequestItemInfo(GetAllItems()); break;
    case KStoreMessage::kRestoreRequest: docks->RestorePurchases(GetAllItems()); break;
    case KStoreMessage::kConsumeRequest: docks->Consume(request.sku); break;
    default: break;
    }
}

void KConcreteStore::SetDocks(std::unique_ptr<ShippingDocks> docks)
{
    // Declared outside the block so that the old back end is destroyed after the docks lock is
    // released.
    std::unique_ptr<ShippingDocks> old;
    {
        KSysLockGuard guard(&m_docksLock);
        old = std::move(m_docks);
        m_docks = std::move(docks);
        m_hasDocks.store(m_docks != nullptr);
    }
    WakeShipping();
}

// True after the full wait, false as soon as the store is stopped, or at once if it already was. A
// negative time counts as 0.
bool KConcreteStore::SleepUnlessStopped(int ms)
{
    std::unique_lock<std::mutex> lock(m_sleepMutex);
    return !m_sleepWake.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return m_stopped.load(); });
}

void KConcreteStore::EnsureClerks()
{
    if (m_stopped.load())
        return;
    for (const KStoreClerk::Role role : {KStoreClerk::kShipping, KStoreClerk::kReceiving}) {
        std::unique_ptr<KStoreClerk>& slot = role == KStoreClerk::kShipping ? m_shipping : m_receiving;
        std::unique_ptr<KStoreClerk> old;
        {
            KSysLockGuard guard(&m_clerksLock);
            if (slot && slot->isStarted() && !slot->isStopRequested())
                continue;
            old = std::move(slot);
        }
        // The old clerk may still finish a run that wakes the other one, so
        // it is ended outside the clerks lock.
        old.reset();
        std::unique_ptr<KStoreClerk> fresh = StartClerk(role);
        KSysLockGuard guard(&m_clerksLock);
        slot = std::move(fresh);
    }
    // While a slot was empty, a post could wake nobody; waking both clerks now makes them look at
    // what was queued meanwhile.
    WakeShipping();
    WakeReceiving();
}

// Leaves m_stopped unset, which is what lets EnsureClerks start new clerks later. Listeners, docks
// and queued messages are kept.
void KConcreteStore::Shutdown()
{
    {
        KSysLockGuard guard(&m_clerksLock);
        if (m_shipping)
            m_shipping->stop(false);
        if (m_receiving)
            m_receiving->stop(false);
    }
    // Declared before the guard, so the item references are released after the unlock.
    KItemList dropped;
    KSysLockGuard guard(&m_shared->lock);
    dropped.swap(m_items);
}

void KConcreteStore::Stop()
{
    if (m_stopped.exchange(true))
        return;
    {
        // Passing through the mutex after setting the flag ensures that a sleeper which saw it
        // unset is already waiting when notify_all comes. Otherwise the notice could fall between
        // its test and its wait, and it would sleep its full time.
        std::lock_guard<std::mutex> lock(m_sleepMutex);
    }
    m_sleepWake.notify_all();
    KItemList dropped;
    {
        KSysLockGuard guard(&m_shared->lock);
        dropped.swap(m_items);
        // Cleared under the items lock, so code that reads it under that lock sees either a live
        // store or null.
        m_shared->store = nullptr;
    }
    // Moved out under the lock but ended outside it, because a clerk finishing its run may still
    // wake the other and needs that lock.
    std::unique_ptr<KStoreClerk> shipping;
    std::unique_ptr<KStoreClerk> receiving;
    {
        KSysLockGuard guard(&m_clerksLock);
        shipping = std::move(m_shipping);
        receiving = std::move(m_receiving);
    }
    shipping.reset();
    receiving.reset();
    SetDocks(nullptr);
    // Cleared only now that the clerks and the back end are gone and can no longer add messages.
    m_outgoing.Clear();
    m_incoming.Clear();
    m_results.Clear();
    {
        KSysLockGuard guard(&m_activeLock);
        m_active.clear();
    }
    {
        KSysLockGuard guard(&m_finishedLock);
        m_finished.clear();
    }
    // Unlinks the listeners so that those outliving the store do not call into it from their
    // destructors.
    for (KPurchaseStoreListener* listener : m_listeners)
        if (listener->m_store == this)
            listener->m_store = nullptr;
    m_listeners.clear();
}
