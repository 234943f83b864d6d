#pragma once

// A container, placed inside a 3D view, that holds a set of lights and lights
// the 3D meshes drawn below it. Lights come from a "Lights" child element
// ("AmbientLight", "DirectionalLight", "PointLight"); they are not display
// objects. Every frame the vertex and pixel lights are handed to the render
// device as named shader constants, with the light counts, and the built-in
// per-pixel (when any pixel light is counted) or per-vertex lighting program
// is pushed while the children draw. Static lights are baked into the meshes
// by the mesh lighter from copies taken on the update thread
// (CopyStaticLights). Point lights may be placed by a layout relative to the
// container. With "debug" every point light is drawn as a small sphere.
// Registered as "Lights3D".
//
// The shaders take at most four directional and two point lights per vertex
// and four of each per pixel: further lights still get names (index clamped
// to 4) but are not counted.
//
// Update thread only. The light handles are thread-safe counted handles
// shared with the light animation mutators (FindLight).

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/threads/KSharedRef.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/view3d/Light3D.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class KShaderProgram;

namespace OpalAnimation {

class Mesh3D;
class Mesh3DData;

class Lights3D : public DisplayObject {
public:
    using LightRef = KSharedRef<Light3DBase>;

    // Light counters of one frame, in the order the counts are sent.
    enum Counter : int { kVertDir, kVertPoint, kVertSpot, kPixDir, kPixPoint, kPixSpot, kCounterCount };
    using Counters = std::array<int, kCounterCount>;
    static constexpr int kBuiltInVertexLighting = 7;
    static constexpr int kBuiltInPixelLighting = 8;

    Lights3D();
    // Shares the lights (new handles to the same records) and the debug
    // flag; no meshes, programs or debug sphere of its own.
    Lights3D(const Lights3D& other);
    // Tells every registered mesh to drop this container.
    ~Lights3D() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // The state attributes, an empty "Lights" element, the children.
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Render(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "Lights3D"; }
    // The base layout, then the point lights' layouts.
    void EvaluateLayout(bool recursive) override;
    // Hands itself to the registered meshes; makes the lighting programs.
    void Init() override;

    // A new handle to the first light of that name (ASCII case ignored), or
    // an empty one.
    LightRef FindLight(const KString& lightName) const;
    // Handles to every static light, in list order.
    std::vector<LightRef> GetStaticLights() const;
    // Copies of every static light, in list order, for work off this thread.
    std::vector<Light3DBase> CopyStaticLights() const;
    // An ambient light in vertex or pixel mode.
    bool HasShaderAmbient() const;
    void RegisterMesh(Mesh3D* mesh) { meshes.insert(mesh); }
    void UnregisterMesh(Mesh3D* mesh) { meshes.erase(mesh); }
    const std::set<Mesh3D*>& GetMeshes() const { return meshes; }
    const std::vector<LightRef>& GetLightList() const { return lights; }
    bool IsDebug() const { return debug; }
    Mesh3DData* GetDebugSphere() const { return debug_sphere.get(); }
    KShaderProgram* GetVertexProgram() const { return vertex_program.get(); }
    KShaderProgram* GetPixelProgram() const { return pixel_program.get(); }

    // By the first letter: p 3, s 1, v 2 (either case), anything else 0.
    static int ParseLightMode(const KString& text);
    // Up to three numbers separated by commas or spaces; missing ones are 0.
    static Opal::Vector3 ParseVector3(const std::string& text);

    // Sets the shader constants of one light and moves its counter on;
    // nothing for a disabled light or one that is not a vertex or pixel light.
    void WriteLightConstants(Opal::Graphics* graphics, const Light3DBase& light, Counters& counters) const;
    // Clamps the counters to what the shaders take.
    static void ClampCounters(Counters& counters);

private:
    void ParseLights(const Opal::DOMNodeIterator& lightsElement);
    // Pushes the program the counts ask for; false when none was pushed.
    bool PushLightingShader(Opal::Graphics* graphics, const Counters& counters) const;
    void UpdateDebugSphere();
    void DrawDebug(Opal::Graphics* graphics);

    std::set<Mesh3D*> meshes;
    bool destroying = false;
    std::unique_ptr<KShaderProgram> vertex_program;
    std::unique_ptr<KShaderProgram> pixel_program;
    std::vector<LightRef> lights;
    bool debug = false;
    std::unique_ptr<Mesh3DData> debug_sphere;
};

// Documents create Lights3D by the name "Lights3D".
static const OpalAnimation::CDisplayObjectConcreteCreator<Lights3D> kLights3DCreator("Lights3D", 0);

}  // namespace OpalAnimation
