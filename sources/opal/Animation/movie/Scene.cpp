/*
 * Holds a list of timed key frames: reads and writes it, looks keys up by time, and derives
 * reversed or blended-in variants. ParseDOM appends keys in document order and gathers their
 * target names, which MakeBlendIn uses to build its lead-in key. The lookups rely on the list
 * being in ascending time order, and nothing here sorts it.
 */
#include "sources/opal/Animation/movie/Scene.h"

#include <cmath>

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

}  // namespace

void Scene::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library, DisplayObject* clip)
{
    if (!node.IsValid())
        return;
    const Opal::DOMAttributeIterator nameAttribute = node.FindAttribute("name");
    if (nameAttribute.IsPresent())
        name = nameAttribute.GetString();
    for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        const KString element = e.GetName();
        if (NameIs(element, "KeyFrame0")) {
            KeyFrame keyFrame(clip, 0.0f);
            keyFrame.ParseDOM(e, library);
            AddTargetNames(keyFrame);
            key_frames.push_back(std::move(keyFrame));
        } else if (NameIs(element, "KeyFrame")) {
            KeyFrame keyFrame(0.0f);
            if (!key_frames.empty()) {
                // Starts from a copy of the previous key, so what this element leaves out carries
                // over. The masks are cleared before parsing so that the earlier key's marks do
                // not pass for this key's own.
                keyFrame = key_frames.back();
                keyFrame.ClearPropertyMasks();
            }
            keyFrame.ParseDOM(e, library);
            AddTargetNames(keyFrame);
            key_frames.push_back(std::move(keyFrame));
        }
    }
}

void Scene::WriteDOM(Opal::DOMWriter* writer)
{
    if (writer == nullptr)
        return;
    writer->StartElement("Scene");
    if (!name.empty())
        writer->WriteAttribute("name", name);
    for (KeyFrame& keyFrame : key_frames)
        keyFrame.WriteDOM(writer, "name");
    writer->StopElement();
}

void Scene::AddTargetNames(const KeyFrame& keyFrame)
{
    for (const Frame& frame : keyFrame.frames)
        target_names.insert(frame.name);
}

bool Scene::GetKeyFrameAt(KeyFrame& out, float t) const
{
    // Searches from the back, so the latest key at or before t wins. A key up to 0.01 ahead counts
    // as reached: with keys at 0, 1 and 2, t = 0.995 gives the key at 1. False means t lies before
    // the first key or there are none.
    for (auto k = key_frames.rbegin(); k != key_frames.rend(); ++k) {
        if (std::fabs(k->time - t) < 0.01f || k->time < t) {
            out = *k;
            return true;
        }
    }
    return false;
}

bool Scene::GetNextKeyFrame(KeyFrame& out, float t) const
{
    for (const KeyFrame& k : key_frames) {
        // Strictly later and without the tolerance above, so at t = 0.995 the key at 1 is still
        // the next one.
        if (k.time > t) {
            out = k;
            return true;
        }
    }
    return false;
}

bool Scene::IsLoop() const
{
    // The last key's whole directive must be "!loop", ignoring case; a longer directive that
    // merely contains it does not count.
    return !key_frames.empty() && KString::compareNoCaseAscii(key_frames.back().directive.c_str(), "!loop") == 0;
}

Scene& Scene::MakeReversed(Scene& out, float offset) const
{
    Scene reversed;
    reversed.name = name;
    reversed.target_names = target_names;
    const float last = key_frames.empty() ? 0.0f : key_frames.back().time;
    for (auto k = key_frames.rbegin(); k != key_frames.rend(); ++k) {
        // Keys before zero, such as the lead-in that MakeBlendIn adds, are not part of the
        // reversed run.
        if (k->time < 0.0f)
            continue;
        reversed.key_frames.push_back(*k);
        // Mirrors the time around the last key: keys at 0, 1 and 3 with offset 0.5 become 3.5, 2.5
        // and 0.5, stored in ascending order again.
        reversed.key_frames.back().time = last - k->time + offset;
    }
    if (!reversed.key_frames.empty()) {
        // The old final key now comes first, and its directive would act at the start; it is moved
        // to the new final key, so a "!loop" scene still loops when reversed. Keys in between keep
        // their own.
        reversed.key_frames.front().directive.clear();
        if (!key_frames.empty())
            reversed.key_frames.back().directive = key_frames.back().directive;
    }
    // Built aside first: `out` may be this scene.
    out = std::move(reversed);
    return out;
}

Scene& Scene::MakeBlendIn(Scene& out, DisplayObject* clip, float blend) const
{
    const bool startsAtZero =
        !key_frames.empty() && (std::fabs(key_frames.front().time) < 0.01f || key_frames.front().time < 0.0f);
    // No lead-in is added for a negative blend, or for a blend near zero when a key already sits
    // at or before the start. If the first key is at 1, a zero blend still gets a key at 0.
    if (blend < 0.0f || (std::fabs(blend) < 0.01f && startsAtZero)) {
        if (&out != this)
            out = *this;
        return out;
    }
    Scene blended;
    blended.name = name;
    blended.target_names = target_names;
    blended.key_frames.reserve(key_frames.size() + 1);
    // The lead-in sits before zero, so the scene's own times stay unchanged: a blend of 0.25 puts
    // it at -0.25.
    blended.key_frames.emplace_back(clip, target_names, -blend);
    blended.key_frames.insert(blended.key_frames.end(), key_frames.begin(), key_frames.end());
    out = std::move(blended);
    return out;
}

}  // namespace OpalAnimation
