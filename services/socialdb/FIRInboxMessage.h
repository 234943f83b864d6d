#pragma once

// One entry of a player's remote inbox: its key in the inbox (id), a type
// text ("life_request", "coins", ...), the sending user's id and a data map.
// Its database value is the map {"sender": text, "type": text, "data": map};
// other members are ignored when it is read.

#include <vector>

#include "engine/system/KString.h"
#include "sources/opal/var/OpalVar.h"

struct FIRInboxMessage {
    KString id;
    KString type;
    uint32_t typeCode = 0;
    KString sender;
    Opal::OpalVarMap data;

    // *error is set (and the message holds what could be read) when the
    // value is no map, "sender" or "type" is missing or no text, or "data"
    // is present and no map.
    static FIRInboxMessage FromValue(const KString& id, const Opal::OpalVar& value, bool* error);
    Opal::OpalVar ToValue() const;
    // A new message's value with the signed-in user as the sender ("" when
    // nobody is signed in).
    static Opal::OpalVar MakeValue(const KString& type, const Opal::OpalVarMap& data);
    // One message per member of the map, in key order, the key as the id;
    // members that do not parse are left out.
    static std::vector<FIRInboxMessage> ParseList(const Opal::OpalVarMap& inbox);
};
