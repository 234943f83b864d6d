// Static lighting of meshes: the vertex colour formula, and lightings that
// run on the task queues while the mesh changes its lights, gets new data
// or goes away. Also run under ThreadSanitizer (Mesh3DLighting*).

#include "sources/opal/Animation/view3d/Mesh3D_Lighter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/threads/TaskQueues.h"
#include "sources/opal/Animation/view3d/Lights3D.h"
#include "sources/opal/Animation/view3d/Mesh3D.h"
#include "sources/opal/library/store/Library.h"
#include "tests/sources/opal/Animation/view3d/View3DFixture.h"
#include "tests/support/wait/StateWait.h"

using OpalAnimation::Light3DBase;
using OpalAnimation::Lights3D;
using OpalAnimation::Mesh3D;
using OpalAnimation::Mesh3D_Lighter;
using OpalAnimation::Mesh3DData;

namespace {

// Checks vertex lighting at two levels. The colour formula is first called directly on single
// vertices with hand-worked results. The fixture tests then read a scene, load it and call Update,
// which posts a lighting to a worker; its outcome reaches the mesh only while the test thread
// pumps the main-thread queue. To change the mesh at a known moment, a test installs the hook
// before Update, waits until the worker stands at the gate, makes its change and opens the gate.
// Data pointers and the red of vertex 0 then show whether the result was taken or dropped.
const std::string kFixtures = VELTRA_FIXTURES "/mesh3d/";

// The one vector fills both direction and position, so a case gives whichever its light type
// reads. The colour keeps its default unless the case sets it.
Light3DBase MakeLight(int type, Opal::Vector3 vector = {}, Opal::Vector3 attenuation = {}, float intensity = 1.0f)
{
    Light3DBase light;
    light.type = type;
    light.intensity = intensity;
    light.direction = vector;
    light.position = vector;
    light.attenuation = attenuation;
    return light;
}

TEST(Mesh3DLighterColour, SumsTheStaticLightsAtAVertex)
{
    // Cosine of 45 degrees, about 0.707. The direction (0, -1, 1) has length 1.414, so the
    // expected 0.5 x 0.707 = 0.354 holds only if it is normalised; used raw, its dot product would
    // be 1 and the result 0.5.
    const float s = std::sqrt(0.5f);
    Light3DBase disabled = MakeLight(Light3DBase::kAmbient);
    disabled.enabled = false;
    Light3DBase red = MakeLight(Light3DBase::kAmbient, {}, {}, 0.5f);
    red.color = Opal::Color(1.0f, 0.0f, 0.0f, 1.0f);
    // Attenuation divides by 1 + x + y * distance: with (0, 1, 0) at distance 10 that is 11, hence
    // 0.5 / 11. With (-1, 0, 0) the divisor is 0, and the light must then add nothing instead of
    // an infinite value. The clamped case would reach 0.5 x 3 = 1.5 and is held at 1.
    const struct {
        const char* name;
        std::vector<Light3DBase> lights;
        float r, g;
    } cases[] = {
        {"no static lights: black", {}, 0.0f, 0.0f},
        // The normal faces -z; the first light shines along (0, -1, 1), 45
        // degrees off the normal, the second across it.
        {"directional at 45 and 90 degrees",
         {MakeLight(Light3DBase::kDirectional, {0.0f, -1.0f, 1.0f}), MakeLight(Light3DBase::kDirectional, {1, 0, 0})},
         0.5f * s,
         0.5f * s},
        {"directional from behind", {MakeLight(Light3DBase::kDirectional, {0.0f, 0.0f, -1.0f})}, 0.0f, 0.0f},
        {"point without attenuation, near", {MakeLight(Light3DBase::kPoint, {0, 0, -10})}, 0.5f, 0.5f},
        {"point without attenuation, far", {MakeLight(Light3DBase::kPoint, {0, 0, -1000})}, 0.5f, 0.5f},
        {"point with linear attenuation",
         {MakeLight(Light3DBase::kPoint, {0, 0, -10}, {0, 1, 0})},
         0.5f / 11,
         0.5f / 11},
        {"point cancelling the constant", {MakeLight(Light3DBase::kPoint, {0, 0, -10}, {-1, 0, 0})}, 0.0f, 0.0f},
        {"coloured ambient", {red}, 0.25f, 0.0f},
        {"disabled", {disabled}, 0.0f, 0.0f},
        {"clamped", {MakeLight(0, {}, {}, 3.0f)}, 1.0f, 1.0f},
        {"unknown type", {MakeLight(Light3DBase::kTypeNone)}, 0.0f, 0.0f},
    };
    const float normal[3] = {0.0f, 0.0f, -1.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KBatchVertex v;
        // Neither this alpha nor the material's 0.2 may survive: a lit vertex always comes out
        // opaque.
        v.a = 0.3f;
        Mesh3D_Lighter::ComputeVertexColour(v, Opal::Color(0.5f, 0.5f, 0.5f, 0.2f), normal, c.lights);
        EXPECT_NEAR(v.r, c.r, 1e-5f);
        EXPECT_NEAR(v.g, c.g, 1e-5f);
        EXPECT_FLOAT_EQ(v.a, 1.0f);
    }
}

TEST(Mesh3DLighterColour, CancelledLightingLeavesTheVertex)
{
    const std::atomic<bool> cancelled{true};
    KBatchVertex v;
    // Differs from both black and the 1.0 that the white ambient light would give, so a partial
    // write shows up as well as a full one.
    v.r = 0.7f;
    const float normal[3] = {0.0f, 0.0f, -1.0f};
    Mesh3D_Lighter::ComputeVertexColour(v, Opal::Color(1.0f, 1.0f, 1.0f, 1.0f), normal,
                                        {MakeLight(Light3DBase::kAmbient)}, &cancelled);
    EXPECT_FLOAT_EQ(v.r, 0.7f);
}

// Holds a lighting on its worker until opened.
class Gate {
public:
    ~Gate() { Open(); }
    // Both conditions share one condition variable, hence notify_all. Waiting releases the mutex,
    // which lets WaitEntered and Open get in while the worker is held.
    void Enter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // Gives false after the time limit, so a lighting that never starts fails the test instead of
    // hanging it. A worker that entered before this call is seen at once, as the flag stays set.
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, testsupport::kStateWait, [this] { return m_entered; });
    }
    // The gate never closes again. A second lighting in the same test still runs the hook but
    // passes straight through.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

