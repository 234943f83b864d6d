/*
 * Turns a parsed skeleton document into SkelSkeletonData, or into null and an error text. The
 * reader takes a path, raw bytes or a parsed root, each entry point handing its result to the
 * next, and a Builder made for that one read walks the sections. These run in a fixed order
 * because later ones look names up in what earlier ones stored: slots need bones, skins need
 * slots, animations need events. An attachment loader makes the attachment objects, with or
 * without an atlas, and the Builder fills them in. The first fault stops the read and discards
 * what was built.
 */
#include "platform/skeletal/SkelSkeletonReader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>

#include "platform/skeletal/SkelAtlas.h"
#include "platform/skeletal/SkelData.h"
#include "platform/skeletal/SkelFiles.h"

// ---- loaders

void SkelAttachmentLoader::setError(std::string_view first, std::string_view second)
{
    m_error.assign(first.data(), first.size());
    m_error.append(second.data(), second.size());
}

void SkelAttachmentLoader::setUnknownTypeError(int type)
{
    // The fixed text is 25 characters and a 32-bit int prints as at most 11, so with the
    // terminator no more than 37 of the 48 bytes are used.
    char text[48];
    std::snprintf(text, sizeof text, "Unknown attachment type: %d", type);
    setError(text);
}

// Allocates the attachment with SkelNew, so the caller must give it to an owner such as a skin. A
// type with no case here, kSkelPath among them, gives null and no message; the loaders below add
// the error text themselves.
SkelAttachment* SkelMakeAttachment(SkelAttachmentType type, const char* name, const SkelTextureRegion& region)
{
    switch (type) {
    case kSkelRegion: {
        auto* attachment = SkelNew<SkelRegionAttachment>(name);
        attachment->setRegion(region);
        return attachment;
    }
    case kSkelMesh:
    case kSkelLinkedMesh: {
        auto* attachment = SkelNew<SkelMeshAttachment>(name, type == kSkelLinkedMesh);
        attachment->setRegion(region);
        return attachment;
    }
    case kSkelBoundingBox: return SkelNew<SkelBoundingBoxAttachment>(name);
    default: return nullptr;
    }
}

// Gives attachments an empty region, so a skeleton can be read with no atlas at all; the skin and
// path arguments play no part. A null result means a type that SkelMakeAttachment() does not
// handle.
SkelAttachment* SkelPlainAttachmentLoader::createAttachment(SkelSkin&, SkelAttachmentType type, const char* name,
                                                            const char*)
{
    SkelAttachment* made = SkelMakeAttachment(type, name, SkelTextureRegion());
    if (made == nullptr)
        setUnknownTypeError(type);
    return made;
}

// Looks the path up in the atlas and converts the found region into the form attachments take. The
// checks run from what needs no atlas to what does: bounding boxes are made at once, then unusable
// types are refused, so neither case can end in a misleading missing-region message.
SkelAttachment* SkelAtlasAttachmentLoader::createAttachment(SkelSkin&, SkelAttachmentType type, const char* name,
                                                            const char* path)
{
    if (type == kSkelBoundingBox)
        return SkelMakeAttachment(type, name, SkelTextureRegion());
    if (type != kSkelRegion && type != kSkelMesh && type != kSkelLinkedMesh) {
        setUnknownTypeError(type);
        return nullptr;
    }
    const SkelAtlasRegion* found = m_atlas != nullptr ? m_atlas->findRegion(path) : nullptr;
    if (found == nullptr) {
        setError("Region not found: ", path);
        return nullptr;
    }
    const SkelTextureRegion region = SkelPlacementOf(*found);
    return SkelMakeAttachment(type, name, region);
}

// ---- the builder

namespace {

// Reads one tree into skeleton data; the first fault stops it.
class Builder {
public:
    // A Builder serves one read: build() does not reset the pending links or the error text, so
    // the reader makes a new one each time. The loader is borrowed, not owned.
    Builder(SkelAttachmentLoader* loader, float scale) : m_loader(loader), m_scale(scale) {}

    // Runs the section readers as one chain of &&, so the first false stops the later ones. Names
    // are resolved as they are met, which fixes the order; linkMeshes() must follow the complete
    // skins. On failure the half-built data is disposed of with the skins, events and animations
    // it already holds.
    SkelSkeletonData* build(const SkelValue& root)
    {
        auto* data = SkelNew<SkelSkeletonData>();
        m_data = data;
        const bool ok = root.isObject() && readHeader(root["skeleton"]) && readBones(root["bones"]) &&
                        readSlots(root["slots"]) && readIk(root["ik"]) && readSkins(root["skins"]) && linkMeshes() &&
                        readEvents(root["events"]) && readAnimations(root["animations"]);
        if (!root.isObject())
            fail("the skeleton is not an object");
        if (!ok) {
            SkelSkeletonData::dispose(data);
            return nullptr;
        }
        return data;
    }

    const SkelString& error() const { return m_error; }

private:
    // A linked mesh waiting for its parent, with the skin and slot it was found under. It has to
    // wait because the parent may come later in the same skin or in a skin not yet read.
    struct PendingLink {
        SkelMeshAttachment* mesh;
        const SkelSkin* skin;
        int slot;
    };

