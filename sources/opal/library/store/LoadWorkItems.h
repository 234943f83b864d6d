#pragma once

// The four work items that load a library's files. Execute runs on a
// background worker (or the caller's thread in a blocking load) and touches
// only the item's own image, font or sound; OnFinishedCallBack runs on the
// logic thread. A failure's message becomes the item's description.
//
// - Samples and streams that fail are logged and reported (state failed).
// - Images and fonts that fail cancel themselves: a background run does not
//   report them (they get OnCanceledCallback); a blocking run reports every
//   failing Execute.

#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"
#include "engine/threads/IWorkItem.h"
#include "sources/opal/Threads/UploadPacing.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"

namespace Opal {

class Font;
class Image;

// Shared by the sample and stream items: the file, the manager's id and the
// volume to load it with.
class LoadSoundWorkItemBase : public OpalThreads::IWorkItem {
public:
    LoadSoundWorkItemBase(const KString& path, int id, float volume) : m_path(path), m_id(id), m_volume(volume) {}
    KString GetDescription() const override { return m_description; }
    float GetVolume() const { return m_volume; }
    void SetVolume(float volume) { m_volume = volume; }
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const KString& GetPath() const { return m_path; }
    void SetPath(const KString& path) { m_path = path; }

protected:
    // Records and logs the failure; always false.
    bool Fail(const char* format);

    KString m_description;
    KString m_path;
    int m_id;
    float m_volume;
};

class LoadSample_WorkItem : public LoadSoundWorkItemBase {
public:
    using LoadSoundWorkItemBase::LoadSoundWorkItemBase;
    bool Execute() override;
    void OnFinishedCallBack() override;
};

class LoadStream_WorkItem : public LoadSoundWorkItemBase {
public:
    using LoadSoundWorkItemBase::LoadSoundWorkItemBase;
    bool Execute() override;
    void OnFinishedCallBack() override;
};

class LoadImage_WorkItem : public OpalThreads::IWorkItem, public OpalThreads::UploadingWorkItem {
public:
    explicit LoadImage_WorkItem(const SharedItem<Image>& image) : m_image(image) {}
    bool Execute() override;
    // Creates the texture now, on the logic thread.
    void OnFinishedCallBack() override;
    // The decoded pixels waiting for their upload; none once uploaded.
    int64_t GetUploadPixels() const override;
    KString GetDescription() const override { return m_description; }
    void SetImage(const SharedItem<Image>& image) { m_image = image; }
    const SharedItem<Image>& GetImage() const { return m_image; }

private:
    bool FailAndCancel(const KString& message);

    KString m_description;
    SharedItem<Image> m_image;
};

class LoadFont_WorkItem : public OpalThreads::IWorkItem {
public:
    explicit LoadFont_WorkItem(const SharedItem<Font>& font) : m_font(font) {}
    bool Execute() override;
    KString GetDescription() const override { return m_description; }
    const SharedItem<Font>& GetFont() const { return m_font; }
    void SetFont(const SharedItem<Font>& font) { m_font = font; }

private:
    KString m_description;
    SharedItem<Font> m_font;
};

}  // namespace Opal
