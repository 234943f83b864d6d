/*
 * Turns an image description and its files into 32-bit pixels, hit data and, later, a drawable
 * picture. ReloadFromState reads and decodes the main and alpha files, merges and alters them and
 * hands the result to SetPending; SetCompressedBits and SetBits feed the same place from memory.
 * The pixels wait there until GetKGraphic has CreateKGraphicFromBits put them into the picture.
 * That hand-over crosses threads: m_lock covers it, and the atomic m_hasPending lets GetKGraphic
 * skip the lock when nothing waits. The processing fields filled by ParseDOM act only during a
 * reload, so they must be set before it.
 */
#include "sources/opal/image/ImageBase.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"
#include "engine/system/StringUtils.h"
#include "engine/files/FileUtils.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/image/ImageAttributes.h"
#include "sources/opal/image/OutlineTracer.h"
#include "sources/opal/shell/AppServices.h"

namespace Opal {

namespace {

// A whole file read for decoding.
struct FileBytes {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
    KImageType type = K_IMAGE_UNKNOWN;
};

// Fills out only on success, so a failed read leaves it empty and DecodeFile then refuses it. The
// caller turns logging off for files that are merely tried.
bool ReadImageFile(const KString& name, bool logFailure, FileBytes& out)
{
    const KString resolved = ResolveImagePath(name);
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (ResourceLoader::FileExists(resolved.c_str()) != 0 && ResourceLoader::LoadFile(resolved.c_str(), &data, &size)) {
        // From here the unique_ptr owns the array and frees it with delete[], whichever way the
        // caller leaves.
        out.data.reset(data);
        out.size = size;
        // The extension decides the type; the contents are looked at only when the extension says
        // nothing.
        out.type = KImageBuffer::GetTypeFromExtension(resolved.c_str());
        if (out.type == K_IMAGE_UNKNOWN)
            out.type = KImageBuffer::GetTypeFromData(data, static_cast<unsigned>(size));
        return true;
    }
    if (logFailure)
        LogPrintf("Opal::Image::ReloadFromState: Error opening %s", name.c_str());
    return false;
}

// An empty FileBytes gives false, so ReloadFromState need not remember which files it found. The
// size is checked first because Decode takes an int, and success also demands a non-empty size and
// pixels.
bool DecodeFile(const FileBytes& file, KImageBuffer& buffer)
{
    if (!file.data || file.size > static_cast<std::size_t>(INT32_MAX))
        return false;
    return buffer.Decode(file.type, file.data.get(), static_cast<int>(file.size)) && buffer.GetWidth() > 0 &&
           buffer.GetHeight() > 0 && buffer.GetPixels();
}

inline uint32_t Alpha(uint32_t px)
{
    return px >> 24;
}

// Largest side a load-time rescale may produce.
constexpr float kMaxScaledSide = 16384.0f;

// The hit-mask index of an image-unit point, or false outside the pixels.
bool PixelIndex(int x, int y, float scale, int width, int height, std::size_t* index)
{
    // The point is scaled to pixels first: (10, 3) at scale 2 becomes (20, 6), which in a picture
    // 64 wide is index 20 + 6 * 64 = 404. The range test is made on floats, before the casts, and
    // is negated so that NaN is refused too.
    const float px = std::trunc(static_cast<float>(x) * scale);
    const float py = std::trunc(static_cast<float>(y) * scale);
    if (!(px >= 0.0f && py >= 0.0f && px < static_cast<float>(width) && py < static_cast<float>(height)))
        return false;
    *index = static_cast<std::size_t>(px) + static_cast<std::size_t>(py) * static_cast<std::size_t>(width);
    return true;
}

}  // namespace

ImageBase::ImageBase() : ImageBase(GetAppRenderSystem()) {}

ImageBase::ImageBase(KRenderSystem* renderSystem)
{
    if (renderSystem != nullptr)
        m_picture = renderSystem->createGraphic();
}

// The image owns its picture; deleting a null one, when there was no render system, does nothing.
ImageBase::~ImageBase()
{
    DropPending();
    delete m_picture;
}

// The shown callers hold m_lock. The flag is stored last, with release order, so that a thread
// seeing it true also sees the pixels and sizes written before it. An empty pixel array leaves the
// flag false.
void ImageBase::SetPending(const KPixelArray& pixels, int width, int height, bool hasAlpha)
{
    m_pending = pixels;
    m_pixelWidth = width;
    m_pixelHeight = height;
    m_hasAlpha = hasAlpha;
    m_hasPending.store(static_cast<bool>(pixels), std::memory_order_release);
}

void ImageBase::DropPending()
{
    m_hasPending.store(false, std::memory_order_release);
    m_pending.Reset();
}

// Checks the flag twice: once without the lock, so that ordinary drawing costs one atomic load,
// and again under it, since another thread may have made the picture or dropped the pixels in
// between. If making the picture fails, the pixels stay pending and the next call tries again.
KGraphic* ImageBase::GetKGraphic()
{
    if (!m_hasPending.load(std::memory_order_acquire))
        return m_picture;
    KSysLockGuard guard(&m_lock);
    if (m_hasPending.load(std::memory_order_relaxed) && CreateKGraphicFromBits()) {
        // Wrap mode, filter and scale are set again after each successful making, so that values
        // changed while the pixels were waiting reach the picture.
        SetWrapMode(m_wrapMode);
        m_picture->setFilter(true);
        m_picture->setScale(SizeScale());
    }
    return m_picture;
}

// Expects m_lock to be held, as it reads and drops the pending pixels. On failure they are kept;
// on success they are released, which also clears the flag.
bool ImageBase::CreateKGraphicFromBits()
{
    if (!m_pending || m_picture == nullptr)
        return false;
    // Must precede makePictureFromArray, which is where the picture takes the pixels.
    if (m_coverageOnly)
        m_picture->setCoverageOnly(true);
    if (!m_picture->makePictureFromArray(m_pending, m_pixelWidth, m_pixelHeight, m_trueColor, m_hasAlpha, m_splice,
                                         nullptr)) {
        LogPrintf("Opal::Image::CreateKGraphicFromBits: can't create image %s", path.c_str());
        return false;
    }
    DropPending();
    return true;
}

void ImageBase::SetRetinaScale(float scale)
{
    // NaN is the one value unequal to itself, so scale != scale sends it to 1. Likewise 0.5
    // becomes 1 and 7 becomes 5.
    retinaScale = scale < 1.0f || scale != scale ? 1.0f : scale > 5.0f ? 5.0f : scale;
    if (m_picture != nullptr)
        m_picture->setScale(retinaScale);
}

ImageDrawInfo ImageBase::GetDrawInfo()
{
    // The picture and the size stay virtual: a video answers them itself.
    ImageDrawInfo info;
    info.picture = GetKGraphic();
    info.width = GetWidth();
    info.height = GetHeight();
    info.wrapMode = m_wrapMode;
    info.retinaScale = retinaScale;
    info.noBlend = noBlend;
    return info;
}

// Size in image units, with the fraction dropped: 101 pixels at a scale of 2 give 50. It comes
// from the stored pixel size, so it is known before any picture exists.
int ImageBase::GetWidth() const
{
    return static_cast<int>(static_cast<float>(m_pixelWidth) / SizeScale());
}

int ImageBase::GetHeight() const
{
    return static_cast<int>(static_cast<float>(m_pixelHeight) / SizeScale());
}

// Test answers false for an index beyond the mask, so an image without a mask is never hit.
bool ImageBase::PixelHitTest(int x, int y)
{
    std::size_t index = 0;
    return PixelIndex(x, y, SizeScale(), m_pixelWidth, m_pixelHeight, &index) && m_hitMask.Test(index);
}

void ImageBase::SetWrapMode(int mode)
{
    m_wrapMode = mode;
    if (m_picture != nullptr)
        m_picture->setWrapMode(mode);
}

bool ImageBase::HasValidTexture()
{
    return m_picture == nullptr || m_picture->isRenderTarget();
}

bool ImageBase::Load(const KString& newPath, bool newCompanionAlpha, int newHitThreshold)
{
    path = newPath;
    companionAlpha = newCompanionAlpha;
    hitThreshold = newHitThreshold;
    return ReloadFromState();
}

// Holds m_lock throughout, so GetKGraphic cannot take half-prepared pixels; the helpers called
// here do not lock again. The old pixels, size and mask go first, so a failed load leaves a size
// of zero and nothing pending, while m_picture itself is not touched.
bool ImageBase::ReloadFromState()
{
    KSysLockGuard guard(&m_lock);
    DropPending();
    m_pixelWidth = 0;
    m_pixelHeight = 0;
    m_hitMask.Clear();
    m_hasAlpha = false;

    FileBytes mainFile;
    // An empty path is no failure: the image may consist of an alpha file alone. A path that
    // cannot be read ends the load.
    if (!path.empty() && !ReadImageFile(path, true, mainFile))
        return false;
    FileBytes alphaFile;
    // With no alpha file named, a companion is looked for beside the main file: first the stem
    // with an underscore after it, then with one before it. Neither has to exist, so misses are
    // not logged. A named alpha file that cannot be read is logged, but the load goes on without
    // it.
    if (alphaImage.empty() && companionAlpha && !path.empty()) {
        const KString folder = GetFileDir(path, true);
        const KString stem = GetFileName(path, true);
        if (!ReadImageFile(folder + stem + "_", false, alphaFile))
            ReadImageFile(folder + "_" + stem, false, alphaFile);
    } else if (!alphaImage.empty()) {
        ReadImageFile(alphaImage, true, alphaFile);
    }

    KImageBuffer main;
    KImageBuffer alpha;
    const bool mainDecoded = DecodeFile(mainFile, main);
    const bool alphaDecoded = DecodeFile(alphaFile, alpha);
    // The encoded bytes are no longer needed and are freed before the processing below takes more
    // memory.
    mainFile.data.reset();
    alphaFile.data.reset();

    KImageBuffer work;
    if (mainDecoded) {
        bool hasAlpha = main.HasAlpha();
        if (alphaDecoded && alpha.GetWidth() == main.GetWidth() && alpha.GetHeight() == main.GetHeight()) {
            KPixelArray pixels = main.GetPixels();
            const KPixelArray mask = alpha.GetPixels();
            const std::size_t n = static_cast<std::size_t>(main.GetWidth()) * main.GetHeight();
            // The main file's own alpha is replaced entirely, so the flag starts again and becomes
            // true only if some mask value is below 255.
            hasAlpha = false;
            for (std::size_t k = 0; k < n; ++k) {
                // The mask's lowest byte becomes the alpha: 0x80 there turns the pixel 0xFF336699
                // into 0x80336699.
                const uint32_t a = mask[k] & 0xFFu;
                pixels[k] = (pixels[k] & 0x00FFFFFFu) | (a << 24);
                hasAlpha = hasAlpha || a != 255;
            }
        } else if (alphaDecoded) {
            LogPrintf("Opal::Image::ReloadFromState: Alpha Channel has wrong dimensions for %s", path.c_str());
        }
        work.Set(main.GetWidth(), main.GetHeight(), hasAlpha, main.GetPixels());
    } else if (alphaDecoded) {
        // With only an alpha file decoded, the image is white and the file gives its opacity, so
        // 0x40 in the mask yields 0x40FFFFFF.
        const KPixelArray mask = alpha.GetPixels();
        KPixelArray pixels;
        const std::size_t n = static_cast<std::size_t>(alpha.GetWidth()) * alpha.GetHeight();
        if (!pixels.Allocate(n))
            return false;
        bool hasAlpha = false;
        for (std::size_t k = 0; k < n; ++k) {
            const uint32_t a = mask[k] & 0xFFu;
            pixels[k] = 0x00FFFFFFu | (a << 24);
            hasAlpha = hasAlpha || a != 255;
        }
        work.Set(alpha.GetWidth(), alpha.GetHeight(), hasAlpha, pixels);
    } else {
        return false;
    }

    // White is the neutral colour, so the step is skipped for it.
    if (colorize != Color(1.0f, 1.0f, 1.0f, 1.0f))
        work.Colorize(colorize);
    if (mirrorX)
        work.FlipHorizontal();
    if (mirrorY)
        work.FlipVertical();
    if (hue != 0)
        work.ShiftHue(hue);
    const float sx = GetScalar(scaleX, work.GetWidth());
    const float sy = GetScalar(scaleY, work.GetHeight());
    if (sx != 1.0f || sy != 1.0f) {
        // Part pixels are dropped: a width of 101 scaled by 0.5 is 50.5, hence 50. A NaN result
        // fails the comparisons below, so the image then keeps its size.
        const float w = std::floor(static_cast<float>(work.GetWidth()) * sx);
        const float h = std::floor(static_cast<float>(work.GetHeight()) * sy);
        // Scales come from documents: an empty or oversized result is refused.
        if (w >= 1.0f && h >= 1.0f && w <= kMaxScaledSide && h <= kMaxScaledSide)
            work.Resize(static_cast<int>(w), static_cast<int>(h));
        else
            LogPrintf("Opal::Image::ReloadFromState: scale out of range for %s; not rescaled", path.c_str());
    }
    // Comes before the mask is built from polygons, because BuildMaskFromGeometry reads the pixel
    // size stored here.
    SetPending(work.GetPixels(), work.GetWidth(), work.GetHeight(), work.HasAlpha());

    if (hitThreshold > 0)
        BuildHitMask(work);
    // Tracing replaces geometry, so it must run before the mask below is drawn from it. That mask
    // in turn replaces one made by BuildHitMask.
    if (!autoGeometry.empty())
        TraceGeometry(work);
    if (bitmask && !geometry.empty())
        BuildMaskFromGeometry();
    return true;
}

// Sets a bit for each pixel at or above hitThreshold, judged by alpha or, in an image without
// alpha, by the mean of its three colours. The opaque pixel 0xFF3060C0 counts as (192 + 96 + 48) /
// 3 = 112 and so is hit at a threshold of 100.
void ImageBase::BuildHitMask(const KImageBuffer& buffer)
{
    const KPixelArray pixels = buffer.GetPixels();
    if (!pixels) {
        LogString("Opal::Image::ReloadFromState: Unable to create pixel hit map");
        return;
    }
    const std::size_t n = static_cast<std::size_t>(buffer.GetWidth()) * buffer.GetHeight();
    const uint32_t threshold = static_cast<uint32_t>(hitThreshold);
    m_hitMask.Resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const uint32_t px = pixels[k];
        const uint32_t value =
            buffer.HasAlpha() ? Alpha(px) : ((px & 0xFFu) + ((px >> 8) & 0xFFu) + ((px >> 16) & 0xFFu)) / 3;
        if (value >= threshold)
            m_hitMask.Set(k);
    }
}