    // Records the first fault and returns false, so callers can write return fail(...). Later
    // calls leave the text alone: a general message from an outer reader does not cover the exact
    // one from an inner reader. Text past 255 characters is cut. The format attribute counts the
    // hidden this as argument 1, hence 2 and 3.
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!m_error.empty())
            return false;
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        m_error = text;
        return false;
    }

    // ---- values

    // A number member (finite), or the default when absent.
    bool number(const SkelValue& object, const char* key, float fallback, float& out)
    {
        const SkelValue v = object[key];
        if (!v.exists()) {
            out = fallback;
            return true;
        }
        if (!v.isNumber())
            return fail("'%s' is not a number", key);
        return finite(v.number(), key, out);
    }

    // Narrows to float only after the range check. The limit of 1e30 lies well below the float
    // maximum of about 3.4e38, so the cast cannot give infinity and a later multiplication by the
    // scale has headroom.
    bool finite(double value, const char* what, float& out)
    {
        if (!std::isfinite(value) || std::fabs(value) > 1e30)
            return fail("'%s' is out of range", what);
        out = static_cast<float>(value);
        return true;
    }

    // A whole number in [low, high].
    bool integer(const SkelValue& v, const char* what, long low, long high, int& out)
    {
        if (!v.isNumber())
            return fail("'%s' is not a number", what);
        const double value = v.number();
        // Written as a negated in-range test so that NaN, for which both comparisons are false, is
        // refused too. The check comes before the cast to int, which is undefined for values that
        // do not fit; 3.5 fails the floor test.
        if (!(value >= static_cast<double>(low) && value <= static_cast<double>(high)) || value != std::floor(value))
            return fail("'%s' is not a whole number in range", what);
        out = static_cast<int>(value);
        return true;
    }

    bool boolean(const SkelValue& object, const char* key, bool fallback, bool& out)
    {
        const SkelValue v = object[key];
        if (!v.exists()) {
            out = fallback;
            return true;
        }
        if (!v.isBool())
            return fail("'%s' is not true or false", key);
        out = v.boolean();
        return true;
    }

    // A string member; `required` makes an absent one a fault.
    bool text(const SkelValue& object, const char* key, bool required, std::string_view& out)
    {
        const SkelValue v = object[key];
        // Null counts as absent here. An optional member then gives an empty view, so callers
        // cannot tell a missing string from an empty one through out.
        if (!v.exists() || v.isNull()) {
            out = std::string_view();
            return required ? fail("'%s' is missing", key) : true;
        }
        if (!v.isString())
            return fail("'%s' is not a string", key);
        // This is a view and not a copy; readers that keep the text must copy it into a
        // SkelString.
        out = v.text();
        if (required && out.empty())
            return fail("'%s' is empty", key);
        return true;
    }

    // "rrggbbaa" or "rrggbb" in hexadecimal.
    bool color(const SkelValue& object, const char* key, SkelColor& out)
    {
        std::string_view hex;
        if (!text(object, key, false, hex))
            return false;
        if (hex.empty())
            return true;
        if (hex.size() != 6 && hex.size() != 8)
            return fail("'%s' is not a colour", key);
        // Alpha starts at 1 for the six-digit form, whose loop fills only three channels. For
        // "ff8000" the pairs are 255, 128 and 0, giving 1, about 0.502, 0 and alpha 1.
        float channel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            int value = 0;
            for (std::size_t k = i; k < i + 2; ++k) {
                const char c = hex[k];
                const int digit = c >= '0' && c <= '9'   ? c - '0'
                                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
                if (digit < 0)
                    return fail("'%s' is not a colour", key);
                value = value * 16 + digit;
            }
            channel[i / 2] = static_cast<float>(value) / 255.0f;
        }
        out = SkelColor{channel[0], channel[1], channel[2], channel[3]};
        return true;
    }

    // An array member; absent gives an empty one.
    bool array(const SkelValue& object, const char* key, SkelValue& out)
    {
        out = object[key];
        if (out.exists() && !out.isNull() && !out.isArray())
            return fail("'%s' is not an array", key);
        return true;
    }

    // Resolves a required bone name to its index among the stored bones, so it works only once
    // readBones() has filled them. The %.*s form prints the view by length, as a view need not end
    // in a null character.
    bool bone(const SkelValue& object, const char* key, int& out)
    {
        std::string_view name;
        if (!text(object, key, true, name))
            return false;
        out = m_data->findBone(name);
        return out >= 0 ? true : fail("no bone '%.*s'", static_cast<int>(name.size()), name.data());
    }

    bool slot(const SkelValue& object, const char* key, int& out)
    {
        std::string_view name;
        if (!text(object, key, true, name))
            return false;
        out = m_data->findSlot(name);
        return out >= 0 ? true : fail("no slot '%.*s'", static_cast<int>(name.size()), name.data());
    }

    // ---- sections

    bool readHeader(const SkelValue& header)
    {
        // The header is optional, and its bounds are stored as written: the scale that bones and
        // attachments get is not applied to them.
        if (!header.exists())
            return true;
        if (!header.isObject())
            return fail("'skeleton' is not an object");
        return number(header, "x", 0.0f, m_data->x) && number(header, "y", 0.0f, m_data->y) &&
               number(header, "width", 0.0f, m_data->width) && number(header, "height", 0.0f, m_data->height);
    }

    bool readBones(const SkelValue& bones)
    {
        if (!bones.isArray() || bones.size() == 0)
            return fail("the skeleton has no bones");
        if (bones.size() > SkelSkeletonReader::kMaxBones)
            return fail("too many bones");
        m_data->bones.reserve(bones.size());
        for (std::size_t i = 0; i < bones.size(); ++i) {
            const SkelValue b = bones[i];
            if (!b.isObject())
                return fail("bone %zu is not an object", i);
            std::string_view name;
            std::string_view parent;
            if (!text(b, "name", true, name) || !text(b, "parent", false, parent))
                return false;
            if (m_data->findBone(name) >= 0)
                return fail("two bones are named '%.*s'", static_cast<int>(name.size()), name.data());
            SkelBoneData bone;
            bone.index = static_cast<int>(i);
            bone.name.assign(name.data(), name.size());
            if (!parent.empty()) {
                // Only bones already stored can be found, which enforces parents before children;
                // a bone that names itself as parent fails as well. The world-transform pass
                // depends on this order, since it walks the list once and reads each parent's
                // finished transform.
                bone.parent = m_data->findBone(parent);
                if (bone.parent < 0)
                    return fail("bone '%.*s': its parent must come before it", static_cast<int>(name.size()),
                                name.data());
            }
            if (!number(b, "length", 0.0f, bone.length) || !number(b, "x", 0.0f, bone.x) ||
                !number(b, "y", 0.0f, bone.y) || !number(b, "rotation", 0.0f, bone.rotation) ||
                !number(b, "scaleX", 1.0f, bone.scaleX) || !number(b, "scaleY", 1.0f, bone.scaleY) ||
                !number(b, "shearX", 0.0f, bone.shearX) || !number(b, "shearY", 0.0f, bone.shearY))
                return false;
            // Only lengths and positions take the scale; rotation, scale and shear are angles or
            // ratios. With a scale of 0.5 a bone at x 40 with length 100 is stored at 20 with
            // length 50.
            bone.length *= m_scale;
            bone.x *= m_scale;
            bone.y *= m_scale;
            m_data->bones.push_back(std::move(bone));
        }
        return true;
    }

    bool readSlots(const SkelValue& slots)
    {
        if (slots.exists() && !slots.isNull() && !slots.isArray())
            return fail("'slots' is not an array");
        m_data->slots.reserve(slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const SkelValue s = slots[i];
            if (!s.isObject())
                return fail("slot %zu is not an object", i);
            std::string_view name;
            std::string_view attachment;
            std::string_view blend;
            SkelSlotData slot;
            // Bones are already stored, so the slot's bone name becomes an index at once.
            // SkelSkeleton's constructor uses that index without checking it, so an unknown name
            // has to fail here.
            if (!text(s, "name", true, name) || !bone(s, "bone", slot.bone) || !color(s, "color", slot.color) ||
                !text(s, "attachment", false, attachment) || !text(s, "blend", false, blend))
                return false;
            if (m_data->findSlot(name) >= 0)
                return fail("two slots are named '%.*s'", static_cast<int>(name.size()), name.data());
            // The index equals the position in the list, which is also the setup draw order that
            // draw-order offsets count from.
            slot.index = static_cast<int>(i);
            slot.name.assign(name.data(), name.size());
            slot.hasAttachment = !attachment.empty();
            slot.attachmentName.assign(attachment.data(), attachment.size());
            if (blend.empty() || blend == "normal")
                slot.blendMode = kSkelBlendNormal;
            else if (blend == "additive")
                slot.blendMode = kSkelBlendAdditive;
            else if (blend == "multiply")
                slot.blendMode = kSkelBlendMultiply;
            else if (blend == "screen")
                slot.blendMode = kSkelBlendScreen;
            else
                return fail("slot '%.*s': unknown blend", static_cast<int>(name.size()), name.data());
            m_data->slots.push_back(std::move(slot));
        }
        return true;
    }

    // Resolves each constraint's bones and target to indices and checks the layout the solver
    // counts on. Constraints keep their order in the list, which is the order SkelSkeleton applies
    // them in.
    bool readIk(const SkelValue& list)
    {
        if (list.exists() && !list.isNull() && !list.isArray())
            return fail("'ik' is not an array");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const SkelValue c = list[i];
            if (!c.isObject())
                return fail("ik constraint %zu is not an object", i);
            SkelIkConstraintData ik;
            std::string_view name;
            SkelValue bones;
            if (!text(c, "name", false, name) || !array(c, "bones", bones) || !bone(c, "target", ik.target) ||
                !number(c, "mix", 1.0f, ik.mix) || !boolean(c, "bendPositive", true, ik.bendPositive))
                return false;
            if (bones.size() < 1 || bones.size() > 2)
                return fail("ik constraint %zu needs one or two bones", i);
            for (std::size_t k = 0; k < bones.size(); ++k) {
                if (!bones[k].isString())
                    return fail("ik constraint %zu: a bone is not a name", i);
                ik.bones[k] = m_data->findBone(bones[k].text());
                if (ik.bones[k] < 0)
                    return fail("ik constraint %zu: no such bone", i);
                // Turning the bone would move its own goal, so a target among the bones is
                // refused.
                if (ik.bones[k] == ik.target)
                    return fail("ik constraint %zu: its target is one of its bones", i);
            }
            ik.boneCount = static_cast<int>(bones.size());
            // The two-bone solver treats the child's x, y as its offset from the first bone's
            // origin, which holds only for a direct child. The test also rules out the same bone
            // given twice, as a bone is never its own parent.
            if (ik.boneCount == 2 && m_data->bones[static_cast<std::size_t>(ik.bones[1])].parent != ik.bones[0])
                return fail("ik constraint %zu: the second bone must be the first one's child", i);
            ik.name.assign(name.data(), name.size());
            m_data->ikConstraints.push_back(std::move(ik));
        }
        return true;
    }

    // Stores each skin in the data before reading its attachments, so a fault halfway leaves
    // nothing unowned. The duplicate test has to come before that, or the new skin would be found
    // as its own duplicate.
    bool readSkins(const SkelValue& skins)
    {
        if (skins.exists() && !skins.isNull() && !skins.isArray())
            return fail("'skins' is not an array");
        for (std::size_t i = 0; i < skins.size(); ++i) {
            const SkelValue s = skins[i];
            if (!s.isObject())
                return fail("skin %zu is not an object", i);
            std::string_view name;
            SkelValue attachments;
            if (!text(s, "name", true, name) || !array(s, "attachments", attachments))
                return false;
            if (m_data->findSkin(name) != nullptr)
                return fail("two skins are named '%.*s'", static_cast<int>(name.size()), name.data());
            auto* skin = SkelNew<SkelSkin>(name);
            m_data->skins.push_back(skin);
            if (name == "default")
                m_data->defaultSkin = skin;
            for (std::size_t k = 0; k < attachments.size(); ++k)
                if (!readAttachment(*skin, attachments[k]))
                    return false;
        }
        return true;
    }

    // An absent type means a region. "path" is a known name, yet it ends in an error: the two
    // loaders here refuse it, and readAttachment() refuses one that another loader makes.
    static bool TypeOf(std::string_view name, SkelAttachmentType& type)
    {
        if (name.empty() || name == "region")
            type = kSkelRegion;
        else if (name == "mesh")
            type = kSkelMesh;
        else if (name == "linkedmesh")
            type = kSkelLinkedMesh;
        else if (name == "boundingbox")
            type = kSkelBoundingBox;
        else if (name == "path")
            type = kSkelPath;
        else
            return false;
        return true;
    }

    // Reads the common members, has the loader make the object, hands it to the skin and then
    // fills in the fields of its kind. Slot and type are settled first, so the loader is not asked
    // for something that could not be stored.
    bool readAttachment(SkelSkin& skin, const SkelValue& a)
    {
        if (!a.isObject())
            return fail("an attachment of skin '%s' is not an object", skin.getName().c_str());
        int slotIndex = 0;
        std::string_view name;
        std::string_view typeName;
        std::string_view path;
        if (!slot(a, "slot", slotIndex) || !text(a, "name", true, name) || !text(a, "type", false, typeName) ||
            !text(a, "path", false, path))
            return false;
        SkelAttachmentType type;
        if (!TypeOf(typeName, type))
            return fail("attachment '%.*s': unknown type", static_cast<int>(name.size()), name.data());
        if (path.empty())
            path = name;
        // The loader takes C strings, and a string_view need not end in a null character, so both
        // are copied first.
        const std::string nameText(name);
        const std::string pathText(path);
        SkelAttachment* made = m_loader->createAttachment(skin, type, nameText.c_str(), pathText.c_str());
        // A loader may return null without setting a text; the fallback keeps the error from being
        // empty. The text goes through %s so that percent signs from a path in it are not read as
        // format directives.
        if (made == nullptr)
            return fail("%s",
                        m_loader->getError().empty() ? "the attachment loader failed" : m_loader->getError().c_str());
        // The skin owns it from here, so a fault below frees it with the data.
        skin.addAttachment(slotIndex, name, made);
        // The object's own type selects the cast, and the requested type must agree with it. A
        // loader that returned, say, a mesh for a region request would otherwise have its object
        // filled in from the wrong members.
        switch (made->getType()) {
        case kSkelRegion:
            return type == kSkelRegion ? readRegion(static_cast<SkelRegionAttachment&>(*made), a, path)
                                       : fail("the loader made the wrong kind for '%s'", nameText.c_str());
        case kSkelMesh:
        case kSkelLinkedMesh:
            if (type != kSkelMesh && type != kSkelLinkedMesh)
                return fail("the loader made the wrong kind for '%s'", nameText.c_str());
            return readMesh(static_cast<SkelMeshAttachment&>(*made), a, path, type == kSkelLinkedMesh, skin, slotIndex);
        case kSkelBoundingBox:
            return type == kSkelBoundingBox ? readBoundingBox(static_cast<SkelBoundingBoxAttachment&>(*made), a)
                                            : fail("the loader made the wrong kind for '%s'", nameText.c_str());
        default: return fail("attachment '%s': path attachments are not supported", nameText.c_str());
        }
    }

    bool readRegion(SkelRegionAttachment& region, const SkelValue& a, std::string_view path)
    {
        region.path.assign(path.data(), path.size());
        if (!number(a, "x", 0.0f, region.x) || !number(a, "y", 0.0f, region.y) ||
            !number(a, "rotation", 0.0f, region.rotation) || !number(a, "scaleX", 1.0f, region.scaleX) ||
            !number(a, "scaleY", 1.0f, region.scaleY) || !number(a, "width", 32.0f, region.width) ||
            !number(a, "height", 32.0f, region.height) || !color(a, "color", region.color))
            return false;
        // Defaults are scaled as well: with a scale of 0.5 a region without a width gets 32 * 0.5
        // = 16. updateOffset() comes last so that it sees the final values.
        region.x *= m_scale;
        region.y *= m_scale;
        region.width *= m_scale;
        region.height *= m_scale;
        region.updateOffset();
        return true;
    }

    bool readFloats(const SkelValue& list, const char* what, SkelVector<float>& out, float factor)
    {
        out.clear();
        out.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            float value = 0.0f;
            if (!list[i].isNumber() || !finite(list[i].number(), what, value))
                return fail("'%s' holds something other than numbers", what);
            out.push_back(value * factor);
        }
        return true;
    }

    // Unweighted: x, y per vertex. Weighted: per vertex a bone count, then
    // (bone index, x, y, weight) for each bone; counts are checked against
    // what the array still holds.
    bool readVertices(SkelVertexAttachment& attachment, const SkelValue& list, std::size_t vertexCount)
    {
        // Exactly two numbers per vertex means unweighted. A valid weighted list cannot have that
        // length by chance: each vertex takes at least a count and one group of four, so 3
        // vertices need 15 numbers or more against 6.
        const std::size_t n = list.size();
        attachment.worldVerticesLength = static_cast<int>(vertexCount * 2);
        if (n == vertexCount * 2)
            return readFloats(list, "vertices", attachment.vertices, m_scale);
        std::size_t at = 0;
        const long boneCount = static_cast<long>(m_data->bones.size());
        for (std::size_t v = 0; v < vertexCount; ++v) {
            int count = 0;
            if (at >= n)
                return fail("the weighted vertices do not match the vertex count");
            const SkelValue countValue = list[at++];
            // The count may not exceed the whole groups of four left after it, so the reads in the
            // inner loop stay inside the list. With 9 numbers left the limit is 2; with 3 left it
            // is 0, and since the least count is 1, the vertex fails.
            if (!integer(countValue, "vertices", 1, static_cast<long>((n - at) / 4), count))
                return fail("the weighted vertices do not match the vertex count");
            attachment.bones.push_back(count);
            for (int k = 0; k < count; ++k) {
                int boneIndex = 0;
                float x = 0.0f;
                float y = 0.0f;
                float weight = 0.0f;
                if (!integer(list[at], "vertices", 0, boneCount - 1, boneIndex) || !list[at + 1].isNumber() ||
                    !finite(list[at + 1].number(), "vertices", x) || !list[at + 2].isNumber() ||
                    !finite(list[at + 2].number(), "vertices", y) || !list[at + 3].isNumber() ||
                    !finite(list[at + 3].number(), "vertices", weight))
                    return fail("a weighted vertex is not four numbers");
                at += 4;
                // bones receives the count followed by the indices, and vertices gets three floats
                // per bone. One vertex on bones 2 and 5 adds 2, 2, 5 to bones and six floats to
                // vertices. Weights are not scaled because they are not distances.
                attachment.bones.push_back(boneIndex);
                attachment.vertices.push_back(x * m_scale);
                attachment.vertices.push_back(y * m_scale);
                attachment.vertices.push_back(weight);
            }
        }
        if (at != n)
            return fail("the weighted vertices do not match the vertex count");
        return true;
    }

    // Fills a mesh in one of two ways. A linked mesh reads its own path, colour and size and the
    // names of its parent, then is queued for linkMeshes(). A plain one reads its uvs first,
    // because their count sets the vertex count that triangles, hull and vertices are checked
    // against.
    bool readMesh(SkelMeshAttachment& mesh, const SkelValue& a, std::string_view path, bool linked,
                  const SkelSkin& skin, int slotIndex)
    {
        mesh.path.assign(path.data(), path.size());
        if (!color(a, "color", mesh.color) || !number(a, "width", 0.0f, mesh.width) ||
            !number(a, "height", 0.0f, mesh.height))
            return false;
        mesh.width *= m_scale;
        mesh.height *= m_scale;
        if (linked) {
            std::string_view parent;
            std::string_view parentSkin;
            if (!text(a, "parent", true, parent) || !text(a, "skin", false, parentSkin))
                return false;
            mesh.parentName.assign(parent.data(), parent.size());
            mesh.parentSkin.assign(parentSkin.data(), parentSkin.size());
            m_links.push_back(PendingLink{&mesh, &skin, slotIndex});
            return true;
        }
        SkelValue uvs;
        SkelValue triangles;
        SkelValue vertices;
        if (!array(a, "uvs", uvs) || !array(a, "triangles", triangles) || !array(a, "vertices", vertices))
            return false;
        const std::size_t vertexCount = uvs.size() / 2;
        if (uvs.size() % 2 != 0 || vertexCount < 3 || vertexCount > SkelSkeletonReader::kMaxMeshVertices)
            return fail("mesh '%s': its uvs do not make 3 to 65535 vertices", mesh.getName().c_str());
        if (!readFloats(uvs, "uvs", mesh.regionUVs, 1.0f))
            return false;
        if (triangles.size() == 0 || triangles.size() % 3 != 0)
            return fail("mesh '%s': its triangles are not whole", mesh.getName().c_str());
        mesh.triangles.reserve(triangles.size());
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            int index = 0;
            if (!integer(triangles[i], "triangles", 0, static_cast<long>(vertexCount) - 1, index))
                return false;
            mesh.triangles.push_back(static_cast<uint16_t>(index));
        }
        int hull = 0;
        const SkelValue hullValue = a["hull"];
        if (hullValue.exists() && !integer(hullValue, "hull", 0, static_cast<long>(vertexCount), hull))
            return false;
        mesh.hullLength = hull;
        return readVertices(mesh, vertices, vertexCount);
    }

    bool readBoundingBox(SkelBoundingBoxAttachment& box, const SkelValue& a)
    {
        SkelValue vertices;
        if (!array(a, "vertices", vertices))
            return false;
        if (vertices.size() < 6 || vertices.size() % 2 != 0)
            return fail("bounding box '%s' needs at least three x, y pairs", box.getName().c_str());
        // With no uvs to give a count, half the list's length is the vertex count, so 8 numbers
        // make 4 vertices and readVertices() takes its unweighted branch every time.
        return readVertices(box, vertices, vertices.size() / 2);
    }

    // Resolves the queued linked meshes once the skins are complete. Each parent is looked up
    // under the link's own slot, in the named skin or, without a name, in the skin the link was
    // read from; no other skin is tried.
    bool linkMeshes()
    {
        for (const PendingLink& link : m_links) {
            SkelMeshAttachment& mesh = *link.mesh;
            const SkelSkin* skin = mesh.parentSkin.empty() ? link.skin : m_data->findSkin(mesh.parentSkin);
            if (skin == nullptr)
                return fail("linked mesh '%s': no skin '%s'", mesh.getName().c_str(), mesh.parentSkin.c_str());
            const SkelAttachment* parent = skin->getAttachment(link.slot, mesh.parentName);
            // The type test is what makes the cast below valid, so a region or bounding box of
            // that name is refused.
            if (parent == nullptr || parent->getType() != kSkelMesh)
                return fail("linked mesh '%s': no mesh '%s' to link to", mesh.getName().c_str(),
                            mesh.parentName.c_str());
            mesh.linkTo(static_cast<const SkelMeshAttachment&>(*parent));
        }
        return true;
    }

    bool readEvents(const SkelValue& events)
    {
        if (events.exists() && !events.isNull() && !events.isArray())
            return fail("'events' is not an array");
        for (std::size_t i = 0; i < events.size(); ++i) {
            const SkelValue e = events[i];
            if (!e.isObject())
                return fail("event %zu is not an object", i);
            std::string_view name;
            std::string_view string;
            // The event is stored before it is filled, so a later fault does not leave it unowned.
            // Its name stays empty until after the duplicate test; since empty names are refused,
            // the search cannot find the new event itself.
            auto* event = SkelNew<SkelEventData>();
            m_data->events.push_back(event);
            const SkelValue intValue = e["int"];
            if (!text(e, "name", true, name) || !number(e, "float", 0.0f, event->floatValue) ||
                !text(e, "string", false, string) ||
                (intValue.exists() && !integer(intValue, "int", -2147483647L, 2147483647L, event->intValue)))
                return false;
            if (m_data->findEvent(name) != nullptr)
                return fail("two events are named '%.*s'", static_cast<int>(name.size()), name.data());
            event->name.assign(name.data(), name.size());
            event->hasString = e["string"].isString();
            event->stringValue.assign(string.data(), string.size());
        }
        return true;
    }

    // ---- animations

    bool readAnimations(const SkelValue& animations)
    {
        if (animations.exists() && !animations.isNull() && !animations.isArray())
            return fail("'animations' is not an array");
        for (std::size_t i = 0; i < animations.size(); ++i) {
            const SkelValue a = animations[i];
            if (!a.isObject())
                return fail("animation %zu is not an object", i);
            std::string_view name;
            if (!text(a, "name", true, name))
                return false;
            if (m_data->findAnimation(name) != nullptr)
                return fail("two animations are named '%.*s'", static_cast<int>(name.size()), name.data());
            const std::string nameText(name);
            auto* animation = SkelNew<SkelAnimation>(nameText.c_str());
            m_data->animations.push_back(animation);
            m_animation = animation;
            SkelValue bones;
            SkelValue slots;
            SkelValue events;
            SkelValue drawOrder;
            if (!array(a, "bones", bones) || !array(a, "slots", slots) || !array(a, "events", events) ||
                !array(a, "drawOrder", drawOrder))
                return false;
            for (std::size_t k = 0; k < bones.size(); ++k)
                if (!readBoneTimelines(bones[k]))
                    return false;
            for (std::size_t k = 0; k < slots.size(); ++k)
                if (!readSlotTimelines(slots[k]))
                    return false;
            if (events.size() > 0 && !readEventTimeline(events))
                return false;
            if (drawOrder.size() > 0 && !readDrawOrderTimeline(drawOrder))
                return false;
            // The duration is the latest end among the timelines, and 0 without them: ends at 1.2
            // and 2.5 give 2.5.
            float duration = 0.0f;
            for (const SkelTimeline* timeline : animation->getTimelines())
                duration = std::max(duration, timeline->getEnd());
            animation->setDuration(duration);
        }
        return true;
    }

    // A key's time: finite, not negative and not before the key before it.
    bool keyTime(const SkelValue& key, float previous, float& out)
    {
        if (!key.isObject())
            return fail("animation '%s': a key is not an object", m_animation->getName().c_str());
        if (!number(key, "time", 0.0f, out))
            return false;
        // Equal times are allowed. previous starts at 0 and a missing time reads as 0, so leaving
        // it out works for the first key but fails after a key at a later time.
        if (out < 0.0f || out < previous)
            return fail("animation '%s': key times must not fall", m_animation->getName().c_str());
        return true;
    }

    // Sets how the key at index leads over to the next one. Absent, null and "linear" leave
    // whatever setFrameCount() set up, so a caller must size the timeline first.
    bool readCurve(SkelCurveTimeline& timeline, std::size_t index, const SkelValue& key)
    {
        const SkelValue curve = key["curve"];
        if (!curve.exists() || curve.isNull())
            return true;
        if (curve.isString()) {
            if (curve.text() == "stepped") {
                timeline.setStepped(index);
                return true;
            }
            if (curve.text() == "linear")
                return true;
        } else if (curve.isArray() && curve.size() == 4) {
            // Holds two control points as x1, y1, x2, y2. The y values are passed on unclamped:
            // 1.2, 0.5, 0.8, 1.4 becomes 1, 0.5, 0.8, 1.4, so a curve may overshoot in value but
            // not in time.
            float c[4];
            for (std::size_t i = 0; i < 4; ++i)
                if (!curve[i].isNumber() || !finite(curve[i].number(), "curve", c[i]))
                    return false;
            // The x of both control points stays inside the key's interval.
            timeline.setBezier(index, std::clamp(c[0], 0.0f, 1.0f), c[1], std::clamp(c[2], 0.0f, 1.0f), c[3]);
            return true;
        }
        return fail("animation '%s': unknown curve", m_animation->getName().c_str());
    }

    // Keys of one curve timeline: `values` names each value after the time,
    // with its default and factor.
    struct ValueKey {
        const char* key;
        float fallback;
        float factor;
    };
    bool readCurveKeys(SkelCurveTimeline& timeline, const SkelValue& keys, std::initializer_list<ValueKey> values)
    {
        // The frame storage is sized up front, as frame(i) points into it. Each frame holds the
        // time and then the values in the order of the list: with a read scale of 0.5, a translate
        // key with time 1 and x 40 becomes 1, 20, 0.
        timeline.setFrameCount(keys.size());
        float previous = 0.0f;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const SkelValue key = keys[i];
            float* frame = timeline.frame(i);
            if (!keyTime(key, previous, frame[0]))
                return false;
            previous = frame[0];
            int at = 1;
            for (const ValueKey& v : values) {
                if (!number(key, v.key, v.fallback, frame[at]))
                    return false;
                frame[at++] *= v.factor;
            }
            if (!readCurve(timeline, i, key))
                return false;
        }
        return true;
    }

    // Makes up to four timelines for one bone, and none for an empty list. Each is added to the
    // animation before its keys are read, so the animation already holds it if a key is bad.
    bool readBoneTimelines(const SkelValue& entry)
    {
        if (!entry.isObject())
            return fail("animation '%s': a bone entry is not an object", m_animation->getName().c_str());
        int boneIndex = 0;
        SkelValue rotate;
        SkelValue translate;
        SkelValue scale;
        SkelValue shear;
        if (!bone(entry, "bone", boneIndex) || !array(entry, "rotate", rotate) ||
            !array(entry, "translate", translate) || !array(entry, "scale", scale) || !array(entry, "shear", shear))
            return false;
        if (rotate.size() > 0) {
            auto* timeline = SkelNew<SkelRotateTimeline>(boneIndex);
            m_animation->addTimeline(timeline);
            if (!readCurveKeys(*timeline, rotate, {{"angle", 0.0f, 1.0f}}))
                return false;
        }
        // Translate, scale and shear share one timeline class and one loop and differ only in
        // their row. Scale defaults to 1, so a key that gives only x leaves y at its neutral
        // value; only translate takes the read scale, because it is the one measured in distance.
        const struct {
            const SkelValue& keys;
            SkelTimeline::Type type;
            float fallback;
            float factor;
        } kinds[] = {{translate, SkelTimeline::Translate, 0.0f, m_scale},
                     {scale, SkelTimeline::Scale, 1.0f, 1.0f},
                     {shear, SkelTimeline::Shear, 0.0f, 1.0f}};
        for (const auto& kind : kinds) {
            if (kind.keys.size() == 0)
                continue;
            auto* timeline = SkelNew<SkelTranslateTimeline>(kind.type, boneIndex);
            m_animation->addTimeline(timeline);
            if (!readCurveKeys(*timeline, kind.keys,
                               {{"x", kind.fallback, kind.factor}, {"y", kind.fallback, kind.factor}}))
                return false;
        }
        return true;
    }

    bool readSlotTimelines(const SkelValue& entry)
    {
        if (!entry.isObject())
            return fail("animation '%s': a slot entry is not an object", m_animation->getName().c_str());
        int slotIndex = 0;
        SkelValue colors;
        SkelValue attachments;
        if (!slot(entry, "slot", slotIndex) || !array(entry, "color", colors) ||
            !array(entry, "attachment", attachments))
            return false;
        if (colors.size() > 0) {
            auto* timeline = SkelNew<SkelColorTimeline>(slotIndex);
            m_animation->addTimeline(timeline);
            timeline->setFrameCount(colors.size());
            float previous = 0.0f;
            for (std::size_t i = 0; i < colors.size(); ++i) {
                float* frame = timeline->frame(i);
                // A fresh colour for each key, so a key without "color" gets SkelColor's default
                // and not the colour of the key before.
                SkelColor c;
                if (!keyTime(colors[i], previous, frame[0]) || !color(colors[i], "color", c) ||
                    !readCurve(*timeline, i, colors[i]))
                    return false;
                previous = frame[0];
                frame[1] = c.r;
                frame[2] = c.g;
                frame[3] = c.b;
                frame[4] = c.a;
            }
        }
        if (attachments.size() > 0) {
            auto* timeline = SkelNew<SkelAttachmentTimeline>(slotIndex);
            m_animation->addTimeline(timeline);
            timeline->times.reserve(attachments.size());
            float previous = 0.0f;
            for (std::size_t i = 0; i < attachments.size(); ++i) {
                float time = 0.0f;
                std::string_view name;
                if (!keyTime(attachments[i], previous, time) || !text(attachments[i], "name", false, name))
                    return false;
                previous = time;
                // times, names and hasName run in parallel, one entry per key. A key with an
                // absent or empty name still gets its entry, with the flag at 0 to mark that it
                // names no attachment.
                timeline->times.push_back(time);
                timeline->names.emplace_back(name.data(), name.size());
                timeline->hasName.push_back(name.empty() ? 0 : 1);
            }
        }
        return true;
    }

    // The event keys of an animation share one timeline. Each key names a kind stored by
    // readEvents() and starts as a copy of its values, which the key's own members then replace.
    bool readEventTimeline(const SkelValue& keys)
    {
        auto* timeline = SkelNew<SkelEventTimeline>();
        m_animation->addTimeline(timeline);
        timeline->events.reserve(keys.size());
        float previous = 0.0f;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const SkelValue key = keys[i];
            SkelEvent event;
            std::string_view name;
            if (!keyTime(key, previous, event.time) || !text(key, "name", true, name))
                return false;
            previous = event.time;
            event.data = m_data->findEvent(name);
            if (event.data == nullptr)
                return fail("animation '%s': no event '%.*s'", m_animation->getName().c_str(),
                            static_cast<int>(name.size()), name.data());
            event.intValue = event.data->intValue;
            event.floatValue = event.data->floatValue;
            event.hasString = event.data->hasString;
            event.stringValue = event.data->stringValue;
            const SkelValue intValue = key["int"];
            if (intValue.exists() && !integer(intValue, "int", -2147483647L, 2147483647L, event.intValue))
                return false;
            // The kind's value is passed by value as the fallback, so using the same variable for
            // the result works: an absent member writes it back unchanged.
            if (!number(key, "float", event.floatValue, event.floatValue))
                return false;
            const SkelValue string = key["string"];
            if (string.exists() && !string.isNull()) {
                if (!string.isString())
                    return fail("'string' is not a string");
                event.hasString = true;
                event.stringValue.assign(string.text().data(), string.text().size());
            }
            timeline->events.push_back(std::move(event));
        }
        return true;
    }

    // Each key moves some slots by an offset from their setup place; the
    // others keep their order in what is left. Only the moves are kept.
    bool readDrawOrderTimeline(const SkelValue& keys)
    {
        auto* timeline = SkelNew<SkelDrawOrderTimeline>();
        m_animation->addTimeline(timeline);
        const int slotCount = static_cast<int>(m_data->slots.size());
        SkelVector<int> scratch;  // checks each key's moves
        float previous = 0.0f;
        timeline->times.reserve(keys.size());
        timeline->moveStarts.reserve(keys.size());
        timeline->moveCounts.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const SkelValue key = keys[i];
            float time = 0.0f;
            SkelValue offsets;
            if (!keyTime(key, previous, time) || !array(key, "offsets", offsets))
                return false;
            previous = time;
            if (offsets.size() > static_cast<std::size_t>(slotCount))
                return fail("animation '%s': more draw-order offsets than slots", m_animation->getName().c_str());
            // moves is one flat list for the whole timeline, as pairs of slot and offset; start
            // marks where this key's pairs begin. If earlier keys held 3 pairs, start is 6.
            const std::size_t start = timeline->moves.size();
            for (std::size_t k = 0; k < offsets.size(); ++k) {
                int slotIndex = 0;
                int offset = 0;
                if (!offsets[k].isObject() || !slot(offsets[k], "slot", slotIndex) ||
                    !integer(offsets[k]["offset"], "offset", -slotCount, slotCount, offset))
                    return fail("animation '%s': a draw-order offset is not a slot and a number",
                                m_animation->getName().c_str());
                // The second last number is the slot of the pair before. Strictly rising slots
                // also rule out the same slot twice.
                if (k > 0 && slotIndex <= timeline->moves[timeline->moves.size() - 2])
                    return fail("animation '%s': draw-order offsets must list slots in setup order",
                                m_animation->getName().c_str());
                timeline->moves.push_back(slotIndex);
                timeline->moves.push_back(offset);
            }
            if (offsets.size() > 0) {
                // The scratch space is made for the first key that has moves and reused after it;
                // its two halves of slotCount ints are the two work areas of the call below.
                if (scratch.empty())
                    scratch.resize(2 * static_cast<std::size_t>(slotCount));
                // A trial run on the key's pairs: the computed order is dropped and only success
                // counts, so an offset that pushes a slot off the list is found on reading. It is
                // skipped for a key without moves, where moves[start] would lie past the end.
                if (!SkelComputeDrawOrder(&timeline->moves[start], offsets.size(), slotCount, scratch.data(),
                                          scratch.data() + slotCount))
                    return fail("animation '%s': a draw-order offset leaves the slots", m_animation->getName().c_str());
            }
            timeline->times.push_back(time);
            timeline->moveStarts.push_back(static_cast<uint32_t>(start));
            timeline->moveCounts.push_back(static_cast<uint32_t>(offsets.size()));
        }
        return true;
    }

    SkelAttachmentLoader* m_loader;
    float m_scale;
    SkelSkeletonData* m_data = nullptr;
    SkelAnimation* m_animation = nullptr;
    SkelVector<PendingLink> m_links;
    SkelString m_error;
};

}  // namespace