class Mesh3DLighting : public view3dtest::View3DFixture {
protected:
    void SetUp() override
    {
        KSystem::resetMainThreadTaskPump();
        KSystem::startTaskQueues();
        KSystem::setMainThread();
    }
    void TearDown() override
    {
        // A test that left early at a failed ASSERT may still have a worker waiting in Enter, so
        // it is released before the queues are finished.
        gate.Open();
        KSystem::finishTaskQueues();
        KSystem::resetMainThreadTaskPump();
        // The hook captures this fixture and must not outlive it.
        Mesh3D_Lighter::SetBeforeLightHook(nullptr);
    }

    // A light container with one ambient light of that intensity and a
    // loaded cube below it.
    std::unique_ptr<Lights3D> Scene(float intensity)
    {
        auto lights =
            Read<Lights3D>("<Lights3D><Lights><AmbientLight intensity='" + std::to_string(intensity) +
                               "'/></Lights><Mesh3D name='cube' path='" + kFixtures + "cube.obj'/></Lights3D>",
                           &store);
        // Reading only queues the model's load; this runs it to the end, so the cube has its data
        // on return.
        store.Load(true);
        return lights;
    }
    static Mesh3D* CubeOf(Lights3D& lights) { return dynamic_cast<Mesh3D*>(lights.FindChild("cube")); }

    // Pumps the main-thread queue until the condition holds (the state wait at most).
    static bool PumpUntil(const std::function<bool()>& done)
    {
        // The condition is tested before the deadline and before any pumping, so one that already
        // holds returns true without running a task.
        const auto deadline = testsupport::StateDeadline();
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            KSystem::pumpMainThreadTasks();
            std::this_thread::yield();
        }
        return true;
    }
    // Says only that the lighting is over, not that its result was used: a cancelled one finishes
    // too.
    static bool Finished(Mesh3D& mesh)
    {
        return PumpUntil([&mesh] { return !mesh.IsLightingRunning(); });
    }
    // One vertex is enough where only ambient light is baked, since that does not depend on the
    // normal or position.
    static float FirstRed(const Mesh3D& mesh) { return mesh.GetMeshData()->GetVertices().at(0).r; }

    // Call it before the Update that starts the lighting. The hook stays installed until TearDown.
    void HoldLightings()
    {
        Mesh3D_Lighter::SetBeforeLightHook([this] { gate.Enter(); });
    }

    Opal::Library store;
    Gate gate;
};

