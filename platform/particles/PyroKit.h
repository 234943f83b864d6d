#pragma once

// Our particle kit: the particle library that reads particle files through
// the program's stream and draws through the program's device, the loaded
// files with their emitter prototypes, and the running emitters.
//
// Ownership: the program owns the kit library and each file it loads; a file
// owns its prototypes and the textures it made; an emitter instance belongs
// to whoever created it and must not outlive its file. Prototypes, layers and
// instances each carry one pointer-sized user value (the program's render
// commands), never owned by the kit.
//
// Simulation (PyroMeanings.h says what each curve means): deterministic for a
// seed. Each instance takes the next seed of its library's sequence when it
// is created, so a library given the same seed (SetSeed) before the same
// calls produces the same particles. Move ages and moves the live particles;
// Prepare places the emitter and, when asked, emits for the last step, new
// particles spread over the step and over the path the emitter took. No
// allocation happens per frame once the particle arrays have grown to the
// effect's size.
//
// Not locked: the program's particle effects update and draw on one thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/particles/PyroFileData.h"
#include "platform/particles/PyroFileIO.h"
#include "platform/particles/PyroGraphics.h"

namespace PyroParticles {

// The kit version a program must ask for (1.1.17).
inline constexpr int kKitVersion = 0x10111;
// Live particles one layer of one instance may hold; emission stops there.
inline constexpr int kMaxParticlesPerLayer = 32768;
// Live particles of all layers of one instance together, so that a file of
// many layers cannot make one instance hold gigabytes.
inline constexpr int kMaxParticlesPerEmitter = 65536;
// Quads of the particle vertex buffer (2048 vertices).
inline constexpr int kParticleBufferQuads = 512;

class CPyroParticleLibrary;
class CPyroParticleEmitter;
class CPyroParticleEmitterPrototype;

// An emitter prototype or an emitter instance.
class IPyroParticleEmitter {
public:
    virtual ~IPyroParticleEmitter() = default;
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* value) { m_userData = value; }

private:
    void* m_userData = nullptr;
};

class CPyroParticleLayerPrototype {
public:
    CPyroParticleLayerPrototype(const PyroLayerRecord& record, int shape) : m_record(&record), m_shape(shape) {}
    const PyroLayerRecord& GetRecord() const { return *m_record; }
    const std::string& GetName() const { return m_record->name; }
    const std::string& GetRenderCommandsText() const { return m_record->renderCommands; }
    void* GetRenderCommands() const { return m_renderCommands; }
    void SetRenderCommands(void* value) { m_renderCommands = value; }
    // Index of the layer's shape in its file, -1 without one.
    int GetShapeIndex() const { return m_shape; }

private:
    const PyroLayerRecord* m_record;
    int m_shape;
    void* m_renderCommands = nullptr;
};

class IPyroFile;

class CPyroParticleEmitterPrototype : public IPyroParticleEmitter {
public:
    CPyroParticleEmitterPrototype(IPyroFile& file, const PyroEmitterRecord& record, std::vector<int> layerShapes);
    const PyroEmitterRecord& GetRecord() const { return *m_record; }
    const std::string& GetName() const { return m_record->name; }
    const std::string& GetRenderCommandsText() const { return m_record->renderCommands; }
    int GetNumLayers() const { return static_cast<int>(m_layers.size()); }
    CPyroParticleLayerPrototype& GetLayer(int index) { return m_layers[static_cast<std::size_t>(index)]; }
    IPyroFile& GetFile() const { return *m_file; }

private:
    IPyroFile* m_file;
    const PyroEmitterRecord* m_record;
    std::vector<CPyroParticleLayerPrototype> m_layers;
};

// A loaded particle file.
class IPyroFile {
public:
    virtual ~IPyroFile() = default;
    // Makes a device texture for every frame of every shape (and a device
    // bitmap for every mesh bitmap); throws on failure, leaving none made.
    virtual void CreateTextures() = 0;
    virtual void DestroyTextures() = 0;
    virtual int GetNumShapes() const = 0;
    virtual const std::string& GetShapeName(int index) const = 0;
    // The frames' textures of a shape; empty before CreateTextures.
    virtual const std::vector<std::unique_ptr<PyroGraphics::ITexture>>& GetShapeTextures(int index) const = 0;
    virtual int GetNumEmitters() const = 0;
    // The prototypes in file order.
    virtual IPyroParticleEmitter* GetFileEmitter(int index) = 0;
    // Exact, case-sensitive name match; none when absent.
    virtual CPyroParticleEmitterPrototype* FindEmitter(const std::string& name) = 0;
    virtual std::unique_ptr<CPyroParticleEmitter> CreateEmitter(const std::string& name) = 0;
    virtual const PyroFileData& GetData() const = 0;
    virtual CPyroParticleLibrary& GetLibrary() const = 0;
};

