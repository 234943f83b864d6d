/*
 * Checks how purchase item records are read from JSON and written back, by feeding short literals
 * to the static readers of KPurchaseItemDesc and comparing what the getters return. The helpers
 * move text in and out of Opal::Buffer so that cases can be stated as plain strings. Single
 * records pass through an OpalVar, while lists come from a buffer or a file. The writing test
 * feeds its own output back to the list reader, which shows what survives a round trip.
 */
#include "services/store/KPurchaseItemDesc.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/var/JSONWriter.h"
#include "sources/opal/var/OpalVar.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// The length comes from strlen, so the terminating zero stays out of the buffer and "" gives a
// length of 0.
Opal::Buffer Text(const char* text)
{
    Opal::Buffer buffer;
    buffer.SetData(text, static_cast<int>(std::strlen(text)));
    return buffer;
}

std::string TextOf(const Opal::Buffer& buffer)
{
    // The check keeps std::string from being built from a null pointer when the buffer holds no
    // data.
    return buffer.GetData() ? std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetDataSize()) : "";
}

KPurchaseItemDesc ReadOne(const char* json)
{
    return KPurchaseItemDesc::FromOpalVar(Opal::JSONTextToOpalVar(json, std::strlen(json)));
}

TEST(KPurchaseItemDesc, RecordKeysAreReadByTheirRules)
{
    struct Case {
        const char* json;
        const char* sku;
        int state;
        int type;
        float price;
        const char* currency;
    };
    // "SKU" is accepted like "sku". An explicit purchased_state wins over purchased whichever
    // comes first, so 0 and 3 stand, while purchased alone gives 2. In the same way price_usd
    // beats price and currency_code: 0.99 EUR with a price_usd of 1.5 reads as 1.5 USD. A sku with
    // control characters or quotes reads as empty. The type is 1 unless consumable is a real true,
    // which gives 0.
    const Case cases[] = {
        {R"({"SKU": "pack1", "Consumable": true})", "pack1", 0, 0, 0.0f, ""},
        {R"({"sku": "a", "purchased": true, "purchased_state": 0})", "a", 0, 1, 0.0f, ""},
        {R"({"sku": "a", "purchased_state": 3, "purchased": true})", "a", 3, 1, 0.0f, ""},
        {R"({"sku": "a", "purchased": true})", "a", 2, 1, 0.0f, ""},
        {R"({"sku": "a", "price": 0.99, "currency_code": "EUR", "price_usd": 1.5})", "a", 0, 1, 1.5f, "USD"},
        {R"({"sku": "a", "price": 2, "currency_code": "EUR"})", "a", 0, 1, 2.0f, "EUR"},
        // Values of the wrong kind read as empty, 0 or false.
        {R"({"sku": 12, "purchased": "yes", "price": "cheap", "consumable": 1})", "", 0, 1, 0.0f, ""},
        {R"({"sku": "pack\b1\n"})", "", 0, 1, 0.0f, ""},
        {R"({"sku": "it's \"quoted\""})", "", 0, 1, 0.0f, ""},
        {R"({"sku": "Veltra.Coins_Pack-1"})", "Veltra.Coins_Pack-1", 0, 1, 0.0f, ""},
        {R"(["sku", "a"])", "", 0, 1, 0.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const KPurchaseItemDesc desc = ReadOne(c.json);
        EXPECT_EQ(desc.GetSku(), c.sku);
        EXPECT_EQ(desc.GetPurchasedState(), c.state);
        EXPECT_EQ(desc.GetItemType(), c.type);
        EXPECT_FLOAT_EQ(desc.GetPrice(), c.price);
        EXPECT_EQ(desc.GetCurrencyCode(), c.currency);
        EXPECT_EQ(desc.GetListingState(), KPurchaseItemDesc::kUnconfirmed) << "never stored";
    }
}

TEST(KPurchaseItemDesc, ListsKeepOnlyObjectsWithASku)
{
    // Two of the five elements survive, in their order; a bad element is dropped without spoiling
    // its neighbours.
    const Opal::Buffer mixed = Text(R"([{"sku": "a"}, 7, {"name": "no sku"}, {"sku": ""}, {"sku": "b"}])");
    const auto list = KPurchaseItemDesc::ListFromJSON(&mixed);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].GetSku(), "a");
    EXPECT_EQ(list[1].GetSku(), "b");

    // The result is empty rather than partial: the array cut off before its closing brackets gives
    // nothing, and a lone object is not taken as a list of one.
    for (const char* bad : {"", "not json at all", R"({"sku": "a"})", "[{\"sku\": \"a\"", "\x01\x02\xff"}) {
        SCOPED_TRACE(bad);
        const Opal::Buffer buffer = Text(bad);
        EXPECT_TRUE(KPurchaseItemDesc::ListFromJSON(&buffer).empty());
    }
    EXPECT_TRUE(KPurchaseItemDesc::ListFromJSON(nullptr).empty());
    EXPECT_TRUE(KPurchaseItemDesc::ListFromFile("/nonexistent/storedb.json").empty());
}

