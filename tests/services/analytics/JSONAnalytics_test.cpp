/*
 * Checks the JSON document that an analytics record writes, byte for byte against golden files and
 * by searching its text. Most of the tests feed fixed records straight into the sink, so no worker
 * or clock can change the result. One test runs the real core instead, to show which events a save
 * takes when they arrive through its queue. A record can be saved once, so each run needs its own
 * object.
 */
#include "services/analytics/JSONAnalytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "services/analytics/KAnalyticsCore.h"
#include "tests/support/temp/TempFolder.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the raw bytes, so line feeds are compared as written. A file that cannot be opened
    // gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Golden(const char* name)
{
    return ReadFile(std::string(VELTRA_FIXTURES) + "/analytics/" + name);
}

// One run's records, handed to the sink as the worker would.
void RecordRun(JSONAnalytics& record, const char* level)
{
    record.OnEvent("LevelEnter", 1, 0.0f, 0, nullptr);
    // The KString around "i:" makes the plus join texts; two plain char pointers cannot be added.
    const KAnalyticsParamMap params{{"coins_total", "i:300"}, {"data", "s:750"}, {"level", KString("i:") + level}};
    record.OnEvent("Volume_Music", 1, 0.005f, 1200, &params);
    record.OnEvent("Summed", 3, 0.01f, 0, nullptr);
    const KAnalyticsParamMap price{{"currency_code", "s:USD"}, {"price", "f:0.9900"}};
    record.OnPurchase("veltra.coins.pack1", 1300, &price);
    // Irregular input on purpose: no currency, a price that is no number and a value without the
    // colon of a kind prefix.
    const KAnalyticsParamMap noCurrency{{"price", "f:x"}, {"odd", "i"}};
    record.OnPurchase("veltra.coins.pack2", 0, &noCurrency);
}

const std::map<KString, KString> kDevice{{"os", "Linux"}, {"model", "test box"}};

TEST(JSONAnalytics, ReplacingWritesTheRunDocument)
{
    TempFolder temp("analytics");
    const std::string path = temp / "analytics.json";
    {
        // The inner scope closes the stream, so the old text is on file before Save has to replace
        // it.
        std::ofstream old(path);
        old << "old run";
    }
    JSONAnalytics record("Veltra", 0x5f3a0c1u, kDevice);
    RecordRun(record, "12");
    ASSERT_TRUE(record.Save(path, false));
    EXPECT_EQ(ReadFile(path), Golden("replace.json"));
    EXPECT_FALSE(record.Save(path, false)) << "the document was closed";
}

TEST(JSONAnalytics, AppendingJoinsRunsWithACommaAndALineFeed)
{
    TempFolder temp("analytics");
    const std::string path = temp / "analytics.json";
    for (const char* level : {"12", "13"}) {
        JSONAnalytics record("Veltra", 0x5f3a0c1u, kDevice);
        RecordRun(record, level);
        ASSERT_TRUE(record.Save(path, true));
    }
    EXPECT_EQ(ReadFile(path), Golden("append.json"));
}

TEST(JSONAnalytics, SaveTakesEverythingLoggedBeforeItAndNothingAfter)
{
    // Any running manager is stopped before the core is installed, so that the init below starts
    // the core.
    KAnalytics::shutdown();
    KAnalyticsCore::Install();
    TempFolder temp("analytics");
    const std::string path = temp / "analytics.json";
    JSONAnalytics record("Veltra", 1, {});
    KAnalytics::init("veltra", 0, nullptr);
    // The values run from 0 to 499, so finding "499" below shows that Save waited for the last
    // queued event.
    for (int i = 0; i < 500; ++i)
        KAnalytics::logEvent("Tick", 1, 0.0, {{"n", "i:" + KString::fromInt(i)}});
    ASSERT_TRUE(record.Save(path, false));
    KAnalytics::logEvent("Late", 1, 0.0, {});
    // Pushes "Late" through the queue before the file is read, so its absence is not just a matter
    // of timing.
    KAnalyticsCore::Flush();
    KAnalytics::shutdown();
    KAnalytics::setManagerFactory(nullptr);
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("\"n\": \"499\""), std::string::npos);
    EXPECT_EQ(text.find("Late"), std::string::npos);
    EXPECT_EQ(text.back(), '}');
}

TEST(JSONAnalytics, KindPrefixesAreStripped)
{
    EXPECT_EQ(JSONAnalytics::StripKind("i:12"), "12");
    EXPECT_EQ(JSONAnalytics::StripKind("s:"), "");
    // A text shorter than the two-character prefix gives an empty string, as a bare prefix does.
    EXPECT_EQ(JSONAnalytics::StripKind("x"), "");
    EXPECT_EQ(JSONAnalytics::StripKind("s:de"), "de");
}

}  // namespace