// Reads the options from autoGeometry and replaces the hit polygons with traced ones. For
// "complex_poly;threshold=0.25" it traces alpha outlines at 0.25 and keeps the tolerance of 4.
// Unknown words are ignored, the last of several settings wins, and a number that cannot be parsed
// counts as 0.
void ImageBase::TraceGeometry(const KImageBuffer& buffer)
{
    if (!buffer.GetPixels()) {
        LogString("Opal::Image::ReloadFromState: Unable to create geometry map");
        return;
    }
    bool complex = false;
    float threshold = 0.5f;
    float tolerance = 4.0f;
    std::vector<std::string> tokens;
    SplitString(autoGeometry, tokens, " ;");
    for (const std::string& token : tokens) {
        std::size_t at = 0;
        if (token.find("bounding_poly") != std::string::npos)
            complex = false;
        else if (token.find("complex_poly") != std::string::npos)
            complex = true;
        else if ((at = token.find("threshold=")) != std::string::npos)
            threshold = std::strtof(token.c_str() + at + std::strlen("threshold="), nullptr);
        else if ((at = token.find("tolerance=")) != std::string::npos)
            tolerance = std::strtof(token.c_str() + at + std::strlen("tolerance="), nullptr);
    }
    geometry = complex ? TraceAlphaOutlines(buffer, threshold, tolerance)
                       : TraceBoundingOutlines(buffer, threshold, tolerance);
}

