/*
 * Checks the inbox through its static interface and through the profile blob it is stored in.
 * Messages put in with Add are read back as ids, fields or the raw document, while other tests
 * write a document straight into the blob to reach states that Add would not produce. The
 * sandbox's profile holds the box, so each test starts with an empty one.
 */
#include "services/inbox/Inbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/profile/Profile.h"
#include "game/profile/ProfileBlobs.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/var/UBJSON.h"
#include "tests/support/game/ProfileSandbox.h"

namespace {

class InboxTest : public ::testing::Test {
protected:
    // The sandbox's manager has to be up before the first Inbox call, as the messages live in the
    // active profile.
    void SetUp() override { (void)sandbox.Manager(); }
    // The look-up is static and would otherwise still be set in the next test.
    void TearDown() override { Inbox::SetNameLookup(nullptr); }

    // Keeps the order of GetAll, newest message first, so comparisons check the order as well as
    // the ids.
    static std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        for (const InboxMessage& m : Inbox::GetAll())
            ids.push_back(m.id);
        return ids;
    }
    // Replaces the whole stored box without going through Add and its rules.
    static void StoreDocument(const Opal::OpalVar& document)
    {
        const Opal::Buffer buffer = Opal::OpalVarToUBJBuffer(document);
        SetProfileBlob(Inbox::kBlobKey, &buffer);
    }

    testsupport::ProfileSandbox sandbox;
};

TEST_F(InboxTest, TheFirstMessageGetsId1AndMarksTheBoxUnread)
{
    EXPECT_FALSE(Inbox::HasUnread());
    ASSERT_TRUE(Inbox::Add(kInboxCoins, "s1", 5));
    EXPECT_EQ(Ids(), std::vector<int32_t>{1});
    EXPECT_TRUE(Inbox::HasUnread());
    const InboxMessage m = Inbox::GetMessage(1);
    EXPECT_EQ(m.type, kInboxCoins);
    EXPECT_EQ(m.sender, "s1");
    EXPECT_EQ(m.count, 5);
    // An id of 0 means that no such message exists; real ids start at 1.
    EXPECT_EQ(Inbox::GetMessage(9).id, 0);
}

