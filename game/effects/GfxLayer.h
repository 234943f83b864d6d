#pragma once

// The display object that runs effects (GfxBase) and the particle effects of
// one particle library. A screen holds several, each with a name: the board's
// "GfxBoard", the distortion layer "GfxWaves" and "GfxTopmost" above the
// panels. Init registers every layer of the screen under its name, so an
// effect on one layer can reach the others, clear them all or ask whether
// all of them are idle; the board counts as settled only then.
//
// The walk (once per update, in list order): an unstarted effect is started
// (a false start deletes it), updated, and its follow-ups go right behind it;
// a finished effect is deleted at once, a blocking one ends the walk for this
// frame. Effects added during the walk land at the end and are reached in the
// same walk; effects added at the front wait for the next update. Drawing
// stops at the first unstarted entry. Every effect is owned by the layer and
// deleted exactly once: when it finishes, when its start fails, when a clear
// reaches it or when the layer dies. Effect destructors may add effects or
// clear layers; DeleteAllGfx goes on until the list is empty.
//
// It is also the board's BoardEffectLayer: what the board's rules show and
// hand over (swaps, teleports, collapses, blockers bursting, hints) becomes
// effects made by the layer's effect factory (GfxFactory.h), and effects that
// draw bricks they hold do it through the brick painter the board's view
// lends it.
//
// Teardown: a layer may die before or after its peers and the board, in any
// order. Its life (BoardEffectLayer::GetLife) ends first thing in its
// destructor, before its effects are deleted: effects and borrowers watch
// it and no longer touch the layer, its particles or the painter.
//
// Update thread only; nothing is locked.

#include <list>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "game/board/BoardEffectLayer.h"
#include "game/effects/ClonePool.h"
#include "game/effects/GfxBase.h"
#include "game/effects/GfxFactory.h"
#include "game/effects/GfxParticleRef.h"
#include "game/effects/GfxParticles.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class BoardImageSource;
class LibraryBoardImages;

class GfxLayer : public OpalAnimation::DisplayObject, public BoardEffectLayer {
public:
    GfxLayer();
    // A copy keeps the settings of its source (particle library, commands
    // flag, library, disabled, debug, factory) but none of its effects,
    // particles or registry: it builds those in its own Init.
    GfxLayer(const GfxLayer& other);
    ~GfxLayer() override;

