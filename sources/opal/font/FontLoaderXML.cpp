/*
 * Loads a font from the file named by its path, with the extension choosing between the XML and
 * TrueType loaders. The XML way runs in two steps that must keep their order: parsing fills the
 * font's description, including its list of image planes, and then each listed plane becomes a
 * shared image in the font's pages. A font that gets through both steps is registered with the
 * font manager, so that others of the same file and size can reuse its data.
 */
#include <algorithm>

#include "engine/files/FileUtils.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/FontLoader.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/image/ImageState.h"
#include "sources/opal/shell/AppServices.h"

namespace Opal {

bool LoadFontFile(Font& font)
{
    const KString ext = GetFileExt(font.path).toLower();
    if (ext == "xml")
        return LoadXMLFont(font);
    if (ext == "ttf" || ext == "otf")
        return LoadTrueTypeFont(font);
    return false;
}

bool LoadXMLFont(Font& font)
{
    if (!XMLFontHandler::ParseDOMFile(font, font.path))
        return false;
    return Font::LoadImagePlanesFromState(font);
}

bool XMLFontHandler::ParseDOMFile(Font& font, const KString& path)
{
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!ResourceLoader::LoadFile(path.c_str(), &data, &size))
        return false;
    // An extension that DOMDoc does not know gives a negative type and is read as XML.
    const int type = DOMDoc::TypeFromExtension(path);
    DOMDoc* doc = DOMDoc::FromBytes(data, size, type < 0 ? DOMDOC_XML : type);
    // Freed ahead of the null check, so a failed parse releases the bytes too.
    delete[] data;
    if (doc == nullptr) {
        LogPrintf("ERROR: Opal::XMLFontHandler::LoadFont::ParseDOMFile() Opening %s", path.c_str());
        return false;
    }
    bool found = false;
    const DOMNodeIterator root = doc->GetRoot();
    for (const DOMNodeIterator& it : Children(root)) {
        if (it.GetType() == DOMNODE_ELEMENT && KString::compareNoCase(it.GetName().c_str(), "RedidFont") == 0) {
            KString exportName;
            // The null library leaves plane paths unresolved here. The file's own directory
            // travels with each plane for the later search.
            font.ParseDOM(exportName, it, nullptr, GetFileDir(path, true), KString());
            found = true;
            break;
        }
    }
    delete doc;
    if (!found) {
        LogPrintf("ERROR: Opal::XMLFontHandler::LoadFont::ParseDOMFile() Could not Find <RedidFont> tag in %s",
                  path.c_str());
        return false;
    }
    return true;
}

bool Font::LoadImagePlanesFromState(Font& font)
{
    AppServices* app = GetAppServices();
    SharedImageSource* repository = app != nullptr ? app->GetSharedImageSource() : nullptr;
    for (const FontPlane& plane : font.planes) {
        KString f = ResolveImagePath(plane.path);
        if (ResourceLoader::FileExists(f.c_str()) == 0) {
            const KString inDirectory = ResolveImagePath(plane.directory + plane.path);
            if (ResourceLoader::FileExists(inDirectory.c_str()) != 0)
                f = inDirectory;
        }
        KString chosen;
        if (ResourceLoader::FileExists(f.c_str()) != 0)
            chosen = f;
        else if (ResourceLoader::FileExists((plane.directory + f).c_str()) != 0)
            chosen = plane.directory + f;
        // The id indexes font.pages, hence the range test. One bad plane fails the whole font,
        // though pages filled by earlier planes stay set.
        if (chosen.empty() || repository == nullptr || plane.id < 0 || plane.id >= kPageCount) {
            LogPrintf(
                "Opal::Font::LoadImagePlanesFromState() :XML Font Loading Error: \n\tCould not load Glyph Page: %s",
                f.c_str());
            return false;
        }
        font.pages[plane.id] = repository->LoadSharedImage(chosen, KString(), 1, nullptr, 0);
    }
    // Reached only once no plane has failed, so a partly loaded font is not registered.
    if (FontManager* manager = FontManager::GetInstance())
        manager->AddLoadedState(font);
    return true;
}

}  // namespace Opal
