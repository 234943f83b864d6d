/*
 * Lights mesh vertices on a worker and returns the result to the mesh on the main thread. Start
 * wraps a lighter in two chained tasks: Light rebuilds the private copy of the mesh data through
 * the vertex shader, which calls ComputeVertexColour, and HandBack offers that copy to the mesh.
 * The shared state links both sides: the cancel flag is polled while colours are computed, and
 * both flags are reset at hand-back or when the chain is discarded.
 */
#include "sources/opal/Animation/view3d/Mesh3D_Lighter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/system/VeltraAssert.h"
#include "engine/threads/RunnableTask.h"
#include "engine/threads/TaskQueues.h"
#include "sources/opal/Animation/view3d/Mesh3D.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

namespace {

std::function<void()>& BeforeLightHook()
{
    static std::function<void()> hook;
    return hook;
}

Opal::Color Scaled(const Opal::Color& c, float s)
{
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}

void Accumulate(Opal::Color& sum, const Opal::Color& c)
{
    sum.r += c.r;
    sum.g += c.g;
    sum.b += c.b;
    sum.a += c.a;
}

// N . L of a normal and a direction made unit (a zero one stays zero).
float Facing(const Opal::Vector3& normal, Opal::Vector3 towardsLight)
{
    // The by-value parameter lets this normalise a copy. The normal is used at the length it has,
    // so one of length 2 facing the light yields 2, not 1.
    towardsLight.Normalize();
    return normal.Dot(towardsLight);
}

}  // namespace

Mesh3D_Lighter::Mesh3D_Lighter(const Opal::CountedRef<Mesh3DData>& source, std::vector<Light3DBase> lights,
                               std::shared_ptr<Mesh3DLightingState> state, int generation)
    : m_lights(std::move(lights)), m_state(std::move(state)), m_generation(generation)
{
    // The clone's owner lets go with release() and m_data takes over. A null source leaves m_data
    // empty: Light then builds nothing, and HandBack just resets the flags.
    if (source)
        (void)m_data.Adopt(source->CloneModelOnly().release());
}

void Mesh3D_Lighter::SetBeforeLightHook(std::function<void()> hook)
{
    BeforeLightHook() = std::move(hook);
}

void Mesh3D_Lighter::Start(std::shared_ptr<Mesh3D_Lighter> lighter)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a lighting starts on the update thread only");
    auto* work = Opal::MakeTask(
        [lighter]() {
            // The hook runs before Light tests for cancellation, so a cancel made while the hook
            // blocks still prevents the build.
            if (BeforeLightHook())
                BeforeLightHook()();
            lighter->Light();
            return lighter;
        },
        Opal::RunnableTaskBase::kBackground);
    auto* handBack = Opal::MakeContinuation(
        work, [](const std::shared_ptr<Mesh3D_Lighter>& done) { done->HandBack(); },
        Opal::RunnableTaskBase::kMainThread);
    // A queue that discards the chain (stopped, or not accepting) leaves the
    // mesh idle rather than waiting for a hand-back that never comes.
    const auto idle = [state = lighter->m_state] {
        // The lambda holds the state rather than the lighter. The cancel flag is cleared first, so
        // whoever sees running as false does not meet a stale cancel.
        state->cancelled.store(false);
        state->running.store(false);
    };
    work->SetCancelCallback(idle);
    handBack->SetCancelCallback(idle);
    KSystem::postBackgroundTask(work);
}

void Mesh3D_Lighter::Light()
{
    if (!m_data || IsCancelled())
        return;
    // A cancel during the build does not stop it here; vertices shaded afterwards keep the plain
    // step's colour. HandBack drops such a half-lit result.
    Mesh3D_Lighter_VertexShader shader(this);
    m_data->BuildGeometry(nullptr, nullptr, &shader, 1);
}