TEST_F(Mesh3DLighting, BakesTheStaticLightsIntoANewCopyOfTheData)
{
    auto lights = Scene(0.5f);
    Mesh3D* cube = CubeOf(*lights);
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->GetLights(), lights.get());
    ASSERT_TRUE(cube->IsRelightNeeded());
    const Mesh3DData* unlit = cube->GetMeshData().Get();
    EXPECT_FLOAT_EQ(FirstRed(*cube), 0.5f);
    lights->Update(0.0f);
    // Accepts either stage, still running or already swapped in, so the check does not depend on
    // the worker's speed.
    EXPECT_TRUE(cube->IsLightingRunning() || cube->GetMeshData().Get() != unlit);
    ASSERT_TRUE(Finished(*cube));
    EXPECT_NE(cube->GetMeshData().Get(), unlit);
    EXPECT_FLOAT_EQ(FirstRed(*cube), 0.25f);  // grey 0.5 x ambient 0.5
    EXPECT_FALSE(cube->IsRelightNeeded());
    // Nothing more to do until something changes.
    lights->Update(0.0f);
    EXPECT_FALSE(cube->IsLightingRunning());
}

TEST_F(Mesh3DLighting, ContainerWithoutStaticLightsStillLightsTheMeshBlack)
{
    // Only shader lights: the baked colour is black and the shaders add
    // what they light.
    auto lights = Read<Lights3D>(
        "<Lights3D><Lights><DirectionalLight mode='pixel'/><AmbientLight mode='vertex'/>"
        "</Lights><Mesh3D name='cube' path='" +
            kFixtures + "cube.obj'/></Lights3D>",
        &store);
    store.Load(true);
    Mesh3D* cube = CubeOf(*lights);
    ASSERT_NE(cube, nullptr);
    ASSERT_TRUE(cube->GetMeshData());
    // Shows that the loaded colour is not black, so the zeros below come from the lighting.
    EXPECT_FLOAT_EQ(FirstRed(*cube), 0.5f);
    lights->Update(0.0f);
    ASSERT_TRUE(Finished(*cube));
    for (const KBatchVertex& v : cube->GetMeshData()->GetVertices()) {
        EXPECT_EQ(v.r + v.g + v.b, 0.0f);
        EXPECT_EQ(v.a, 1.0f);
    }
}

TEST_F(Mesh3DLighting, ReplacedContainerDropsTheRunningResultAndLightsAgain)
{
    auto lights = Scene(0.5f);
    // Twice the intensity, so the final red tells which container was used: 0.25 for the first,
    // 0.5 for this one. Declared after the first, it is also destroyed before it.
    auto other = Scene(1.0f);
    Mesh3D* cube = CubeOf(*lights);
    const Mesh3DData* unlit = cube->GetMeshData().Get();
    HoldLightings();
    lights->Update(0.0f);
    ASSERT_TRUE(gate.WaitEntered());
    cube->SetLights(other.get());  // cancels the lighting mid-task
    gate.Open();
    ASSERT_TRUE(Finished(*cube));
    EXPECT_EQ(cube->GetMeshData().Get(), unlit);
    EXPECT_TRUE(cube->IsRelightNeeded());
    // The next update lights with the new container.
    lights->Update(0.0f);
    ASSERT_TRUE(Finished(*cube));
    EXPECT_FLOAT_EQ(FirstRed(*cube), 0.5f);  // grey 0.5 x ambient 1
    cube->SetLights(lights.get());           // back home before the other container goes
}

TEST_F(Mesh3DLighting, DataArrivingMeanwhileIsNeverReplacedByAnOlderResult)
{
    auto lights = Scene(0.5f);
    Mesh3D* cube = CubeOf(*lights);
    Opal::CountedRef<OpalAnimation::Mesh3DData> fresh;
    // A copy with equal colours at another address, so only the pointer can tell the new data from
    // the old.
    ASSERT_TRUE(fresh.Adopt(new OpalAnimation::Mesh3DData(*cube->GetMeshData())));
    HoldLightings();
    lights->Update(0.0f);
    ASSERT_TRUE(gate.WaitEntered());
    cube->SetMesh(fresh);
    gate.Open();
    ASSERT_TRUE(Finished(*cube));
    EXPECT_EQ(cube->GetMeshData().Get(), fresh.Get());
    EXPECT_TRUE(cube->IsRelightNeeded());
    lights->Update(0.0f);
    ASSERT_TRUE(Finished(*cube));
    EXPECT_FLOAT_EQ(FirstRed(*cube), 0.25f);
}

