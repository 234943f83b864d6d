/*
 * Keeps the message list as a versioned UBJSON blob in the player's profile. A change runs under
 * the lock as one sequence: Load parses the blob into a sorted list, the operation edits that
 * list, and Save writes the whole list back and saves the profile. The unread mark is a separate
 * profile value, so operations that change it along with the list set it before Save. Add relies
 * on the order Parse gives, highest id first, to choose the next id.
 */
#include "services/inbox/Inbox.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "engine/threads/KSysLock.h"
#include "services/gamedata/PlayerProfile.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/var/UBJSON.h"

namespace {

KSysLock& TheLock()
{
    static KSysLock lock;
    return lock;
}

// Empty until SetNameLookup fills it; the InboxMessage constructor tests for that before calling
// it.
std::function<KString(const KString&)>& NameLookup()
{
    static std::function<KString(const KString&)> lookup;
    return lookup;
}

// A missing member reads as 0, so a document without "version" fails the version check in Parse.
int32_t IntMember(const Opal::OpalVarMap& map, const char* key)
{
    auto it = map.find(key);
    return it != map.end() ? Opal::OpalVarToInt(it->second) : 0;
}

KString TextMember(const Opal::OpalVarMap& map, const char* key)
{
    auto it = map.find(key);
    return it != map.end() ? KString(Opal::OpalVarToString(it->second)) : KString();
}

// A blob shorter than two bytes is not handed to the parser; the empty value returned instead is
// no map, and both callers then report nothing stored.
Opal::OpalVar ParseBlob(const Opal::Buffer& blob)
{
    if (blob.GetDataSize() < 2)
        return Opal::OpalVar();
    return Opal::UBJBufferToOpalVar(blob);
}

std::vector<InboxMessage> Load()
{
    const Opal::Buffer* blob = PlayerData::GetBlob(Inbox::kBlobKey);
    return blob != nullptr ? Inbox::Parse(*blob) : std::vector<InboxMessage>();
}

// Writes the list in whatever order it comes, since Parse sorts on the next load. Empty texts and
// a zero count are left out, and Parse reads the missing members back as the same empty text or 0.
void Save(const std::vector<InboxMessage>& list)
{
    Opal::OpalVarArray items;
    for (const InboxMessage& message : list) {
        Opal::OpalVarMap item;
        item["id"] = Opal::OpalVar(message.id);
        item["type"] = Opal::OpalVar(message.type);
        if (!message.sender.empty())
            item["sender"] = Opal::OpalVar(std::string(message.sender));
        if (!message.senderName.empty())
            item["sender_name"] = Opal::OpalVar(std::string(message.senderName));
        if (message.count > 0)
            item["count"] = Opal::OpalVar(message.count);
        items.push_back(Opal::OpalVar(std::move(item)));
    }
    Opal::OpalVarMap document;
    document["version"] = Opal::OpalVar(int32_t{1});
    document["items"] = Opal::OpalVar(std::move(items));
    const Opal::Buffer buffer = Opal::OpalVarToUBJBuffer(Opal::OpalVar(std::move(document)));
    PlayerData::SetBlob(Inbox::kBlobKey, &buffer);
    // A failed save is only logged, so true from Add means that the message was accepted, not that
    // the profile was written.
    if (!PlayerData::Save())
        Opal::LogPrintf("WARNING: Inbox: the profile was not saved");
}

// Compares senders only, whatever the type of the stored message: a coins message from a friend
// also blocks a life from that friend.
bool SameSenderStored(const std::vector<InboxMessage>& list, const KString& sender)
{
    return std::any_of(list.begin(), list.end(), [&](const InboxMessage& m) { return m.sender == sender; });
}

}  // namespace

// The name is resolved once, here, and then stored with the message; Parse takes the stored name
// and does not ask the lookup again. Within Add this runs while the inbox lock is held.
InboxMessage::InboxMessage(int32_t id, int32_t type, const KString& sender, int32_t count)
    : id(id), type(type), sender(sender), count(count)
{
    if (!sender.empty() && NameLookup())
        senderName = NameLookup()(sender);
}

void Inbox::SetNameLookup(std::function<KString(const KString&)> lookup)
{
    NameLookup() = std::move(lookup);
}

