/*
 * Keeps a layer's effects in a list of entries and passes entries between it and a spare list, so
 * adding and finishing effects relinks nodes and allocates just when the spares run out. An update
 * walks the effects and then advances the particle set; drawing follows the same order. A clear
 * may come from inside an effect's own call, so the walk compares a clear counter after a start,
 * an update and a deletion, and gets the running effect back through an orphan slot. Layers reach
 * each other through a registry by name, filled in Init, whose back references let a dying layer
 * remove itself from its peers.
 */
#include "game/effects/GfxLayer.h"

#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/system/StringUtils.h"
#include "engine/system/VeltraAssert.h"
#include "game/boardview/LibraryBoardImages.h"
#include "game/boardview/MatchBrickRenderer.h"
#include "game/effects/GfxAttributes.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

// One name serves both to recognise a distortion effect and to address its uniform in
// SetDistortionOffset.
constexpr const char* kDistortion = "Distortion";
constexpr const char* kOffsetUniform = "uTex1Offset";
constexpr const char* kRippleLayer = "GfxWaves";
// Entries a layer holds ready from its Init: a bomb's cascade runs about a
// hundred effects at once on one layer, and the first one must not grow the
// list in the middle of play.
constexpr std::size_t kReadyEntries = 128;

}  // namespace

GfxLayer::GfxLayer()
{
    AddTypeName("GfxLayer");
}

// The BoardEffectLayer part is built afresh instead of copied, and the clone pool is a new one on
// the same library. The brick painter is not taken over: it stays null until SetBrickPainter is
// called on the copy.
GfxLayer::GfxLayer(const GfxLayer& other)
    : DisplayObject(other),
      BoardEffectLayer(),
      m_particleLibrary(other.m_particleLibrary),
      m_pyroCommands(other.m_pyroCommands),
      m_library(other.m_library),
      m_clonePool(other.m_library),
      m_disabled(other.m_disabled),
      m_debug(other.m_debug),
      m_factory(other.m_factory)
{}

GfxLayer::~GfxLayer()
{
    // Effects deleted below, and every borrower, must see the layer gone.
    EndLife();
    // With the life ended, AddGfx and AddGfxFront refuse new effects, so effect destructors cannot
    // refill the list while it is emptied.
    DeleteAllGfx();
    if (m_particles)
        m_particles->StopAll(true);
    m_particles.reset();
    // Takes this layer out of its peers' back references; the loop below does the other direction
    // and takes it out of their registries. Both are needed, since a peer may know this layer
    // without being known by it.
    ClearRegistry();
    // The other layers of the screen must not ask a dead layer whether it is
    // idle.
    for (GfxLayer* other : m_registeredIn)
        for (auto it = other->m_registry.begin(); it != other->m_registry.end();)
            it = it->second == this ? other->m_registry.erase(it) : std::next(it);
}

// Keeps both directions in step: when a name passes to another layer, the former holder loses its
// back reference before the new one gains it. A layer's entry for itself gets no back reference,
// so m_registeredIn holds peers alone.
void GfxLayer::Register(const std::string& name, GfxLayer* layer)
{
    GfxLayer*& slot = m_registry[name];
    if (slot && slot != layer && slot != this)
        slot->m_registeredIn.erase(this);
    slot = layer;
    if (layer != this)
        layer->m_registeredIn.insert(this);
}

void GfxLayer::ClearRegistry()
{
    for (auto& [name, layer] : m_registry)
        if (layer != this)
            layer->m_registeredIn.erase(this);
    m_registry.clear();
}

// --- documents and set-up ------------------------------------------------------

void GfxLayer::SetLibrary(Opal::ObjectLibrary* library)
{
    if (library == m_library)
        return;
    // The cached pictures belong to the old library, so they go before the pointer changes. With a
    // painter lent they are set up again at once on the new library, otherwise on the next
    // GetBoardImages.
    m_boardImages.reset();
    m_library = library;
    m_clonePool.SetLibrary(library);
    if (m_brickPainter != nullptr)
        ExpectBrickLooks(GetBoardImages());
}

void GfxLayer::SetBrickPainter(const BrickPainter* painter)
{
    m_brickPainter = painter;
    if (painter != nullptr)
        ExpectBrickLooks(GetBoardImages());
}

BoardImageSource& GfxLayer::GetBoardImages()
{
    // Made on first use with the library of that moment; SetLibrary drops it, so it cannot outlast
    // a change of library.
    if (!m_boardImages)
        m_boardImages = std::make_unique<LibraryBoardImages>(m_library);
    return *m_boardImages;
}

