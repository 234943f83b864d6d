#pragma once

// Bakes the static lights of a light container into a mesh's vertex colours,
// off the update thread. A lighting is a chain of two tasks: the lighting on
// a background worker, then the hand-back on the main thread.
//
// Everything the worker reads is taken on the update thread when the
// lighting starts: new mesh data that shares the mesh's (read-only) model
// and has no geometry yet, and copies of the static lights. The worker
// touches no field of the mesh or of the container, and the mesh may change
// its lights, its data or die meanwhile:
// - the shared task state (running, cancelled, the mesh) outlives the mesh;
//   a mesh that goes clears the state's mesh, and its hand-back drops the
//   result;
// - a cancelled lighting (another container, or none) stops before the next
//   light and its result is dropped; the next update starts a new one;
// - data that arrived while the lighting ran is newer than the result: the
//   result is dropped and the new data is lit next (a hand-back never
//   replaces newer data, and one without data leaves the mesh's alone).
//
// Vertex colour: base = the material's diffuse colour; the sum over enabled
// static lights of colour x base x intensity x factor, factor 1 for ambient
// lights, N . L for directional lights (L = -direction) and N . D / (1 +
// constant + linear d + quadratic d^2) for point lights (D towards the
// light, d its distance from the vertex, in the coordinates of the built
// vertices); only positive dot products light. Each component is clamped
// to 0..1 and alpha is 1. Without static lights a vertex is black: the
// lighting shaders then add what they light.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/KBatchVertex.h"
#include "engine/render/model/KModelGeometryHooks.h"
#include "engine/system/CountedRef.h"
#include "sources/opal/Animation/view3d/Light3D.h"
#include "sources/opal/graphics/Mesh3DData.h"

namespace OpalAnimation {

class Mesh3D;

// Held jointly by a mesh and its lighting tasks.
struct Mesh3DLightingState {
    std::atomic<bool> running{false};
    std::atomic<bool> cancelled{false};
    // Update thread only: cleared by the mesh's destructor.
    Mesh3D* mesh = nullptr;
};

class Mesh3D_Lighter {
public:
    // Update thread: the data to build (none when the mesh has none yet),
    // the light copies, the state and the mesh's data generation.
    Mesh3D_Lighter(const Opal::CountedRef<Mesh3DData>& source, std::vector<Light3DBase> lights,
                   std::shared_ptr<Mesh3DLightingState> state, int generation);

    // Posts the lighting and its hand-back.
    static void Start(std::shared_ptr<Mesh3D_Lighter> lighter);

    // Worker: rebuilds the data with the lighting vertex step; nothing when
    // cancelled or without data.
    void Light();
    // Main thread: gives the result to the mesh, or drops it.
    void HandBack();

    const Opal::CountedRef<Mesh3DData>& GetData() const { return m_data; }
    bool IsCancelled() const { return m_state->cancelled.load(std::memory_order_acquire); }

    // One vertex's colour from its base colour, normal and position (the
    // vertex's x, y, z); stops early, leaving the vertex unchanged, when
    // `cancelled` becomes true.
    static void ComputeVertexColour(KBatchVertex& out, const Opal::Color& base, const float normal[3],
                                    const std::vector<Light3DBase>& lights,
                                    const std::atomic<bool>* cancelled = nullptr);

    // Runs on the worker before a lighting builds; tests hold a lighting
    // mid-way with it. Set it while no lighting runs.
    static void SetBeforeLightHook(std::function<void()> hook);

    // The vertex step of a lighting: the plain step, then the lit colour.
    class Mesh3D_Lighter_VertexShader : public KModelShader {
    public:
        explicit Mesh3D_Lighter_VertexShader(const Mesh3D_Lighter* lighter) : m_lighter(lighter) {}
        void Shade(KBatchVertex& out, const float position[3], const float texCoord[2], const float normal[3],
                   const KModelMaterial& material) override;

    private:
        const Mesh3D_Lighter* m_lighter;
    };

private:
    Opal::CountedRef<Mesh3DData> m_data;
    std::vector<Light3DBase> m_lights;
    std::shared_ptr<Mesh3DLightingState> m_state;
    int m_generation;
};

}  // namespace OpalAnimation
