/*
 * Runs particle emitters made by a library, singly or as a set. An instance goes through Init,
 * Create and Start in that order, because each of the first two clears the running flag; Update
 * then advances its clock and emitter, and Draw renders the result. The set takes new effects
 * through the same steps, updates them together and removes those that have died. The library
 * pointer is borrowed, while emitters and instances are owned.
 */
#include "sources/opal/Animation/pyro/PyroEffectInstance.h"

#include "engine/system/KString.h"
#include "engine/system/VeltraAssert.h"
#include "platform/particles/PyroKit.h"
#include "sources/opal/Animation/pyro/PyroLibrary.h"
#include "sources/opal/Animation/pyro/PyroRenderCommands.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/UpdateFrameScope.h"

using PyroParticles::CPyroParticleEmitter;
using PyroParticles::CPyroRenderCommands_Opal;

PyroEffectInstance::PyroEffectInstance() = default;

PyroEffectInstance::~PyroEffectInstance() = default;

void PyroEffectInstance::Init(PyroLibrary* library)
{
    m_x = m_y = m_time = m_lastActiveTime = 0.0f;
    m_running = false;
    m_library = library;
    m_emitter.reset();
}

// Clears the clock and the running flag but keeps the position, unlike Init, which zeroes that as
// well.
bool PyroEffectInstance::Create(const std::string& name)
{
    if (m_emitter)
        m_emitter->Reset();
    m_time = m_lastActiveTime = 0.0f;
    m_running = false;
    m_emitter.reset();
    if (!m_library)
        return false;
    m_emitter = m_library->CreateEmitter(name);
    if (!m_emitter)
        return false;
    // Render commands and user data are handed over from the prototype just where it has command
    // text; otherwise the emitter keeps what it was created with. The loop stops at the smaller
    // layer count, so neither side is indexed past its end.
    PyroParticles::CPyroParticleEmitterPrototype& prototype = m_emitter->GetPrototype();
    if (!prototype.GetRenderCommandsText().empty())
        m_emitter->SetUserData(prototype.GetUserData());
    for (int i = 0; i < m_emitter->GetNumLayers() && i < prototype.GetNumLayers(); ++i)
        if (!prototype.GetLayer(i).GetRenderCommandsText().empty())
            m_emitter->GetLayer(i).SetRenderCommands(prototype.GetLayer(i).GetRenderCommands());
    return true;
}

void PyroEffectInstance::StartAt(float x, float y)
{
    SetPosition(x, y);
    m_running = true;
}

// Takes effect at the next Update, which passes the position to the emitter.
void PyroEffectInstance::SetPosition(float x, float y)
{
    m_x = x;
    m_y = y;
}

void PyroEffectInstance::Stop(bool reset)
{
    m_running = false;
    if (reset && m_emitter)
        m_emitter->Reset();
}

void PyroEffectInstance::Rewind(bool reset)
{
    if (reset && m_emitter)
        m_emitter->Reset();
    // Both times must go back together. With the clock at 0 and a last active time of 5, the
    // difference in IsAlive would be -5, and an empty effect would count as alive for over five
    // seconds.
    m_time = m_lastActiveTime = 0.0f;
}

void PyroEffectInstance::Update(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "particle instances update on the update thread only");
    if (!m_emitter)
        return;
    m_time += dt;
    m_emitter->Move(m_time, dt);
    // A stopped instance still comes through here with m_running false, so existing particles keep
    // moving. The particle check follows this call so that it sees the state after this step.
    m_emitter->Prepare(m_time, dt, m_x, m_y, 0.0f, m_running);
    if (m_emitter->HasParticles())
        m_lastActiveTime = m_time;
}

// With the last particles seen at 1.50 s, an empty emitter is alive at 1.65 s and dead at 1.75 s.
// A new effect has the same 0.2 s from time zero to show its first particle. The running flag
// plays no part, so a running effect that stays empty longer also counts as dead.
bool PyroEffectInstance::IsAlive() const
{
    return m_emitter && (m_emitter->HasParticles() || m_time - m_lastActiveTime < kLingerSeconds);
}

