/*
 * Places particle effects in the display tree, either one effect per object or a layer holding a
 * changing set. Parsing or the setters store the library and settings, and Init then builds the
 * running part from them, so settings changed later wait for the next build. Updates and draws are
 * passed on to that running part and do nothing while it is missing. Clones share the library
 * pointers but not the running part: an effect builds its own when cloned, a layer at its Init.
 */
#include "sources/opal/Animation/pyro/PyroEffect.h"

#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/pyro/PyroEffectInstance.h"
#include "sources/opal/Animation/pyro/PyroLibrary.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

bool HasScreen(OpalAnimation::DisplayObject* object)
{
    return object->FindParentOfType("ScreenWidget") != nullptr;
}

}  // namespace

// Gives null both when the resource library is not an Opal::Library and when the named object is
// of another type, so callers need a single check.
PyroLibrary* FindPyroLibrary(Opal::ObjectLibrary* library, const KString& name)
{
    auto* store = dynamic_cast<Opal::Library*>(library);
    return store ? dynamic_cast<PyroLibrary*>(store->GetLibObject(name)) : nullptr;
}

// ---- PyroEffect

PyroEffect::PyroEffect()
{
    AddTypeName("PyroEffect");
}

// m_instance is left empty on purpose: the running effect belongs to the source, and OnCloned
// builds a new one from the copied settings.
PyroEffect::PyroEffect(const PyroEffect& other)
    : DisplayObject(other),
      m_resources(other.m_resources),
      m_particles(other.m_particles),
      m_library(other.m_library),
      m_start(other.m_start),
      m_updateCount(other.m_updateCount),
      m_updateStep(other.m_updateStep)
{}

PyroEffect::~PyroEffect()
{
    if (m_instance)
        m_instance->Release();
}

void PyroEffect::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    m_resources = library;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString key = a.GetName();
        if (NameIs(key, "library")) {
            m_library = FindPyroLibrary(library, a.GetString());
        } else if (NameIs(key, "particles")) {
            m_particles = a.GetString().c_str();
        } else if (NameIs(key, "start")) {
            m_start = a.AsBool(true);
        } else if (NameIs(key, "update")) {
            // For "10,0.05" Init runs ten steps of 0.05 s, so the effect appears half a second
            // old. A count of 2.9 becomes 2. The range test comes before the cast because
            // converting an out-of-range float to int is undefined; NaN fails both comparisons and
            // also gives 0.
            const Opal::PointF p = ParsePoint(a.GetString().c_str());
            // Truncated toward zero; far outside int's range counts as none.
            m_updateCount = p.x > -2147483648.0f && p.x < 2147483648.0f ? static_cast<int>(p.x) : 0;
            m_updateStep = p.y;
        }
    }
    if (!m_library)
        Opal::LogPrintf("ERROR: PyroEffect wrong pyro library '%s'", GetName().c_str());
}

void PyroEffect::WriteDOM(Opal::DOMWriter*, const char*) {}

void PyroEffect::SetLibrary(PyroLibrary* library, Opal::ObjectLibrary* resources)
{
    m_library = library;
    m_resources = resources;
}

void PyroEffect::SetPreRoll(int count, float step)
{
    m_updateCount = count;
    m_updateStep = step;
}

// Afterwards m_instance is never null, which Init and OnCloned rely on. An unknown effect name or
// a missing library leaves an instance without an emitter, whose calls have no visible effect, so
// the result of Create can be ignored.
void PyroEffect::MakeInstance()
{
    if (m_instance)
        m_instance->Release();
    m_instance = std::make_unique<PyroEffectInstance>();
    m_instance->Init(m_library);
    (void)m_instance->Create(m_particles);
}