// Asks the polygons about each pixel, so that later hits need one bit test instead of a search.
// GeometryHitTest takes image units and multiplies by the scale, hence the division: at scale 2,
// pixel (7, 3) is asked as (3.5, 1.5). Resize clears the bits set before.
void ImageBase::BuildMaskFromGeometry()
{
    const float r = SizeScale();
    m_hitMask.Resize(static_cast<std::size_t>(m_pixelWidth) * m_pixelHeight);
    for (int y = 0; y < m_pixelHeight; ++y)
        for (int x = 0; x < m_pixelWidth; ++x)
            if (GeometryHitTest(static_cast<float>(x) / r, static_cast<float>(y) / r) != -1)
                m_hitMask.Set(static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * m_pixelWidth);
}

// Decodes before taking the lock, so a drawing thread does not wait for the decoder, and a failure
// leaves the present pixels alone. The load-time processing is not applied here.
bool ImageBase::SetCompressedBits(const unsigned char* bytes, int size)
{
    KImageBuffer buffer;
    const KImageType type = bytes != nullptr && size > 0
                                ? KImageBuffer::GetTypeFromData(bytes, static_cast<unsigned>(size))
                                : K_IMAGE_UNKNOWN;
    if (type == K_IMAGE_UNKNOWN || !buffer.Decode(type, bytes, size) || !buffer.GetPixels()) {
        LogString("Opal::Image::SetCompressedBits : Can't decode data format");
        return false;
    }
    KSysLockGuard guard(&m_lock);
    SetPending(buffer.GetPixels(), buffer.GetWidth(), buffer.GetHeight(), buffer.HasAlpha());
    return true;
}

