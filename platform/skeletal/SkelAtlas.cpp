/*
 * Reads an atlas text into pages and named regions, then turns the regions' pixel rectangles into
 * texture coordinates. createFromFile loads the text and hands it to createFromMemory, where a
 * parser fills the atlas line by line and runs the create hook for a page once that page's own
 * lines are over. The coordinates come last, because they divide by page sizes that the hook or a
 * size line supplies. A failed read disposes of the half-built atlas and returns null. The hooks
 * are process-wide, so they must be set before an atlas is read.
 */
#include "platform/skeletal/SkelAtlas.h"

#include <charconv>
#include <cstdio>

#include "platform/skeletal/SkelFiles.h"

namespace {

SkelPageTextureFn g_createPage = nullptr;
SkelPageDisposeFn g_disposePage = nullptr;

// A carriage return counts as space, so text with CRLF line ends reads the same. The newline is
// left out because parse() has already split on it.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The first word of `line` and, in `rest`, what follows it (trimmed).
std::string_view TakeWord(std::string_view line, std::string_view& rest)
{
    std::size_t end = 0;
    while (end < line.size() && !IsSpace(line[end]))
        ++end;
    rest = Trim(line.substr(end));
    return line.substr(0, end);
}

}  // namespace

// Copies the page's rendererObject as it is now; a placement taken earlier does not follow a later
// change to the page. The region must have a page.
SkelTextureRegion SkelPlacementOf(const SkelAtlasRegion& region)
{
    SkelTextureRegion placement;
    placement.rendererObject = region.page->rendererObject;
    placement.u = region.u;
    placement.v = region.v;
    placement.u2 = region.u2;
    placement.v2 = region.v2;
    placement.rotate = region.rotate;
    placement.offsetX = static_cast<float>(region.offsetX);
    placement.offsetY = static_cast<float>(region.offsetY);
    placement.width = static_cast<float>(region.width);
    placement.height = static_cast<float>(region.height);
    placement.originalWidth = static_cast<float>(region.originalWidth);
    placement.originalHeight = static_cast<float>(region.originalHeight);
    return placement;
}

// The dispose hook is looked up when an atlas is destroyed, not when it is read, so replacing it
// also affects atlases that already exist.
void SkelSetAtlasPageHooks(SkelPageTextureFn create, SkelPageDisposeFn dispose)
{
    g_createPage = create;
    g_disposePage = dispose;
}

// Reads the text line by line; the first fault ends the read.
class SkelAtlasParser {
public:
    SkelAtlasParser(SkelAtlas& atlas, const char* folder) : m_atlas(atlas), m_folder(folder ? folder : "") {}