class CPyroParticleLibrary {
public:
    // Throws "Incompatible Pyro.dll and SDK version (...)" for any version
    // other than kKitVersion.
    static std::unique_ptr<CPyroParticleLibrary> Create(int version, int flag);
    ~CPyroParticleLibrary();
    CPyroParticleLibrary(const CPyroParticleLibrary&) = delete;
    CPyroParticleLibrary& operator=(const CPyroParticleLibrary&) = delete;

    // Keeps the device and makes the particle vertex buffer through it.
    void Init(PyroGraphics::IDevice* device, int value);
    // Reads and checks a file; throws CPyroException (PyroFileReader.h).
    std::unique_ptr<IPyroFile> LoadPyroFile(IPyroFileIO& stream);
    // The same from a file's records (tests and tools).
    std::unique_ptr<IPyroFile> LoadPyroData(PyroFileData data);

    PyroGraphics::IDevice* GetDevice() const { return m_device; }
    PyroGraphics::IVertexBuffer2* GetParticleBuffer() const { return m_particleBuffer.get(); }
    // Restarts the seed sequence of new instances.
    void SetSeed(uint32_t seed) { m_seed = seed; }
    uint32_t NextSeed();
    // Scratch room for one buffer's worth of quads.
    PyroGraphics::ParticleVertex* GetScratch() { return m_scratch.data(); }

private:
    CPyroParticleLibrary() = default;

    PyroGraphics::IDevice* m_device = nullptr;
    std::unique_ptr<PyroGraphics::IVertexBuffer2> m_particleBuffer;
    std::vector<PyroGraphics::ParticleVertex> m_scratch;
    uint32_t m_seed = 1;
};

// The particles of one layer of a running emitter, as parallel arrays.
class CPyroParticleLayer {
public:
    CPyroParticleLayer(CPyroParticleEmitter& emitter, CPyroParticleLayerPrototype& prototype);
    const std::string& GetName() const { return m_prototype->GetName(); }
    void* GetRenderCommands() const { return m_renderCommands; }
    void SetRenderCommands(void* value) { m_renderCommands = value; }
    CPyroParticleEmitter& GetEmitter() const { return *m_emitter; }
    CPyroParticleLayerPrototype& GetPrototype() const { return *m_prototype; }
    int GetParticleCount() const { return m_count; }

private:
    friend class CPyroParticleEmitter;

    void Clear();
    void Age(float dt);
    void Emit(float time, float dt, float fromX, float fromY, float toX, float toY, const float* vector);
    void Spawn(float time, float age, float x, float y, const float* vector);
    void Draw(float emitterX, float emitterY, float alpha);
    void Grow(int capacity);
    void Remove(int index);

    CPyroParticleEmitter* m_emitter;
    CPyroParticleLayerPrototype* m_prototype;
    void* m_renderCommands = nullptr;
    float m_pending = 0.0f;  // fraction of a particle owed by the emission rate
    int m_count = 0;
    int m_capacity = 0;
    std::vector<float> m_x, m_y, m_vx, m_vy, m_age, m_life, m_size, m_angle, m_spin, m_gravity, m_wind, m_place;
    std::vector<int32_t> m_frame;
};

class CPyroParticleEmitter : public IPyroParticleEmitter {
public:
    CPyroParticleEmitter(CPyroParticleEmitterPrototype& prototype, uint32_t seed);
    CPyroParticleEmitterPrototype& GetPrototype() const { return *m_prototype; }
    int GetNumLayers() const { return static_cast<int>(m_layers.size()); }
    CPyroParticleLayer& GetLayer(int index) { return m_layers[static_cast<std::size_t>(index)]; }

    // Drops every live particle at once.
    void Reset();
    // Ages and moves the live particles by dt; the emitter's time becomes time.
    void Move(float time, float dt);
    // Places the emitter; with emit, adds the particles of the last dt.
    void Prepare(float time, float dt, float x, float y, float z, bool emit);
    bool HasParticles() const;
    int GetParticleCount() const;
    // Draws the live particles through the library's device.
    void Render();
    void SetVector(float a, float b, float c);
    float GetTime() const { return m_time; }

    // Uniform in [0, 1) from the instance's own sequence.
    float Random();
    float Signed() { return Random() * 2.0f - 1.0f; }

private:
    friend class CPyroParticleLayer;

    CPyroParticleLibrary& Library() const;

    CPyroParticleEmitterPrototype* m_prototype;
    std::vector<CPyroParticleLayer> m_layers;
    float m_time = 0.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    bool m_placed = false;
    float m_vector[3] = {0.0f, 0.0f, 0.0f};
    uint64_t m_random;
    int m_live = 0;  // particles of all layers, kept by the layers
};

}  // namespace PyroParticles
