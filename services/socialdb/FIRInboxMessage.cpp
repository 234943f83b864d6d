/*
 * Converts inbox messages between their database form, a map with "sender", "type" and "data", and
 * a plain struct. FromValue reads one message and flags bad input, ParseList applies it to a whole
 * inbox and keeps the good ones, and MakeValue goes the other way through ToValue.
 */
#include "services/socialdb/FIRInboxMessage.h"

#include "services/social/SocialBackend.h"

FIRInboxMessage FIRInboxMessage::FromValue(const KString& id, const Opal::OpalVar& value, bool* error)
{
    FIRInboxMessage message;
    message.id = id;
    // A bad field does not stop the reading: a message with a valid type but no sender comes back
    // with its type filled in and the error set.
    bool bad = false;
    const Opal::OpalVarMap* map = value.MapOrNull();
    if (map == nullptr) {
        bad = true;
    } else {
        auto sender = map->find("sender");
        auto type = map->find("type");
        if (sender == map->end() || !Opal::OpalVarIsString(sender->second))
            bad = true;
        else
            message.sender = Opal::OpalVarToString(sender->second);
        if (type == map->end() || !Opal::OpalVarIsString(type->second))
            bad = true;
        else
            message.type = Opal::OpalVarToString(type->second);
        auto data = map->find("data");
        // Missing data is allowed and leaves the map empty; data that is present but no map is an
        // error.
        if (data != map->end()) {
            if (const Opal::OpalVarMap* dataMap = data->second.MapOrNull())
                message.data = *dataMap;
            else
                bad = true;
        }
    }
    message.typeCode = message.type.hash();
    if (error != nullptr)
        *error = bad;
    return message;
}

Opal::OpalVar FIRInboxMessage::ToValue() const
{
    Opal::OpalVarMap map;
    map["sender"] = Opal::OpalVar(std::string(sender));
    map["type"] = Opal::OpalVar(std::string(type));
    map["data"] = Opal::OpalVar(data);
    return Opal::OpalVar(std::move(map));
}

Opal::OpalVar FIRInboxMessage::MakeValue(const KString& type, const Opal::OpalVarMap& data)
{
    FIRInboxMessage message;
    // The sender is taken from the sign-in, so callers cannot pass another one.
    message.sender = GetSocialBackend().GetSignedInUserId();
    message.type = type;
    message.data = data;
    return message.ToValue();
}

std::vector<FIRInboxMessage> FIRInboxMessage::ParseList(const Opal::OpalVarMap& inbox)
{
    std::vector<FIRInboxMessage> list;
    for (const auto& [key, value] : inbox) {
        bool error = false;
        FIRInboxMessage message = FromValue(key, value, &error);
        // One malformed entry is skipped silently and does not cost the rest of the inbox.
        if (!error)
            list.push_back(std::move(message));
    }
    return list;
}