    bool parse(std::string_view text)
    {
        while (!text.empty()) {
            // A last line without a newline gives npos: substr then takes the whole rest, and text
            // becomes empty to end the loop.
            const std::size_t end = text.find('\n');
            const std::string_view line = Trim(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            // Counted before blank and '#' lines are skipped, so the number in an error matches
            // the line in the file, starting at 1.
            ++m_line;
            if (line.empty() || line.front() == '#')
                continue;
            if (!parseLine(line))
                return false;
        }
        return true;
    }

    const SkelString& error() const { return m_error; }

private:
    // Always returns false, so a caller can record the reason and leave in one statement. snprintf
    // cuts a message that would overrun the buffer.
    bool fail(const char* what)
    {
        char text[96];
        std::snprintf(text, sizeof text, "atlas line %d: %s", m_line, what);
        m_error = text;
        return false;
    }

    // Two integers in 0..kMaxPixels (offsets may be negative down to
    // -kMaxPixels).
    bool readPair(std::string_view values, int& a, int& b, bool allowNegative)
    {
        std::string_view rest;
        const std::string_view first = TakeWord(values, rest);
        std::string_view tail;
        const std::string_view second = TakeWord(rest, tail);
        // Anything after the second word is an error, so "10 20 30" fails. `a` may already be
        // written when `b` fails; that does no harm, since the failure ends the read and the atlas
        // is disposed of.
        if (!tail.empty() || !readInt(first, a, allowNegative) || !readInt(second, b, allowNegative))
            return fail("expected two whole numbers");
        return true;
    }

    static bool readInt(std::string_view word, int& out, bool allowNegative)
    {
        if (word.empty())
            return false;
        int value = 0;
        const auto [end, code] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The number has to use up the whole word: "12px" and "12.5" stop early and are refused. A
        // value too large for int comes back as an error code.
        if (code != std::errc() || end != word.data() + word.size())
            return false;
        if (value > SkelAtlas::kMaxPixels || value < (allowNegative ? -SkelAtlas::kMaxPixels : 0))
            return false;
        out = value;
        return true;
    }

    bool parseLine(std::string_view line)
    {
        std::string_view rest;
        const std::string_view key = TakeWord(line, rest);
        if (key == "page")
            return startPage(rest);
        if (key == "region")
            return startRegion(rest);
        // What a key means depends on position: "size" before the page's first region is the page
        // size, after it the size of the current region.
        if (m_page == nullptr)
            return fail("a page must come first");
        if (m_region == nullptr)
            return pageKey(key, rest);
        return regionKey(key, rest);
    }

    bool startPage(std::string_view name)
    {
        if (name.empty())
            return fail("a page needs a file name");
        // Closes the previous page while m_page and the size fields still describe it; this
        // matters for a page without regions, which nothing else has closed yet. The fields are
        // reset further down for the new page.
        finishPage();
        auto* page = SkelNew<SkelAtlasPage>();
        m_atlas.m_pages.push_back(page);
        page->atlas = &m_atlas;
        page->name.assign(name.data(), name.size());
        if (!m_folder.empty()) {
            page->path.assign(m_folder.data(), m_folder.size());
            page->path += '/';
        }
        page->path += page->name;
        m_page = page;
        m_region = nullptr;
        m_pageSizeWidth = 0;
        m_pageSizeHeight = 0;
        return true;
    }

    bool startRegion(std::string_view name)
    {
        if (m_page == nullptr)
            return fail("a page must come first");
        if (name.empty())
            return fail("a region needs a name");
        // Only the first region of a page closes it. From here on the page's keys can no longer be
        // given, because lines go to regionKey().
        if (m_region == nullptr)
            finishPage();
        // Growing the vector may move the regions, so m_region is pointed at the new last element
        // at once and no older region pointer is used again.
        m_atlas.m_regions.emplace_back();
        SkelAtlasRegion& region = m_atlas.m_regions.back();
        region.name.assign(name.data(), name.size());
        region.page = m_page;
        m_region = &region;
        m_hasOrig = false;
        return true;
    }

    bool pageKey(std::string_view key, std::string_view values)
    {
        if (key == "size")
            return readPair(values, m_pageSizeWidth, m_pageSizeHeight, false);
        if (key == "filter") {
            if (values != "linear" && values != "nearest")
                return fail("filter is linear or nearest");
            m_page->linear = values == "linear";
            return true;
        }
        return fail("unknown page key");
    }

    bool regionKey(std::string_view key, std::string_view values)
    {
        SkelAtlasRegion& r = *m_region;
        if (key == "rotate") {
            if (values != "true" && values != "false")
                return fail("rotate is true or false");
            r.rotate = values == "true";
            return true;
        }
        if (key == "xy")
            return readPair(values, r.x, r.y, false);
        if (key == "size") {
            if (!readPair(values, r.width, r.height, false))
                return false;
            // Without an orig line the picture counts as unstripped. The flag lets the two lines
            // come in either order: "orig 64 64" before "size 50 40" keeps 64 x 64, and after it
            // overwrites the 50 x 40 default.
            if (!m_hasOrig) {
                r.originalWidth = r.width;
                r.originalHeight = r.height;
            }
            return true;
        }
        if (key == "orig") {
            m_hasOrig = true;
            return readPair(values, r.originalWidth, r.originalHeight, false);
        }
        if (key == "offset")
            return readPair(values, r.offsetX, r.offsetY, true);
        return fail("unknown region key");
    }

    // The page hook runs once the page's own keys are read, before its first
    // region (or the next page).
    void finishPage()
    {
        // m_pageDone keeps the hook to one call per page, though startRegion(), startPage() and
        // finish() can all arrive here for the same page.
        if (m_page == nullptr || m_pageDone == m_page)
            return;
        m_pageDone = m_page;
        if (g_createPage != nullptr)
            g_createPage(m_page, m_page->path.c_str());
        // The hook's size wins if both sides are positive; otherwise both come from the size line.
        // With no hook and "size 512 256" the page becomes 512 x 256, and with neither it stays 0
        // x 0.
        if (m_page->width <= 0 || m_page->height <= 0) {
            m_page->width = m_pageSizeWidth;
            m_page->height = m_pageSizeHeight;
        }
    }

public:
    void finish() { finishPage(); }

private:
    SkelAtlas& m_atlas;
    // A view, not a copy: the folder string passed in has to outlive the parser.
    std::string_view m_folder;
    SkelAtlasPage* m_page = nullptr;
    SkelAtlasPage* m_pageDone = nullptr;
    SkelAtlasRegion* m_region = nullptr;
    bool m_hasOrig = false;
    int m_pageSizeWidth = 0;
    int m_pageSizeHeight = 0;
    int m_line = 0;
    SkelString m_error;
};

SkelAtlas* SkelAtlas::createFromMemory(const char* text, std::size_t length, const char* folder, void* rendererObject,
                                       SkelString* error)
{
    auto* atlas = SkelNew<SkelAtlas>();
    atlas->m_rendererObject = rendererObject;
    SkelAtlasParser parser(*atlas, folder);
    // Null text is read as empty text, whatever the length, and so ends in the "atlas has no page"
    // error.
    bool ok = parser.parse(std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0));
    // The last page may have no region after it, and then only this call runs its hook and settles
    // its size.
    if (ok)
        parser.finish();
    if (ok && atlas->m_pages.empty()) {
        ok = false;
        if (error != nullptr)
            *error = "atlas has no page";
    } else if (!ok && error != nullptr) {
        *error = parser.error();
    }
    if (!ok) {
        // Goes through the destructor, so the dispose hook also runs for pages of a failed read,
        // including one whose create hook has not run yet.
        dispose(atlas);
        return nullptr;
    }
    atlas->computeTextureCoordinates();
    return atlas;
}

