/*
 * Fills a container from an element or a layer file, writes it back and scales it to cover its
 * parent. Reading is recursive: ParseDOM meets a path and calls OpenLayerFile, which resets the
 * layer, loads the document and hands its Layer element back to ParseDOM. The file's content is
 * thus in place before the state and Layout children of the outer element are read over it.
 */
#include "sources/opal/Animation/drawables/SpriteLayer.h"

#include <memory>
#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

}  // namespace

SpriteLayer::SpriteLayer()
{
    AddTypeName("Layer");
    ResetContent();
    SetMouseVisible(false);
}

void SpriteLayer::ResetContent()
{
    RemoveAllChildren(true);
    SetName("_root");
    SetX(0.0f);
    SetY(0.0f);
    SetLayout(kDefaultLayout);
}

void SpriteLayer::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    if (!node.IsValid())
        return;
    // Attributes act in document order, and a path resets the layout, so layout changes hold only
    // when they come after it.
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "path") || NameIs(attributeName, "src")) {
            const KString path = library != nullptr ? library->ResolvePath(a.GetValue()) : a.GetValue();
            OpenLayerFile(path, library);
        } else if (NameIs(attributeName, "tags")) {
            std::vector<std::string> words;
            Opal::SplitString(a.GetValue(), words, ",; ");
            for (const std::string& w : words)
                AddTag(w);
        } else if (NameIs(attributeName, "layout")) {
            SetLayout(a.GetValue());
        } else if (NameIs(attributeName, "width")) {
            SetLayout(RemoveLayoutStatements(GetLayout(), "width"));
        } else if (NameIs(attributeName, "height")) {
            SetLayout(RemoveLayoutStatements(GetLayout(), "height"));
        } else if (NameIs(attributeName, "position") || NameIs(attributeName, "size") ||
                   NameIs(attributeName, "rect")) {
            SetLayout(RemoveLayoutStatements(RemoveLayoutStatements(GetLayout(), "width"), "height"));
        }
    }
    // Comes after the loop so that what it reads outlasts the reset done by a path. The full
    // DisplayObject reader is kept for the Layout elements below.
    DisplayObjectState::ParseDOM(node, library);
    SetDirty();
    for (const Opal::DOMNodeIterator& e : Opal::Children(node))
        if (e.GetType() == Opal::DOMNODE_ELEMENT && NameIs(e.GetName(), "Layout"))
            DisplayObject::ParseDOM(e, library);
}

void SpriteLayer::OpenLayerFile(const KString& path, Opal::ObjectLibrary* library)
{
    ResetContent();
    // The scope lives until this method returns and so covers the nested ParseDOM, which is how a
    // file reached again through its own path is noticed.
    const OpenDocumentScope scope(path);
    if (!scope.IsEntered())
        return;
    Opal::Buffer buffer;
    if (!Opal::LoadFileToBuffer(path.c_str(), buffer)) {
        Opal::LogPrintf("SpriteLayer::OpenLayerFile: Could not open file: %s", path.c_str());
        return;
    }
    const std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromBufferByName(buffer, path));
    if (!doc) {
        Opal::LogPrintf("ERROR: OpalAnimation::SpriteLayer::OpenLayerFile() Parsing %s", path.c_str());
        return;
    }
    const Opal::DOMNodeIterator root = doc->GetRoot();
    for (const Opal::DOMNodeIterator& e : Opal::Children(root))
        if (e.GetType() == Opal::DOMNODE_ELEMENT && NameIs(e.GetName(), "Layer")) {
            ParseDOM(e, library);
            return;
        }
}

// No path is kept here, so a layer read from a file is written with its children inline.
void SpriteLayer::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("Layer");
    if (!name.empty())
        writer->WriteAttribute(nameKey, name);
    if (!GetTags().empty())
        writer->WriteAttribute("tags", GetTagsString());
    if (!GetLayout().empty())
        writer->WriteAttribute("layout", GetLayout());
    writer->StartElement("Layout");
    WriteCommonDOM(writer, nameKey);
    WriteChildrenDOM(writer);
    writer->StopElement();
    writer->StartElement("Effects");
    writer->StopElement();
    writer->StopElement();
}

void SpriteLayer::FitContent(bool clampHeight, bool clampWidth)
{
    if (parent == nullptr)
        return;
    const float pw = parent->GetWidth();
    const float ph = parent->GetHeight();
    const float w = width;
    const float h = height;
    // A zero size on either side has no aspect ratio to keep.
    if (w == 0.0f || h == 0.0f || ph == 0.0f)
        return;
    float tw = 0.0f;
    float th = 0.0f;
    // A layer wider in proportion than its parent is matched by height. For 400 x 200 in 800 x
    // 600, 2 exceeds 1.33, so th is 600, tw 1200 and both scales 3; clampWidth cuts tw to 800 and
    // the horizontal scale to 2, giving up the ratio.
    if (w / h > pw / ph) {
        tw = ph / h * w;
        th = ph;
        if (clampWidth && tw > pw)
            tw = pw;
    } else {
        tw = pw;
        th = pw / w * h;
        if (clampHeight && th > ph)
            th = ph;
    }
    SetScaleX(tw / w);
    SetScaleY(th / h);
    // tw cancels out, leaving (pw - w) / 2, which is 200 in that example, clamped or not.
    SetX((tw - w) * 0.5f - (tw - pw) * 0.5f);
    SetY((th - h) * 0.5f - (th - ph) * 0.5f);
}

}  // namespace OpalAnimation
