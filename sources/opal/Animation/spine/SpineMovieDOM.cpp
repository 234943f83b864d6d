// Reading and writing a SpineMovie element: its attributes, the atlas, the
// skeleton file and the child elements that declare sequences, mixes, looping
// scenes, the skin and slot objects.

#include <vector>

#include "engine/files/FileUtils.h"
#include "engine/system/StringUtils.h"
#include "platform/skeletal/SkelAtlas.h"
#include "platform/skeletal/SkelData.h"
#include "platform/skeletal/SkelSkeleton.h"
#include "platform/skeletal/SkelSkeletonReader.h"
#include "sources/opal/Animation/skeletaldoc/SkeletonDocuments.h"
#include "sources/opal/Animation/spine/SpineHelper.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/Animation/spine/SpineMovieShared.h"
#include "sources/opal/Animation/spine/SpineSlotDO.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/store/Library.h"

namespace OpalAnimation {

namespace {

// Used for element names, attribute names and keyword values alike, so "Atlas" and "atlas" read
// the same.
bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

bool Exists(const KString& path)
{
    return Opal::ResourceLoader::FileExists(path.c_str()) != 0;
}

template <typename Fn>
void EachAttribute(const Opal::DOMNodeIterator& node, Fn&& fn)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        fn(a);
}

// Visits direct children only and passes over nodes that are not elements, such as text.
template <typename Fn>
void EachChildElement(const Opal::DOMNodeIterator& node, Fn&& fn)
{
    for (const Opal::DOMNodeIterator& e : Opal::Children(node))
        if (e.GetType() == Opal::DOMNODE_ELEMENT)
            fn(e);
}

// Without a library the path is used as the document gives it.
KString Resolve(Opal::ObjectLibrary* library, const KString& path)
{
    return library != nullptr ? library->ResolvePath(path) : path;
}

}  // namespace

// The order matters: the attributes supply the scale and image prefix for the skeleton read, and
// the skeleton must exist before the children, since Blend, DefaultBlend, SetSkin and SlotDO have
// no effect without it.
void SpineMovie::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    if (!node.IsValid() || node.GetType() != Opal::DOMNODE_ELEMENT)
        return;
    atlasPath.clear();
    skeletonPath.clear();
    ReadAttributes(node, library);
    // Null both for no library and for one of another kind; the code below accepts a null store.
    auto* store = dynamic_cast<Opal::Library*>(library);
    if (shared->data != nullptr) {
        // A second read starts from fresh shared data: clones keep the old one.
        state.reset();
        // State and skeleton were made from the shared data, so they go before this movie drops
        // its hold on the block, which may be the last one.
        skeleton.reset();
        shared = std::make_shared<Shared>();
    }

    // A local handed to the atlas by address; it outlives the atlas, which is disposed before this
    // function returns.
    SpineAtlasContext context{this, store};
    SkelAtlas* atlas = nullptr;
    if (!atlasPath.empty()) {
        if (!Exists(atlasPath)) {
            Opal::LogPrintf("ERROR: SpineMovie '%s': Atlas file not found '%s'.", GetName().c_str(), atlasPath.c_str());
            // A missing atlas file ends the read here, with no skeleton and no children. An atlas
            // that exists but cannot be parsed is only logged, and the read goes on with a null
            // atlas, which the attachment loader accepts.
            return;
        }
        SkelString why;
        atlas = SkelAtlas::createFromFile(atlasPath.c_str(), &context, &why);
        if (atlas == nullptr)
            Opal::LogPrintf("ERROR: SpineMovie '%s': cannot read the atlas '%s': %s", GetName().c_str(),
                            atlasPath.c_str(), why.c_str());
    }
    // Stays true when no skeleton path is given, so chains and looping scenes are still recorded.
    bool readChildren = true;
    if (!skeletonPath.empty())
        readChildren = ReadSkeleton(store, atlas);
    // Disposed before the result is tested, so a failed skeleton read frees the atlas too.
    if (atlas != nullptr)
        SkelAtlas::dispose(atlas);
    if (!readChildren)
        return;

    EachChildElement(node, [&](const Opal::DOMNodeIterator& e) {
        const KString name = e.GetName();
        if (NameIs(name, "Chain"))
            ParseChain(e);
        else if (NameIs(name, "Blend"))
            ParseBlend(e);
        else if (NameIs(name, "DefaultBlend"))
            ParseDefaultBlend(e);
        else if (NameIs(name, "Scene"))
            ParseScene(e);
        else if (NameIs(name, "SetSkin"))
            ParseSetSkin(e);
        else if (NameIs(name, "SlotDO"))
            ParseSlotDO(e, library);
    });
    // SetSkin may have changed the attachments, so the setup pose is taken again and the world
    // transforms are computed from it.
    if (skeleton) {
        skeleton->setToSetupPose();
        skeleton->updateWorldTransform();
    }
}