void GfxLayer::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    SetLibrary(library);
    DisplayObjectState::ParseDOM(node, library);
    ForEachGfxAttribute(node, [&](const KString& key, const Opal::DOMAttributeIterator& a) {
        if (GfxNameIs(key, "debug")) {
            m_debug = a.AsBool(false);
        } else if (GfxNameIs(key, "pyro")) {
            const KString value = a.GetValue();
            m_particleLibrary = FindParticleLibrary(library, value);
            if (!m_particleLibrary)
                Opal::LogPrintf("ERROR: GfxLayer wrong pyro library '%s'", value.c_str());
        } else if (GfxNameIs(key, "pyro_commands")) {
            m_pyroCommands = a.AsBool(true);
        } else if (GfxNameIs(key, "tags")) {
            std::vector<std::string> words;
            Opal::SplitString(a.GetValue(), words, ",; ");
            for (const std::string& w : words)
                AddTag(w);
        } else if (GfxNameIs(key, "layout")) {
            // The value is appended to the layout the object already has and does not replace it.
            SetLayout(GetLayout() + a.GetValue());
        }
    });
}

void GfxLayer::Init()
{
    if (m_particles)
        m_particles->StopAll(true);
    // Init can run again: the old set is stopped and dropped first, and without a particle library
    // the layer is left with no set, which the particle calls here check for.
    m_particles.reset();
    if (m_particleLibrary)
        m_particles = m_particleLibrary->CreateSet();
    OpalAnimation::DisplayObject* screen = FindParentOfType("ScreenWidget");
    if (m_particleLibrary && screen && m_pyroCommands)
        m_particleLibrary->EvaluateAllRenderCommands(this, m_library);

    // Entries from an earlier Init are dropped before the screen is searched again, so layers that
    // have left the screen do not linger under their names.
    ClearRegistry();
    if (screen) {
        ObjectList layers;
        screen->GetChildrenOfType("GfxLayer", layers, true);
        for (OpalAnimation::DisplayObject* object : layers)
            if (auto* layer = dynamic_cast<GfxLayer*>(object))
                Register(layer->GetName(), layer);
    }
    // Done last and also without a screen: the layer's own name leads to itself even when a peer
    // has the same name. Among peers sharing a name, the one found last wins.
    Register(GetName(), this);
    // Tops up the total of live and spare entries: with 10 live and 20 spare, 98 are added, and a
    // repeated Init with enough entries adds none.
    for (std::size_t held = m_effects.size() + m_spare.size(); held < kReadyEntries; ++held)
        m_spare.emplace_back();
}

void GfxLayer::OnCloned(const OpalAnimation::DisplayObject* /*source*/)
{
    // The copy constructor already left effects, particles and registry
    // behind; nothing is shared with the source.
}

void GfxLayer::EvaluateLayout(bool recursive)
{
    DisplayObject::EvaluateLayout(recursive);
    if (!m_particles)
        return;
    // The offset of a distortion is derived from the layer's position, so it is set again for
    // running instances once the layout may have moved the layer.
    for (int i = 0; i < m_particles->GetCount(); ++i)
        if (GfxParticleInstance* p = m_particles->GetInstance(i); p && p->HasEmitterCommands(kDistortion))
            SetDistortionOffset(*p);
}

// --- the walk --------------------------------------------------------------------

void GfxLayer::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "an effect layer is used on the update thread only");
    // Particles advance after the walk, so those an effect adds in this update already get this
    // dt. They also advance when a blocking effect has cut the walk short.
    Walk(dt);
    if (m_particles)
        m_particles->Update(dt);
}

void GfxLayer::Walk(float dt)
{
    auto it = m_effects.begin();
    // Step moves the iterator on itself. After false it may point into the spare list, so it must
    // not be used again.
    while (it != m_effects.end())
        if (!Step(it, dt))
            return;
}

bool GfxLayer::Step(EntryList::iterator& it, float dt)
{
    // A null effect handed to AddGfx ends here: its entry goes back to the spares and the walk
    // goes on.
    if (!it->effect) {
        it = Retire(it);
        return true;
    }
    // Any call into an effect may clear this layer (its own list included);
    // the positions held here are then stale and the walk ends.
    const unsigned clears = m_clearCount;
    const auto cleared = [this, clears] {
        if (m_clearCount == clears)
            return false;
        // The orphan is moved to a local first, so the member is already empty if the effect's
        // destructor clears the layer again.
        std::unique_ptr<GfxBase> orphan = std::move(m_orphan);
        orphan.reset();
        return true;
    };
    const auto finish = [&] {
        // The entry leaves the list before the effect is deleted, so a destructor that adds or
        // clears finds a consistent list. If it did clear, the iterator just obtained is stale,
        // and the result ends the walk.
        std::unique_ptr<GfxBase> doomed = std::move(it->effect);
        it = Retire(it);
        doomed.reset();
        return m_clearCount == clears;
    };
    GfxBase* effect = it->effect.get();
    m_running = effect;
    if (!it->started) {
        const bool ok = effect->Start(this);
        m_running = nullptr;
        // Checked before the result of Start: after a clear the entry is already retired, so
        // neither finishing it nor marking it started would be valid.
        if (cleared())
            return false;
        if (!ok)
            return finish();
        it->started = true;
        m_running = effect;
    }
    const int result = effect->Update(dt);
    m_running = nullptr;
    if (cleared())
        return false;
    // Taken after Update, so effects that Update added at the end stay behind the follow-ups.
    // Inserting each before the same position keeps their order: A, B with follow-ups F1 and F2
    // from A becomes A, F1, F2, B.
    const auto next = std::next(it);
    while (std::unique_ptr<GfxBase> f = effect->TakeFollowUp())
        Place(next, std::move(f));
    // Finishing moves on to the entry right behind, so the first follow-up starts in this same
    // walk.
    if (result == GfxBase::kFinished)
        return finish();
    // The iterator stays on the blocking entry, and whatever stands behind it, new follow-ups
    // included, waits for a later update.
    if (result == GfxBase::kBlocking)
        return false;
    ++it;
    return true;
}

