/*
 * Reads movie-clip files, their scenes and clip attributes, and cuts directive strings into words.
 * ReadClipFile loads and parses a file and hands the matching root element to a callback;
 * ReadClipAttributes and ReadScenes fill the clip from such an element, and a "src" attribute
 * leads on to the clip's OpenFile. Nothing here keeps state between calls: results go to the clip,
 * a callback or an out parameter.
 */
#include "sources/opal/Animation/movie/MovieDocument.h"

#include <memory>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/movie/MovieClip.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManager.h"

namespace OpalAnimation {

bool NodeNameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

void ReadScenes(const Opal::DOMNodeIterator& scenes, Opal::ObjectLibrary* library, DisplayObject* clip, SceneMap& out)
{
    for (const Opal::DOMNodeIterator& e : Opal::Children(scenes)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT || !NodeNameIs(e.GetName(), "Scene"))
            continue;
        const Opal::DOMAttributeIterator nameAttribute = e.FindAttribute("name");
        const KString name = nameAttribute.IsPresent() ? nameAttribute.GetString() : KString();
        Scene scene;
        scene.ParseDOM(e, library, clip);
        // A scene without a "name" lands under the empty key, so of several unnamed scenes the
        // last one stays. Entries already in the map survive unless their name comes up again.
        out[name] = std::move(scene);
    }
}

KString SceneNameAt(const SceneMap& scenes, unsigned index)
{
    // Advancing an iterator past the end is undefined, so the index is checked first. The walk
    // takes one step per index.
    if (index >= scenes.size())
        return KString();
    auto it = scenes.begin();
    std::advance(it, index);
    return it->first;
}

void WriteScenes(Opal::DOMWriter* writer, SceneMap& scenes)
{
    if (scenes.empty())
        return;
    writer->StartElement("Scenes");
    for (auto& entry : scenes)
        entry.second.WriteDOM(writer);
    writer->StopElement();
}

void ReadClipAttributes(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library, MovieClip* clip,
                        const std::function<void(bool)>& onAutoplay)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attribute = a.GetName();
        if (NodeNameIs(attribute, "src")) {
            const KString value = a.GetString();
            // Opened on the spot, so a "name" or "autoplay" later in the element is applied after
            // the file was opened, an earlier one before it. Without a library the path is used as
            // written.
            clip->OpenFile(library != nullptr ? library->ResolvePath(value) : value, library);
        } else if (NodeNameIs(attribute, "name")) {
            clip->SetName(a.GetString());
        } else if (NodeNameIs(attribute, "autoplay")) {
            // Reached only when the attribute is present, so the caller's own default stands
            // otherwise. The callback must not be empty, or the call throws.
            onAutoplay(a.AsBool(false));
        }
    }
}

void ReadClipFile(const KString& path, const char* rootName, const ClipFileMessages& messages,
                  const std::function<void(const Opal::DOMNodeIterator&)>& parse)
{
    // Has to live until the function returns: the callback may open further files through "src",
    // and a path can be refused as a repeat only while it is still entered.
    const OpenDocumentScope scope(path);
    if (!scope.IsEntered())
        return;
    Opal::Buffer buffer;
    if (!Opal::LoadFileToBuffer(path.c_str(), buffer)) {
        Opal::LogPrintf(messages.unreadable, path.c_str());
        return;
    }
    const std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromBufferByName(buffer, path));
    if (!doc) {
        Opal::LogPrintf(messages.unparsable, path.c_str());
        return;
    }
    const Opal::DOMNodeIterator root = doc->GetRoot();
    for (const Opal::DOMNodeIterator& e : Opal::Children(root)) {
        if (e.GetType() == Opal::DOMNODE_ELEMENT && NodeNameIs(e.GetName(), rootName)) {
            // The document is deleted on return, so the callback must take what it needs now and
            // not keep the node. Further elements of the same name are ignored.
            parse(e);
            return;
        }
    }
    Opal::LogPrintf(messages.missingRoot, rootName, path.c_str());
}

std::vector<std::string> SplitDirective(const KString& directive)
{
    std::vector<std::string> pieces;
    Opal::SplitString(directive, pieces, "[]!");
    return pieces;
}

std::vector<std::string> SplitWords(const std::string& piece)
{
    std::vector<std::string> words;
    Opal::SplitString(piece, words, " ");
    return words;
}

bool SplitKeyValue(const std::string& word, std::string& key, std::string& value)
{
    std::vector<std::string> parts;
    Opal::SplitString(word, parts, ":");
    // "a:b:c" gives three parts and is turned down; key and value then keep what they held.
    if (parts.size() != 2)
        return false;
    key = parts[0];
    value = parts[1];
    return true;
}

bool WordIs(const std::string& word, const char* expected)
{
    return KString::compareNoCaseAscii(word.c_str(), expected) == 0;
}

void PlayKeyFrameSound(int soundId)
{
    if (soundId == -1)
        return;
    Opal::SoundHost* host = Opal::GetSoundHost();
    // With no host or no sound manager the key frame passes silently.
    Opal::SoundManager* sounds = host != nullptr ? host->GetSoundManager() : nullptr;
    if (sounds != nullptr)
        sounds->PlaySample(soundId);
}

}  // namespace OpalAnimation