void SpineMovie::ReadAttributes(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    // An attribute that is absent leaves its member alone, so a second read keeps earlier values
    // for everything except the two paths cleared by the caller.
    EachAttribute(node, [&](const Opal::DOMAttributeIterator& a) {
        const KString key = a.GetName();
        if (NameIs(key, "atlas")) {
            atlasPath = Resolve(library, a.GetString());
        } else if (NameIs(key, "anim")) {
            skeletonPath = Resolve(library, a.GetString());
        } else if (NameIs(key, "autoplay")) {
            playing = a.AsBool(false);
        } else if (NameIs(key, "idleanim")) {
            idleScene = a.GetString();
        } else if (NameIs(key, "json_scale")) {
            jsonScale = a.AsFloat(1.0f);
        } else if (NameIs(key, "image_prefix")) {
            imagePrefix = a.GetString();
        } else if (NameIs(key, "loop")) {
            std::vector<std::string> names;
            // "walk,run;jump" adds three scenes to those already looping. A space separates too,
            // so a scene with a space in its name needs a Scene element instead.
            Opal::SplitString(a.GetString(), names, ",; ");
            loopingScenes.insert(names.begin(), names.end());
        } else if (NameIs(key, "hitlevel")) {
            const KString value = a.GetString();
            if (NameIs(value, "default")) {
                hitLevel = kSpineHitDefault;
            } else if (NameIs(value, "slot")) {
                hitLevel = kSpineHitSlot;
            } else if (NameIs(value, "mesh")) {
                hitLevel = kSpineHitMesh;
            } else {
                hitLevel = kSpineHitDefault;
                Opal::LogPrintf("OpalAnimation::SpineMovie::ParseDOM: Warning, unknown value for    hitlevel=\"%s\"",
                                value.c_str());
            }
        } else if (NameIs(key, "debugdraw")) {
            // The attribute replaces earlier flags instead of adding to them. Words combine, so
            // "aabb,bones" sets both bits, and an unknown word is ignored.
            debugFlags = 0;
            std::vector<std::string> names;
            Opal::SplitString(a.GetString(), names, ",; ");
            for (const std::string& n : names) {
                if (NameIs(n, "noimages"))
                    debugFlags |= kSpineDebugNoImages;
                else if (NameIs(n, "aabb"))
                    debugFlags |= kSpineDebugAabb;
                else if (NameIs(n, "hull"))
                    debugFlags |= kSpineDebugHull;
                else if (NameIs(n, "mesh"))
                    debugFlags |= kSpineDebugMesh;
                else if (NameIs(n, "bones"))
                    debugFlags |= kSpineDebugBones;
                else if (NameIs(n, "all"))
                    debugFlags = kSpineDebugAll;
            }
        }
    });
}

KString SpineMovie::ResolveSkeletonPath(const KString& path) const
{
    // A path with an extension is taken as it is. Otherwise "hero" is tried as "hero.skel" and
    // then as "hero.json".
    if (!Opal::GetFileExt(path).empty())
        return path;
    if (Exists(path + ".skel"))
        return path + ".skel";
    if (Exists(path + ".json"))
        return path + ".json";
    // With neither file present the bare path goes back, and ReadSkeleton's own existence test
    // reports it.
    return path;
}

