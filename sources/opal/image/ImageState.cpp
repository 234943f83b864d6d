/*
 * Converts an image description between element attributes and memory, and derives animation
 * timing and hit polygons from it. ParseDOM reads the general keys in one pass and, if an "anim"
 * key was present, hands the element to ReadAnimation, which ends in CompleteAnimInfo. That step
 * settles the frame count, frame map, delays and total duration, which AnimCel then uses to turn a
 * time into a cel. WriteDOM goes the other way and skips many values that equal their defaults.
 */
#include "sources/opal/image/ImageState.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/system/StringCompare.h"
#include "engine/system/StringUtils.h"
#include "engine/files/FileUtils.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/image/ImageAttributes.h"
#include "sources/opal/shell/AppServices.h"

namespace Opal {

namespace {

// Largest animation frame count: document values beyond it would only make
// huge frame maps and delay lists.
constexpr int kMaxAnimFrames = 1 << 16;

// rows × cols without overflow, limited to the int range.
int GridCount(int rows, int cols)
{
    // Widening one operand first makes the product 64-bit: 65536 × 65536 is 4294967296, which is
    // held at INT32_MAX instead of wrapping.
    const long long n = static_cast<long long>(rows) * cols;
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int>(n);
}

// WriteDOM indexes this table with the animation type, so its order must follow the AnimInfo
// values. The words must also be ones AnimTypeFromText accepts, or written descriptions would not
// read back.
const char* const kAnimTypeNames[] = {"none", "once", "pingpong", "loop"};

int AnimTypeFromText(const KString& text)
{
    if (KString::compareNoCase(text.c_str(), "once") == 0)
        return AnimInfo::Once;
    if (KString::compareNoCase(text.c_str(), "loop") == 0)
        return AnimInfo::Loop;
    if (KString::compareNoCase(text.c_str(), "pingpong") == 0)
        return AnimInfo::PingPong;
    return AnimInfo::None;
}

KString JoinInts(const std::vector<int>& values)
{
    KString text;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k != 0)
            text += ",";
        text += std::to_string(values[k]);
    }
    return text;
}

// The decimal integer at the start of text (before `marker`); false when
// there is none.
bool LeadingInt(const std::string& text, std::size_t marker, int* out)
{
    const std::string head = text.substr(0, marker);
    const char* begin = head.c_str();
    char* end = nullptr;
    // strtol stops at the first character that does not fit, so "12.5%" yields 12. Only a text
    // with no leading number leaves end at begin and is refused.
    const long value = std::strtol(begin, &end, 10);
    if (end == begin)
        return false;
    *out = static_cast<int>(value);
    return true;
}

// The animation keys of an element, read after the description keys.
void ReadAnimation(const DOMNodeIterator& element, AnimInfo& info)
{
    int rows = 1;
    int cols = 1;
    // The begin and end delays wait in locals because placing them needs the final frame count,
    // known only once the keys are read and the map is built.
    int beginDelay = 0;
    int endDelay = 0;
    // An explicit total outranks the grid in either key order: it overwrites an earlier product,
    // and this flag stops later rows or cols from replacing it.
    bool totalSeen = false;
    ForEachAttribute(element, [&](const DOMAttributeIterator& a, const KString& name) {
        if (KeyIs(name, "anim"))
            info.type = AnimTypeFromText(a.GetString());
        else if (KeyIs(name, "framedelay"))
            info.frameDelay = a.AsInt(info.frameDelay);
        else if (KeyIs(name, "begindelay"))
            beginDelay = a.AsInt(0);
        else if (KeyIs(name, "enddelay"))
            endDelay = a.AsInt(0);
        else if (KeyIs(name, "perframedelay"))
            ParseIntList(a.GetString(), info.perFrameDelays);
        else if (KeyIs(name, "framemap"))
            ParseIntList(a.GetString(), info.frameMap);
        else if (KeyIs(name, "total")) {
            info.frameCount = a.AsInt(0);
            totalSeen = true;
        } else if (KeyIs(name, "rows") || KeyIs(name, "cols")) {
            (KeyIs(name, "rows") ? rows : cols) = a.AsInt(0);
            // Recomputed after each key: rows 2 gives 2 × 1 = 2, and a following cols 3 gives 6.
            if (!totalSeen)
                info.frameCount = GridCount(rows, cols);
        }
    });
    if (info.type != AnimInfo::None)
        ImageState::CompleteAnimInfo(info, info.frameCount, beginDelay, endDelay);
}

}  // namespace

