/*
 * Chooses a picture from a library set, loads it and draws it scaled to fill the layer. ParseDOM
 * does the choosing and loading, EvaluateLayout derives the scale from the loaded picture and the
 * layer's size, and Draw only uses the results. A layout pass must therefore follow each read, or
 * the scale still belongs to the earlier state.
 */
#include "game/controls/BackgroundLayer.h"

#include <algorithm>

#include "engine/system/StringUtils.h"
#include "game/controls/AttributeNames.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/library/store/Library.h"

void BackgroundsInfo::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary*)
{
    ForEachAttribute(node, [this](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "dir"))
            m_dir = a.AsString(KString());
    });
    if (!node.IsValid())
        return;
    for (const Opal::DOMNodeIterator& child : Opal::Children(node)) {
        if (child.GetType() != Opal::DOMNODE_ELEMENT || !NameIs(child.GetName(), "Image"))
            continue;
        KString path;
        ForEachAttribute(child, [&path](const KString& name, const Opal::DOMAttributeIterator& a) {
            if (NameIs(name, "path"))
                path = a.AsString(KString());
        });
        // An Image without a path is dropped and takes no picture number.
        if (!path.empty())
            m_images.push_back(path);
    }
}

std::unique_ptr<Opal::LibraryObject> BackgroundsInfo::CloneObject(bool) const
{
    return std::make_unique<BackgroundsInfo>(*this);
}

KString BackgroundsInfo::GetImagePath(int index) const
{
    if (m_images.empty())
        return KString();
    // Folder and path are joined as they stand, so "dir" must bring its own separator. With four
    // pictures, index 5 gives entry 1.
    return KString(m_dir + m_images[static_cast<unsigned>(index) % m_images.size()]);
}

float BackgroundCoverScale(float pw, float ph, float w, float h)
{
    if (pw <= 0.0f || ph <= 0.0f || w <= 0.0f || h <= 0.0f)
        return 1.0f;
    // The larger ratio leaves no gap: a 1000 x 500 picture on a 1200 x 900 layer has ratios 1.2
    // and 1.8, so it is drawn 1800 x 900 with 300 hanging over on each side.
    return std::max(w / pw, h / ph);
}

int BackgroundProgressIndex(int count, int current, int total)
{
    if (count <= 0 || total <= 0)
        return 0;
    // Ten pictures at progress 3 of 12 give 2.5, cut to index 2. Full progress would give 10, one
    // past the end, which the clamp brings back to 9.
    const int index = static_cast<int>(static_cast<float>(count) * (static_cast<float>(current) / total));
    return std::clamp(index, 0, count - 1);
}

BackgroundLayer::BackgroundLayer()
{
    SetLayout("width=parent.width,height=parent.height");
}

BackgroundLayer::BackgroundLayer(const BackgroundLayer& other)
    : OpalAnimation::DisplayObject(other),
      m_scale(other.m_scale),
      m_set(other.m_set),
      m_index(other.m_index),
      m_path(other.m_path)
{}

BackgroundLayer::~BackgroundLayer() = default;

BackgroundsInfo* BackgroundLayer::FindBackgroundsInfo(const KString& name, Opal::ObjectLibrary* fallback)
{
    // The cast also gives null for a null argument, so both a missing library and one of another
    // kind lead to the application's library.
    Opal::Library* library = dynamic_cast<Opal::Library*>(fallback);
    if (library == nullptr)
        if (Opal::OpalAppBase* app = Opal::GetApp())
            library = app->GetLibrary();
    if (library == nullptr)
        return nullptr;
    Opal::LibraryObject* object = library->GetLibObject(name);
    if (object == nullptr || object->GetTypeName() != "BackgroundsInfo")
        return nullptr;
    return dynamic_cast<BackgroundsInfo*>(object);
}

void BackgroundLayer::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    int set = -1;
    int index = -1;
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (!NameIs(name, "background"))
            return;
        std::vector<std::string> parts;
        Opal::SplitString(a.AsString(KString()), parts, ",;");
        // Padding to two parts keeps both reads below in range when the attribute names only a
        // set.
        parts.resize(std::max<std::size_t>(parts.size(), 2));
        set = KString(parts[0]).toInt();
        // "4,2" selects set 4 and index 1. An index below 0 leaves the choice to the player's
        // progress.
        index = KString(parts[1]).toInt() - 1;
    });
    if (set < 0)
        set = ProfileManager::GetTownSelected();
    // The old picture goes before the lookups, so an early return cannot leave it on show with the
    // new set number.
    m_image.reset();
    m_set = set;
    m_index = -1;
    m_path.clear();
    BackgroundsInfo* info = FindBackgroundsInfo(Opal::FormatString("BackgroundsInfo%02d", set).c_str(), library);
    if (info == nullptr)
        info = FindBackgroundsInfo("BackgroundsInfo01", library);
    if (info == nullptr)
        return;
    // Progress is that of the selected town, even when the attribute names another set. If no
    // progress is available, the first picture stays chosen.
    if (index < 0) {
        index = 0;
        int current = 0;
        int total = 0;
        if (ProfileManager::GetTownProgress(ProfileManager::GetTownSelected(), current, total)) {
            // The count test guards the modulo against zero. Level 14 with four pictures gives
            // index 2.
            if (current == total && info->GetCount() > 0)
                index = ProfileManager::GetGameLevel() % info->GetCount();
            else
                index = BackgroundProgressIndex(info->GetCount(), current, total);
        }
    }
    // An explicit picture past the end becomes the last one: picture 9 of 4 gives index 3. An
    // empty set is left out because the clamp's upper bound would fall below its lower one.
    if (info->GetCount() > 0)
        index = std::clamp(index, 0, info->GetCount() - 1);
    m_index = index;
    m_path = info->GetImagePath(index);
    auto image = std::make_unique<Opal::ImageBase>();
    // The image is kept only after a successful load, so a non-null m_image is all that Draw and
    // EvaluateLayout need to test.
    if (image->Load(m_path, false, 0))
        m_image = std::move(image);
}

void BackgroundLayer::EvaluateLayout(bool recursive)
{
    OpalAnimation::DisplayObject::EvaluateLayout(recursive);
    m_scale = 1.0f;
    if (m_image != nullptr)
        m_scale = BackgroundCoverScale(static_cast<float>(m_image->GetWidth()),
                                       static_cast<float>(m_image->GetHeight()), GetWidth(), GetHeight());
}

void BackgroundLayer::Draw(Opal::Graphics* graphics)
{
    const float w = GetWidth();
    const float h = GetHeight();
    if (m_image != nullptr) {
        graphics->DrawImageTransformed(m_image.get(), Opal::Transform(w / 2, h / 2, m_scale, m_scale), 0, 0, true);
        return;
    }
    graphics->SetColor(Opal::Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f));
    graphics->FillRect(0, 0, w, h);
}
