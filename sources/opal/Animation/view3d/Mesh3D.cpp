/*
 * Loads a model through the library's work queue, draws it, and has static lights baked into it in
 * the background. ParseDOM settles paths and scale before queuing the load, whose result arrives
 * later through SetMesh, if the mesh still exists. New data or a new light container only sets
 * relight_needed; OnUpdate then starts one lighting at a time with copies of the lights, and its
 * result comes back through TakeLitData. The generation number shows whether the data has changed
 * since, and the shared lighting state tells background work whether it is cancelled or the mesh
 * is gone.
 */
#include "sources/opal/Animation/view3d/Mesh3D.h"

#include "engine/files/FileUtils.h"
#include "engine/render/model/KMaterialFileReader.h"
#include "engine/render/model/Load3DMesh_WorkItem.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/view3d/Lights3D.h"
#include "sources/opal/Animation/view3d/Mesh3D_Lighter.h"
#include "sources/opal/Threads/LoaderGlobals.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/LoadWorkItems.h"
#include "sources/opal/library/store/SharedImageRepository.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCaseAscii(name.c_str(), expected) == 0;
}

bool Exists(const KString& path)
{
    // An empty path counts as missing without asking the loader.
    return !path.empty() && Opal::ResourceLoader::FileExists(path.c_str()) != 0;
}

// What the loader's work item sees of the mesh: the scale, copied when the
// load is queued (the worker reads it), and a weak reference through which
// the finished data reaches the mesh only while it exists.
struct Mesh3DLoadTarget {
    float scale = 1.0f;
    DisplayObject::WeakRef mesh;

    float GetModelScale() const { return scale; }
    void SetMesh(const Opal::CountedRef<Mesh3DData>& data)
    {
        // The locked pointer keeps the mesh alive for the length of the call; if it is already
        // gone, the loaded data is simply not delivered.
        if (const std::shared_ptr<DisplayObject> alive = mesh.lock())
            static_cast<Mesh3D*>(alive.get())->SetMesh(data);
    }
};

// Constructed before the work item so that the item can point at it.
struct Mesh3DLoadTargetHolder {
    Mesh3DLoadTarget target;
};

// Base classes are built in the order listed and destroyed in reverse, so the target exists before
// the work item receives its address and outlives it. Swapping the two bases would break that.
class Mesh3DLoadItem : private Mesh3DLoadTargetHolder, public Load3DMeshWorkItem<Mesh3DLoadTarget, Mesh3DData> {
public:
    Mesh3DLoadItem(const char* modelPath, float scale, DisplayObject::WeakRef mesh)
        : Mesh3DLoadTargetHolder{{scale, std::move(mesh)}},
          Load3DMeshWorkItem<Mesh3DLoadTarget, Mesh3DData>(modelPath, &target)
    {}
};

}  // namespace

Mesh3D::Mesh3D() : lighting(std::make_shared<Mesh3DLightingState>())
{
    AddTypeName("Mesh3D");
    lighting->mesh = this;
}

// The copy gets a lighting state of its own, so cancelling or destroying one mesh does not touch
// the other's lighting. It starts outside any light container and joins one when it is added to a
// parent.
Mesh3D::Mesh3D(const Mesh3D& other)
    : DisplayObject(other),
      KModelMaterialLookup(other),
      model_scale(other.model_scale),
      shape(other.shape),
      path(other.path),
      material_path(other.material_path),
      mesh_data(other.mesh_data),
      textures(other.textures),
      library(other.library),
      static_geometry(other.static_geometry),
      cache(other.cache),
      lighting(std::make_shared<Mesh3DLightingState>())
{
    lighting->mesh = this;
}

Mesh3D::~Mesh3D()
{
    // Raises the cancel flag exactly when a lighting is running. The state object is shared and
    // may outlive the mesh, which is why its back pointer is cleared next.
    lighting->cancelled.store(lighting->running.load());
    lighting->mesh = nullptr;
    // Takes this mesh out of the container's set, which would otherwise keep a dangling pointer.
    LeaveLights();
    relight_needed = false;
    library = nullptr;
    textures.clear();
    mesh_data.Reset();
}

bool Mesh3D::IsLightingRunning() const
{
    return lighting->running.load();
}

// ---- documents

