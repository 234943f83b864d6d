#pragma once

// What both movie-clip formats share: scenes by name, the clip attributes
// "src", "name" and "autoplay", reading a clip from its own file, directive
// splitting and the key frames' sounds.
//
// A clip's file may name another file through "src", and so on: every file
// is read under an OpenDocumentScope, so a file that names itself (directly
// or through others) is refused with one log line instead of recursing until
// the stack runs out.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sources/opal/Animation/movie/Scene.h"

namespace OpalAnimation {

class MovieClip;

using SceneMap = std::map<KString, Scene, NoCaseAsciiLess>;

bool NodeNameIs(const KString& name, const char* expected);

// Every "Scene" child of a "Scenes" element, stored under its "name" (a later
// scene of a name replaces an earlier one).
void ReadScenes(const Opal::DOMNodeIterator& scenes, Opal::ObjectLibrary* library, DisplayObject* clip, SceneMap& out);
// The name of the index-th scene in map order; "" past the end.
KString SceneNameAt(const SceneMap& scenes, unsigned index);
void WriteScenes(Opal::DOMWriter* writer, SceneMap& scenes);

// The clip attributes in document order: "src" (resolved through the library
// and opened at once), "name", and "autoplay" handed to `onAutoplay`.
void ReadClipAttributes(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library, MovieClip* clip,
                        const std::function<void(bool)>& onAutoplay);

// The log lines of one format's OpenFile: each takes the path, the last the
// root element name then the path.
struct ClipFileMessages {
    const char* unreadable;
    const char* unparsable;
    const char* missingRoot;
};

// Reads the file and hands its first top-level element named `rootName`
// (case ignored) to `parse`; failures are logged and parse nothing.
void ReadClipFile(const KString& path, const char* rootName, const ClipFileMessages& messages,
                  const std::function<void(const Opal::DOMNodeIterator&)>& parse);

// The pieces of a directive between '[', ']' and '!'.
std::vector<std::string> SplitDirective(const KString& directive);
// The words of a piece, split at spaces.
std::vector<std::string> SplitWords(const std::string& piece);
// "key:value" into its parts; false unless there are exactly two.
bool SplitKeyValue(const std::string& word, std::string& key, std::string& value);
bool WordIs(const std::string& word, const char* expected);

// Plays a sample id through the application's sound manager (-1: nothing).
void PlayKeyFrameSound(int soundId);

}  // namespace OpalAnimation
