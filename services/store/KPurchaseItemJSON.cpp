// The JSON form of store item descriptions: the shipped catalogue and the
// saved store state are JSON arrays of one object per item.

#include <cctype>
#include <cstring>

#include "engine/system/KLog.h"
#include "services/store/KPurchaseItemDesc.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/var/JSONWriter.h"
#include "sources/opal/var/OpalVar.h"

namespace {

using Opal::OpalVar;

// What one key does to a description; keys compare without regard to case.
struct KeyRule {
    const char* key;
    void (*apply)(KPurchaseItemDesc& desc, const OpalVar& value);
};

int Integer(const OpalVar& value)
{
    return Opal::OpalVarToInt(value);
}

// A product id is a short name of ASCII letters, digits, '.', '_' and '-',
// as store services give them. Anything else (control bytes, quotes, text
// that could not be written and read back the same) counts as no sku, so
// the record is skipped. Order ids follow the same rule; a record whose
// order id breaks it keeps its purchase without one.
constexpr std::size_t kMaxIdLength = 128;

bool IsIdText(const std::string& text)
{
    if (text.size() > kMaxIdLength)
        return false;
    for (const unsigned char c : text)
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

KString Sku(const OpalVar& value)
{
    const std::string text = Opal::OpalVarToString(value);
    if (IsIdText(text))
        return text;
    KLog::print("WARNING: Store: an item's sku is no product id; the item is skipped");
    return KString();
}

KString OrderId(const OpalVar& value)
{
    const std::string text = Opal::OpalVarToString(value);
    if (IsIdText(text))
        return text;
    KLog::print("WARNING: Store: an item's order id is malformed; its purchase is kept without one");
    return KString();
}

// The map keeps its members in the byte order of the folded keys, and they
// are applied in that order: "purchased_state" after "purchased" and
// "price_usd" after "price" and "currency_code", so the later ones win.
const KeyRule kRules[] = {
    {"sku", [](KPurchaseItemDesc& d, const OpalVar& v) { d.SetSku(Sku(v)); }},
    {"price_str", [](KPurchaseItemDesc& d, const OpalVar& v) { d.SetPriceString(Opal::OpalVarToString(v)); }},
    {"name", [](KPurchaseItemDesc& d, const OpalVar& v) { d.SetName(Opal::OpalVarToString(v)); }},
    {"order_id", [](KPurchaseItemDesc& d, const OpalVar& v) { d.SetOrderId(OrderId(v)); }},
    {"description", [](KPurchaseItemDesc& d, const OpalVar& v) { d.SetDescription(Opal::OpalVarToString(v)); }},
    {"purchased",
     [](KPurchaseItemDesc& d, const OpalVar& v) {
         d.SetPurchasedState(OpalVarGetBool(v) ? KPurchaseItemDesc::kPurchased : KPurchaseItemDesc::kNotPurchased);
     }},
    {"purchased_state", [](KPurchaseItemDesc& d, const OpalVar& v) { d.SetPurchasedState(Integer(v)); }},
    {"consumable",
     [](KPurchaseItemDesc& d, const OpalVar& v) {
         d.SetItemType(OpalVarGetBool(v) ? KPurchaseItemDesc::kConsumable : KPurchaseItemDesc::kNonConsumable);
     }},
    {"count", [](KPurchaseItemDesc& d, const OpalVar& v) { d.SetCount(Integer(v)); }},
    {"currency_code", [](KPurchaseItemDesc& d, const OpalVar& v) { d.SetCurrencyCode(Opal::OpalVarToString(v)); }},
    {"price", [](KPurchaseItemDesc& d, const OpalVar& v) { d.SetPrice(Opal::OpalVarToFloat(v)); }},
    {"price_usd",
     [](KPurchaseItemDesc& d, const OpalVar& v) {
         d.SetPrice(Opal::OpalVarToFloat(v));
         d.SetCurrencyCode("USD");
     }},
};

void ApplyMember(KPurchaseItemDesc& desc, const std::string& key, const OpalVar& value)
{
    for (const KeyRule& rule : kRules)
        if (KString::compareNoCase(key.c_str(), rule.key) == 0) {
            rule.apply(desc, value);
            return;
        }
}

}  // namespace

KPurchaseItemDesc KPurchaseItemDesc::FromOpalVar(const OpalVar& value)
{
    PurchaseItemDesc desc;
    if (const Opal::OpalVarMap* map = value.MapOrNull())
        for (const auto& [key, member] : *map)
            ApplyMember(desc, key, member);
    return desc;
}

std::vector<KPurchaseItemDesc> KPurchaseItemDesc::ListFromJSON(const Opal::Buffer* buffer)
{
    std::vector<KPurchaseItemDesc> list;
    if (buffer == nullptr)
        return list;
    const OpalVar root = Opal::JSONBufferToOpalVar(*buffer);
    const Opal::OpalVarArray* array = root.ArrayOrNull();
    if (array == nullptr)
        return list;
    for (const OpalVar& element : *array) {
        KPurchaseItemDesc desc = FromOpalVar(element);
        if (!desc.GetSku().empty())
            list.push_back(std::move(desc));
    }
    return list;
}

std::vector<KPurchaseItemDesc> KPurchaseItemDesc::ListFromFile(const char* path)
{
    Opal::Buffer buffer;
    if (path == nullptr || !Opal::LoadFileToBuffer(path, buffer)) {
        KLog::print("Store: the item list '%s' cannot be read", path != nullptr ? path : "");
        return {};
    }
    return ListFromJSON(&buffer);
}

bool KPurchaseItemDesc::ListToJSON(Opal::Buffer* out, const KItemList& items)
{
    if (out == nullptr) {
        KLog::print("ERROR: Store: no buffer to write the item list into");
        return false;
    }
    Opal::JSONWriter writer;
    writer.StartArray();
    for (const KItemRef& ref : items) {
        const KPurchaseItemDesc* shared = ref.get();
        if (shared == nullptr)
            continue;
        // One consistent record, even while a clerk changes the item.
        const KPurchaseItemDesc item(*shared);
        writer.StartObject();
        writer.WriteString("sku");
        writer.WriteString(item.GetSku());
        writer.WriteString("name");
        writer.WriteString(item.GetName());
        writer.WriteString("description");
        writer.WriteString(item.GetDescription());
        writer.WriteString("purchased_state");
        writer.WriteInt(item.GetPurchasedState());
        writer.WriteString("consumable");
        writer.WriteBool(item.IsConsumable());
        writer.WriteString("price_str");
        writer.WriteString(item.GetPriceString());
        writer.WriteString("price");
        writer.WriteFloat(item.GetPrice());
        writer.WriteString("currency_code");
        writer.WriteString(item.GetCurrencyCode());
        // A consumable's saved count is whether it waits to be granted; the
        // order id names the purchase that waits.
        if (item.IsConsumable()) {
            writer.WriteString("count");
            writer.WriteInt(item.IsPurchased() ? 1 : 0);
            if (item.IsPurchased() && !item.GetOrderId().empty()) {
                writer.WriteString("order_id");
                writer.WriteString(item.GetOrderId());
            }
        }
        writer.EndObject();
    }
    writer.EndArray();
    *out = writer.GetBuffer();
    return true;
}