// ---- the reader

SkelSkeletonData* SkelSkeletonReader::readSkeletonData(const SkelValue& root)
{
    m_error.clear();
    if (m_loader == nullptr) {
        m_error = "no attachment loader";
        return nullptr;
    }
    Builder builder(m_loader, scale);
    SkelSkeletonData* data = builder.build(root);
    if (data == nullptr)
        m_error = builder.error();
    return data;
}

// Parses and then builds while the document is still alive. The document is destroyed on return,
// so the finished data must not refer to it; that is why the Builder copies names into strings of
// their own.
SkelSkeletonData* SkelSkeletonReader::readSkeletonData(const char* bytes, std::size_t length)
{
    m_error.clear();
    if (m_parser == nullptr) {
        m_error = "no document parser";
        return nullptr;
    }
    std::string parseError;
    const std::unique_ptr<SkelDocument> document = m_parser->parse(bytes, length, parseError);
    if (!document) {
        m_error = parseError.empty() ? "the file does not parse" : parseError.c_str();
        return nullptr;
    }
    return readSkeletonData(document->root());
}

// The bytes come from the file hook and go back through SkelFree once parsing and building are
// done, whether or not they gave a skeleton. The message for an unreadable file is set here, since
// the inner calls that would clear and set it are not reached.
SkelSkeletonData* SkelSkeletonReader::readSkeletonDataFile(const char* path)
{
    std::size_t length = 0;
    char* bytes = SkelReadFile(path, &length);
    if (bytes == nullptr) {
        m_error = "cannot read the skeleton file";
        return nullptr;
    }
    SkelSkeletonData* data = readSkeletonData(bytes, length);
    SkelFree(bytes);
    return data;
}
