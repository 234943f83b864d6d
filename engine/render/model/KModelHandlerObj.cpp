/*
 * Decodes an OBJ mesh in two stages: the parser first fills local tables from the whole text, and
 * the model is then rebuilt from them, so a parse failure leaves it as it was. Materials go in
 * before faces, because each face looks up its alpha flag in the model to decide whether it also
 * needs a reversed twin. One group set is added, with a group per shape, and faces that cannot be
 * read are skipped without failing the decode.
 */
#include <cmath>
#include <iostream>
#include <sstream>

#include "engine/render/model/KMaterialFileReader.h"
#include "engine/render/model/KModel.h"
#include "engine/render/model/KModelHandler.h"
#include "engine/system/KLog.h"
#include "engine/files/FileUtils.h"

namespace {

// The normal stays unset while readFace loops over the corners of a file without normals; the face
// normal is written into all three afterwards.
struct Corner {
    float position[3];
    float texCoord[2];
    float normal[3];
};

// Reads `count` floats of element `index` of an attribute array; false when
// the index lies outside it.
bool readElement(const std::vector<tinyobj::real_t>& array, int index, int count, float* out)
{
    // The sign test comes first because the cast would turn -1 into a huge value. Dividing counts
    // whole elements: 7 floats at 3 each give 2, so index 2 is refused.
    if (index < 0 || static_cast<size_t>(index) >= array.size() / static_cast<size_t>(count))
        return false;
    for (int c = 0; c < count; ++c)
        out[c] = static_cast<float>(array[static_cast<size_t>(index) * count + c]);
    return true;
}

// Fills the three corners of a face; false when any index is out of range
// (including -1 for an array the file does have).
bool readFace(const tinyobj::attrib_t& attrib, const tinyobj::index_t* indices, Corner* corners)
{
    for (int k = 0; k < 3; ++k) {
        Corner& c = corners[k];
        if (!readElement(attrib.vertices, indices[k].vertex_index, 3, c.position))
            return false;
        if (attrib.texcoords.empty()) {
            c.texCoord[0] = 0.0f;
            c.texCoord[1] = 0.0f;
        } else {
            if (!readElement(attrib.texcoords, indices[k].texcoord_index, 2, c.texCoord))
                return false;
            // Turns the v axis over, so 0.25 becomes 0.75; the zeros used when the file has no
            // coordinates are left alone.
            c.texCoord[1] = 1.0f - c.texCoord[1];
        }
        if (!attrib.normals.empty() && !readElement(attrib.normals, indices[k].normal_index, 3, c.normal))
            return false;
    }
    if (attrib.normals.empty()) {
        const float* p0 = corners[0].position;
        const float* p1 = corners[1].position;
        const float* p2 = corners[2].position;
        // The cross product takes p2 - p0 first: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,-1).
        // Swapping the two edges would reverse every computed normal.
        const float a[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        const float b[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const float lengthSquared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        // A face without area keeps the zero normal instead of dividing by zero.
        if (lengthSquared > 0.0f) {
            const float length = std::sqrt(lengthSquared);
            for (float& v : n)
                v /= length;
        }
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                corners[k].normal[c] = n[c];
    }
    return true;
}

}  // namespace

bool KModelHandlerObj::decode(const char* fileName, const unsigned char* data, std::size_t size, KModel* model)
{
    const KString name = fileName ? fileName : "";
    KMaterialFileReader reader(Opal::GetFileDir(name, true));
    if (data == nullptr || size == 0 || model == nullptr) {
        m_error = "KModelHandlerObj::decode Failed to read file into buffer.";
        return false;
    }

    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning;
    std::string error;
    bool parsed = false;
    {
        std::istringstream stream(KString::fromBuffer(data, size));
        // Exceptions thrown while parsing become an ordinary failure with their text in m_error.
        try {
            parsed = tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, &stream, &reader, true);
        } catch (const std::exception& e) {
            error = e.what();
            parsed = false;
        }
    }
    if (!parsed) {
        m_error = error;
        return false;
    }

    model->reset();
    for (const tinyobj::material_t& m : materials) {
        KModelMaterial material;
        material.name = m.name;
        material.diffuseTexture = m.diffuse_texname;
        // The opacity map: this parser keeps it in its own field; older
        // readers left "map_d" among the unrecognised parameters.
        material.alphaMap = !m.alpha_texname.empty() || m.unknown_parameter.count("map_d") != 0;
        material.alphaMapCopy = material.alphaMap;
        for (int c = 0; c < 3; ++c)
            material.diffuse[c] = static_cast<float>(m.diffuse[c]);
        material.shininess = static_cast<float>(m.shininess);
        model->addMaterial(material);
    }

    const size_t setIndex = model->groupSets.size();
    model->addGroupSet();
    bool badIndexLogged = false;
    const uint32_t materialCount = static_cast<uint32_t>(materials.size());
    for (const tinyobj::shape_t& shape : shapes) {
        model->groupSets[setIndex].addGroup(*model, shape.name);
        const size_t groupIndex = model->groups.size() - 1;
        const std::vector<tinyobj::index_t>& indices = shape.mesh.indices;
        const size_t faceCount = shape.mesh.num_face_vertices.size();
        size_t offset = 0;
        for (size_t f = 0; f < faceCount; ++f) {
            const size_t first = offset;
            // Advanced before any skip, so the next face still starts at its own first index:
            // faces of 3, 2 and 3 corners start at 0, 3 and 5.
            offset += shape.mesh.num_face_vertices[f];
            // Triangulation leaves three corners per face; anything else
            // (a degenerate face) is not drawn.
            if (shape.mesh.num_face_vertices[f] != 3 || offset > indices.size())
                continue;
            const int m = f < shape.mesh.material_ids.size() ? shape.mesh.material_ids[f] : -1;
            // One unsigned comparison refuses both ends: -1 becomes 4294967295, which is not below
            // materialCount.
            const bool validMaterial = static_cast<uint32_t>(m) < materialCount;
            // An index beyond the table is treated like a missing material.
            const bool doubleSided = validMaterial ? model->materials[static_cast<size_t>(m)].alphaMap : true;

            Corner corners[3];
            if (!readFace(attrib, &indices[first], corners)) {
                // Bad indices are logged once per decode, however many faces have them, and such a
                // face is dropped before its material is reported.
                if (!badIndexLogged) {
                    KLog::print("KModelHandlerObj::decode: face with an index out of range skipped in %s",
                                name.c_str());
                    badIndexLogged = true;
                }
                continue;
            }
            if (!validMaterial) {
                std::cerr << "Invalid material index: " << m << std::endl;
                KLog::print("Missing Material id for Mesh: %s", name.c_str());
            }

            const float* faceNormal = corners[0].normal;
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            // When the file has normals, the triangle itself is given a zero normal and the
            // direction is carried by its vertices.
            if (!attrib.normals.empty())
                faceNormal = zero;
            int32_t vertices[3];
            {
                KModelTriangle& t = model->groups[groupIndex].addTriangle(*model, faceNormal);
                t.material = m;
            }
            const size_t triangleIndex = model->triangles.size() - 1;
            for (int k = 0; k < 3; ++k)
                vertices[k] = model->addVertex(corners[k].position, corners[k].texCoord, corners[k].normal);
            // Fetched again by index, since the reference from addTriangle was confined to its
            // block and not held while vertices were added.
            KModelTriangle& t = model->triangles[triangleIndex];
            for (int k = 0; k < 3; ++k)
                t.vertex[k] = vertices[k];
            // The twin reuses the three vertex indices instead of adding vertices, and flip() runs
            // once they are in place. Faces without a valid material get a twin too.
            if (doubleSided) {
                const float back[3] = {-faceNormal[0], -faceNormal[1], -faceNormal[2]};
                KModelTriangle& b = model->groups[groupIndex].addTriangle(*model, back);
                for (int k = 0; k < 3; ++k)
                    b.vertex[k] = vertices[k];
                b.material = m;
                b.flip();
            }
        }
    }
    return true;
}
