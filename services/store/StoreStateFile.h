#pragma once

// The saved store state's file form: the JSON item list of the store
// (KPurchaseItemDesc::ListToJSON), enciphered with the store-state key
// (Opal::Buffer::Encrypt: AES, zero-padded to whole blocks, base64 text).
//
// Reading is strict, since the file comes from outside the program: the
// deciphered bytes lose their zero padding, and then must be text whose
// JSON root is an array of objects that all name a sku. Anything else (a
// damaged file, one enciphered with another key, one from elsewhere) reads
// as nothing, so it can add no item.

#include <string>
#include <vector>

#include "services/store/KPurchaseItemDesc.h"

namespace Opal {
class Buffer;
}

// The items of a state file's bytes; false, with the reason logged, when
// they are not a well-formed state (an empty list is well-formed).
[[nodiscard]] bool DecodeStoreState(const Opal::Buffer& file, const std::string& key,
                                    std::vector<KPurchaseItemDesc>& items);
// The file bytes for the items; false when the list cannot be written.
[[nodiscard]] bool EncodeStoreState(const KItemList& items, const std::string& key, Opal::Buffer& file);
