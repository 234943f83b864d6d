#pragma once

// Reads MTL material libraries for the OBJ decoder through the resource
// search list. Names come from the OBJ file and are taken relative to the
// base folder; absolute names and names with a ".." component are refused.
// A missing library named "white" or "default" yields one built-in white
// material.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <tiny_obj_loader.h>

#include "engine/system/KString.h"

class KMaterialFileReader : public tinyobj::MaterialReader {
public:
    // confineNames: refuse names that would leave the base folder (names
    // read from a model file); off for paths the program itself gives.
    explicit KMaterialFileReader(const KString& baseFolder, bool confineNames = true)
        : m_baseFolder(baseFolder), m_confineNames(confineNames)
    {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* nameToIndex, std::string* warning, std::string* error) override;

    // The built-in material text used for a missing "white" or "default".
    static const char* builtInWhite();

private:
    KString m_baseFolder;
    bool m_confineNames;
};

namespace MeshLoader {
// The diffuse texture names of the material library at path (the empty name
// included when a material has none); empty on failure, which is logged.
std::set<std::string> GetMaterialTextures(const char* path);
}  // namespace MeshLoader