std::vector<InboxMessage> Inbox::Parse(const Opal::Buffer& blob)
{
    std::vector<InboxMessage> list;
    Opal::OpalVar document = ParseBlob(blob);
    const Opal::OpalVarMap* map = document.MapOrNull();
    if (map == nullptr || IntMember(*map, "version") != 1)
        return list;
    auto items = map->find("items");
    const Opal::OpalVarArray* array = items != map->end() ? items->second.ArrayOrNull() : nullptr;
    if (array == nullptr)
        return list;
    for (const Opal::OpalVar& entry : *array) {
        const Opal::OpalVarMap* item = entry.MapOrNull();
        // An entry that is no map is skipped and the rest are kept, so the list can be shorter
        // than CountItems says: three entries with one bare number among them give two messages,
        // but a count of three.
        if (item == nullptr)
            continue;
        InboxMessage message;
        message.id = IntMember(*item, "id");
        message.type = IntMember(*item, "type");
        message.sender = TextMember(*item, "sender");
        message.senderName = TextMember(*item, "sender_name");
        // A negative stored count becomes 0, for instance -5.
        message.count = std::max(0, IntMember(*item, "count"));
        list.push_back(std::move(message));
    }
    // Highest id first, which Add needs when it reads the front. The sort is stable, so messages
    // sharing an id keep their stored order and GetMessage returns the same one each time.
    std::stable_sort(list.begin(), list.end(),
                     [](const InboxMessage& a, const InboxMessage& b) { return a.id > b.id; });
    return list;
}

// Reads only the size of "items", without checking the version or the entries and without building
// messages.
int Inbox::CountItems(const Opal::Buffer& blob)
{
    Opal::OpalVar document = ParseBlob(blob);
    const Opal::OpalVarMap* map = document.MapOrNull();
    if (map == nullptr)
        return 0;
    auto items = map->find("items");
    const Opal::OpalVarArray* array = items != map->end() ? items->second.ArrayOrNull() : nullptr;
    return array != nullptr ? static_cast<int>(array->size()) : 0;
}

bool Inbox::Add(int32_t type, const KString& sender, int32_t count)
{
    std::lock_guard<KSysLock> guard(TheLock());
    std::vector<InboxMessage> list = Load();
    // The box may hold 129: with 128 stored a message still enters, with 129 it is refused.
    if (static_cast<int>(list.size()) >= kMaxMessages) {
        Opal::LogPrintf("Inbox: full, a message of type %d is refused", type);
        return false;
    }
    if ((type == kInboxLifeShare || type == kInboxLifeRequest) && SameSenderStored(list, sender)) {
        Opal::LogPrintf("Inbox: the sender already has a message, a life message is refused");
        return false;
    }
    if ((type == kInboxVideo || type == kInboxInvite) && !list.empty()) {
        Opal::LogPrintf("Inbox: a message of type %d enters only an empty box", type);
        return false;
    }
    // The list is sorted: the first id is the highest. An id at the top of
    // the range (a tampered blob) is never wrapped round to a negative one.
    if (!list.empty() && list.front().id == INT32_MAX) {
        Opal::LogPrintf("Inbox: no message id is left");
        return false;
    }
    // An empty box starts at 1 and a highest id of 7 gives 8. If the highest stored id is
    // negative, say -3, it is raised to 0 first, so the new id is 1.
    const int32_t id = list.empty() ? 1 : std::max(0, list.front().id) + 1;
    list.emplace_back(id, type, sender, std::max(0, count));
    // Must come before Save, which saves the profile, so that the mark and the new message are
    // written together.
    PlayerData::SetMessagesUnread(true);
    Save(list);
    return true;
}

InboxMessage Inbox::GetMessage(int32_t id)
{
    std::lock_guard<KSysLock> guard(TheLock());
    for (const InboxMessage& message : Load())
        if (message.id == id)
            return message;
    return InboxMessage();
}

std::vector<InboxMessage> Inbox::GetAll()
{
    std::lock_guard<KSysLock> guard(TheLock());
    return Load();
}

// Removes every message with the id, should a stored list hold duplicates. The list is written
// back even when nothing matched; the result comes from comparing the sizes.
bool Inbox::Remove(int32_t id)
{
    std::lock_guard<KSysLock> guard(TheLock());
    std::vector<InboxMessage> list = Load();
    const std::size_t before = list.size();
    std::erase_if(list, [id](const InboxMessage& m) { return m.id == id; });
    Save(list);
    return list.size() != before;
}

void Inbox::Clear()
{
    std::lock_guard<KSysLock> guard(TheLock());
    // Set before Save, so that one profile save covers both the cleared mark and the empty list.
    SetUnread(false);
    Save({});
}

bool Inbox::HasUnread()
{
    return PlayerData::IsMessagesUnread();
}

void Inbox::SetUnread(bool unread)
{
    PlayerData::SetMessagesUnread(unread);
}

// Counts straight from the blob; a profile without one counts as 0.
int Inbox::Count()
{
    const Opal::Buffer* blob = PlayerData::GetBlob(kBlobKey);
    return blob != nullptr ? CountItems(*blob) : 0;
}
