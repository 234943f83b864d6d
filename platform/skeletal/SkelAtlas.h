#pragma once

// A texture atlas in the runtime's text form (FORMATS.md): pages, each a
// picture file, and named regions of them. Reading calls the page hook once
// per page, so the program supplies the page's picture (its renderer object)
// and its size; region texture coordinates are computed from that size once
// every page is known.
//
// A region stored turned is turned by a quarter turn counter-clockwise: the
// region's x runs up the page from the bottom of its stored rectangle (the
// program's atlas frames use the same turn).

#include <cstddef>
#include <string_view>

#include "platform/skeletal/SkelAttachments.h"
#include "platform/skeletal/SkelMemory.h"

class SkelAtlas;

struct SkelAtlasPage {
    SkelString name;  // as written in the atlas
    SkelString path;  // the atlas's folder joined with the name
    int width = 0;    // pixels; set by the page hook (or the page's size line)
    int height = 0;
    bool linear = true;
    void* rendererObject = nullptr;  // the program's picture; set by the page hook
    SkelAtlas* atlas = nullptr;
};

struct SkelAtlasRegion {
    SkelString name;
    SkelAtlasPage* page = nullptr;
    // The top-left corner of the stored rectangle on the page, and the
    // region's size as shown (a turned region is stored height x width).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The picture before transparent borders were stripped, and where the
    // stored part sits in it (from its bottom-left corner, y up).
    int originalWidth = 0;
    int originalHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    bool rotate = false;
    // The stored rectangle on the page, 0..1.
    float u = 0.0f;
    float v = 0.0f;
    float u2 = 0.0f;
    float v2 = 0.0f;
};

// What an attachment shown from the region is given: the page's picture and
// the region's place and cut on it.
SkelTextureRegion SkelPlacementOf(const SkelAtlasRegion& region);

// Called once per page while an atlas is read; sets the page's renderer
// object, width and height. The dispose hook runs for every page when its
// atlas is disposed. Process-wide; null hooks do nothing.
using SkelPageTextureFn = void (*)(SkelAtlasPage* page, const char* path);
using SkelPageDisposeFn = void (*)(SkelAtlasPage* page);
void SkelSetAtlasPageHooks(SkelPageTextureFn create, SkelPageDisposeFn dispose);

class SkelAtlas {
public:
    // Largest page side and region coordinate the reader accepts.
    static constexpr int kMaxPixels = 1 << 16;

    // Reads the file through SkelReadFile; null (with the reason in *error
    // when given) when it cannot be read or parsed.
    static SkelAtlas* createFromFile(const char* path, void* rendererObject, SkelString* error = nullptr);
    // Page paths are `folder` + "/" + the page name (just the name when the
    // folder is empty).
    static SkelAtlas* createFromMemory(const char* text, std::size_t length, const char* folder, void* rendererObject,
                                       SkelString* error = nullptr);
    static void dispose(SkelAtlas* atlas);

    // The first region of that name (exact), or null.
    const SkelAtlasRegion* findRegion(std::string_view name) const;
    std::size_t getPageCount() const { return m_pages.size(); }
    SkelAtlasPage* getPage(std::size_t index) const { return m_pages[index]; }
    std::size_t getRegionCount() const { return m_regions.size(); }
    const SkelAtlasRegion& getRegion(std::size_t index) const { return m_regions[index]; }
    void* getRendererObject() const { return m_rendererObject; }

    SkelAtlas() = default;
    SkelAtlas(const SkelAtlas&) = delete;
    SkelAtlas& operator=(const SkelAtlas&) = delete;
    ~SkelAtlas();

private:
    friend class SkelAtlasParser;
    void computeTextureCoordinates();

    SkelVector<SkelAtlasPage*> m_pages;  // owned
    SkelVector<SkelAtlasRegion> m_regions;
    void* m_rendererObject = nullptr;
};
