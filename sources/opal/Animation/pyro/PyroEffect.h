#pragma once

// Display objects that put particle effects into layouts.
//
// "PyroEffect" plays one named effect of a PyroLibrary at its own origin;
// the framework's transform places, moves and scales it, and it draws white
// with the alpha the framework gives it. Attributes (names without case):
// "library" (a PyroLibrary of the resource library), "particles" (the effect
// name), "start" (emit when made, shown or initialised; default true) and
// "update" ("count,step": Init pre-rolls count steps of step seconds, count
// truncated toward zero and capped at kMaxPreRollSteps with a log line, so
// that the effect shows already in progress). Showing it again replays the
// effect from nothing when start is set; hiding does not stop it. It keeps
// its instance when the effect ends.
//
// "PyroLayer" hosts a PyroEffectSet over its "library", into which code adds
// effects at points of the layer; the set updates and draws them as a group
// and drops those that ended.
//
// Both bind the library's render commands to the render targets around them
// at Init when they stand under a "ScreenWidget". Neither writes anything
// through the document writer. Update thread only.

#include <memory>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class PyroEffectInstance;
class PyroEffectSet;
class PyroLibrary;

namespace Opal {
class ObjectLibrary;
}

class PyroEffect : public OpalAnimation::DisplayObject {
public:
    static constexpr int kMaxPreRollSteps = 10000;

    PyroEffect();
    // Copies the settings; the copy makes its own instance (OnCloned).
    PyroEffect(const PyroEffect& other);
    ~PyroEffect() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "PyroEffect"; }
    void SetVisible(bool visible) override;
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;

    void Start();
    void Rewind(bool reset);
    void Stop(bool reset);

    PyroEffectInstance* GetInstance() const { return m_instance.get(); }
    PyroLibrary* GetLibrary() const { return m_library; }
    const std::string& GetParticles() const { return m_particles; }
    bool GetStart() const { return m_start; }
    int GetUpdateCount() const { return m_updateCount; }
    float GetUpdateStep() const { return m_updateStep; }
    // For objects made in code.
    void SetLibrary(PyroLibrary* library, Opal::ObjectLibrary* resources);
    void SetParticles(const std::string& name) { m_particles = name; }
    void SetPreRoll(int count, float step);

private:
    void MakeInstance();

    Opal::ObjectLibrary* m_resources = nullptr;
    std::string m_particles;
    std::unique_ptr<PyroEffectInstance> m_instance;
    PyroLibrary* m_library = nullptr;
    bool m_start = true;
    int m_updateCount = 0;
    float m_updateStep = 1.0f;
};

// Documents create PyroEffect by the name "PyroEffect".
static const OpalAnimation::CDisplayObjectConcreteCreator<PyroEffect> kPyroEffectCreator("PyroEffect", 0);

class PyroLayer : public OpalAnimation::DisplayObject {
public:
    PyroLayer();
    // Copies the settings; the copy gets its own set at its Init.
    PyroLayer(const PyroLayer& other);
    ~PyroLayer() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "PyroLayer"; }
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;

    // None before Init.
    PyroEffectSet* GetEffectSet() const { return m_set.get(); }
    PyroLibrary* GetLibrary() const { return m_library; }

private:
    PyroLibrary* m_library = nullptr;
    std::unique_ptr<PyroEffectSet> m_set;
    Opal::ObjectLibrary* m_resources = nullptr;
};

// Documents create PyroLayer by the name "PyroLayer".
static const OpalAnimation::CDisplayObjectConcreteCreator<PyroLayer> kPyroLayerCreator("PyroLayer", 0);

// The PyroLibrary of that name in the resource library, or none.
PyroLibrary* FindPyroLibrary(Opal::ObjectLibrary* library, const KString& name);
