/*
 * Turns the store's item list into the enciphered bytes of the state file and back. Encoding
 * writes the list as JSON and enciphers that text. Decoding works on a copy of the bytes, trims
 * it, and then checks the text, the JSON root and each entry in turn, with Refuse as the shared
 * exit that logs the reason.
 */
#include "services/store/StoreStateFile.h"

#include "engine/system/KLog.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/var/JSONWriter.h"
#include "sources/opal/var/OpalVar.h"

namespace {

// Text of JSON: no control bytes but tab, line feed and carriage return.
bool IsPlainText(const uint8_t* bytes, int size)
{
    // Bytes from 0x80 up pass, so UTF-8 names are accepted, while a zero byte left inside the text
    // is refused.
    for (int i = 0; i < size; ++i)
        if (bytes[i] < 0x20 && bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r')
            return false;
    return true;
}

bool Refuse(const char* reason)
{
    KLog::print("WARNING: Store: the saved store state is ignored: %s", reason);
    return false;
}

}  // namespace

bool DecodeStoreState(const Opal::Buffer& file, const std::string& key, std::vector<KPurchaseItemDesc>& items)
{
    items.clear();
    Opal::Buffer plain = file;
    (void)plain.Decrypt(key);
    int size = plain.GetDataSize();
    const uint8_t* bytes = plain.GetData();
    // The cipher works on whole blocks: the writer's zero padding ends the text.
    while (size > 0 && bytes[size - 1] == 0)
        --size;
    // Bytes that are all zero stop here; an empty list still has the text "[]" and goes on.
    if (size == 0)
        return Refuse("it does not decipher");
    if (!IsPlainText(bytes, size))
        return Refuse("it does not decipher into text");
    const Opal::OpalVar root = Opal::JSONTextToOpalVar(reinterpret_cast<const char*>(bytes), size_t(size));
    const Opal::OpalVarArray* array = root.ArrayOrNull();
    if (array == nullptr)
        return Refuse("it holds no item list");
    // Entries gather here first, so a bad third entry leaves the caller's list empty rather than
    // holding the first two.
    std::vector<KPurchaseItemDesc> read;
    for (const Opal::OpalVar& element : *array) {
        if (element.MapOrNull() == nullptr)
            return Refuse("an entry is no item");
        KPurchaseItemDesc item = KPurchaseItemDesc::FromOpalVar(element);
        if (item.GetSku().empty())
            return Refuse("an entry has no sku");
        read.push_back(std::move(item));
    }
    items = std::move(read);
    return true;
}

bool EncodeStoreState(const KItemList& items, const std::string& key, Opal::Buffer& file)
{
    Opal::Buffer text;
    if (!KPurchaseItemDesc::ListToJSON(&text, items))
        return false;
    (void)text.Encrypt(key);
    file = std::move(text);
    return true;
}
