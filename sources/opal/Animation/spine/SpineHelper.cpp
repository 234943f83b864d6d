/*
 * Connects the skeletal runtime to the program's memory, files and pictures. InstallRuntimeHooks
 * hands over the process-wide hooks; the runtime then reads files through ReadFile and gives atlas
 * pages their pictures through CreatePageTexture. OpalAttachmentLoader does the same for single
 * attachments, searching the library, the atlas and the image files in that order. Attachments and
 * pages hold bare picture pointers, so the movie, when there is one, retains the handles behind
 * them. Sizes of pictures not yet loaded are read from the file header.
 */
#include "sources/opal/Animation/spine/SpineHelper.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/files/FileUtils.h"
#include "engine/files/KResource.h"
#include "engine/image/KImageBuffer.h"
#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "platform/skeletal/SkelAtlas.h"
#include "platform/skeletal/SkelFiles.h"
#include "platform/skeletal/SkelMemory.h"
#include "platform/skeletal/SkelSkeleton.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/font/Font.h"  // LoadWorkItems.h holds font handles
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/image/ImageState.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/LoadWorkItems.h"
#include "sources/opal/library/store/SharedImageRepository.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

namespace {

void FreeMemory(void* memory)
{
    std::free(memory);
}

// The file path of a picture that loads its own file; empty for others.
KString FilePathOf(Opal::Image* image)
{
    // The cast yields null for a null image as well, so that case also gives an empty path.
    auto* base = dynamic_cast<Opal::ImageBase*>(image);
    return base != nullptr ? base->GetPath() : KString();
}

// A new entry's picture learns its file and name; with a library it loads in
// the background, else at once.
void StartImageLoad(const Opal::SharedItem<Opal::Image>& handle, const KString& path, const KString& name,
                    Opal::Library* library)
{
    auto* image = dynamic_cast<Opal::ImageBase*>(handle.Get());
    if (image == nullptr)
        return;
    // Path and name must be set before either kind of load starts, since ReloadFromState takes no
    // arguments and works from the picture itself.
    image->path = path;
    image->exportName = name;
    if (library != nullptr) {
        library->AddWorkItem(new Opal::LoadImage_WorkItem(handle));
        return;
    }
    Opal::LogPrintf("WARNING: Sprite::ParseDOM() for '%s' results in BLOCKING Image Loading.", path.c_str());
    if (!image->ReloadFromState())
        Opal::LogPrintf("ERROR: SpineMovie: cannot load the picture '%s'", path.c_str());
}

}  // namespace

// ---- the loader

OpalAttachmentLoader::OpalAttachmentLoader(Opal::Library* library, const SkelAtlas* atlas, const KString& imagePrefix,
                                           SpineMovie* movie)
    : m_library(library), m_atlas(atlas), m_imagePrefix(imagePrefix), m_movie(movie)
{
    // Loading attachments reads the library and adds handles to the movie with no lock here, so it
    // must happen where trees may be touched.
    VELTRA_ASSERT(Opal::MayTouchTrees(), "skeletons read their attachments where the trees are built");
}

OpalAttachmentLoader* OpalAttachmentLoader::Create(Opal::Library* library, const SkelAtlas* atlas,
                                                   const KString& imagePrefix, SpineMovie* movie)
{
    // Pairs with SkelDelete in Dispose; a loader made here must not be released with a plain
    // delete.
    return SkelNew<OpalAttachmentLoader>(library, atlas, imagePrefix, movie);
}

void OpalAttachmentLoader::Dispose(OpalAttachmentLoader* loader)
{
    SkelDelete(loader);
}

SkelAttachment* OpalAttachmentLoader::createAttachment(SkelSkin&, SkelAttachmentType type, const char* name,
                                                       const char* path)
{
    // The check relies on kSkelRegion and kSkelLinkedMesh being the ends of the enum's range. A
    // type added beyond them is rejected until this line is widened.
    if (type > kSkelLinkedMesh || type < kSkelRegion) {
        KLog::print("OpalAttachmentLoader(Spine): Unknown attachment type: %i", static_cast<int>(type));
        setUnknownTypeError(type);
        return nullptr;
    }
    // A bounding box shows no picture, so it gets an empty region and skips the searches, which
    // would otherwise end in an error.
    if (type == kSkelBoundingBox)
        return SkelMakeAttachment(type, name, SkelTextureRegion());
    // The first source that succeeds wins, so a library image takes precedence over an atlas
    // region, and the atlas over a loose file. The library is searched by name, the other two by
    // path.
    SkelAttachment* made = FromLibrary(type, name);
    if (made == nullptr)
        made = FromAtlas(type, name, path);
    if (made == nullptr)
        made = FromFile(type, name, path);
    if (made != nullptr)
        return made;
    Opal::LogPrintf("OpalAttachmentLoader(Spine): Region/image not found: %s : %s", name, path);
    setError("Region not found: ", name);
    return nullptr;
}