SkelAtlas* SkelAtlas::createFromFile(const char* path, void* rendererObject, SkelString* error)
{
    std::size_t length = 0;
    char* text = SkelReadFile(path, &length);
    if (text == nullptr) {
        if (error != nullptr)
            *error = "cannot read the atlas file";
        return nullptr;
    }
    // The folder: everything before the last separator.
    std::string_view p(path);
    const std::size_t slash = p.find_last_of("/\\");
    SkelString folder;
    if (slash != std::string_view::npos)
        folder.assign(p.data(), slash);
    SkelAtlas* atlas = createFromMemory(text, length, folder.c_str(), rendererObject, error);
    // The parser works on views into this buffer, so it can be released only after
    // createFromMemory has returned.
    SkelFree(text);
    return atlas;
}

void SkelAtlas::dispose(SkelAtlas* atlas)
{
    SkelDelete(atlas);
}

SkelAtlas::~SkelAtlas()
{
    for (SkelAtlasPage* page : m_pages) {
        // The hook comes before the delete because it receives the page itself and may still read
        // its fields.
        if (g_disposePage != nullptr)
            g_disposePage(page);
        SkelDelete(page);
    }
}

const SkelAtlasRegion* SkelAtlas::findRegion(std::string_view name) const
{
    // A linear search in file order. The pointer refers into the atlas and ends with it.
    for (const SkelAtlasRegion& region : m_regions)
        if (std::string_view(region.name) == name)
            return &region;
    return nullptr;
}

void SkelAtlas::computeTextureCoordinates()
{
    for (SkelAtlasRegion& r : m_regions) {
        const float w = static_cast<float>(r.page->width);
        const float h = static_cast<float>(r.page->height);
        if (w <= 0.0f || h <= 0.0f)
            continue;  // no picture size: the region draws nothing sensible
        // A turned region occupies height x width on the page.
        const int storedWidth = r.rotate ? r.height : r.width;
        const int storedHeight = r.rotate ? r.width : r.height;
        r.u = static_cast<float>(r.x) / w;
        r.v = static_cast<float>(r.y) / h;
        r.u2 = static_cast<float>(r.x + storedWidth) / w;
        r.v2 = static_cast<float>(r.y + storedHeight) / h;
    }
}