bool Mesh3D::ResolveModelPath(const KString& value)
{
    // The path is tried as given first, then with the extension: "ship" finds a file "ship" before
    // "ship.obj". If neither exists the path is emptied and false keeps ParseDOM from queuing a
    // load.
    const KString resolved = library != nullptr ? library->ResolvePath(value) : value;
    if (Exists(resolved)) {
        path = resolved;
    } else if (Exists(resolved + ".obj")) {
        path = resolved + ".obj";
    } else {
        Opal::LogPrintf("OPAL::3DMesh::Can not find specified file: %s", value.c_str());
        path.clear();
        return false;
    }
    return true;
}

void Mesh3D::ResolveMaterialPath(const KString& value)
{
    // On failure the material path is emptied, even if it held the default derived from the model,
    // and LoadTextures then has nothing to read.
    const KString resolved = library != nullptr ? library->ResolvePath(value) : value;
    if (Exists(resolved)) {
        material_path = resolved;
    } else if (Exists(resolved + ".mtl")) {
        material_path = resolved + ".mtl";
    } else {
        Opal::LogPrintf("OPAL::3DMesh::Can not find specified file: %s", value.c_str());
        material_path.clear();
    }
}

void Mesh3D::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* objectLibrary)
{
    // Has to run first, because the "scale" branch below takes its value from the state this call
    // has read.
    DisplayObject::ParseDOM(node, objectLibrary);
    library = objectLibrary;
    if (!node.IsValid())
        return;
    bool load = false;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString name = a.GetName();
        if (NameIs(name, "path")) {
            load = ResolveModelPath(a.GetValue());
            // A "material" read later still replaces (or clears) it.
            if (load && material_path.empty())
                material_path = Opal::GetFileDir(path, true) + Opal::GetFileName(path, true) + ".mtl";
        } else if (NameIs(name, "scale")) {
            // The state parser read it as the object's scale; it scales the
            // model instead.
            model_scale = GetScaleX();
            SetScaleX(1.0f);
            SetScaleY(1.0f);
        } else if (NameIs(name, "shape")) {
            shape = a.GetValue();
        } else if (NameIs(name, "static")) {
            static_geometry = a.AsBool(static_geometry);
        } else if (NameIs(name, "cache")) {
            cache = a.AsBool(cache);
        } else if (NameIs(name, "material")) {
            ResolveMaterialPath(a.GetValue());
        }
    }
    // Queued once every attribute is read, so that the load sees the final
    // path and model scale.
    if (load)
        QueueLoad();
    LoadTextures();
}

void Mesh3D::QueueLoad()
{
    // Only an Opal::Library can take work items. The cast gives null for another kind of library
    // and for no library at all, and both end in the log line.
    auto* store = dynamic_cast<Opal::Library*>(library);
    if (store == nullptr) {
        Opal::LogPrintf("OPAL::3DMesh::no resource library to load %s", path.c_str());
        return;
    }
    if (OpalThreads::IsAppShuttingDown())
        return;
    // The scale is passed by value, so a later change to the mesh does not reach a load already
    // queued.
    store->AddWorkItem(new Mesh3DLoadItem(path.c_str(), model_scale, GetWeakRef()));
}

void Mesh3D::LoadTextures()
{
    if (!Exists(material_path))
        return;
    auto* store = dynamic_cast<Opal::Library*>(library);
    Opal::SharedImageRepository* repository = Opal::GetSharedImageRepository();
    const KString folder = Opal::GetFileDir(material_path, true);
    for (const std::string& name : MeshLoader::GetMaterialTextures(material_path.c_str())) {
        if (name.empty())
            continue;
        Opal::SharedItem<Opal::Image> image;
        // An image the library already holds under this name is reused. Otherwise the shared
        // repository supplies one by its full path, and only the request that created it queues
        // the load, so meshes sharing a texture do not load it twice.
        if (store != nullptr && store->HasImage(name.c_str())) {
            image = store->GetImage(name.c_str());
        } else if (repository != nullptr && store != nullptr) {
            bool created = false;
            image = repository->GetSharedImage(folder + name.c_str(), KString(), &created);
            if (created && !OpalThreads::IsAppShuttingDown())
                store->AddWorkItem(new Opal::LoadImage_WorkItem(image));
            // Entered in the library at once, before the picture is loaded, so that the next mesh
            // asking for this name takes the branch above.
            store->SetImage(name.c_str(), image);
        }
        textures[name] = image;
    }
}

void Mesh3D::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("Mesh3D");
    DisplayObjectState::WriteDOM(writer, nameKey);
    if (!path.empty())
        writer->WriteAttribute("path", path);
    // Only values that differ from the defaults are written. The scale is the model's, since
    // parsing set the object's own scale back to 1.
    if (model_scale != 1.0f)
        writer->WriteAttribute("scale", model_scale);
    if (!shape.empty())
        writer->WriteAttribute("shape", shape);
    WriteChildrenDOM(writer);
    writer->StopElement();
}

