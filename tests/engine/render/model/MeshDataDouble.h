/*
 * Lets the loading work item run without a real display object. MeshDataDouble reads an OBJ file
 * into a model through the real handler and records the geometry request, and MeshObjectDouble
 * supplies the scale and receives the shared result.
 */
#pragma once

// Stand-ins for the mesh display object and its shared mesh data, as the
// mesh loader sees them.

#include <memory>

#include "engine/files/KResource.h"
#include "engine/render/model/KModel.h"
#include "engine/render/model/KModelHandler.h"
#include "engine/system/CountedRef.h"
#include "engine/system/KString.h"
#include "engine/files/FileUtils.h"

struct MeshDataDouble {
    bool LoadFile(const char* path)
    {
        unsigned char* bytes = nullptr;
        std::size_t size = 0;
        if (!KResource::loadFile(path, &bytes, &size))
            return false;
        // Takes ownership before the extension check, so the buffer is freed on every return
        // below.
        std::unique_ptr<unsigned char[]> owned(bytes);
        if (KString::compareNoCaseAscii(Opal::GetFileExt(path).c_str(), "obj") != 0)
            return false;
        // Created only after a successful read, so a new object whose file is missing still has no
        // model.
        if (!model)
            model = std::make_unique<KModel>();
        return handler.decode(path, bytes, size, model.get());
    }
    KModel* GetModel() { return model.get(); }
    void BuildGeometry(void*, void*, void*, int level)
    {
        builtLevel = level;
        builtVertexCount = model ? model->vertexCount() : -1;
    }

    KModelHandlerObj handler;
    std::unique_ptr<KModel> model;
    int builtLevel = 0;
    // Stays -1 when nothing was built or when building ran without a model.
    int builtVertexCount = -1;
};

struct MeshObjectDouble {
    float GetModelScale() const { return scale; }
    void SetMesh(const Opal::CountedRef<MeshDataDouble>& data) { mesh = data; }

    float scale = 1.0f;
    Opal::CountedRef<MeshDataDouble> mesh;
};
