// Arbitrary bytes as the three things the store reads from outside: a store
// item list (the catalogue), a saved store-state file as found on disk, and
// a state file that the game itself enciphered around arbitrary text. A
// list that is read must write and read back to the same skus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "services/store/KPurchaseItemDesc.h"
#include "services/store/StoreStateFile.h"
#include "sources/opal/buffer/Buffer.h"

namespace {

constexpr const char* kKey = "fuzz-store-state-key";

void RequireRoundTrip(const std::vector<KPurchaseItemDesc>& items)
{
    KItemList refs;
    for (const KPurchaseItemDesc& item : items)
        refs.push_back(KItemRef(new KPurchaseItemDesc(item)));
    Opal::Buffer written;
    if (!KPurchaseItemDesc::ListToJSON(&written, refs))
        std::abort();
    const std::vector<KPurchaseItemDesc> back = KPurchaseItemDesc::ListFromJSON(&written);
    if (back.size() != items.size())
        std::abort();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (back[i].GetSku() != items[i].GetSku() || back[i].IsConsumable() != items[i].IsConsumable())
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    Opal::Buffer bytes;
    bytes.SetData(data, static_cast<int>(size));

    const std::vector<KPurchaseItemDesc> list = KPurchaseItemDesc::ListFromJSON(&bytes);
    RequireRoundTrip(list);

    std::vector<KPurchaseItemDesc> state;
    if (DecodeStoreState(bytes, kKey, state))
        RequireRoundTrip(state);

    Opal::Buffer enciphered = bytes;
    (void)enciphered.Encrypt(kKey);
    if (DecodeStoreState(enciphered, kKey, state))
        RequireRoundTrip(state);
    return 0;
}
