#pragma once

// The engine's container for a loaded 3D mesh: materials, unshared vertices
// (position, texture coordinate, normal), triangles that name their material
// and carry a face normal, and named groups of triangles. One group set is
// added per decoded file.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct KModelMaterial {
    std::string name;
    std::string diffuseTexture;  // file name of the diffuse map, empty when none
    std::string thirdName;       // always empty
    bool alphaMap = false;
    bool alphaMapCopy = false;
    float diffuse[3] = {0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
};

struct KModelTriangle {
    int32_t vertex[3] = {0, 0, 0};
    int32_t material = -1;  // -1 or beyond the table: no valid material

    // Swaps the second and third vertex, turning the triangle's winding.
    void flip();
};
static_assert(sizeof(KModelTriangle) == 16, "a triangle is four 32-bit integers");

class KModel;

struct KModelGroup {
    std::string name;  // lower case
    std::vector<int32_t> triangles;

    // Appends an empty triangle and its face normal to the model, adds it to
    // this group and returns it (valid until the next triangle is added).
    KModelTriangle& addTriangle(KModel& model, const float faceNormal[3]);
};

struct KModelGroupSet {
    std::vector<int32_t> groups;                 // indices into the group table, in file order
    std::map<std::string, int32_t> nameToGroup;  // lower-case name; a later group replaces the entry

    // Adds a group named with the lower-cased name to the model and to this set.
    KModelGroup& addGroup(KModel& model, const std::string& name);
};

class KModel {
public:
    // Empties every table (keeps the storage).
    void reset();
    // Empties every table and frees its storage.
    void clear();

    int32_t addMaterial(const KModelMaterial& material);
    int32_t addVertex(const float position[3], const float texCoord[2], const float normal[3]);
    int32_t addGroup(const std::string& name);
    KModelGroupSet& addGroupSet();

    int32_t vertexCount() const { return static_cast<int32_t>(positions.size() / 3); }
    int32_t triangleCount() const { return static_cast<int32_t>(triangles.size()); }

    std::vector<KModelMaterial> materials;
    std::vector<float> positions;
    std::vector<float> texCoords;
    std::vector<float> normals;
    std::vector<KModelTriangle> triangles;
    std::vector<float> faceNormals;
    std::vector<KModelGroup> groups;
    std::vector<KModelGroupSet> groupSets;
};