bool SpineMovie::ReadSkeleton(Opal::Library* store, SkelAtlas* atlas)
{
    const KString path = ResolveSkeletonPath(skeletonPath);
    if (!Exists(path)) {
        Opal::LogPrintf("ERROR: SpineMovie '%s': ERROR skeleton not found: '%s'.", GetName().c_str(), path.c_str());
        // A missing file counts as success for the caller, so the child elements are still read;
        // only a file that fails to parse stops them.
        return true;
    }
    // Must be settled before the loader is built, because the loader keeps a reference to this
    // string and not a copy.
    if (imagePrefix.empty())
        imagePrefix = Opal::GetFileName(path, true);
    OpalAttachmentLoader loader(store, atlas, imagePrefix, this);
    // The skeleton's folder is on the library's directory stack only during the read. No return
    // may be added between here and PopDir, or the folder would stay pushed.
    if (store != nullptr)
        store->PushDir(Opal::GetFileDir(path, false));
    // Any extension other than json, ASCII case ignored, selects the binary parser.
    const bool json = KString::compareNoCaseAscii(Opal::GetFileExt(path).c_str(), "json") == 0;
    SkelSkeletonReader reader(&loader, &Opal::GetSkeletonParser(json));
    reader.scale = jsonScale;
    SkelSkeletonData* data = reader.readSkeletonDataFile(path.c_str());
    // Logged whether or not data came back; only null data below counts as failure.
    if (!reader.getError().empty())
        Opal::LogPrintf("ERROR: SpineMovie::ParseDOM: %s : %s", path.c_str(), reader.getError().c_str());
    if (store != nullptr)
        store->PopDir();
    if (data == nullptr) {
        Opal::LogPrintf("ERROR: SpineMovie '%s': ERROR reading skeleton: '%s'.", GetName().c_str(), path.c_str());
        return false;
    }
    // Data first, then the mix times made from it, then the instance, which needs both. Nothing
    // shared is touched before this point, so a failed read leaves the block without data.
    shared->data = data;
    shared->mix = SkelAnimationStateData::create(data);
    MakeInstance();
    // The names are copied so that ResolveSkinName can search them without the skeleton; null
    // skins are left out, so an index here can differ from the one in the data.
    skinNames.clear();
    for (const SkelSkin* skin : data->skins)
        if (skin != nullptr)
            skinNames.emplace_back(skin->getName().c_str());
    geometryDirty = true;
    return true;
}

void SpineMovie::ParseChain(const Opal::DOMNodeIterator& node)
{
    const Opal::DOMAttributeIterator nameAttribute = node.FindAttribute("name");
    if (!nameAttribute.IsPresent())
        return;
    // Creates the sequence or finds the earlier one, ASCII case ignored; clearing it makes a
    // repeated Chain replace the old entries. The reference stays valid because the loop adds
    // nothing to the map.
    std::vector<SpineSequenceEntry>& entries = sequences[nameAttribute.GetString()];
    entries.clear();
    // Every child element becomes an entry whatever its tag. Names are not checked here but when
    // the sequence is played.
    EachChildElement(node, [&](const Opal::DOMNodeIterator& e) {
        SpineSequenceEntry entry;
        EachAttribute(e, [&](const Opal::DOMAttributeIterator& a) {
            const KString key = a.GetName();
            if (NameIs(key, "name"))
                entry.scene = a.GetString();
            else if (NameIs(key, "loop"))
                entry.loop = a.AsBool(false);
            else if (NameIs(key, "delay"))
                entry.delay = a.AsFloat(0.0f);
        });
        entries.push_back(entry);
    });
}

