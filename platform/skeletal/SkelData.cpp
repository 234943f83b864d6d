/*
 * Owns the loaded skeleton data and finds its parts by name. Skins delete their attachments, and
 * the skeleton data deletes its skins, events and animations, so pointers returned by the lookups
 * are borrowed. The searches are linear and return the first exact match, or -1 or null when there
 * is none.
 */
#include "platform/skeletal/SkelData.h"

SkelSkin::~SkelSkin()
{
    for (Entry& entry : m_entries)
        SkelDelete(entry.attachment);
}

// Takes ownership. An attachment may sit in one entry only, or it would be deleted twice.
void SkelSkin::addAttachment(int slot, std::string_view name, SkelAttachment* attachment)
{
    for (Entry& entry : m_entries) {
        if (entry.slot == slot && std::string_view(entry.name) == name) {
            // The same slot and name replaces the old attachment, so pointers to it become
            // invalid. The new one must be a different object, since the old is deleted first.
            SkelDelete(entry.attachment);
            entry.attachment = attachment;
            return;
        }
    }
    m_entries.push_back(Entry{slot, SkelString(name.data(), name.size()), attachment});
}

SkelAttachment* SkelSkin::getAttachment(int slot, std::string_view name) const
{
    for (const Entry& entry : m_entries)
        if (entry.slot == slot && std::string_view(entry.name) == name)
            return entry.attachment;
    return nullptr;
}

SkelSkeletonData::~SkelSkeletonData()
{
    // Deleting a skin also deletes its attachments, so none may be used after this.
    for (SkelSkin* skin : skins)
        SkelDelete(skin);
    for (SkelEventData* event : events)
        SkelDelete(event);
    for (SkelAnimation* animation : animations)
        SkelDelete(animation);
}

int SkelSkeletonData::findBone(std::string_view name) const
{
    for (const SkelBoneData& bone : bones)
        if (std::string_view(bone.name) == name)
            return bone.index;
    return -1;
}

int SkelSkeletonData::findSlot(std::string_view name) const
{
    for (const SkelSlotData& slot : slots)
        if (std::string_view(slot.name) == name)
            return slot.index;
    return -1;
}

SkelSkin* SkelSkeletonData::findSkin(std::string_view name) const
{
    for (SkelSkin* skin : skins)
        if (std::string_view(skin->getName()) == name)
            return skin;
    return nullptr;
}

const SkelEventData* SkelSkeletonData::findEvent(std::string_view name) const
{
    for (const SkelEventData* event : events)
        if (std::string_view(event->name) == name)
            return event;
    return nullptr;
}

const SkelAnimation* SkelSkeletonData::findAnimation(std::string_view name) const
{
    for (const SkelAnimation* animation : animations)
        if (std::string_view(animation->getName()) == name)
            return animation;
    return nullptr;
}
