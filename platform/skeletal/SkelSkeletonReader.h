#pragma once

// Builds skeleton data from the skeleton tree (FORMATS.md). One builder
// serves both file forms: the JSON text and its binary form (the same tree in
// UBJSON) differ only in the document parser the reader is given.
//
// Attachments are made by the attachment loader, which decides where their
// pictures come from; a loader that fails (null, with its error text) fails
// the whole read. Every fault in the tree fails the read with one error text;
// nothing is allocated from a count the tree states, only from the sizes of
// arrays actually present.

#include <cstddef>
#include <string_view>

#include "platform/skeletal/SkelAttachments.h"
#include "platform/skeletal/SkelMemory.h"
#include "platform/skeletal/SkelTree.h"

class SkelAtlas;
class SkelSkin;
class SkelSkeletonData;

class SkelAttachmentLoader {
public:
    virtual ~SkelAttachmentLoader() = default;
    // A new attachment of the kind (region, bounding box, mesh or linked mesh)
    // with its picture placed; the reader fills in the rest. Null, with the
    // reason set (setError), when it cannot be made.
    virtual SkelAttachment* createAttachment(SkelSkin& skin, SkelAttachmentType type, const char* name,
                                             const char* path) = 0;

    const SkelString& getError() const { return m_error; }
    void setError(std::string_view first, std::string_view second = {});
    // "Unknown attachment type: N".
    void setUnknownTypeError(int type);

private:
    SkelString m_error;
};

// Makes every attachment without a picture (the path kind and unknown kinds
// fail): for checking a tree without its pictures.
class SkelPlainAttachmentLoader : public SkelAttachmentLoader {
public:
    SkelAttachment* createAttachment(SkelSkin& skin, SkelAttachmentType type, const char* name,
                                     const char* path) override;
};

// Places pictures from the regions of an atlas (by the attachment's path).
class SkelAtlasAttachmentLoader : public SkelAttachmentLoader {
public:
    explicit SkelAtlasAttachmentLoader(const SkelAtlas* atlas) : m_atlas(atlas) {}
    SkelAttachment* createAttachment(SkelSkin& skin, SkelAttachmentType type, const char* name,
                                     const char* path) override;

private:
    const SkelAtlas* m_atlas;
};

// Makes the attachment object of a kind, empty (region and mesh kinds get
// `region` as their picture's placement); null for the path kind and unknown
// kinds. Loaders share it.
SkelAttachment* SkelMakeAttachment(SkelAttachmentType type, const char* name, const SkelTextureRegion& region);

class SkelSkeletonReader {
public:
    // Limits that keep a hostile tree small.
    static constexpr std::size_t kMaxBones = 4096;
    static constexpr std::size_t kMaxMeshVertices = 65535;  // triangle indices are 16-bit

    // The loader and the parser are borrowed and must outlive the reader.
    SkelSkeletonReader(SkelAttachmentLoader* loader, const SkelDocumentParser* parser)
        : m_loader(loader), m_parser(parser)
    {}
    static SkelSkeletonReader* create(SkelAttachmentLoader* loader, const SkelDocumentParser* parser)
    {
        return SkelNew<SkelSkeletonReader>(loader, parser);
    }
    // The loader is not disposed with it.
    static void dispose(SkelSkeletonReader* reader) { SkelDelete(reader); }

    // The file through SkelReadFile, parsed and built; null with getError.
    SkelSkeletonData* readSkeletonDataFile(const char* path);
    SkelSkeletonData* readSkeletonData(const char* bytes, std::size_t length);
    SkelSkeletonData* readSkeletonData(const SkelValue& root);

    const SkelString& getError() const { return m_error; }

    // Multiplies every length and position the data gives (bones, attachment
    // placement and vertices, translation keys).
    float scale = 1.0f;

private:
    SkelAttachmentLoader* m_loader;
    const SkelDocumentParser* m_parser;
    SkelString m_error;
};