TEST(KPurchaseItemDesc, TheWrittenFormSavesAConsumablesPurchasedFlagAsItsCount)
{
    KPurchaseItemDesc pack;
    pack.SetSku("veltra.coins.pack1");
    pack.SetName("Pouch");
    pack.SetItemType(KPurchaseItemDesc::kConsumable);
    pack.SetPurchasedState(KPurchaseItemDesc::kPurchased);
    // This 5 does not reach the text: the purchased consumable is written with a count of 1, and 1
    // is what comes back.
    pack.SetCount(5);
    pack.SetPriceString("$0.99");
    pack.SetPrice(0.99f);
    pack.SetCurrencyCode("USD");
    KPurchaseItemDesc sword;
    sword.SetSku("sword");
    // A non-consumable gets no count key, so this 3 is lost and reads back as 0.
    sword.SetCount(3);
    const KItemList items{KItemRef(new KPurchaseItemDesc(pack)), KItemRef(new KPurchaseItemDesc(sword))};

    Opal::Buffer out;
    ASSERT_TRUE(KPurchaseItemDesc::ListToJSON(&out, items));
    // The whole text is compared, so key order, tabs, CRLF line ends and the six decimals of the
    // price are all part of the expected form.
    EXPECT_EQ(
        TextOf(out),
        "[\r\n\t{\r\n\t\t\"sku\": \"veltra.coins.pack1\",\r\n\t\t\"name\": \"Pouch\",\r\n\t\t\"description\": \"\","
        "\r\n\t\t\"purchased_state\": 2,\r\n\t\t\"consumable\": true,\r\n\t\t\"price_str\": \"$0.99\","
        "\r\n\t\t\"price\": 0.990000,\r\n\t\t\"currency_code\": \"USD\",\r\n\t\t\"count\": 1\r\n\t},"
        "\r\n\t{\r\n\t\t\"sku\": \"sword\",\r\n\t\t\"name\": \"\",\r\n\t\t\"description\": \"\","
        "\r\n\t\t\"purchased_state\": 0,\r\n\t\t\"consumable\": false,\r\n\t\t\"price_str\": \"\","
        "\r\n\t\t\"price\": 0.000000,\r\n\t\t\"currency_code\": \"\"\r\n\t}\r\n]");

    const auto back = KPurchaseItemDesc::ListFromJSON(&out);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].GetCount(), 1);
    EXPECT_TRUE(back[0].IsPurchased());
    EXPECT_TRUE(back[0].IsConsumable());
    EXPECT_EQ(back[1].GetCount(), 0);

    // An empty list is a success with its own short form, unlike a null output buffer, which makes
    // the call return false.
    Opal::Buffer empty;
    ASSERT_TRUE(KPurchaseItemDesc::ListToJSON(&empty, {}));
    EXPECT_EQ(TextOf(empty), "[]");
    EXPECT_FALSE(KPurchaseItemDesc::ListToJSON(nullptr, items));
}

TEST(KPurchaseItemDesc, AFileIsReadThroughTheResourceLoader)
{
    TempFolder temp("storedb");
    const std::string path = temp / "storedb.json";
    // There is no currency_code here, so the USD checked below follows from price_usd alone.
    const Opal::Buffer text = Text(R"([{"sku": "veltra.coins.pack2", "price_usd": 4.99, "consumable": true}])");
    ASSERT_TRUE(Opal::SaveBufferToFile(path.c_str(), text));
    const auto list = KPurchaseItemDesc::ListFromFile(path.c_str());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].GetCurrencyCode(), "USD");
    EXPECT_TRUE(list[0].IsConsumable());
}

}  // namespace
