// Feeds outside bytes to the two readers of inbox data: as the UBJSON value
// of the remote inbox (a map of messages, and the whole value as one
// message) and as the profile's stored "messages" blob. Whatever the bytes,
// a stored list comes out sorted by id with no negative count, and a remote
// message that parses reads back the same from its own value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "services/inbox/Inbox.h"
#include "services/socialdb/FIRInboxMessage.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/var/UBJSON.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The data maps compare by their written bytes: a float member may be NaN,
// which value equality, like float equality, holds unequal to itself.
bool SameBytes(const Opal::OpalVarMap& a, const Opal::OpalVarMap& b)
{
    const Opal::Buffer left = Opal::OpalVarToUBJBuffer(Opal::OpalVar(a));
    const Opal::Buffer right = Opal::OpalVarToUBJBuffer(Opal::OpalVar(b));
    return left.GetDataSize() == right.GetDataSize() &&
           (left.GetDataSize() == 0 ||
            std::memcmp(left.GetData(), right.GetData(), static_cast<std::size_t>(left.GetDataSize())) == 0);
}

void CheckRoundTrip(const FIRInboxMessage& message)
{
    bool error = true;
    const FIRInboxMessage again = FIRInboxMessage::FromValue(message.id, message.ToValue(), &error);
    Check(!error);
    Check(again.sender == message.sender && again.type == message.type && SameBytes(again.data, message.data));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Opal::OpalVar value = Opal::UBJBytesToOpalVar(data, size);
    bool error = false;
    const FIRInboxMessage single = FIRInboxMessage::FromValue("m", value, &error);
    if (!error)
        CheckRoundTrip(single);
    if (const Opal::OpalVarMap* inbox = value.MapOrNull())
        for (const FIRInboxMessage& message : FIRInboxMessage::ParseList(*inbox))
            CheckRoundTrip(message);

    Opal::Buffer blob;
    blob.SetData(data, static_cast<int>(size));
    const std::vector<InboxMessage> list = Inbox::Parse(blob);
    for (std::size_t i = 0; i < list.size(); ++i) {
        Check(list[i].count >= 0);
        if (i > 0)
            Check(list[i - 1].id >= list[i].id);
    }
    Check(Inbox::CountItems(blob) >= 0);
    return 0;
}