// Takes the pixels as having alpha without scanning them.
void ImageBase::SetBits(const KPixelArray& pixels, int width, int height)
{
    KSysLockGuard guard(&m_lock);
    SetPending(pixels, width, height, true);
}

// ImageState reads its own keys first and supplies the returned name. An absent key leaves its
// field unchanged, and the processing keys are merely stored until ReloadFromState uses them.
KString ImageBase::ParseDOM(const DOMNodeIterator& element, ImageLibrary* library, const KString& folder)
{
    const KString name = ImageState::ParseDOM(element, library, folder);
    ForEachAttribute(element, [&](const DOMAttributeIterator& a, const KString& key) {
        if (KeyIs(key, "alphaimage"))
            alphaImage = JoinImagePath(library, folder, a.GetString());
        else if (KeyIs(key, "noalpha"))
            companionAlpha = a.AsBool(false);
        else if (KeyIs(key, "splice"))
            m_splice = a.AsBool(false);
        else if (KeyIs(key, "wrapmode")) {
            // Any other word leaves the mode as it was. The value reaches the picture when
            // GetKGraphic next makes it.
            const KString mode = a.GetString();
            if (KString::compareNoCase(mode.c_str(), "mirror") == 0)
                m_wrapMode = 2;
            else if (KString::compareNoCase(mode.c_str(), "repeat") == 0)
                m_wrapMode = 1;
        } else if (KeyIs(key, "colorize")) {
            // Values are limited to 0..255 and a missing alpha becomes 255, so "300,-5,128" is
            // read as 255, 0, 128, 255. Any count other than three or four means white, that is,
            // no colouring.
            std::vector<int> v;
            ParseIntList(a.GetString(), v);
            for (int& c : v)
                c = c < 0 ? 0 : c > 255 ? 255 : c;
            if (v.size() == 4)
                colorize = Color(v[0], v[1], v[2], v[3]);
            else if (v.size() == 3)
                colorize = Color(v[0], v[1], v[2], 255);
            else
                colorize = Color(1.0f, 1.0f, 1.0f, 1.0f);
        } else if (KeyIs(key, "mirror_x"))
            mirrorX = a.AsBool(false);
        else if (KeyIs(key, "mirror_y"))
            mirrorY = a.AsBool(false);
        else if (KeyIs(key, "hue"))
            hue = a.AsInt(0);
        else if (KeyIs(key, "scale_x"))
            scaleX = a.GetString();
        else if (KeyIs(key, "scale_y"))
            scaleY = a.GetString();
        else if (KeyIs(key, "scale"))
            scaleX = scaleY = a.GetString();
        else if (KeyIs(key, "auto_geometry"))
            autoGeometry = a.GetString();
        else if (KeyIs(key, "bitmask"))
            bitmask = a.AsBool(false);
    });
    return name;
}

