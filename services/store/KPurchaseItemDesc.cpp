/*
 * Keeps the fields of a store item behind an optional shared lock and moves an item from purchased
 * to consuming. The accessors made by the two macros lock for one field, while a copy takes all
 * fields in one locked step and so is a consistent snapshot. An item built for the store is
 * adjusted while only its constructor knows it, then joins the store's lock; from then on
 * TryConsume changes its state and queues the back-end request as one step.
 */
#include "services/store/KPurchaseItemDesc.h"

#include "services/store/KConcreteStore.h"

KPurchaseItemDesc::KPurchaseItemDesc(const KPurchaseItemDesc& other) : m_fields(other.CopyFields()) {}

KPurchaseItemDesc& KPurchaseItemDesc::operator=(const KPurchaseItemDesc& other)
{
    if (this != &other) {
        // The source's lock is released before this object's is taken, so two items assigned to
        // each other on two threads cannot deadlock.
        Fields copy = other.CopyFields();
        KSysLockGuard guard(FieldLock());
        m_fields = std::move(copy);
    }
    return *this;
}

KPurchaseItemDesc::Fields KPurchaseItemDesc::CopyFields() const
{
    KSysLockGuard guard(FieldLock());
    return m_fields;
}

// Each getter and setter holds the field lock for its own step only.
#define KPURCHASE_GETTER(Type, Name, field) \
    Type KPurchaseItemDesc::Name() const    \
    {                                       \
        KSysLockGuard guard(FieldLock());   \
        return m_fields.field;              \
    }
#define KPURCHASE_SETTER(Type, Name, field)  \
    void KPurchaseItemDesc::Name(Type value) \
    {                                        \
        KSysLockGuard guard(FieldLock());    \
        m_fields.field = value;              \
    }

KPURCHASE_GETTER(KString, GetSku, sku)
KPURCHASE_GETTER(int, GetListingState, listingState)
KPURCHASE_GETTER(int, GetPurchasedState, purchasedState)
KPURCHASE_GETTER(int, GetItemType, itemType)
KPURCHASE_GETTER(KString, GetDescription, description)
KPURCHASE_GETTER(KString, GetName, name)
KPURCHASE_GETTER(KString, GetPriceString, priceString)
KPURCHASE_GETTER(KString, GetCurrencyCode, currencyCode)
KPURCHASE_GETTER(float, GetPrice, price)
KPURCHASE_GETTER(int, GetCount, count)
KPURCHASE_GETTER(KString, GetOrderId, orderId)

KPURCHASE_SETTER(const KString&, SetSku, sku)
KPURCHASE_SETTER(int, SetListingState, listingState)
KPURCHASE_SETTER(int, SetPurchasedState, purchasedState)
KPURCHASE_SETTER(int, SetItemType, itemType)
KPURCHASE_SETTER(const KString&, SetDescription, description)
KPURCHASE_SETTER(const KString&, SetName, name)
KPURCHASE_SETTER(const KString&, SetPriceString, priceString)
KPURCHASE_SETTER(const KString&, SetCurrencyCode, currencyCode)
KPURCHASE_SETTER(float, SetPrice, price)
KPURCHASE_SETTER(int, SetCount, count)
KPURCHASE_SETTER(const KString&, SetOrderId, orderId)

#undef KPURCHASE_GETTER
#undef KPURCHASE_SETTER

bool KPurchaseItemDesc::HasSku(const KString& sku) const
{
    KSysLockGuard guard(FieldLock());
    return KString::compareNoCase(m_fields.sku, sku) == 0;
}

KConcreteStoreItemDesc::KConcreteStoreItemDesc(const KPurchaseItemDesc& source,
                                               std::shared_ptr<KStoreItemsShared> shared)
    : KPurchaseItemDesc(source)
{
    SetListingState(kUnconfirmed);
    // A source that is purchasing (1) or consuming (3) becomes not purchased (0) and loses its
    // order id; a purchased one (2) keeps both.
    if (GetPurchasedState() != kPurchased) {
        SetPurchasedState(kNotPurchased);
        SetOrderId(KString());
    }
    SetCount(0);
    ShareFields(std::move(shared));
}

bool KConcreteStoreItemDesc::TryConsume()
{
    KStoreItemsShared* shared = Shared();
    KSysLockGuard guard(FieldLock());
    // These calls take the lock again, so it must be re-entrant. Testing and changing under one
    // hold lets only one of two racing callers win.
    if (!IsConsumable() || !IsPurchased())
        return false;
    SetPurchasedState(kConsuming);
    // The store pointer is cleared under this lock, so it stays set through the post. Without a
    // store the item still becomes consuming, but no request goes out.
    if (shared != nullptr && shared->store != nullptr) {
        KStoreMessage request(KStoreMessage::kConsumeRequest);
        request.sku = GetSku();
        shared->store->PostOutgoing(request);
    }
    return true;
}