void GfxLayer::Draw(Opal::Graphics* graphics)
{
    for (Entry& e : m_effects) {
        if (!e.started)
            break;
        if (e.effect)
            e.effect->Draw(graphics);
    }
    if (m_particles)
        m_particles->Draw(graphics);
    if (m_debug)
        DrawDebugText(graphics);
}

std::string GfxLayer::GetDebugText() const
{
    int effects = 0;
    int particles = 0;
    for (const auto& [name, layer] : m_registry) {
        effects += layer->GetEffectCount();
        particles += layer->GetParticleCount();
    }
    // Four ints of at most 11 characters with their separators need 49 bytes including the
    // terminator, so 64 cannot truncate. A layer with 3 effects and 2 particles among 10 and 5 in
    // all gives "3/2  10/5".
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d  %d/%d", GetEffectCount(), GetParticleCount(), effects, particles);
    return text;
}

void GfxLayer::DrawDebugText(Opal::Graphics* graphics) const
{
    if (!graphics)
        return;
    graphics->SetDefaultFont();
    if (!graphics->font)
        return;
    const float line = float(graphics->font->GetLineHeight());
    graphics->SetColor(Opal::Color(0.0f, 0.0f, 0.0f, 128.0f / 255.0f));
    graphics->FillRect(0.0f, 0.0f, 4.0f * line, line);
    graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
    Opal::DrawString(*graphics, GetDebugText().c_str(), 0.0f, 0.0f, -1);
}

// --- adding and clearing -----------------------------------------------------------

GfxLayer::EntryList::iterator GfxLayer::Place(EntryList::iterator at, std::unique_ptr<GfxBase> effect)
{
    if (m_spare.empty())
        return m_effects.insert(at, Entry{std::move(effect), false});
    // Splicing relinks the node without copying and leaves `at` valid, so the new entry is the one
    // just before it. A reused entry may still be marked started, hence the reset below; otherwise
    // its effect would be updated without a Start.
    m_effects.splice(at, m_spare, m_spare.begin());
    const auto placed = std::prev(at);
    placed->effect = std::move(effect);
    placed->started = false;
    return placed;
}

GfxLayer::EntryList::iterator GfxLayer::Retire(EntryList::iterator it)
{
    // Read before the splice: afterwards the entry's neighbour is one of the spare list.
    const auto next = std::next(it);
    it->effect.reset();
    m_spare.splice(m_spare.begin(), m_effects, it);
    return next;
}

void GfxLayer::AddGfx(std::unique_ptr<GfxBase> effect)
{
    // A dying layer takes nothing new either.
    if (m_disabled || !GetLife().IsAlive())
        return;
    Place(m_effects.end(), std::move(effect));
}

void GfxLayer::AddGfxFront(std::unique_ptr<GfxBase> effect)
{
    if (m_disabled || !GetLife().IsAlive())
        return;
    Place(m_effects.begin(), std::move(effect));
}

void GfxLayer::AddGfxToLayer(const std::string& layerName, std::unique_ptr<GfxBase> effect)
{
    if (GfxLayer* layer = FindLayer(layerName))
        layer->AddGfx(std::move(effect));
}

void GfxLayer::DeleteAllGfx()
{
    // Raised even when the list is empty, so a walk in progress notices every clear.
    ++m_clearCount;
    while (!m_effects.empty()) {
        std::unique_ptr<GfxBase> e = std::move(m_effects.back().effect);
        // The entry is retired before the effect is deleted. A destructor may therefore call this
        // method again; the inner call empties the list and the outer loop then ends.
        Retire(std::prev(m_effects.end()));
        if (e && e.get() == m_running) {
            // Deleted by the walk once its own call returns.
            m_orphan = std::move(e);
            continue;
        }
        e.reset();
    }
}