void SpineMovie::ParseBlend(const Opal::DOMNodeIterator& node)
{
    KString from;
    KString to;
    float duration = 0.0f;
    EachAttribute(node, [&](const Opal::DOMAttributeIterator& a) {
        const KString key = a.GetName();
        if (NameIs(key, "from"))
            from = a.GetString();
        else if (NameIs(key, "to"))
            to = a.GetString();
        else if (NameIs(key, "duration"))
            duration = a.AsFloat(0.0f);
    });
    // Both names are required. SetMix then ignores the pair unless the skeleton knows both, and a
    // missing duration means 0, a switch without a crossfade.
    if (!from.empty() && !to.empty())
        SetMix(from, to, duration);
}

void SpineMovie::ParseDefaultBlend(const Opal::DOMNodeIterator& node)
{
    // Without a duration attribute the default mix stays as it was.
    EachAttribute(node, [&](const Opal::DOMAttributeIterator& a) {
        if (NameIs(a.GetName(), "duration"))
            SetDefaultMix(a.AsFloat(0.0f));
    });
}

void SpineMovie::ParseScene(const Opal::DOMNodeIterator& node)
{
    KString name;
    bool loop = false;
    EachAttribute(node, [&](const Opal::DOMAttributeIterator& a) {
        const KString key = a.GetName();
        if (NameIs(key, "name"))
            name = a.GetString();
        else if (NameIs(key, "loop"))
            loop = a.AsBool(false);
    });
    // Only adds: loop="false" does not remove a scene that the movie's loop attribute already
    // named.
    if (loop && !name.empty())
        loopingScenes.insert(name);
}

void SpineMovie::ParseSetSkin(const Opal::DOMNodeIterator& node)
{
    if (!skeleton)
        return;
    EachAttribute(node, [&](const Opal::DOMAttributeIterator& a) {
        if (!NameIs(a.GetName(), "name"))
            return;
        (void)SetSkin(a.GetString());
        // Puts the slots back to their setup attachments, now looked up in the new skin; otherwise
        // they could keep showing what they held before.
        skeleton->setSlotsToSetupPose();
    });
}

void SpineMovie::ParseSlotDO(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    KString slotName;
    KString filter;
    EachAttribute(node, [&](const Opal::DOMAttributeIterator& a) {
        const KString key = a.GetName();
        if (NameIs(key, "slot"))
            slotName = a.GetString();
        else if (NameIs(key, "attachment"))
            filter = a.GetString();
    });
    if (!skeleton)
        return;
    if (FindSlot(slotName) < 0) {
        Opal::LogPrintf("OpalAnimation::SpineMovie::ParseSlotDO: slot: \"%s\" NOT FOUND", slotName.c_str());
        return;
    }
    SpineSlotDO* object = nullptr;
    // The key ignores ASCII case, so a second SlotDO for "Hand" after "hand" reuses the same
    // object, emptied of its children, instead of adding another.
    const auto found = slotTable.find(slotName);
    if (found != slotTable.end() && found->second.object != nullptr) {
        object = found->second.object;
        object->RemoveAllChildren(true);
    } else {
        object = new SpineSlotDO();
        AddChild(object, true);
    }
    // The object is already a child when it is bound, which is what OnChildrenChanged requires of
    // each entry. For a reused object this replaces the attachment filter.
    slotTable[slotName] = Binding{object, filter};
    // The qualified call runs the base class's reading directly, bypassing any override in
    // SpineSlotDO.
    object->DisplayObject::ParseDOM(node, library);
    geometryDirty = true;
}

void SpineMovie::WriteOwnDOM(Opal::DOMWriter* writer)
{
    DisplayObject::WriteOwnDOM(writer);
    if (writer == nullptr)
        return;
    // These are the paths after the library resolved them. An anim given without an extension is
    // written without one, since ReadSkeleton keeps the file it found in a local.
    if (!atlasPath.empty())
        writer->WriteAttribute("atlas", atlasPath);
    if (!skeletonPath.empty())
        writer->WriteAttribute("anim", skeletonPath);
}

}  // namespace OpalAnimation
