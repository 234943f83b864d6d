/*
 * Builds up a mesh in flat tables whose entries refer to each other by index. Each add method
 * appends, and groups reach their triangles through indices into the model's shared table.
 */
#include "engine/render/model/KModel.h"

#include <utility>

#include "engine/system/KString.h"

void KModelTriangle::flip()
{
    std::swap(vertex[1], vertex[2]);
}

KModelTriangle& KModelGroup::addTriangle(KModel& model, const float faceNormal[3])
{
    // The index is taken before the triangle is appended, so it is the new one's position. Normals
    // grow in step: triangle 2 has its normal at floats 6 to 8.
    triangles.push_back(static_cast<int32_t>(model.triangles.size()));
    model.faceNormals.insert(model.faceNormals.end(), faceNormal, faceNormal + 3);
    model.triangles.emplace_back();
    return model.triangles.back();
}

KModelGroup& KModelGroupSet::addGroup(KModel& model, const std::string& name)
{
    const std::string lower = KString(name).toLower();
    const int32_t index = model.addGroup(lower);
    groups.push_back(index);
    nameToGroup[lower] = index;
    return model.groups[static_cast<size_t>(index)];
}

void KModel::reset()
{
    materials.clear();
    positions.clear();
    texCoords.clear();
    normals.clear();
    triangles.clear();
    faceNormals.clear();
    groups.clear();
    groupSets.clear();
}

void KModel::clear()
{
    // Swapping with a fresh model hands the old storage to the local, which frees it on return.
    KModel empty;
    std::swap(*this, empty);
}

int32_t KModel::addMaterial(const KModelMaterial& material)
{
    materials.push_back(material);
    return static_cast<int32_t>(materials.size() - 1);
}

int32_t KModel::addVertex(const float position[3], const float texCoord[2], const float normal[3])
{
    positions.insert(positions.end(), position, position + 3);
    texCoords.insert(texCoords.end(), texCoord, texCoord + 2);
    normals.insert(normals.end(), normal, normal + 3);
    // Three floats make a position, so 12 stored floats mean 4 vertices and a returned index of 3.
    return vertexCount() - 1;
}

int32_t KModel::addGroup(const std::string& name)
{
    KModelGroup group;
    group.name = KString(name).toLower();
    groups.push_back(std::move(group));
    return static_cast<int32_t>(groups.size() - 1);
}

KModelGroupSet& KModel::addGroupSet()
{
    groupSets.emplace_back();
    return groupSets.back();
}