TEST_F(Mesh3DLighting, LightingStartedBeforeTheDataLeavesLaterDataAlone)
{
    // Without a path the mesh has no data, yet Update still starts a lighting, which reaches the
    // gate with nothing to light.
    auto lights = Read<Lights3D>("<Lights3D><Lights><AmbientLight/></Lights><Mesh3D name='cube'/></Lights3D>");
    Mesh3D* cube = CubeOf(*lights);
    ASSERT_NE(cube, nullptr);
    ASSERT_FALSE(cube->GetMeshData());
    HoldLightings();
    lights->Update(0.0f);
    ASSERT_TRUE(gate.WaitEntered());
    auto loaded = Scene(1.0f);
    cube->SetMesh(CubeOf(*loaded)->GetMeshData());
    gate.Open();
    ASSERT_TRUE(Finished(*cube));
    ASSERT_TRUE(cube->GetMeshData());
    // The two cubes share one data object; a late result would have replaced it here with null or
    // another copy.
    EXPECT_EQ(cube->GetMeshData().Get(), CubeOf(*loaded)->GetMeshData().Get());
    EXPECT_TRUE(cube->IsRelightNeeded());
}

TEST_F(Mesh3DLighting, DiscardedLightingLeavesTheMeshIdle)
{
    auto lights = Scene(0.5f);
    Mesh3D* cube = CubeOf(*lights);
    const Mesh3DData* unlit = cube->GetMeshData().Get();
    KSystem::stopTaskQueues();  // every queue refuses what is posted
    lights->Update(0.0f);
    // Checked without pumping: the refused post itself must clear the running flag, or the mesh
    // would wait for a task that never comes.
    EXPECT_FALSE(cube->IsLightingRunning());
    EXPECT_EQ(cube->GetMeshData().Get(), unlit);
}

TEST_F(Mesh3DLighting, MeshDestroyedWhileItsLightingRuns)
{
    auto lights = Scene(0.5f);
    Mesh3D* cube = CubeOf(*lights);
    // Shared with the mesh, so the running flag can still be read after the mesh is deleted.
    const std::shared_ptr<OpalAnimation::Mesh3DLightingState> state = cube->GetLightingState();
    HoldLightings();
    lights->Update(0.0f);
    ASSERT_TRUE(gate.WaitEntered());
    // Removal hands ownership to the caller, hence the delete, and also takes the mesh off the
    // container's list.
    lights->RemoveChild(cube);
    delete cube;
    EXPECT_TRUE(lights->GetMeshes().empty());
    gate.Open();
    ASSERT_TRUE(PumpUntil([&state] { return !state->running.load(); }));
    EXPECT_EQ(state->mesh, nullptr);
}

TEST_F(Mesh3DLighting, ContainerDestroyedWhileALightingRuns)
{
    auto lights = Scene(0.5f);
    Mesh3D* cube = CubeOf(*lights);
    auto keep = std::unique_ptr<Mesh3D>(static_cast<Mesh3D*>(lights->RemoveChild(cube)));
    // Still registered: removal from the parent leaves the container.
    EXPECT_EQ(keep->GetLights(), nullptr);
    // The link is restored by hand in both directions: the mesh needs the container for its
    // lights, and the container needs the mesh on its list to tell it when it goes.
    keep->SetLights(lights.get());
    lights->RegisterMesh(keep.get());
    HoldLightings();
    // No longer a child of the container, the mesh has to be updated directly.
    keep->Update(0.0f);
    ASSERT_TRUE(gate.WaitEntered());
    lights.reset();  // tells the mesh, which cancels its lighting
    EXPECT_EQ(keep->GetLights(), nullptr);
    gate.Open();
    ASSERT_TRUE(Finished(*keep));
    // Still the unlit grey; a result that got through would read 0.25. With no container left
    // there is nothing to light with, so no relight is pending either, unlike after a change of
    // container.
    EXPECT_FLOAT_EQ(FirstRed(*keep), 0.5f);
    EXPECT_FALSE(keep->IsRelightNeeded());
}

}  // namespace