// Writes these settings only where they differ from their defaults, which keeps descriptions
// short. The element is closed here only if this call opened it.
void ImageBase::WriteDOM(DOMWriter& writer, bool open)
{
    const bool started = StartElementIfNeeded(writer, open, "Image");
    // The value is false because ParseDOM stores it straight into companionAlpha.
    if (!companionAlpha)
        writer.WriteAttribute("noalpha", false);
    if (!alphaImage.empty()) {
        const KString alphaStem = GetFileName(alphaImage, true);
        if (alphaStem != GetFileName(path, true)) {
            KString value = GetFileDir(alphaImage, true);
            value += alphaStem;
            writer.WriteAttribute("alphaimage", value);
        }
    }
    if (!m_splice)
        writer.WriteAttribute("splice", false);
    if (m_wrapMode == 1)
        writer.WriteAttribute("wrapmode", "repeat");
    else if (m_wrapMode == 2)
        writer.WriteAttribute("wrapmode", "mirror");
    if (colorize != Color(1.0f, 1.0f, 1.0f, 1.0f))
        writer.WriteAttribute("colorize", KString(FormatString("%i,%i,%i,%i", colorize.GetRed(), colorize.GetGreen(),
                                                               colorize.GetBlue(), colorize.GetAlpha())));
    if (mirrorX)
        writer.WriteAttribute("mirror_x", true);
    if (mirrorY)
        writer.WriteAttribute("mirror_y", true);
    if (hue != 0)
        writer.WriteAttribute("hue", hue);
    // Equal scales share one key, since "scale" sets both on reading.
    if (!scaleX.empty() && scaleX == scaleY) {
        writer.WriteAttribute("scale", scaleX);
    } else {
        if (!scaleX.empty())
            writer.WriteAttribute("scale_x", scaleX);
        if (!scaleY.empty())
            writer.WriteAttribute("scale_y", scaleY);
    }
    if (!autoGeometry.empty())
        writer.WriteAttribute("auto_geometry", autoGeometry);
    if (bitmask)
        writer.WriteAttribute("bitmask", true);
    // The shared attributes follow before the element is closed, and false is passed so that they
    // go into this same element.
    ImageState::WriteDOM(writer, false);
    if (started)
        writer.StopElement();
}

}  // namespace Opal
