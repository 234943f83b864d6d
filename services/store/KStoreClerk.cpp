#include "services/store/KStoreClerk.h"

#include "services/store/KConcreteStore.h"

// ---- the receiving dock

void KStoreReceivingDock::PostItemInfo(const KItemList& items)
{
    KStoreMessage reply(KStoreMessage::kItemInfoReply);
    reply.items = items;
    m_store->PostIncoming(reply);
}

void KStoreReceivingDock::PostRestored(const KItemList& items)
{
    KStoreMessage reply(KStoreMessage::kRestoreSucceeded);
    reply.items = items;
    m_store->PostIncoming(reply);
}

void KStoreReceivingDock::PostPurchased(const KString& sku)
{
    KStoreMessage reply(KStoreMessage::kPurchaseSucceeded);
    reply.sku = sku;
    m_store->PostIncoming(reply);
}

void KStoreReceivingDock::PostConsumed(const KString& sku)
{
    KStoreMessage reply(KStoreMessage::kConsumeReply);
    reply.sku = sku;
    m_store->PostIncoming(reply);
}

void KStoreReceivingDock::PostPurchaseFailed(const KString& sku, const KString& error)
{
    KStoreMessage reply(KStoreMessage::kPurchaseFailed);
    reply.sku = sku;
    reply.error = error;
    m_store->PostIncoming(reply);
}

void KStoreReceivingDock::PostItemInfoFailed()
{
    m_store->PostIncoming(KStoreMessage(KStoreMessage::kItemInfoFailed));
}

void KStoreReceivingDock::PostRestoreFailed()
{
    m_store->PostIncoming(KStoreMessage(KStoreMessage::kRestoreFailed));
}

// ---- the clerk

KStoreClerk::KStoreClerk(KConcreteStore* store, Role role)
    : KSysWorkerThread("StoreClerk"), m_store(store), m_role(role)
{}

KStoreClerk::~KStoreClerk()
{
    // run uses this class's members: end the thread while they exist.
    stopAndWaitForEnd();
}

void KStoreClerk::run()
{
    if (m_store == nullptr)
        return;
    // A run serves its queue to the end: wakes that came while the last run
    // was busy may have been its only chance.
    if (m_role == kShipping) {
        while (!isStopRequested() && ShipNext()) {}
    } else {
        while (!isStopRequested() && ReceiveNext()) {}
    }
}

bool KStoreClerk::ShipNext()
{
    if (!m_store->HasDocks() || !m_store->TakeHoldForRequest())
        return false;
    KStoreMessage request;
    if (!m_store->m_outgoing.TakeFront(request)) {
        m_store->ReleaseHold();
        return false;
    }
    m_store->Ship(request);
    return true;
}

bool KStoreClerk::ReceiveNext()
{
    KStoreMessage message;
    if (!m_store->m_incoming.TakeFront(message))
        return false;
    // Any reply lets the next request go.
    m_store->ReleaseHold();
    m_store->WakeShipping();
    switch (message.type) {
    case KStoreMessage::kPurchaseSucceeded:
    case KStoreMessage::kPurchaseFailed: HandlePurchaseReply(message); break;
    case KStoreMessage::kItemInfoReply:
    case KStoreMessage::kRestoreSucceeded: HandleItemList(message); break;
    case KStoreMessage::kItemInfoFailed:
    case KStoreMessage::kRestoreFailed: m_store->PostResult(KStoreMessage(message.type)); break;
    case KStoreMessage::kConsumeReply: HandleConsumeReply(message); break;
    default: break;
    }
    return true;
}