KString JoinImagePath(ImageLibrary* library, const KString& folder, const KString& value)
{
    // No separator is added, so a directory passed as folder must already end in one.
    KString joined = folder;
    joined += value;
    return library != nullptr ? library->ResolvePath(joined) : joined;
}

KString ResolveImagePath(const KString& name)
{
    if (ResourceLoader::FileExists(name.c_str()) != 0)
        return name;
    // The list order is the priority: when the exact name is missing, "a.png" wins over "a.jpg" if
    // both exist.
    for (const char* ext : {".png", ".jpg", ".webp", ".tga", ".gif", ".psd", ".bmp"}) {
        KString candidate = name;
        candidate += ext;
        if (ResourceLoader::FileExists(candidate.c_str()) != 0)
            return candidate;
    }
    return name;
}

KString ImageState::ParseDOM(const DOMNodeIterator& element, ImageLibrary* library, const KString& folder)
{
    bool totalSeen = false;
    bool hasAnim = false;
    // Keys absent from the element leave their fields as they were, so parsing into a used object
    // keeps its old values.
    ForEachAttribute(element, [&](const DOMAttributeIterator& a, const KString& name) {
        const char* key = name.c_str();
        if (StringCompare(key, "path") == 0)
            path = JoinImagePath(library, folder, a.GetString());
        else if (StringCompare(key, "export") == 0)
            exportName = a.GetString();
        else if (StringCompare(key, "variant") == 0)
            variant = a.GetString();
        else if (StringCompare(key, "noblend") == 0)
            noBlend = a.AsBool(false);
        else if (StringCompare(key, "retina_scale") == 0) {
            const float scale = a.AsFloat(0.0f);
            // Holds the scale in 0..5: 7.5 becomes 5 and -1 becomes 0. The self-comparison is true
            // only for NaN, which would slip past both range tests.
            retinaScale = scale > 5.0f ? 5.0f : (scale < 0.0f || scale != scale) ? 0.0f : scale;
        } else if (StringCompare(key, "rows") == 0) {
            rows = a.AsInt(0);
            if (!totalSeen)
                celCount = GridCount(rows, cols);
        } else if (StringCompare(key, "cols") == 0) {
            cols = a.AsInt(0);
            if (!totalSeen)
                celCount = GridCount(rows, cols);
        } else if (StringCompare(key, "total") == 0) {
            celCount = a.AsInt(0);
            totalSeen = true;
        } else if (StringCompare(key, "perpixelhit_threshold") == 0) {
            const int threshold = a.AsInt(0);
            hitThreshold = threshold < 0 ? 0 : threshold > 255 ? 255 : threshold;
        } else if (StringCompare(key, "anim") == 0)
            hasAnim = true;
        else if (StringCompare(key, "geometry") == 0)
            geometry = ParseGeometry(a.GetString(), exportName);
    });
    // Without an "anim" key the other animation keys have no effect, so a lone "framedelay" is
    // ignored.
    if (hasAnim)
        ReadAnimation(element, anim);
    return exportName;
}

bool ImageState::StartElementIfNeeded(DOMWriter& writer, bool open, const char* name)
{
    // When attributes can still be written, the description joins the element already open. The
    // result tells the caller whether it owes a StopElement.
    if (!open && writer.CanWriteAttributes())
        return false;
    writer.StartElement(name);
    return true;
}