// ---- data, textures, drawing

void Mesh3D::SetMesh(const Opal::CountedRef<Mesh3DData>& data)
{
    mesh_data = data;
    // Moves the generation on even when the data is null, so the result of a lighting started
    // earlier no longer matches.
    ++data_generation;
    if (mesh_data) {
        mesh_data->SetStatic(static_geometry);
        mesh_data->SetCache(cache);
    }
    // New data is unlit: light it at the next update.
    if (lights != nullptr)
        relight_needed = true;
}

void Mesh3D::TakeLitData(const Opal::CountedRef<Mesh3DData>& data, int generation)
{
    // Data that arrived while the lighting ran is newer than the result.
    if (generation != data_generation || !data)
        return;
    SetMeshData(data);
}

void Mesh3D::SetMeshData(const Opal::CountedRef<Mesh3DData>& data)
{
    // Needs data that is not null, which TakeLitData has checked. Unlike SetMesh it leaves
    // relight_needed alone: lit data asking for a new lighting would start one after another
    // without end.
    mesh_data = data;
    ++data_generation;
    mesh_data->SetStatic(static_geometry);
    mesh_data->SetCache(cache);
}

KGraphic* Mesh3D::GetTexture(const std::string& textureName)
{
    auto found = textures.find(textureName);
    if (found == textures.end()) {
        // The name is entered before the library is asked, so a name without an image is
        // remembered too and not looked up again on the next draw.
        found = textures.emplace(textureName, Opal::SharedItem<Opal::Image>()).first;
        if (library != nullptr && !textureName.empty())
            found->second = library->GetImage(textureName.c_str());
    }
    Opal::Image* image = found->second.Get();
    return image != nullptr ? image->GetKGraphic() : nullptr;
}

void Mesh3D::Draw(Opal::Graphics* graphics)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "3D meshes draw on the update thread only");
    if (graphics == nullptr || !mesh_data)
        return;
    graphics->SetNormalMatrix(GetLocalTransform().matrix);
    // The options carry the mesh itself, whose GetTexture turns the model's texture names into
    // pictures.
    const Mesh3DDrawOptions options{this};
    graphics->DrawMesh(mesh_data.Get(), 0, &options);
}

// ---- lights

void Mesh3D::SetLights(Lights3D* container)
{
    // Setting the same container again lets a running lighting go on, but still asks for another
    // one after it.
    if (container != lights && lighting->running.load())
        lighting->cancelled.store(true);
    lights = container;
    relight_needed = container != nullptr;
}

void Mesh3D::LeaveLights()
{
    // Unregisters while the pointer is still set; clearing it first would leave the mesh in the
    // container's set.
    if (lights != nullptr)
        lights->UnregisterMesh(this);
    lights = nullptr;
}

void Mesh3D::OnAddedToParent()
{
    LeaveLights();
    // Walks upwards and stops at the first light container, so with nested containers the nearest
    // one lights the mesh.
    for (DisplayObject* p = GetParent(); p != nullptr; p = p->GetParent()) {
        if (auto* container = dynamic_cast<Lights3D*>(p); container != nullptr && p->IsA("Lights3D")) {
            container->RegisterMesh(this);
            SetLights(container);
            return;
        }
    }
    SetLights(nullptr);
}

void Mesh3D::OnRemovedFromParent()
{
    LeaveLights();
    SetLights(nullptr);
}

void Mesh3D::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "3D meshes update on the update thread only");
    DisplayObject::OnUpdate(dt);
    // A request made during a running lighting is not lost: relight_needed stays set and a later
    // update picks it up.
    if (lighting->running.load() || !relight_needed || lights == nullptr)
        return;
    // The cancel flag may be cleared only here, where no lighting is running; clearing it earlier
    // could revive one that was cancelled.
    lighting->cancelled.store(false);
    lighting->running.store(true);
    relight_needed = false;
    // The generation travels with the task. If it starts at 3 and SetMesh brings new data
    // meanwhile, the mesh stands at 4, the result marked 3 is dropped, and the request made by
    // SetMesh starts a new lighting.
    Mesh3D_Lighter::Start(
        std::make_shared<Mesh3D_Lighter>(mesh_data, lights->CopyStaticLights(), lighting, data_generation));
}

}  // namespace OpalAnimation
