/*
 * Turns a material library name into parsed materials. The reader first refuses names that leave
 * the folder, if asked to, then looks for a file, and falls back to built-in text for two special
 * names. Both sources go through the same parser, which adds to the caller's material list and
 * name table and logs warnings. GetMaterialTextures() runs this reader on a path and gathers the
 * texture names.
 */
#include "engine/render/model/KMaterialFileReader.h"

#include <memory>
#include <sstream>

#include "engine/files/KResource.h"
#include "engine/system/KLog.h"

namespace {

// True when a name from a model file would leave its folder: an absolute
// path, a drive letter or a ".." component.
bool escapesFolder(const std::string& name)
{
    if (name.empty())
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return true;
    if (name.size() >= 2 && name[1] == ':')
        return true;
    size_t start = 0;
    // Compares whole components between either kind of slash, so "a/../b" is refused while "a..b"
    // passes.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool isFile(const KString& path)
{
    KResourceStat info;
    return KResource::stat(path.c_str(), &info) && !info.isDirectory;
}

void parseLibrary(const std::string& text, std::vector<tinyobj::material_t>* materials,
                  std::map<std::string, int>* nameToIndex)
{
    std::istringstream stream(text);
    std::string warning;
    std::string error;
    tinyobj::LoadMtl(nameToIndex, materials, &stream, &warning, &error);
    if (!warning.empty())
        KLog::print("%s", warning.c_str());
}

}  // namespace

const char* KMaterialFileReader::builtInWhite()
{
    return "newmtl white\n"
           "illum 0\n"
           "Ka 0 0 0\n"
           "Kd 1 1 1\n"
           "Ks 0 0 0\n";
}

bool KMaterialFileReader::operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                                     std::map<std::string, int>* nameToIndex, std::string*, std::string* error)
{
    if (m_confineNames && escapesFolder(name)) {
        KLog::print("KMaterialFileReader: refused material library '%s' outside its folder", name.c_str());
        if (error)
            *error = name + " Refused.";
        return false;
    }
    // The name is tried as given and then with ".mtl" added, so "stone" can find "stone.mtl". If
    // neither exists, the error text names the second path.
    KString path = m_baseFolder + name;
    if (!isFile(path))
        path += ".mtl";

    if (isFile(path)) {
        unsigned char* data = nullptr;
        std::size_t size = 0;
        if (!KResource::loadFile(path.c_str(), &data, &size)) {
            if (error)
                *error = path + " Buffer Load failed.";
            return false;
        }
        // Takes over the loaded array so that it is freed when this block ends, even if parsing
        // throws.
        std::unique_ptr<unsigned char[]> owned(data);
        parseLibrary(KString::fromBuffer(data, size), materials, nameToIndex);
        return true;
    }

    // Reached only when no file was found, so a real "white.mtl" wins over the built-in text.
    // Spaces around the name and letter case do not matter.
    const KString trimmed = KString(name).trim();
    if (KString::compareNoCaseAscii(trimmed.c_str(), "white") == 0 ||
        KString::compareNoCaseAscii(trimmed.c_str(), "default") == 0) {
        parseLibrary(builtInWhite(), materials, nameToIndex);
        return true;
    }
    if (error)
        *error = path + " File Not Found";
    return false;
}

std::set<std::string> MeshLoader::GetMaterialTextures(const char* path)
{
    std::set<std::string> textures;
    // An empty base folder with confinement off uses the path as given, including absolute ones.
    KMaterialFileReader reader(KString(), false);
    std::vector<tinyobj::material_t> materials;
    std::map<std::string, int> nameToIndex;
    std::string error;
    if (!reader(path ? path : "", &materials, &nameToIndex, nullptr, &error)) {
        KLog::print("MeshLoader:: %s", error.c_str());
        return textures;
    }
    for (const tinyobj::material_t& material : materials)
        textures.insert(material.diffuse_texname);
    return textures;
}
