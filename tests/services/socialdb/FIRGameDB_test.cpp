/*
 * Checks the game's database layer, which turns inbox and profile requests into back-end calls on
 * paths built from user ids. A request passes the sign-in check and the id check before it gets to
 * the back end, and a failed check is reported with its own error text, except for a send, which
 * answers 0. Reading the inbox also sets a watch that keeps a count of its messages. The last test
 * covers the parser that turns the inbox record into a list of messages.
 */
#include "services/socialdb/FIRGameDB.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/socialdb/FIRInboxMessage.h"
#include "tests/support/social/ScriptedSocialBackend.h"

namespace {

class Recorder : public FIRGameDB_Listener {
public:
    void OnProfileRead(const KString& uid, bool ok, Opal::OpalVar value, FIRGameDB_ProfileInfo info) override
    {
        // A value that is a string is written out, which covers error texts; any other value
        // becomes {}, so a map shows up as that.
        calls.push_back("profile '" + uid + "' " + (ok ? "ok " : "failed ") +
                        (Opal::OpalVarIsString(value) ? Opal::OpalVarToString(value) : std::string("{}")) + " " +
                        std::to_string(info.timestamp));
    }
    void OnInboxChanged(int32_t count) override { calls.push_back("changed " + std::to_string(count)); }
    void OnInboxRead(bool ok, Opal::OpalVar& value) override
    {
        // A failed read carries its error text in the value, so the text is written behind the
        // word failed.
        calls.push_back(std::string("inbox ") + (ok ? "ok" : "failed ") +
                        (Opal::OpalVarIsString(value) ? Opal::OpalVarToString(value) : std::string()));
    }
    void OnInboxMessageRemoved(bool ok, const KString& id, const KString& error) override
    {
        calls.push_back("removed " + id + (ok ? " ok" : " failed " + error));
    }
    void OnInboxMessageSent(bool ok, int32_t number, const KString& error) override
    {
        calls.push_back("sent " + std::to_string(number) + (ok ? " ok" : " failed " + error));
    }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST(FIRGameDB, OnTheNullBackEndEveryRequestStopsAtTheSignInCheck)
{
    SetSocialBackend(nullptr);
    FIRGameDB db;
    Recorder listener;
    db.SetListener(&listener);
    db.ReadInbox();
    db.DeleteInboxMessage("m1");
    db.ReadProfile("");
    // A refused send answers 0 and reports nothing, which is why the list below has three entries
    // for four requests.
    EXPECT_EQ(db.SendInboxMessage("u2", Opal::OpalVar()), 0);
    EXPECT_EQ(listener.calls,
              (Calls{"inbox failed kFIRGameDB_NotAuthenticated", "removed m1 failed kFIRGameDB_NotAuthenticated",
                     "profile '' failed kFIRGameDB_NotAuthenticated 0"}));
}

TEST(FIRGameDB, SentMessagesAreNumberedFrom1337AndARefusalUsesNoNumber)
{
    testsupport::ScriptedSocialBackend backend;
    testsupport::ScopedSocialBackend installed(backend);
    FIRGameDB db;
    Recorder listener;
    db.SetListener(&listener);
    EXPECT_EQ(db.SendInboxMessage("u2", Opal::OpalVar()), 1337);
    // An empty receiver is refused before a number is taken, so the next message gets 1338 and not
    // 1339.
    EXPECT_EQ(db.SendInboxMessage("", Opal::OpalVar()), 0);
    EXPECT_EQ(db.SendInboxMessage("u3", Opal::OpalVar()), 1338);
    EXPECT_EQ(listener.calls, (Calls{"sent 1337 ok", "sent 1338 ok"}));
    EXPECT_EQ(backend.requests[0].path, "users/u2/inbox");
    EXPECT_EQ(db.GetTransactionCount(), 1u);  // the done one went at the next request
}

TEST(FIRGameDB, IdsThatAreNotOnePathSegmentNeverReachThePath)
{
    testsupport::ScriptedSocialBackend backend;
    testsupport::ScopedSocialBackend installed(backend);
    FIRGameDB db;
    Recorder listener;
    db.SetListener(&listener);
    EXPECT_EQ(db.SendInboxMessage("u2/../admin", Opal::OpalVar()), 0);
    db.DeleteInboxMessage("{message}/x");
    db.ReadProfile("../u1");
    // The signed-in user's own id goes through the same check, since it becomes part of the inbox
    // path too.
    backend.userId = "{message}";
    db.ReadInbox();
    // Each of the four requests was stopped before the back end saw it.
    EXPECT_TRUE(backend.requests.empty());
    EXPECT_EQ(listener.calls, (Calls{"removed {message}/x failed kFIRGameDB_BadId",
                                     "profile '../u1' failed kFIRGameDB_BadId 0", "inbox failed kFIRGameDB_BadId"}));
}

TEST(FIRGameDB, ProfileReadsCarryTheAskedUidAndTheTimestamp)
{
    testsupport::ScriptedSocialBackend backend;
    backend.records["users/u1/profile"] = Opal::OpalVar(Opal::OpalVarMap{{"timestamp", Opal::OpalVar(int64_t{77})}});
    // A record of the wrong shape, to show that the read still succeeds and the timestamp falls
    // back to 0.
    backend.records["users/u5/profile"] = Opal::OpalVar(std::string("not a map"));
    testsupport::ScopedSocialBackend installed(backend);
    FIRGameDB db;
    Recorder listener;
    db.SetListener(&listener);
    // An empty uid reads the signed-in user's profile, here u1, but the report carries the empty
    // uid as it was asked.
    db.ReadProfile("");
    db.ReadProfile("u5");
    EXPECT_EQ(listener.calls, (Calls{"profile '' ok {} 77", "profile 'u5' ok not a map 0"}));
}

TEST(FIRGameDB, TheInboxWatchCountsChildrenAndReportsOnlyAdditions)
{
    testsupport::ScriptedSocialBackend backend;
    testsupport::ScopedSocialBackend installed(backend);
    FIRGameDB db;
    Recorder listener;
    db.SetListener(&listener);
    db.ReadInbox();
    auto watch = backend.Watch("users/u1/inbox");
    ASSERT_TRUE(watch);
    // The events are played by hand: two additions take the count to 1 and 2, and the removal
    // takes it back to 1.
    watch->OnChildAdded("users/u1/inbox", "", Opal::OpalVar());
    watch->OnChildAdded("users/u1/inbox", "", Opal::OpalVar());
    watch->OnChildRemoved("users/u1/inbox", "");
    EXPECT_EQ(db.GetInboxChildCount(), 1);
    // The first entry is the read itself, which finds no record at that path. The removal changes
    // the count without a report.
    EXPECT_EQ(listener.calls, (Calls{"inbox failed no record", "changed 1", "changed 2"}));
    db.ReadInbox();
    // The second read keeps the watch from the first; a second one would count each added message
    // twice.
    EXPECT_EQ(backend.Count("listen"), 1);
}

TEST(FIRInboxMessage, ParseListLeavesOutEntriesWithoutSenderOrType)
{
    Opal::OpalVarMap inbox;
    inbox["a"] = FIRInboxMessage{"", "coins", 0, "s1", {}}.ToValue();
    // Has a sender but no type, so it is left out.
    inbox["b"] = Opal::OpalVar(Opal::OpalVarMap{{"sender", Opal::OpalVar(std::string("s2"))}});
    inbox["c"] = Opal::OpalVar(
        Opal::OpalVarMap{{"sender", Opal::OpalVar(std::string("s3"))}, {"type", Opal::OpalVar(std::string("video"))}});
    // Has both sender and type but is left out as well, because its data is a number and not a
    // map. Entry c has no data at all and is kept with empty data.
    inbox["d"] = Opal::OpalVar(Opal::OpalVarMap{{"sender", Opal::OpalVar(std::string("s4"))},
                                                {"type", Opal::OpalVar(std::string("video"))},
                                                {"data", Opal::OpalVar(int32_t{3})}});
    inbox["e"] = Opal::OpalVar(int32_t{1});
    const auto list = FIRInboxMessage::ParseList(inbox);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "a");
    // The id comes from the entry's key in the inbox map, as the value of c holds none.
    EXPECT_EQ(list[1].id, "c");
    EXPECT_TRUE(list[1].data.empty());
    EXPECT_EQ(list[0].typeCode, KString("coins").hash());
}

}  // namespace