SkelAttachment* OpalAttachmentLoader::FromLibrary(SkelAttachmentType type, const char* name)
{
    if (m_library == nullptr || name == nullptr || name[0] == '\0')
        return nullptr;
    KString candidate = name;
    // With prefix "hero" and name "arm", "hero_arm" is used if the library has it; otherwise the
    // plain "arm" is tried.
    if (!m_imagePrefix.empty()) {
        const KString prefixed = m_imagePrefix + "_" + name;
        if (m_library->HasImage(prefixed))
            candidate = prefixed;
    }
    if (!m_library->HasImage(candidate))
        return nullptr;
    const Opal::SharedItem<Opal::Image> handle = m_library->GetImage(candidate);
    Opal::Image* image = handle.Get();
    if (image == nullptr)
        return nullptr;
    // The library may replace its entry later; the movie's own handle keeps
    // this picture alive while the attachment points at it.
    if (m_movie != nullptr)
        m_movie->RetainImage(handle);
    int width = 0;
    int height = 0;
    ImageSize(image, width, height);
    return FromImage(type, name, image, width, height);
}

SkelAttachment* OpalAttachmentLoader::FromAtlas(SkelAttachmentType type, const char* name, const char* path)
{
    if (m_atlas == nullptr)
        return nullptr;
    const SkelAtlasRegion* region = m_atlas->findRegion(path);
    if (region == nullptr)
        return nullptr;
    const SkelTextureRegion placement = SkelPlacementOf(*region);
    return SkelMakeAttachment(type, name, placement);
}

SkelAttachment* OpalAttachmentLoader::FromFile(SkelAttachmentType type, const char* name, const char* path)
{
    if (m_library == nullptr)
        return nullptr;
    const KString resolved = m_library->ResolvePath(KString("~/") + path);
    // Checked before the repository is asked, so a missing picture leaves no entry behind and the
    // attachment is reported as not found.
    if (!SpineHelper::ImageFileExists(resolved))
        return nullptr;
    Opal::SharedImageRepository* repository = Opal::GetSharedImageRepository();
    if (repository == nullptr) {
        Opal::LogPrintf("ERROR: SpineMovie: no shared image repository for '%s'", resolved.c_str());
        return nullptr;
    }
    bool created = false;
    const Opal::SharedItem<Opal::Image> handle = repository->GetSharedImage(resolved, KString(), &created);
    if (handle.Get() == nullptr)
        return nullptr;
    if (m_movie != nullptr)
        m_movie->RetainImage(handle);
    // Only a newly created entry is given its path and name and loaded here; an existing one is
    // used as it stands.
    if (created)
        StartImageLoad(handle, Opal::ResolveImagePath(resolved), Opal::GetFileName(name, true), m_library);
    int width = 0;
    int height = 0;
    // The load may still be waiting in the background, so the picture can report 0 here, and
    // ImageSize falls back to the file.
    ImageSize(handle.Get(), width, height);
    return FromImage(type, name, handle.Get(), width, height);
}

void OpalAttachmentLoader::ImageSize(Opal::Image* image, int& width, int& height)
{
    width = image->GetWidth();
    height = image->GetHeight();
    // One zero side is enough to probe. Frames are left out, because the file's size need not be
    // the frame's. The probe writes to temporaries, and if it fails the picture's own values stay.
    if ((width == 0 || height == 0) && !image->IsImageFrame()) {
        int probedWidth = 0;
        int probedHeight = 0;
        if (SpineHelper::ProbeImageSize(FilePathOf(image), &probedWidth, &probedHeight)) {
            width = probedWidth;
            height = probedHeight;
        }
    }
}

SkelAttachment* OpalAttachmentLoader::FromImage(SkelAttachmentType type, const char* name, Opal::Image* image,
                                                int width, int height)
{
    SkelTextureRegion placement;
    // A bare pointer that owns nothing; the handle retained by the callers keeps the picture
    // alive.
    placement.rendererObject = image;
    placement.rotate = image->IsImageFrame() && image->IsRotated();
    placement.width = static_cast<float>(width);
    placement.height = static_cast<float>(height);
    // The original size equals the placed size, so no trimmed border is described.
    placement.originalWidth = placement.width;
    placement.originalHeight = placement.height;
    return SkelMakeAttachment(type, name, placement);
}

// ---- hooks and utilities