TEST_F(InboxTest, RulesOfAdd)
{
    const struct {
        const char* what;
        int32_t type;
        const char* sender;
        bool accepted;
    } steps[] = {
        {"a video into an empty box", kInboxVideo, "", true},
        {"a second video", kInboxVideo, "", false},
        {"an invitation into a full box", kInboxInvite, "", false},
        {"a life request", kInboxLifeRequest, "f1", true},
        {"the same sender again", kInboxLifeRequest, "f1", false},
        {"a life share from that sender", kInboxLifeShare, "f1", false},
        {"coins from that sender", kInboxCoins, "f1", true},
        {"a life share from another", kInboxLifeShare, "f2", true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(Inbox::Add(step.type, step.sender, 1), step.accepted);
    }
    // Four of the eight were accepted and their ids have no gaps: a refused message uses none up.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{4, 3, 2, 1}));
}

TEST_F(InboxTest, The129thMessageIsAcceptedAndThe130thRefused)
{
    // The limit looks at the messages already there: with 128 stored one more still fits, with 129
    // none does.
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(Inbox::Add(kInboxSale, "", 0));
    EXPECT_TRUE(Inbox::Add(kInboxSale, "", 0));
    EXPECT_FALSE(Inbox::Add(kInboxSale, "", 0));
    EXPECT_EQ(Inbox::Count(), 129);
}

TEST_F(InboxTest, IdsFollowTheHighestStoredIdWhateverTheOrder)
{
    // The highest id comes first and the last is 1. Counting on from the last would give 2 again,
    // while the highest gives 3.
    Opal::OpalVarArray items;
    items.push_back(
        Opal::OpalVar(Opal::OpalVarMap{{"id", Opal::OpalVar(int32_t{2})}, {"type", Opal::OpalVar(int32_t{3})}}));
    items.push_back(
        Opal::OpalVar(Opal::OpalVarMap{{"id", Opal::OpalVar(int32_t{1})}, {"type", Opal::OpalVar(int32_t{3})}}));
    StoreDocument(
        Opal::OpalVar(Opal::OpalVarMap{{"version", Opal::OpalVar(int32_t{1})}, {"items", Opal::OpalVar(items)}}));
    ASSERT_TRUE(Inbox::Add(kInboxSale, "", 0));
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(InboxTest, AStoredMessageKeepsOnlyTheKeysItNeeds)
{
    ASSERT_TRUE(Inbox::Add(kInboxSale, "", 0));
    Opal::OpalVar document = Opal::UBJBufferToOpalVar(*GetProfileBlob(Inbox::kBlobKey));
    const Opal::OpalVarMap& item =
        Opal::OpalVarAsMap(Opal::OpalVarAsArray(Opal::OpalVarAsMap(document).at("items"))[0]);
    // The empty sender and the count of 0 are left out of the document, not stored as empty
    // values.
    EXPECT_EQ(item.size(), 2u);
    EXPECT_EQ(item.count("id"), 1u);
    EXPECT_EQ(item.count("type"), 1u);
}

TEST_F(InboxTest, SendersAreNamedThroughTheLookUp)
{
    Inbox::SetNameLookup([](const KString& uid) { return uid == "f1" ? KString("Ann") : KString(); });
    ASSERT_TRUE(Inbox::Add(kInboxLifeShare, "f1", 0));
    EXPECT_EQ(Inbox::GetMessage(1).senderName, "Ann");
}

TEST_F(InboxTest, RemoveAndClear)
{
    ASSERT_TRUE(Inbox::Add(kInboxSale, "", 0));
    ASSERT_TRUE(Inbox::Add(kInboxCoins, "", 3));
    EXPECT_FALSE(Inbox::Remove(7));
    EXPECT_TRUE(Inbox::Remove(1));
    // The remaining message keeps its id of 2; removal does not renumber.
    EXPECT_EQ(Ids(), std::vector<int32_t>{2});
    Inbox::Clear();
    EXPECT_EQ(Inbox::Count(), 0);
    EXPECT_FALSE(Inbox::HasUnread());
}

TEST_F(InboxTest, BadBlobsReadAsAnEmptyBox)
{
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"one byte", {'{'}},
        {"garbage", {0xFF, 0x00, 0x13, 0x37}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Opal::Buffer buffer;
        buffer.WriteBytes(c.bytes.data(), static_cast<int>(c.bytes.size()));
        SetProfileBlob(Inbox::kBlobKey, &buffer);
        EXPECT_EQ(Inbox::Count(), 0);
        EXPECT_TRUE(Inbox::GetAll().empty());
    }
    StoreDocument(
        Opal::OpalVar(Opal::OpalVarMap{{"version", Opal::OpalVar(int32_t{2})},
                                       {"items", Opal::OpalVar(Opal::OpalVarArray{Opal::OpalVar(int32_t{1})})}}));
    EXPECT_EQ(Inbox::Count(), 1);  // counted, but another version loads nothing
    EXPECT_TRUE(Inbox::GetAll().empty());
}

TEST_F(InboxTest, TamperedCountsAndIdsStayInRange)
{
    Opal::OpalVarArray items;
    // Add never gives out such values. A negative count must read as 0, and the highest possible
    // id leaves no next one, since adding 1 would overflow.
    items.push_back(Opal::OpalVar(Opal::OpalVarMap{{"id", Opal::OpalVar(int32_t{INT32_MAX})},
                                                   {"type", Opal::OpalVar(int32_t{kInboxCoins})},
                                                   {"count", Opal::OpalVar(int32_t{-500})}}));
    StoreDocument(
        Opal::OpalVar(Opal::OpalVarMap{{"version", Opal::OpalVar(int32_t{1})}, {"items", Opal::OpalVar(items)}}));
    EXPECT_EQ(Inbox::GetMessage(INT32_MAX).count, 0);
    EXPECT_FALSE(Inbox::Add(kInboxSale, "", 0));  // no id wraps round
}

TEST(InboxNoProfile, WithoutAnActiveProfileTheBoxIsEmpty)
{
    testsupport::ProfileSandbox sandbox;
    // Slot -1 leaves no profile active, so there is no blob to read from or write to.
    ASSERT_TRUE(sandbox.Manager().ActivateSlot(-1));
    EXPECT_EQ(Inbox::Count(), 0);
    EXPECT_FALSE(Inbox::HasUnread());
    // Add answers true here although nothing is kept, so its result alone does not prove that a
    // message was stored.
    EXPECT_TRUE(Inbox::Add(kInboxSale, "", 0));
    EXPECT_TRUE(Inbox::GetAll().empty());
}

}  // namespace