void GfxLayer::Clear(bool reset)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "an effect layer is used on the update thread only");
    DeleteAllGfx();
    if (m_particles)
        m_particles->StopAll(reset);
}

void GfxLayer::ClearAllLayers(bool reset)
{
    // A destructor may clear again; a copy of the registry stays valid.
    const std::map<std::string, GfxLayer*> layers = m_registry;
    for (const auto& [name, layer] : layers) {
        layer->DeleteAllGfx();
        if (layer->m_particles)
            layer->m_particles->StopAll(reset);
    }
}

void GfxLayer::ClearRegisteredLayers()
{
    const std::map<std::string, GfxLayer*> layers = m_registry;
    for (const auto& [name, layer] : layers)
        layer->DeleteAllGfx();
}

bool GfxLayer::IsIdle() const
{
    // Counts entries, so even a null effect keeps its layer busy until a walk retires it.
    for (const auto& [name, layer] : m_registry)
        if (!layer->IsEmpty())
            return false;
    return true;
}

GfxLayer* GfxLayer::FindLayer(const std::string& name) const
{
    const auto found = m_registry.find(name);
    return found != m_registry.end() ? found->second : nullptr;
}

// --- particles ----------------------------------------------------------------------

GfxParticleInstance* GfxLayer::AddPyro(const KString& effect, float x, float y)
{
    if (m_disabled || !m_particles || !GetLife().IsAlive())
        return nullptr;
    GfxParticleInstance* p = m_particles->Add(effect, x, y);
    if (!p || !p->HasEmitterCommands(kDistortion))
        return p;
    // Distortion samples the screen behind the layer: it stands in the
    // layer's unscaled space and reads the texture from the layer's place.
    const float sx = GetScaleX() != 0.0f ? GetScaleX() : 1.0f;
    const float sy = GetScaleY() != 0.0f ? GetScaleY() : 1.0f;
    // Division by the layer's scale undoes it: at scale 0.5 a point at x 100 is placed at 200. A
    // scale of zero counts as 1 to avoid dividing by zero.
    p->SetPosition(x / sx, y / sy);
    SetDistortionOffset(*p);
    return p;
}

GfxParticleInstance* GfxLayer::AddPyroToLayer(const std::string& layerName, const KString& effect, float x, float y)
{
    GfxLayer* layer = FindLayer(layerName);
    return layer ? layer->AddPyro(effect, x, y) : nullptr;
}

GfxParticleRef GfxLayer::KeepPyro(const KString& effect, float x, float y)
{
    return GfxParticleRef(this, AddPyro(effect, x, y));
}

GfxParticleRef GfxLayer::KeepPyroOnLayer(const std::string& layerName, const KString& effect, float x, float y)
{
    GfxLayer* layer = FindLayer(layerName);
    return layer ? layer->KeepPyro(effect, x, y) : GfxParticleRef();
}

Opal::PointF GfxLayer::RipplePoint(float x, float y)
{
    // Going through global coordinates takes in the transforms of both layers. Without the
    // distortion layer the point comes back unchanged, and AddRipple and KeepRipple then find no
    // layer and return empty.
    GfxLayer* waves = FindLayer(kRippleLayer);
    if (waves == nullptr || waves == this)
        return {x, y};
    return waves->GlobalToLocal(LocalToGlobal(Opal::PointF(x, y)));
}

GfxParticleInstance* GfxLayer::AddRipple(const KString& effect, float x, float y)
{
    const Opal::PointF at = RipplePoint(x, y);
    return AddPyroToLayer(kRippleLayer, effect, at.x, at.y);
}

GfxParticleRef GfxLayer::KeepRipple(const KString& effect, float x, float y)
{
    const Opal::PointF at = RipplePoint(x, y);
    return KeepPyroOnLayer(kRippleLayer, effect, at.x, at.y);
}

bool GfxLayer::HoldsParticle(const GfxParticleInstance* instance) const
{
    if (!m_particles || !instance)
        return false;
    // Compares addresses and does not dereference the given pointer, so it can be asked about an
    // instance that the set has already dropped.
    for (int i = 0; i < m_particles->GetCount(); ++i)
        if (m_particles->GetInstance(i) == instance)
            return true;
    return false;
}

void GfxLayer::SetDistortionOffset(GfxParticleInstance& instance)
{
    // The negated position shifts the lookup back by the layer's place: a layer at (30, 40) sets
    // (-30, -40).
    const Opal::PointF p = GetPosition(true);
    instance.SetUniform2f(kDistortion, kOffsetUniform, -p.x, -p.y);
}

Opal::SharedItem<Opal::Image> GfxLayer::GetImage(const KString& name) const
{
    return m_library ? m_library->GetImage(name) : Opal::SharedItem<Opal::Image>();
}
