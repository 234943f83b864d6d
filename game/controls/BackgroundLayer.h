#pragma once

// "BackgroundLayer": one full-screen picture from a numbered set. The sets
// are library objects "BackgroundsInfo%02d" (a folder "dir" and its "Image"
// files, "path" each). The attribute "background" = "set[,picture]" (picture
// counting from 1) chooses; without it the set is the selected town and the
// picture follows the player's progress in that town (a completed town
// follows the next level number). A missing set falls back to set 01; with
// no set and no loadable picture the layer draws a dark grey placeholder.
// The picture covers the layer in both directions, centred, at a uniform
// scale; the overflow lies outside the layer. It is chosen and loaded once
// per document read: a clone draws the placeholder.

#include <memory>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/library/LibraryObjectRegistry.h"

namespace Opal {
class ImageBase;
class Library;
}  // namespace Opal

class BackgroundsInfo : public Opal::LibraryObject {
public:
    KString GetTypeName() const override { return "BackgroundsInfo"; }
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    std::unique_ptr<Opal::LibraryObject> CloneObject(bool deep) const override;

    // dir + the picture at index mod count (the index as unsigned); "" for
    // a set without pictures.
    KString GetImagePath(int index) const;
    int GetCount() const { return static_cast<int>(m_images.size()); }
    const KString& GetDir() const { return m_dir; }

private:
    KString m_dir;
    std::vector<KString> m_images;
};

// Documents create BackgroundsInfo by the name "BackgroundsInfo".
static const Opal::CLibraryObjectConcreteCreator<BackgroundsInfo> kBackgroundsInfoLibraryCreator("BackgroundsInfo");

// The uniform scale at which a pw x ph picture covers a w x h layer; 1 for
// a picture or layer without size.
float BackgroundCoverScale(float pw, float ph, float w, float h);
// The picture of a town in progress: count x current / total, kept inside
// [0, count); 0 without pictures or a total.
int BackgroundProgressIndex(int count, int current, int total);

class BackgroundLayer : public OpalAnimation::DisplayObject {
public:
    BackgroundLayer();
    // Without the picture.
    BackgroundLayer(const BackgroundLayer& other);
    BackgroundLayer& operator=(const BackgroundLayer&) = delete;
    ~BackgroundLayer() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float) override {}
    KString GetTypeName() const override { return "BackgroundLayer"; }
    void EvaluateLayout(bool recursive) override;
    void Init() override {}

    // The set of that name, when it is a "BackgroundsInfo": looked up in the
    // layout's library (whose chain ends in the application's library), else
    // in the application's library.
    static BackgroundsInfo* FindBackgroundsInfo(const KString& name, Opal::ObjectLibrary* layoutLibrary);

    bool HasPicture() const { return m_image != nullptr; }
    float GetScale() const { return m_scale; }
    // The set and picture index the last read chose (-1: none).
    int GetSet() const { return m_set; }
    int GetIndex() const { return m_index; }
    const KString& GetPicturePath() const { return m_path; }

private:
    std::unique_ptr<Opal::ImageBase> m_image;
    float m_scale = 1.0f;
    int m_set = -1;
    int m_index = -1;
    KString m_path;
};

// Documents create BackgroundLayer by the name "BackgroundLayer".
static const OpalAnimation::CDisplayObjectConcreteCreator<BackgroundLayer> kBackgroundLayerCreator("BackgroundLayer",
                                                                                                   0);