void ImageState::WriteDOM(DOMWriter& writer, bool open)
{
    const bool started = StartElementIfNeeded(writer, open, "Image");
    if (!path.empty()) {
        KString stem = GetFileDir(path, true);
        stem += GetFileName(path, true);
        writer.WriteAttribute("path", stem);
    }
    if (!exportName.empty())
        writer.WriteAttribute("export", exportName);
    if (!variant.empty())
        writer.WriteAttribute("variant", variant);
    if (retinaScale > 1.0f)
        writer.WriteAttribute("retina_scale", retinaScale);
    if (rows != 1)
        writer.WriteAttribute("rows", rows);
    if (cols != 1)
        writer.WriteAttribute("cols", cols);
    // The total is written only when the grid cannot supply it: 2 × 3 with 6 cels needs none, with
    // 5 cels it does. Reading uses the same GridCount, so both sides limit alike.
    if (GridCount(rows, cols) != celCount)
        writer.WriteAttribute("total", celCount);
    if (noBlend)
        writer.WriteAttribute("noblend", true);
    if (hitThreshold != 0)
        writer.WriteAttribute("perpixelhit_threshold", hitThreshold);
    if (anim.type > AnimInfo::None && anim.type <= AnimInfo::Loop) {
        writer.WriteAttribute("anim", kAnimTypeNames[anim.type]);
        if (anim.frameDelay != 0)
            writer.WriteAttribute("framedelay", anim.frameDelay);
        // First and last delays that differ from frameDelay get their own keys; the full list is
        // needed only when one in between differs. With frameDelay 100, {500, 100, 100, 200}
        // becomes begindelay 500 and enddelay 200, and CompleteAnimInfo refills the middle.
        const std::vector<int>& delays = anim.perFrameDelays;
        if (!delays.empty()) {
            if (delays.front() != anim.frameDelay)
                writer.WriteAttribute("begindelay", delays.front());
            if (delays.size() >= 2 && delays.back() != anim.frameDelay)
                writer.WriteAttribute("enddelay", delays.back());
            bool middleDiffers = false;
            for (std::size_t k = 1; k + 1 < delays.size(); ++k)
                middleDiffers = middleDiffers || delays[k] != anim.frameDelay;
            if (delays.size() >= 3 && middleDiffers)
                writer.WriteAttribute("perframedelay", JoinInts(delays));
        }
        if (!anim.frameMap.empty())
            writer.WriteAttribute("framemap", JoinInts(anim.frameMap));
    }
    if (!geometry.empty())
        writer.WriteAttribute("geometry", FormatGeometry(geometry));
    if (started)
        writer.StopElement();
}

float ImageState::GetScalar(const KString& text, int size) const
{
    // An empty text or zero size means unscaled, without a log line. The size test also keeps the
    // pixel branch from dividing by zero.
    if (text.empty() || size == 0)
        return 1.0f;
    const std::string& s = text;
    const std::size_t percent = s.find('%');
    const std::size_t pixels = s.find("px");
    int value = 0;
    // "25%" gives 0.25, and "50px" with a size of 200 gives 0.25 too. A text holding both marks is
    // read as a percentage.
    if (percent != std::string::npos) {
        if (LeadingInt(s, percent, &value) && value != 0)
            return static_cast<float>(value) / 100.0f;
    } else if (pixels != std::string::npos) {
        if (LeadingInt(s, pixels, &value) && value != 0)
            return static_cast<float>(value) / static_cast<float>(size);
    } else {
        float factor = 0.0f;
        if (text.toFloat(&factor) && factor > 0.0f)
            return factor;
    }
    LogPrintf("Opal::OpalImageState::GetScalar : ERROR : Scale out of range: %s", exportName.c_str());
    return 1.0f;
}

