#pragma once

// The library object through which a resource library holds particle
// effects ("PyroLibrary" in library documents). It reads the ".pyro" files
// its element names ("path" attributes, then "path" attributes of "file"
// children, in document order; every path loads one file, a failure logs
// "ERROR: PyroLibrary file: '%s' error: '%s'" and the others still load),
// attaches the render commands each emitter and layer carries, makes emitter
// instances by effect name and evaluates the render commands against the
// display objects that show its effects.
//
// Files are kept by resolved path, in byte order of the path; an effect name
// (compared exactly) is taken from the first file that has it. Loading a
// path again replaces its entry; the replaced file is kept until the
// library's state goes, since running instances may still draw from it.
//
// State: the graphics device, the kit library, the files and the render
// commands live in one shared state. A copy made by the creator from a
// source holds the same state (shared ownership: the last holder frees it);
// Clone makes an empty library with a state of its own. A library must
// outlive the instances made from it. Update thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/library/LibraryObjectRegistry.h"

namespace Opal {
class Graphics;
}

namespace OpalAnimation {
class DisplayObject;
}

namespace PyroParticles {
class CGraphics_Opal;
class CPyroParticleEmitter;
class CPyroParticleLibrary;
class CPyroRenderCommands_Opal;
class IPyroFile;
class IPyroParticleEmitter;
}  // namespace PyroParticles

struct PyroRenderCommand;

class PyroLibrary : public Opal::LibraryObject {
public:
    // Something a higher layer keeps on the library (the game's effect layers
    // keep their view of it here); deleted with the library.
    class HostData {
    public:
        virtual ~HostData() = default;
    };

    PyroLibrary();
    // Shares the source's state (device, kit, files, render commands).
    PyroLibrary(const PyroLibrary& source);
    PyroLibrary& operator=(const PyroLibrary&) = delete;
    ~PyroLibrary() override;

    KString GetTypeName() const override { return "PyroLibrary"; }
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // An empty library with its own device and kit, whatever `deep` says.
    std::unique_ptr<Opal::LibraryObject> CloneObject(bool deep) const override;

    // Loads one ".pyro" file; false (after the log line) when it cannot be
    // opened, read or checked, or its textures cannot be made: nothing of it
    // stays then.
    [[nodiscard]] bool Load(const KString& path, Opal::ObjectLibrary* library);
    // Reports the shapes for which the resource library has a same-named
    // image (two log lines each); the particles keep the file's bitmaps.
    void LookupTexturesInOpalLibrary(PyroParticles::IPyroFile* file, Opal::ObjectLibrary* library);
    void AttachRenderCommands(PyroParticles::IPyroFile* file, Opal::ObjectLibrary* library);
    // A new instance of the effect; none when no file knows the name.
    std::unique_ptr<PyroParticles::CPyroParticleEmitter> CreateEmitter(const std::string& name);
    void EvaluateAllRenderCommands(OpalAnimation::DisplayObject* object, Opal::ObjectLibrary* library);
    // A prototype is used as it is, an instance by its prototype.
    void EvaluateEmitterRenderCommands(PyroParticles::IPyroParticleEmitter* emitter,
                                       OpalAnimation::DisplayObject* object, Opal::ObjectLibrary* library);
    static void EvaluateRenderCommands(PyroParticles::CPyroRenderCommands_Opal* commands,
                                       OpalAnimation::DisplayObject* object, Opal::ObjectLibrary* library);
    static std::string DescribeRenderCommand(const PyroRenderCommand& command);
    // Colourised images, white with the context's alpha, and the device
    // draws into this context until the next bind.
    void BindGraphics(Opal::Graphics* graphics);

    // Restarts the seed sequence of new instances (fixed seeds in tests).
    void SetSeed(uint32_t seed);
    int GetFileCount() const;
    // Loaded files in map order, with their resolved paths.
    std::vector<std::pair<std::string, PyroParticles::IPyroFile*>> GetFiles() const;
    const std::vector<std::unique_ptr<PyroParticles::CPyroRenderCommands_Opal>>& GetRenderCommands() const;
    PyroParticles::CGraphics_Opal* GetDevice() const;
    bool SharesStateWith(const PyroLibrary& other) const { return m_state == other.m_state; }

    HostData* GetHostData() const { return m_hostData.get(); }
    void SetHostData(std::unique_ptr<HostData> data) { m_hostData = std::move(data); }

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<HostData> m_hostData;
};

// Documents create PyroLibrary by the name "PyroLibrary".
static const Opal::CLibraryObjectConcreteCreator<PyroLibrary> kPyroLibraryLibraryCreator("PyroLibrary");