    // --- display object
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "GfxLayer"; }
    void EvaluateLayout(bool recursive) override;
    // Makes the particle set and fills the registry with the screen's layers.
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;

    // --- effects
    // Ownership passes; a disabled layer deletes the effect at once. Null is
    // accepted and dropped on the next update.
    void AddGfx(std::unique_ptr<GfxBase> effect);
    void AddGfxFront(std::unique_ptr<GfxBase> effect);
    // On the registered layer of that name; deleted when there is none.
    void AddGfxToLayer(const std::string& layerName, std::unique_ptr<GfxBase> effect);
    // Deletes every effect, last to first, including those that destructors
    // add meanwhile.
    void DeleteAllGfx();
    void Clear(bool reset);
    // Every registered layer (this one too): effects and particles.
    void ClearAllLayers(bool reset);
    // Every registered layer's effects; particles keep running.
    void ClearRegisteredLayers();
    bool IsEmpty() const { return m_effects.empty(); }
    int GetEffectCount() const { return int(m_effects.size()); }
    // No registered layer holds an effect (particles do not count); true
    // before Init.
    bool IsIdle() const override;

    // --- particles
    // Null when disabled or without a particle set. The instance belongs to
    // the set.
    GfxParticleInstance* AddPyro(const KString& effect, float x, float y);
    GfxParticleInstance* AddPyroToLayer(const std::string& layerName, const KString& effect, float x, float y);
    // As AddPyro and AddPyroToLayer, kept for later moves and stops.
    GfxParticleRef KeepPyro(const KString& effect, float x, float y);
    GfxParticleRef KeepPyroOnLayer(const std::string& layerName, const KString& effect, float x, float y);
    // Ripples: distortion effects that an effect on this layer starts at a
    // point in this layer's pixels, on the distortion layer "GfxWaves" at
    // the same place on the screen. The board's layers are moved and scaled
    // onto the board, but the distortion layer stays unscaled (its effects
    // read the picture behind them only in unscaled space), so a point of
    // the board reaches it through the screen. Null (an empty reference)
    // when there is no such layer or it refuses the effect.
    GfxParticleInstance* AddRipple(const KString& effect, float x, float y);
    GfxParticleRef KeepRipple(const KString& effect, float x, float y);
    // Where a ripple at this layer's (x, y) stands on the distortion layer:
    // for moving a kept one. (x, y) itself without that layer.
    Opal::PointF RipplePoint(float x, float y);
    // Whether the particle set still holds the instance.
    bool HoldsParticle(const GfxParticleInstance* instance) const;
    GfxParticleSet* GetParticleSet() const { return m_particles.get(); }
    void SetParticleLibrary(GfxParticleLibrary* library) { m_particleLibrary = library; }

    // "effects/particles  all effects/all particles" of this layer and of
    // every registered layer, which a debug layer draws at its top left.
    std::string GetDebugText() const;

    // --- settings and lookups
    Opal::SharedItem<Opal::Image> GetImage(const KString& name) const;
    // The library the layer was read with (images, prototypes); may be null.
    Opal::ObjectLibrary* GetLibrary() const { return m_library; }
    void SetLibrary(Opal::ObjectLibrary* library);
    // The board's pictures by name from the layer's library, each looked up
    // once while the library stays: for effects that draw a brick's look by
    // themselves (a collapse, a butterfly flying off). Without a library it
    // gives no pictures.
    BoardImageSource& GetBoardImages();
    // Copies of the library's display objects that effects show for a while
    // (debris pictures, labels), kept for the next event; it follows the
    // layer's library. Effects take from it when they start.
    ClonePool& GetClonePool() { return m_clonePool; }
    // How effects draw the bricks they hold; null while the board's view
    // lends none (they then draw no brick).
    const BrickPainter* GetBrickPainter() const { return m_brickPainter; }
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    bool IsDisabled() const { return m_disabled; }
    bool IsDebug() const { return m_debug; }
    bool GetPyroCommands() const { return m_pyroCommands; }
    // The factory effects are made with: this layer's own, else the
    // registered one.
    GfxFactory& GetFactory() const { return m_factory ? *m_factory : GetGfxFactory(); }
    void SetFactory(GfxFactory* factory) { m_factory = factory; }
    GfxLayer* FindLayer(const std::string& name) const;
    const std::map<std::string, GfxLayer*>& GetRegistry() const { return m_registry; }

    // --- BoardEffectLayer
    void AddSwap(MatchBoard& board, Opal::Vector2 from, Opal::Vector2 to, MatchBrick& selected, MatchBrick& target,
                 SwapEffectMode mode) override;
    void AddTeleport(MatchBoard& board, GridCell from, GridCell to) override;
    void AddFlyChain(MatchBoard& board, MatchBrick& brick) override { AddIfMade(GetFactory().FlyChain(brick, board)); }
    void AddPathStep(MatchBoard& board, GridCell from, GridCell to, bool jump) override;
    bool AddButterflyChange(MatchBoard& board, MatchBrick& brick, int kind) override;
    bool AddCollapse(MatchBoard& board, GameMatchServices& match, const std::vector<GridCell>& group,
                     GridCell target) override;
    void AddGroundBreak(Opal::Vector2 position, int level, int groundFlags) override;
    void AddLockerBreak(Opal::Vector2 position, int lockerFlag) override;
    void AddBoxBreak(Opal::Vector2 position, int boxFlag, bool bonusBrick) override;
    void AddIceBreak(Opal::Vector2 position, int iceFlag) override;
    void AddChainBreak(Opal::Vector2 position, int chainFlag) override;
    void AddStoneBreak(Opal::Vector2 position, int kind) override;
    void AddBrickBreak(Opal::Vector2 position, int kind, bool direct) override;
    void AddCellBreak(Opal::Vector2 position, int cellType) override;
    void AddStatueBreak(Opal::Vector2 position, float delay) override;
    void AddSackBreak(MatchBrick& brick) override;
    void AddAreaUnlocked(Opal::Vector2 position) override;
    void AddHint(Opal::Vector2 position) override;
    void ClearEffects() override { Clear(true); }
    // The factory's effects for a board of that many cells, and the debris
    // pictures of the bursts ready in the clone pool
    // (GfxExplodeObject::ReadyPictures).
    void ReserveForBoard(std::size_t cells) override;
    void ClearScreenEffects() override { ClearRegisteredLayers(); }
    // A lent painter means a board whose bricks effects copy: the board's
    // pictures (GetBoardImages) get their room then, before play.
    void SetBrickPainter(const BrickPainter* painter) override;

