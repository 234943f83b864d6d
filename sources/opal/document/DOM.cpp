/*
 * Turns a file name or a block of bytes into a document tree, and makes the writer for each form.
 * A name is resolved to an existing file, loaded into a Buffer and typed by its extension, then
 * passed through FromBufferByType to FromBytes, where the parser is chosen. XML fills an XMLDOMDoc
 * by itself, while the other two parsers drive a GenericDOMBuilder that fills a GenericDOMDoc.
 * Failure comes back as null.
 */
#include "sources/opal/document/DOM.h"

#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/core/Log.h"
#include "engine/files/FileUtils.h"
#include "sources/opal/document/GenericDOM.h"
#include "sources/opal/document/XJSN.h"
#include "sources/opal/document/XMLDOM.h"
#include "sources/opal/document/XMLWriter.h"
#include "sources/opal/document/XUBJ.h"
#include "sources/opal/shell/DamagedData.h"

namespace Opal {

// ---- opening documents ----
KString DOMDoc::ResolveFileName(const KString& name)
{
    if (ResourceLoader::FileExists(name.c_str()) != 0)
        return name;
    // The order decides between twins: if "hud" itself does not exist but "hud.xml" and "hud.ubj"
    // do, the result is "hud.xml".
    for (const char* ext : {".xml", ".xjsn", ".ubj"}) {
        KString candidate = name;
        candidate += ext;
        if (ResourceLoader::FileExists(candidate.c_str()) != 0)
            return candidate;
    }
    return KString();
}

int DOMDoc::TypeFromExtension(const KString& name)
{
    KString ext = GetFileExt(name);
    if (KString::compareNoCase(ext.c_str(), "xml") == 0)
        return DOMDOC_XML;
    if (KString::compareNoCase(ext.c_str(), "xjsn") == 0)
        return DOMDOC_XJSN;
    if (KString::compareNoCase(ext.c_str(), "ubj") == 0)
        return DOMDOC_UBJ;
    return -1;
}

namespace {

// Reads the document `name` resolves to; `resolved` receives that name (empty
// when none exists). Null, after a log line, when it is missing or cannot be
// read or parsed.
DOMDoc* ReadResolved(const KString& name, KString& resolved)
{
    resolved = DOMDoc::ResolveFileName(name);
    if (resolved.empty()) {
        LogPrintf("ERROR: DOMDoc::FromFileName: File Not Found %s", name.c_str());
        return nullptr;
    }
    Buffer buffer;
    if (!LoadFileToBuffer(resolved.c_str(), buffer)) {
        LogPrintf("ERROR: DOMDoc::FromFileName: Failed to open %s", resolved.c_str());
        return nullptr;
    }
    // The type comes from the resolved name because the given one may lack an extension: "hud"
    // alone would yield -1, "hud.xjsn" yields 1.
    return DOMDoc::FromBufferByType(buffer, DOMDoc::TypeFromExtension(resolved));
}

}  // namespace

DOMDoc* DOMDoc::FromFileName(const KString& name)
{
    KString resolved;
    return ReadResolved(name, resolved);
}

DOMDoc* DOMDoc::FromDataFile(const KString& name)
{
    KString resolved;
    // resolved stays filled in when loading or parsing fails, which lets the test below tell a
    // broken file from a missing one.
    DOMDoc* document = ReadResolved(name, resolved);
    // A name of no document kind is a caller's mistake, not damage.
    if (document == nullptr && !resolved.empty() && TypeFromExtension(resolved) >= 0)
        ReportDamagedData(resolved);
    return document;
}

DOMDoc* DOMDoc::FromBufferByName(Buffer& buffer, const KString& name)
{
    return FromBufferByType(buffer, TypeFromExtension(name));
}

DOMDoc* DOMDoc::FromBufferByType(Buffer& buffer, int type)
{
    return FromBytes(buffer.GetData(), static_cast<size_t>(buffer.GetDataSize()), type);
}

DOMDoc* DOMDoc::FromBytes(const unsigned char* data, size_t size, int type)
{
    // This also catches the -1 that TypeFromExtension gives for an unknown extension.
    if (type < DOMDOC_XML || type > DOMDOC_UBJ)
        return nullptr;
    if (data == nullptr || size == 0)
        return nullptr;
    if (type == DOMDOC_XML) {
        auto* doc = new XMLDOMDoc();
        if (!doc->ReadBytes(data, size)) {
            // The error text belongs to the document, so it must be logged before the delete.
            LogString(doc->GetError().c_str());
            delete doc;
            return nullptr;
        }
        return doc;
    }
    auto* doc = new GenericDOMDoc();
    GenericDOMBuilder builder(doc->GetDocumentNode());
    bool ok;
    if (type == DOMDOC_XJSN) {
        XJSNParser parser(builder);
        ok = parser.Parse(reinterpret_cast<const char*>(data), size);
    } else {
        XUBJParser parser(builder);
        ok = parser.Parse(data, size);
    }
    // A parser's success is not enough, since the builder records errors of its own; either
    // failure discards the partly built tree.
    if (!ok || !builder.GetError().empty()) {
        LogPrintf("Error Parsing XJSN Buffer: %s", builder.GetError().c_str());
        delete doc;
        return nullptr;
    }
    return doc;
}

DOMWriter* CreateDOMWriter(int kind)
{
    // The kinds match the results of TypeFromExtension: "save.ubj" gives 2 and so an
    // XUBJDOMWriter, while -1 gives null.
    switch (kind) {
    case DOMDOC_XML: return new XMLDOMWriter();
    case DOMDOC_XJSN: return new XJSNDOMWriter();
    case DOMDOC_UBJ: return new XUBJDOMWriter();
    default: return nullptr;
    }
}

}  // namespace Opal
