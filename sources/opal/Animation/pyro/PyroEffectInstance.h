#pragma once

// One running particle effect of a PyroLibrary, and a set of them that is
// updated and drawn as a whole (effect layers, PyroLayer).
//
// An instance has no emitter until Create finds its effect; without one its
// update, drawing and queries do nothing. Update moves the emitter to the new
// time, places it at (x, y) and emits while running. It is alive while it has
// particles and for kLingerSeconds after its last one died.
//
// The set owns its instances and deletes those no longer alive at its
// update. Add never answers null: an effect it cannot start (no library, an
// unknown name) gives the set's one inert instance, which has no emitter,
// stays out of the list and lives as long as the set, so a caller may keep
// and use the pointer like any other. Update thread only.

#include <memory>
#include <string>
#include <vector>

namespace Opal {
class Graphics;
}

namespace PyroParticles {
class CPyroParticleEmitter;
class CPyroRenderCommands_Opal;
}  // namespace PyroParticles

class PyroLibrary;

class PyroEffectInstance {
public:
    static constexpr float kLingerSeconds = 0.2f;

    PyroEffectInstance();
    virtual ~PyroEffectInstance();
    PyroEffectInstance(const PyroEffectInstance&) = delete;
    PyroEffectInstance& operator=(const PyroEffectInstance&) = delete;

    void Init(PyroLibrary* library);
    // Drops the old emitter (its particles vanish) and makes one of the
    // effect; false without a library or when no file knows the name.
    [[nodiscard]] bool Create(const std::string& name);
    void Start() { m_running = true; }
    void StartAt(float x, float y);
    void SetPosition(float x, float y);
    // Emission stops; with reset the particles vanish at once, else they fade.
    void Stop(bool reset);
    // Time starts over; with reset the particles vanish. Running is kept.
    void Rewind(bool reset);
    void Update(float dt);
    bool IsAlive() const;
    void Draw(Opal::Graphics* graphics);
    // The render commands of the emitter's first layer of that name (ASCII
    // case ignored); none without an emitter or such a layer.
    PyroParticles::CPyroRenderCommands_Opal* FindEmitterRenderCommands(const std::string& name) const;
    void SetEmitterVector(float a, float b);
    // Forgets the library and deletes the emitter.
    void Release();

    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    float GetTime() const { return m_time; }
    bool IsRunning() const { return m_running; }
    PyroLibrary* GetLibrary() const { return m_library; }
    PyroParticles::CPyroParticleEmitter* GetEmitter() const { return m_emitter.get(); }

private:
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_time = 0.0f;
    float m_lastActiveTime = 0.0f;
    bool m_running = false;
    PyroLibrary* m_library = nullptr;
    std::unique_ptr<PyroParticles::CPyroParticleEmitter> m_emitter;
};

class PyroEffectSet {
public:
    explicit PyroEffectSet(PyroLibrary* library);
    virtual ~PyroEffectSet();
    PyroEffectSet(const PyroEffectSet&) = delete;
    PyroEffectSet& operator=(const PyroEffectSet&) = delete;

    // Starts the effect at (x, y); never null (see the top of this file).
    PyroEffectInstance* Add(const std::string& name, float x, float y);
    void Update(float dt);
    void Draw(Opal::Graphics* graphics);
    void StopAll(bool reset);
    void Clear();

    int GetCount() const { return static_cast<int>(m_instances.size()); }
    PyroEffectInstance* GetInstance(int index) const;
    PyroLibrary* GetLibrary() const { return m_library; }

protected:
    // Makes each instance; a higher layer may make its own kind.
    virtual std::unique_ptr<PyroEffectInstance> MakeInstance();
    PyroEffectInstance* Inert();

private:
    PyroLibrary* m_library;
    std::vector<std::unique_ptr<PyroEffectInstance>> m_instances;
    std::unique_ptr<PyroEffectInstance> m_inert;
};
