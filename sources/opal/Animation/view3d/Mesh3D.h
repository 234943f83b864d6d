#pragma once

// The display object that draws a 3D model (an OBJ file with its MTL
// material file) inside a 3D view, lit by the light container above it when
// there is one. The model is read and turned into drawable mesh data on the
// library's loader; until it arrives nothing is drawn. Registered as
// "Mesh3D".
//
// Document: "path" (the model; without extension ".obj" is tried), "scale"
// (scales the model's positions; the object's own scale stays 1), "shape"
// (kept), "static" (draw from device buffers, default on), "cache" (keep the
// vertex arrays once the device holds them, default off) and "material"
// (the MTL file; by default the model's name with ".mtl"). The material
// file's diffuse textures are looked up in the library, or loaded into the
// shared image repository and entered in the library.
//
// Lighting: below a light container the mesh's static lights are baked into
// its vertex colours off the main thread (Mesh3D_Lighter.h): asked for when
// the container is set and when new data arrives, started by the next
// update, handed back on the main thread.
//
// Update thread only, like the rest of the tree.

#include <map>
#include <memory>
#include <string>

#include "engine/render/model/KModelGeometryHooks.h"
#include "engine/system/CountedRef.h"
#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/graphics/Mesh3DData.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class Image;
}  // namespace Opal

namespace OpalAnimation {

class Lights3D;
struct Mesh3DLightingState;

class Mesh3D : public DisplayObject, public KModelMaterialLookup {
public:
    Mesh3D();
    // Shares the mesh data; copies scale, shape, paths, textures, library and
    // flags. The copy has no light container and no lighting running.
    Mesh3D(const Mesh3D& other);
    // Cancels a running lighting and leaves the light container.
    ~Mesh3D() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    // The mesh data through the drawing context, the local transform as the
    // model matrix of 3D drawing.
    void Draw(Opal::Graphics* graphics) override;
    // Starts a static lighting when one is needed.
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "Mesh3D"; }
    void OnAddedToParent() override;
    void OnRemovedFromParent() override;

    // Takes the data (one more count) and copies the mesh's static and cache
    // flags into it; asks for a new lighting when there is a light container.
    void SetMesh(const Opal::CountedRef<Mesh3DData>& data);
    // The light container's hook: another container (or none) cancels a
    // running lighting; a container asks for a lighting.
    void SetLights(Lights3D* container);
    // KModelMaterialLookup: the cached image of the texture name, else the
    // library's (cached then); its picture, or none.
    KGraphic* GetTexture(const std::string& textureName) override;

    float GetModelScale() const { return model_scale; }
    const KString& GetPath() const { return path; }
    const KString& GetMaterialPath() const { return material_path; }
    const KString& GetShape() const { return shape; }
    const Opal::CountedRef<Mesh3DData>& GetMeshData() const { return mesh_data; }
    Lights3D* GetLights() const { return lights; }
    bool IsRelightNeeded() const { return relight_needed; }
    bool IsLightingRunning() const;
    // The state the lighting tasks share; it outlives the mesh while a
    // lighting runs.
    const std::shared_ptr<Mesh3DLightingState>& GetLightingState() const { return lighting; }
    bool IsStatic() const { return static_geometry; }
    bool IsCache() const { return cache; }

private:
    // "path": resolved; ".obj" appended when only that exists; false (after
    // the log line) when neither exists.
    bool ResolveModelPath(const KString& value);
    // "material": resolved; ".mtl" appended when only that exists.
    void ResolveMaterialPath(const KString& value);
    // Queues the model's load on the library's loader.
    void QueueLoad();
    // The material file's diffuse textures into the texture map.
    void LoadTextures();
    void LeaveLights();
    // The hand-back of a lighting (main thread): the lit data replaces the
    // mesh's unless newer data arrived since the lighting started.
    friend class Mesh3D_Lighter;
    void TakeLitData(const Opal::CountedRef<Mesh3DData>& data, int generation);
    void SetMeshData(const Opal::CountedRef<Mesh3DData>& data);

    float model_scale = 1.0f;
    KString shape;
    KString path;
    KString material_path;
    bool relight_needed = false;
    Lights3D* lights = nullptr;
    Opal::CountedRef<Mesh3DData> mesh_data;
    // Counts every change of mesh_data.
    int data_generation = 0;
    std::map<std::string, Opal::SharedItem<Opal::Image>> textures;
    Opal::ObjectLibrary* library = nullptr;
    bool static_geometry = true;
    bool cache = false;
    // Shared with the lighting tasks, so a hand-back that outlives the mesh
    // finds it gone instead of touching freed memory.
    std::shared_ptr<Mesh3DLightingState> lighting;
};

// Documents create Mesh3D by the name "Mesh3D".
static const OpalAnimation::CDisplayObjectConcreteCreator<Mesh3D> kMesh3DCreator("Mesh3D", 0);

}  // namespace OpalAnimation