void KStoreClerk::HandlePurchaseReply(KStoreMessage& message)
{
    const bool purchased = message.type == KStoreMessage::kPurchaseSucceeded;
    auto complete = [&](const KOrderRef& order, KConcreteStorePO* po, const KItemRef& item) {
        if (!(purchased ? po->MarkPurchased() : po->MarkFailed(message.error)))
            return false;
        KStoreMessage result = message;
        result.order = order;
        result.item = item;
        m_store->PostResult(result);
        return true;
    };
    // Every running order of the sku completes, each with its own result;
    // an order completed before is not completed again.
    bool served = false;
    for (const KOrderRef& order : m_store->CopyActiveOrders()) {
        auto* po = static_cast<KConcreteStorePO*>(order.get());
        const KItemRef item = po != nullptr ? po->GetItemDesc() : KItemRef();
        if (item && item->HasSku(message.sku) && complete(order, po, item))
            served = true;
    }
    if (served)
        return;
    // A purchase no order asked for (a restore, a purchase made elsewhere)
    // still reaches the listeners with an order of its own.
    for (const KItemRef& item : m_store->GetAllItems()) {
        if (!item->HasSku(message.sku))
            continue;
        auto* po = new KConcreteStorePO(item, m_store->Shared());
        KOrderRef order(po);
        m_store->AddActiveOrder(order);
        complete(order, po, item);
        return;
    }
}

void KStoreClerk::HandleItemList(KStoreMessage& message)
{
    const bool restore = message.type == KStoreMessage::kRestoreSucceeded;
    const KItemList held = m_store->GetAllItems();
    {
        KSysLockGuard guard(&m_store->Shared()->lock);
        for (const KItemRef& item : held)
            item->SetListingState(KPurchaseItemDesc::kNotListed);
        for (const KItemRef& replyRef : message.items) {
            const KPurchaseItemDesc* reply = replyRef.get();
            if (reply == nullptr)
                continue;
            // The reply may be one of the store's own items: read it whole
            // before any of them changes.
            const KPurchaseItemDesc listed(*reply);
            const bool listedPurchased = listed.IsPurchased();
            for (const KItemRef& ref : held) {
                KPurchaseItemDesc* item = ref.get();
                if (!item->HasSku(listed.GetSku()))
                    continue;
                item->SetListingState(KPurchaseItemDesc::kListed);
                if (!listed.GetDescription().empty())
                    item->SetDescription(listed.GetDescription());
                if (!listed.GetName().empty())
                    item->SetName(listed.GetName());
                if (!listed.GetPriceString().empty())
                    item->SetPriceString(listed.GetPriceString());
                if (!listed.GetCurrencyCode().empty())
                    item->SetCurrencyCode(listed.GetCurrencyCode());
                item->SetPrice(listed.GetPrice());
                const int state = item->GetPurchasedState();
                if (state == KPurchaseItemDesc::kConsuming) {
                    if (listedPurchased) {
                        KStoreMessage consume(KStoreMessage::kConsumeRequest);
                        consume.sku = item->GetSku();
                        m_store->PostOutgoing(consume);
                    } else {
                        item->SetPurchasedState(KPurchaseItemDesc::kNotPurchased);
                    }
                } else if (state == KPurchaseItemDesc::kPurchased && !listedPurchased) {
                    KStoreMessage refund(KStoreMessage::kRefunded);
                    refund.item = ref;
                    m_store->PostResult(refund);
                    item->SetPurchasedState(KPurchaseItemDesc::kNotPurchased);
                }
                // A restore brings back what stays bought; a consumable was
                // used up when it was granted and is never restored.
                if (restore && listedPurchased && !item->IsPurchased() && !item->IsConsumable()) {
                    KStoreMessage bought(KStoreMessage::kPurchaseSucceeded);
                    bought.sku = item->GetSku();
                    m_store->PostIncoming(bought);
                    item->SetPurchasedState(KPurchaseItemDesc::kPurchased);
                }
            }
        }
    }
    KStoreMessage result(message.type);
    result.items = held;
    m_store->PostResult(result);
}

void KStoreClerk::HandleConsumeReply(const KStoreMessage& message)
{
    // Only a consuming item is done: one bought again since then keeps its
    // running purchase.
    KSysLockGuard guard(&m_store->Shared()->lock);
    for (const KItemRef& item : m_store->GetItems(KDescFilter_ItemType<KPurchaseItemDesc::kConsumable>()))
        if (item->HasSku(message.sku)) {
            if (item->GetPurchasedState() == KPurchaseItemDesc::kConsuming)
                item->SetPurchasedState(KPurchaseItemDesc::kNotPurchased);
            return;
        }
}