private:
    struct Entry {
        std::unique_ptr<GfxBase> effect;
        bool started = false;
    };
    using EntryList = std::list<Entry>;

    void AddIfMade(std::unique_ptr<GfxBase> effect)
    {
        if (effect)
            AddGfx(std::move(effect));
    }
    // Puts the effect before `at`, in an entry taken from the spare ones when
    // there is one (no allocation), and returns its position.
    EntryList::iterator Place(EntryList::iterator at, std::unique_ptr<GfxBase> effect);
    // Moves an entry (its effect already gone, or deleted here) to the spare
    // ones; returns the entry after it.
    EntryList::iterator Retire(EntryList::iterator it);
    void Walk(float dt);
    // Runs one entry's start and update; false when the walk must end.
    bool Step(EntryList::iterator& it, float dt);
    void SetDistortionOffset(GfxParticleInstance& instance);
    int GetParticleCount() const { return m_particles ? m_particles->GetCount() : 0; }
    void DrawDebugText(Opal::Graphics* graphics) const;
    void Register(const std::string& name, GfxLayer* layer);
    // Empties the registry and the back references it made.
    void ClearRegistry();

    EntryList m_effects;
    // Entries of finished effects, kept for the next ones: a steady stream
    // of effects costs no list allocation.
    EntryList m_spare;
    GfxParticleLibrary* m_particleLibrary = nullptr;
    std::unique_ptr<GfxParticleSet> m_particles;
    bool m_pyroCommands = true;
    Opal::ObjectLibrary* m_library = nullptr;
    ClonePool m_clonePool;
    std::unique_ptr<LibraryBoardImages> m_boardImages;
    bool m_disabled = false;
    std::map<std::string, GfxLayer*> m_registry;
    // Layers whose registry holds this one: a dying layer leaves them.
    std::set<GfxLayer*> m_registeredIn;
    bool m_debug = false;
    GfxFactory* m_factory = nullptr;
    const BrickPainter* m_brickPainter = nullptr;
    // Raised by DeleteAllGfx: a walk in progress holds stale positions.
    unsigned m_clearCount = 0;
    // The effect whose Start or Update runs now; a clear meanwhile leaves it
    // to the walk, which deletes it when the call returns.
    GfxBase* m_running = nullptr;
    std::unique_ptr<GfxBase> m_orphan;
};

// Documents create GfxLayer by the name "GfxLayer".
static const OpalAnimation::CDisplayObjectConcreteCreator<GfxLayer> kGfxLayerCreator("GfxLayer", 0);

// Registers "GfxLayer" and "MeshGrid" with the display-object factory
// (priority 0) and installs the game's effect factory (GameGfxFactory) as
// the registered one.
void RegisterGameEffects();
