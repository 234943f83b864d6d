#pragma once

// One store item (a product, named by its sku) as the purchase store, its
// back end and the saved store state see it: texts for display, the price,
// the item type, whether the back end listed it, its purchase state, how
// often it was bought since it was made and the order id of the purchase it
// holds.
//
// The store's own items (KConcreteStoreItemDesc) are shared with its clerk
// threads: their fields are read and written under the store's items lock,
// which every getter and setter takes, so any thread may call them. A
// description made on its own (read from a file, copied by value) has no
// lock and belongs to one thread. Copying copies every field and never the
// lock. Skus compare without regard to case.

#include <memory>
#include <vector>

#include "engine/system/KString.h"
#include "engine/threads/KSharedRef.h"

namespace Opal {
class Buffer;
class OpalVar;
}  // namespace Opal

class KConcreteStore;
class KPurchaseItemDesc;

using KItemRef = KSharedRef<KPurchaseItemDesc>;
using KItemList = std::vector<KItemRef>;

// The lock of a store's items and orders, shared with them so that an item
// or order a caller keeps after the store is gone still has it; `store` is
// cleared (under the lock) when the store stops.
struct KStoreItemsShared {
    KSysLock lock;
    KConcreteStore* store = nullptr;
};

class KPurchaseItemDesc {
public:
    enum ItemType : int { kConsumable = 0, kNonConsumable = 1, kSubscriptionFirst = 2, kSubscriptionLast = 4 };
    enum ListingState : int { kNotListed = 0, kUnconfirmed = 1, kListed = 2 };
    enum PurchaseState : int { kNotPurchased = 0, kPurchasing = 1, kPurchased = 2, kConsuming = 3 };

    KPurchaseItemDesc() = default;
    KPurchaseItemDesc(const KPurchaseItemDesc& other);
    KPurchaseItemDesc& operator=(const KPurchaseItemDesc& other);
    virtual ~KPurchaseItemDesc() = default;

    virtual KString GetSku() const;
    virtual int GetListingState() const;
    virtual int GetPurchasedState() const;
    virtual int GetItemType() const;
    virtual KString GetDescription() const;
    virtual KString GetName() const;
    virtual KString GetPriceString() const;
    virtual KString GetCurrencyCode() const;
    virtual float GetPrice() const;
    virtual bool IsPurchased() const { return GetPurchasedState() == kPurchased; }
    virtual int GetCount() const;
    // The id of the purchase a purchased item holds: made when the purchase
    // completes and kept with it in the saved state until it is used up, so
    // that whoever grants the purchase can record which one it granted.
    // Empty while nothing is purchased, and for a purchase read from a
    // record that has none (an older saved state, a catalogue).
    virtual KString GetOrderId() const;
    virtual bool IsConsumable() const { return GetItemType() == kConsumable; }
    // Starts consuming a purchased consumable; nothing here.
    virtual void Consume() {}
    // Consume, answering whether this call moved the item from purchased to
    // consuming: of two callers racing to grant one purchase, one wins.
    virtual bool TryConsume() { return false; }

    void SetSku(const KString& sku);
    void SetListingState(int state);
    void SetPurchasedState(int state);
    void SetItemType(int type);
    void SetDescription(const KString& text);
    void SetName(const KString& name);
    void SetPriceString(const KString& text);
    void SetCurrencyCode(const KString& code);
    void SetPrice(float price);
    void SetCount(int count);
    void SetOrderId(const KString& orderId);
    bool HasSku(const KString& sku) const;

    // --- the JSON form of descriptions (see KPurchaseItemJSON.cpp)
    // A map read by its keys (names without regard to case); any other value
    // gives the default description.
    static KPurchaseItemDesc FromOpalVar(const Opal::OpalVar& value);
    // Every element of a JSON array with a non-empty sku, in order; empty for
    // no buffer, text that is no JSON or a root that is no array.
    static std::vector<KPurchaseItemDesc> ListFromJSON(const Opal::Buffer* buffer);
    // ListFromJSON of a whole file read through the resource loader; empty
    // when it is missing or unreadable.
    static std::vector<KPurchaseItemDesc> ListFromFile(const char* path);
    // The written form of the items into `out` (replacing its content);
    // false without a buffer.
    [[nodiscard]] static bool ListToJSON(Opal::Buffer* out, const KItemList& items);

protected:
    // The lock that guards the fields from now on; none for a description
    // that one thread owns.
    void ShareFields(std::shared_ptr<KStoreItemsShared> shared) { m_shared = std::move(shared); }
    KSysLock* FieldLock() const { return m_shared ? &m_shared->lock : nullptr; }
    KStoreItemsShared* Shared() const { return m_shared.get(); }

private:
    struct Fields {
        KString sku;
        KString priceString;
        KString name;
        KString description;
        KString currencyCode;
        float price = 0.0f;
        int itemType = kNonConsumable;
        int listingState = kUnconfirmed;
        int purchasedState = kNotPurchased;
        int count = 0;
        KString orderId;
    };
    Fields CopyFields() const;

    Fields m_fields;
    std::shared_ptr<KStoreItemsShared> m_shared;
};

// A description read from a saved record; it adds nothing.
class PurchaseItemDesc : public KPurchaseItemDesc {
public:
    PurchaseItemDesc() = default;
};

// An item the store holds. Built from any description: its texts, price and
// type are copied, it is unconfirmed, purchased (with the source's order id)
// only when the source is (purchasing and consuming are not carried over),
// and its count is 0.
class KConcreteStoreItemDesc : public KPurchaseItemDesc {
public:
    KConcreteStoreItemDesc(const KPurchaseItemDesc& source, std::shared_ptr<KStoreItemsShared> shared);

    // A purchased consumable becomes consuming and a consume request goes to
    // the store's back end; anything else changes nothing.
    void Consume() override { (void)TryConsume(); }
    bool TryConsume() override;
};

// Chooses descriptions.
class KPurchaseItemDescFilter {
public:
    virtual ~KPurchaseItemDescFilter() = default;
    virtual bool Accept(const KPurchaseItemDesc* item) const = 0;
};

// Accepts the items of one type.
template <int Type>
class KDescFilter_ItemType : public KPurchaseItemDescFilter {
public:
    bool Accept(const KPurchaseItemDesc* item) const override { return item != nullptr && item->GetItemType() == Type; }
};