void PyroEffectInstance::Draw(Opal::Graphics* graphics)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "particle instances draw on the update thread only");
    if (!m_library || !m_emitter || !graphics)
        return;
    graphics->PushState();
    m_library->BindGraphics(graphics);
    m_emitter->Render();
    graphics->PopState();
}

// The cast is unchecked and relies on the layers carrying render commands of the Opal kind. A
// matching layer without commands gives null too.
CPyroRenderCommands_Opal* PyroEffectInstance::FindEmitterRenderCommands(const std::string& name) const
{
    if (!m_emitter)
        return nullptr;
    for (int i = 0; i < m_emitter->GetNumLayers(); ++i) {
        PyroParticles::CPyroParticleLayer& layer = m_emitter->GetLayer(i);
        if (KString::compareNoCaseAscii(layer.GetName().c_str(), name.c_str()) == 0)
            return static_cast<CPyroRenderCommands_Opal*>(layer.GetRenderCommands());
    }
    return nullptr;
}

void PyroEffectInstance::SetEmitterVector(float a, float b)
{
    if (m_emitter)
        m_emitter->SetVector(a, b, 0.0f);
}

void PyroEffectInstance::Release()
{
    m_library = nullptr;
    m_emitter.reset();
}

// ---- set

PyroEffectSet::PyroEffectSet(PyroLibrary* library) : m_library(library) {}

PyroEffectSet::~PyroEffectSet()
{
    Clear();
}

std::unique_ptr<PyroEffectInstance> PyroEffectSet::MakeInstance()
{
    return std::make_unique<PyroEffectInstance>();
}

// Failed Adds share this object, so a later failure also resets it for callers still holding the
// pointer.
PyroEffectInstance* PyroEffectSet::Inert()
{
    if (!m_inert)
        m_inert = MakeInstance();
    // Whatever a caller did to it last time is forgotten.
    m_inert->Init(nullptr);
    return m_inert.get();
}

// The vector holds pointers, so its growth does not move instances. The result stays valid until
// Update drops the dead effect or the set is cleared or destroyed.
PyroEffectInstance* PyroEffectSet::Add(const std::string& name, float x, float y)
{
    if (!m_library)
        return Inert();
    std::unique_ptr<PyroEffectInstance> instance = MakeInstance();
    instance->Init(m_library);
    if (!instance->Create(name))
        return Inert();
    instance->StartAt(x, y);
    m_instances.push_back(std::move(instance));
    return m_instances.back().get();
}

void PyroEffectSet::Update(float dt)
{
    for (std::size_t i = 0; i < m_instances.size();) {
        PyroEffectInstance& instance = *m_instances[i];
        instance.Update(dt);
        if (instance.IsAlive()) {
            ++i;
            continue;
        }
        instance.Release();
        // The index stays put because erasing shifts the next instance into this slot: with A, B,
        // C and B dead at 1, C moves to 1 and is updated next.
        m_instances.erase(m_instances.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Binds the graphics once for the whole group instead of once per instance, and renders in the
// order of adding. The emitter check covers an instance that a caller has released since the last
// update.
void PyroEffectSet::Draw(Opal::Graphics* graphics)
{
    if (!m_library || !graphics)
        return;
    graphics->PushState();
    m_library->BindGraphics(graphics);
    for (const std::unique_ptr<PyroEffectInstance>& instance : m_instances)
        if (CPyroParticleEmitter* emitter = instance->GetEmitter())
            emitter->Render();
    graphics->PopState();
}

void PyroEffectSet::StopAll(bool reset)
{
    for (const std::unique_ptr<PyroEffectInstance>& instance : m_instances)
        instance->Stop(reset);
}

// The inert instance is kept, so pointers to it survive, while pointers to listed instances do
// not.
void PyroEffectSet::Clear()
{
    while (!m_instances.empty()) {
        m_instances.front()->Release();
        m_instances.erase(m_instances.begin());
    }
    m_instances.shrink_to_fit();
}

PyroEffectInstance* PyroEffectSet::GetInstance(int index) const
{
    return index >= 0 && index < GetCount() ? m_instances[static_cast<std::size_t>(index)].get() : nullptr;
}