namespace SpineHelper {

// Must run before an atlas or skeleton is read, since the runtime takes its allocator, file reader
// and bone direction from these settings.
void InstallRuntimeHooks()
{
    // Once, by whichever thread makes the first movie: the hooks are process
    // values that movies on other threads read, and the first use's guard
    // orders every later caller after the writes.
    static const bool installed = [] {
        SkelSetAllocator(KSystem::allocate, FreeMemory);
        SkelSetFileReader(ReadFile);
        SkelSetAtlasPageHooks(CreatePageTexture, nullptr);
        SkelBone::setYDown(true);
        return true;
    }();
    (void)installed;
}

void CreatePageTexture(SkelAtlasPage* page, const char* path)
{
    // Cleared first so that each early return leaves a page with no picture and a size of 0.
    page->rendererObject = nullptr;
    page->width = 0;
    page->height = 0;
    // The atlas's renderer object must be a SpineAtlasContext or null, as the cast is unchecked.
    // Without a context there is no library, so a new picture loads at once and blocks.
    const auto* context = static_cast<const SpineAtlasContext*>(page->atlas->getRendererObject());
    SpineMovie* movie = context != nullptr ? context->movie : nullptr;
    Opal::Library* library = context != nullptr ? context->library : nullptr;
    const KString filePath = path != nullptr ? path : "";
    const KString name = Opal::GetFileName(filePath, true);
    Opal::SharedItem<Opal::Image> handle;
    // A library image under the page's file name is preferred; the shared repository is asked only
    // when that gives no picture.
    if (library != nullptr && library->HasImage(name))
        handle = library->GetImage(name);
    if (handle.Get() == nullptr && !filePath.empty()) {
        Opal::SharedImageRepository* repository = Opal::GetSharedImageRepository();
        if (repository == nullptr) {
            Opal::LogPrintf("ERROR: SpineMovie: no shared image repository for '%s'", filePath.c_str());
            return;
        }
        bool created = false;
        handle = repository->GetSharedImage(filePath, KString(), &created);
        if (created)
            StartImageLoad(handle, filePath, name, library);
    }
    Opal::Image* image = handle.Get();
    if (image == nullptr)
        return;
    if (movie != nullptr)
        movie->RetainImage(handle);
    page->rendererObject = image;
    int width = image->GetWidth();
    int height = image->GetHeight();
    // Unlike ImageSize, this probes only when both sides are below 1. A failed probe sets both to
    // 0, which also removes negative sizes.
    if (width < 1 && height < 1 && !image->IsImageFrame()) {
        if (!ProbeImageSize(FilePathOf(image), &width, &height)) {
            width = 0;
            height = 0;
        }
    }
    page->width = width;
    page->height = height;
}

char* ReadFile(const char* path, std::size_t* length)
{
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (path == nullptr || !Opal::ResourceLoader::LoadFile(path, &data, &size))
        return nullptr;
    // Frees the loaded buffer on every path out, including a failed allocation.
    const std::unique_ptr<unsigned char[]> owned(data);
    // The runtime gets a copy from the same allocator that InstallRuntimeHooks gives it. One byte
    // is added for a terminator that the length leaves out: a file of 10 bytes takes 11 and
    // reports 10.
    auto* copy = static_cast<char*>(KSystem::allocate(size + 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, data, size);
    copy[size] = '\0';
    if (length != nullptr)
        *length = size;
    return copy;
}

bool ImageFileExists(const KString& name)
{
    return Opal::ResourceLoader::FileExists(Opal::ResolveImagePath(name).c_str()) != 0;
}

// Finds a picture's size from its first 64 bytes without decoding it. The outputs are written only
// on success, so callers can rely on their old values after a failure.
bool ProbeImageSize(const KString& path, int* width, int* height)
{
    if (path.empty())
        return false;
    const KString resolved = Opal::ResolveImagePath(path);
    // A file shorter than 64 bytes cannot fill the header, so it is refused before being opened.
    if (Opal::ResourceLoader::FileExists(resolved.c_str()) == 0 ||
        Opal::ResourceLoader::GetFileSize(resolved.c_str()) < 64)
        return false;
    const std::unique_ptr<KResourceFile> file(Opal::ResourceLoader::OpenFile(resolved.c_str()));
    if (!file)
        return false;
    unsigned char header[64] = {};
    // The signed cast keeps a negative read result below 64; compared with an unsigned size, it
    // could pass as a huge count.
    if (file->read(header, sizeof header) < static_cast<std::int64_t>(sizeof header))
        return false;
    int w = -1;
    int h = -1;
    // Both sides start at -1, so a side the probe leaves unset counts as a failure even when the
    // format is recognised.
    if (KImageBuffer::ProbeSize(header, sizeof header, &w, &h) == K_IMAGE_UNKNOWN || w < 0 || h < 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

}  // namespace SpineHelper

}  // namespace OpalAnimation