void PyroEffect::Init()
{
    MakeInstance();
    if (m_library && HasScreen(this))
        m_library->EvaluateAllRenderCommands(this, m_resources);
    if (!m_start)
        return;
    m_instance->Start();
    // Written as a negated comparison so that a NaN step is refused along with zero and negative
    // ones. Pre-roll also needs m_start, since the return above comes first.
    if (m_updateCount <= 0 || !(m_updateStep > 0.0f))
        return;
    int steps = m_updateCount;
    if (steps > kMaxPreRollSteps) {
        Opal::LogPrintf("WARNING: PyroEffect '%s' pre-roll of %d steps capped at %d", GetName().c_str(), steps,
                        kMaxPreRollSteps);
        steps = kMaxPreRollSteps;
    }
    for (int i = 0; i < steps; ++i)
        m_instance->Update(m_updateStep);
}

// A clone starts from time zero: the pre-roll belongs to Init and is not repeated here, nor are
// the library's render commands evaluated.
void PyroEffect::OnCloned(const OpalAnimation::DisplayObject* source)
{
    DisplayObject::OnCloned(source);
    MakeInstance();
    if (m_start)
        m_instance->Start();
}

// Any call with true restarts the effect, even if the object was already visible, and without
// pre-roll. Rewind keeps the running flag, so an effect started by hand goes on emitting from time
// zero although m_start is false.
void PyroEffect::SetVisible(bool visible)
{
    DisplayObject::SetVisible(visible);
    if (!visible || !m_instance)
        return;
    m_instance->Rewind(true);
    if (m_start)
        m_instance->Start();
}

void PyroEffect::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "particle effects update on the update thread only");
    DisplayObject::OnUpdate(dt);
    if (m_instance)
        m_instance->Update(dt);
}

void PyroEffect::Draw(Opal::Graphics* graphics)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "particle effects draw on the update thread only");
    if (m_instance)
        m_instance->Draw(graphics);
}

// Before an instance exists this request is dropped, not remembered; Init looks at m_start alone.
// The same holds for Rewind and Stop.
void PyroEffect::Start()
{
    if (m_instance)
        m_instance->Start();
}

void PyroEffect::Rewind(bool reset)
{
    if (m_instance)
        m_instance->Rewind(reset);
}

void PyroEffect::Stop(bool reset)
{
    if (m_instance)
        m_instance->Stop(reset);
}

// ---- PyroLayer

PyroLayer::PyroLayer()
{
    AddTypeName("PyroLayer");
}

PyroLayer::PyroLayer(const PyroLayer& other)
    : DisplayObject(other), m_library(other.m_library), m_resources(other.m_resources)
{}

PyroLayer::~PyroLayer() = default;

void PyroLayer::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    m_resources = library;
    // The error is logged inside the loop, so a layer without a "library" attribute stays silent,
    // whereas PyroEffect reports that case too.
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (NameIs(a.GetName(), "library")) {
            const KString name = a.GetString();
            m_library = FindPyroLibrary(library, name);
            if (!m_library)
                Opal::LogPrintf("ERROR: PyroLayer wrong pyro library '%s'", name.c_str());
        }
}

void PyroLayer::WriteDOM(Opal::DOMWriter*, const char*) {}

void PyroLayer::Init()
{
    // Clearing first destroys the old set and its effects before the new one is built; plain
    // assignment would build the new set while the old still existed. Pointers obtained from the
    // old set's Add are invalid from here on.
    m_set.reset();
    m_set = std::make_unique<PyroEffectSet>(m_library);
    if (m_library && HasScreen(this))
        m_library->EvaluateAllRenderCommands(this, m_resources);
}

// Until its own Init the clone has no set, so its updates and draws show no effects and
// GetEffectSet answers null.
void PyroLayer::OnCloned(const OpalAnimation::DisplayObject* source)
{
    DisplayObject::OnCloned(source);
    m_set.reset();
}

void PyroLayer::OnUpdate(float dt)
{
    DisplayObject::OnUpdate(dt);
    if (m_set)
        m_set->Update(dt);
}

void PyroLayer::Draw(Opal::Graphics* graphics)
{
    if (m_set)
        m_set->Draw(graphics);
}