// The steps build on each other: the map decides the final frame count, the count sizes the delay
// list, and the delays give the total. In another order the delays would be sized for the wrong
// number of frames.
void ImageState::CompleteAnimInfo(AnimInfo& info, int frameCount, int beginDelay, int endDelay)
{
    info.frameCount = frameCount < 1 ? 1 : frameCount > kMaxAnimFrames ? kMaxAnimFrames : frameCount;
    if (info.frameMap.size() > static_cast<std::size_t>(kMaxAnimFrames))
        info.frameMap.resize(static_cast<std::size_t>(kMaxAnimFrames));
    if (info.perFrameDelays.size() > static_cast<std::size_t>(kMaxAnimFrames))
        info.perFrameDelays.resize(static_cast<std::size_t>(kMaxAnimFrames));
    if (info.frameDelay < 1)
        info.frameDelay = 1;
    const int n = info.frameCount;
    // The end cels enter the map once: 4 frames give 0,1,2,3,2,1, so repeating it does not show
    // cel 0 or 3 twice in a row.
    if (info.type == AnimInfo::PingPong && n > 1) {
        info.frameMap.clear();
        for (int k = 0; k < n; ++k)
            info.frameMap.push_back(k);
        for (int k = n - 2; k >= 1; --k)
            info.frameMap.push_back(k);
    }
    // From here on frameCount counts map entries, not cels; the ping-pong of 4 cels has 6.
    if (!info.frameMap.empty())
        info.frameCount = static_cast<int>(info.frameMap.size());
    std::vector<int>& delays = info.perFrameDelays;
    if (beginDelay > 0) {
        // Zero is a placeholder that the last pass replaces. With 4 frames, frameDelay 100 and
        // begin delay 500, the list goes from {500, 0, 0, 0} to {500, 100, 100, 100}, total 800.
        if (delays.empty())
            delays.push_back(0);
        delays.front() = beginDelay;
    }
    if (endDelay > 0) {
        if (delays.size() < static_cast<std::size_t>(info.frameCount))
            delays.resize(static_cast<std::size_t>(info.frameCount), 0);
        delays[static_cast<std::size_t>(info.frameCount - 1)] = endDelay;
    }
    long long total = 0;
    if (delays.empty()) {
        total = static_cast<long long>(info.frameCount) * info.frameDelay;
    } else {
        delays.resize(static_cast<std::size_t>(info.frameCount), 0);
        for (int& d : delays) {
            if (d < 1)
                d = info.frameDelay;
            total += d;
        }
    }
    // Durations beyond the int range are held at its end.
    info.totalDuration = total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

int ImageState::AnimCel(const AnimInfo& info, int time)
{
    const int count = info.frameCount < 1 ? 1 : info.frameCount;
    if (info.type == AnimInfo::Once && time >= info.totalDuration)
        return info.frameMap.empty() ? count - 1 : info.frameMap.back();
    int t = 0;
    if (info.totalDuration > 0) {
        // The remainder of a negative time is negative in C++: -1 with a duration of 800 gives -1,
        // which is moved to 799.
        t = time % info.totalDuration;
        if (t < 0)
            t += info.totalDuration;
    }
    int f = 0;
    if (info.perFrameDelays.empty()) {
        const int delay = info.frameDelay < 1 ? 1 : info.frameDelay;
        f = (t / delay) % count;
    } else {
        // Delays are taken off until the rest turns negative: with {500, 100, 100, 100}, time 550
        // leaves 50, then -50, so frame 1. The last frame stands if the list runs out first.
        f = count - 1;
        int rest = t;
        for (std::size_t k = 0; k < info.perFrameDelays.size(); ++k) {
            rest -= info.perFrameDelays[k] < 0 ? 0 : info.perFrameDelays[k];
            if (rest < 0) {
                f = static_cast<int>(k);
                break;
            }
        }
    }
    if (!info.frameMap.empty())
        return info.frameMap[static_cast<std::size_t>(f) < info.frameMap.size() ? f : info.frameMap.size() - 1];
    return f;
}

std::vector<Polygon> ImageState::ParseGeometry(const KString& text, const KString& exportName)
{
    std::vector<Polygon> result;
    std::vector<std::string> pieces;
    SplitString(text, pieces, "{}");
    for (const std::string& piece : pieces) {
        std::vector<std::string> tokens;
        SplitString(piece, tokens, " ,;\t\r\n");
        if (tokens.empty())
            continue;
        // Coordinates come in pairs, so an odd count cannot be matched up. Only this polygon is
        // dropped; the others still load.
        if (tokens.size() % 2 != 0) {
            LogPrintf("WARNING: Malformed polygon for image %s", exportName.c_str());
            continue;
        }
        Polygon polygon;
        for (std::size_t k = 0; k < tokens.size(); k += 2)
            polygon.points.emplace_back(std::strtof(tokens[k].c_str(), nullptr),
                                        std::strtof(tokens[k + 1].c_str(), nullptr));
        polygon.Close();
        polygon.ComputeBounds();
        result.push_back(std::move(polygon));
    }
    return result;
}

KString ImageState::FormatGeometry(const std::vector<Polygon>& polygons)
{
    KString text;
    // The largest float prints as 39 digits, ".00" and a sign, 43 characters; two of them with
    // comma, space and terminator need 89.
    char number[96];
    for (const Polygon& polygon : polygons) {
        text += "{ ";
        for (const Vector2& p : polygon.points) {
            std::snprintf(number, sizeof number, "%.2f,%.2f ", static_cast<double>(p.x), static_cast<double>(p.y));
            text += number;
        }
        text += " }";
    }
    return text;
}

}  // namespace Opal
