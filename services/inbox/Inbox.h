#pragma once

// The player's local message box: lives sent and asked for by friends,
// coins, stars, invitations, video and sale notices. The messages live in
// the active profile as the blob "messages" (UBJSON: {"version": 1,
// "items": [{"id", "type", "sender", "sender_name", "count"}, ...]}) plus the
// integer "messages_unread". Nothing is kept in memory: every operation
// loads the list and, when it changes it, stores it and saves the profile.
// One lock serialises the read-modify-write operations.
//
// Rules of Add: at most 129 messages; a life (sent or asked for) is refused
// when its sender already has a message in the box; a video or an
// invitation only enters an empty box; ids count up from the highest.
// Stored values are outside data: ids, types and counts are checked when
// read (a count is never below 0).

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {
class Buffer;
}

enum InboxMessageType {
    kInboxLifeShare = 1,
    kInboxLifeRequest = 2,
    kInboxSale = 3,
    kInboxVideo = 4,
    kInboxInvite = 5,
    kInboxCoins = 6,
    kInboxStars = 7,
};

struct InboxMessage {
    InboxMessage() = default;
    // The sender's name is looked up among the friends (see
    // Inbox::SetNameLookup).
    InboxMessage(int32_t id, int32_t type, const KString& sender, int32_t count);

    int32_t id = 0;
    int32_t type = 0;
    KString sender;
    KString senderName;
    int32_t count = 0;
};

class Inbox {
public:
    static constexpr int kMaxMessages = 129;
    static constexpr const char* kBlobKey = "messages";

    [[nodiscard]] static bool Add(int32_t type, const KString& sender, int32_t count);
    // A copy of the first message with the id; id 0 when there is none.
    static InboxMessage GetMessage(int32_t id);
    // Highest id first.
    static std::vector<InboxMessage> GetAll();
    // True when a message went.
    static bool Remove(int32_t id);
    static void Clear();
    static bool HasUnread();
    // Not saved here.
    static void SetUnread(bool unread);
    static int Count();

    // Who names a sender (the social helper looks among the friends); none:
    // senders stay unnamed.
    static void SetNameLookup(std::function<KString(const KString&)> lookup);

    // The list a stored blob holds (empty for a blob that does not parse or
    // is of another version); for the loader and its fuzz target.
    static std::vector<InboxMessage> Parse(const Opal::Buffer& blob);
    // The count of "items" a stored blob holds.
    static int CountItems(const Opal::Buffer& blob);
};