void Mesh3D_Lighter::HandBack()
{
    VELTRA_ASSERT(KSystem::isMainThread() && Opal::MayTouchTrees(),
                  "a lighting is handed back on the main thread only");
    // Reading and clearing are one atomic step. Both flags are reset before the mesh is called, so
    // TakeLitData already finds the state idle.
    const bool cancelled = m_state->cancelled.exchange(false, std::memory_order_acq_rel);
    m_state->running.store(false, std::memory_order_release);
    if (!cancelled && m_state->mesh != nullptr && m_data)
        m_state->mesh->TakeLitData(m_data, m_generation);
    // Released here, on the main thread, so that data the mesh has let go
    // meanwhile (and its device buffers) is never freed on a worker.
    m_data.Reset();
}

void Mesh3D_Lighter::ComputeVertexColour(KBatchVertex& out, const Opal::Color& base, const float normal[3],
                                         const std::vector<Light3DBase>& lights, const std::atomic<bool>* cancelled)
{
    const Opal::Color material(base.r, base.g, base.b, 1.0f);
    Opal::Color sum(0.0f, 0.0f, 0.0f, 1.0f);
    const Opal::Vector3 n(normal[0], normal[1], normal[2]);
    const Opal::Vector3 p(out.x, out.y, out.z);
    for (const Light3DBase& light : lights) {
        // Returning here is harmless to the vertex because out is written after the loop, from the
        // finished sum.
        if (cancelled != nullptr && cancelled->load(std::memory_order_acquire))
            return;
        if (!light.enabled)
            continue;
        const Opal::Color lit = light.color * material;
        switch (light.type) {
        case Light3DBase::kAmbient: Accumulate(sum, Scaled(lit, light.intensity)); break;
        case Light3DBase::kDirectional: {
            // The stored direction points away from the light. With direction (0, 0, -1) and
            // normal (0, 0, 1), d is 1.
            const float d = Facing(n, light.direction * -1.0f);
            if (d > 0.0f)
                Accumulate(sum, Scaled(lit, light.intensity * d));
            break;
        }
        case Light3DBase::kPoint: {
            const Opal::Vector3 towards = light.position - p;
            // Taken from the unnormalised vector, as falloff needs the true distance. A light
            // exactly on the vertex gives a zero vector, so d is 0 and it adds nothing.
            const float distance = towards.Length();
            const float d = Facing(n, towards);
            if (d > 0.0f) {
                const Opal::Vector3& a = light.attenuation;
                // With intensity 2, d 0.5, distance 2 and attenuation (0, 0.5, 0), falloff is 1 +
                // 0 + 1 + 0 = 2, and the light adds 2 * 0.5 / 2 = 0.5 of its colour.
                const float falloff = 1.0f + a.x + a.y * distance + a.z * distance * distance;
                // Attenuations that cancel the constant 1 would divide by 0.
                if (falloff > 0.0f)
                    Accumulate(sum, Scaled(lit, light.intensity * d / falloff));
            }
            break;
        }
        default: break;
        }
    }
    // Clamping waits for the whole sum, so lights adding 0.7 and 0.6 saturate at 1.
    sum.Clamp();
    out.r = sum.r;
    out.g = sum.g;
    out.b = sum.b;
    out.a = 1.0f;
}

void Mesh3D_Lighter::Mesh3D_Lighter_VertexShader::Shade(KBatchVertex& out, const float position[3],
                                                        const float texCoord[2], const float normal[3],
                                                        const KModelMaterial& material)
{
    // Must come first: the colour computation reads the position from out and then overwrites the
    // colour.
    KModelShader::Shade(out, position, texCoord, normal, material);
    if (m_lighter == nullptr)
        return;
    const Opal::Color base(material.diffuse[0], material.diffuse[1], material.diffuse[2], 1.0f);
    ComputeVertexColour(out, base, normal, m_lighter->m_lights, &m_lighter->m_state->cancelled);
}

}  // namespace OpalAnimation
