#pragma once

// The heads-up display of a level ("TopPanel" in the gameplay layout): the
// level number, the moves or the time left, up to two targets with their
// remaining counts and check marks, and after the win the coins earned. It
// listens to the screen's board and turns its events into flights into the
// panel (collected bricks, cleared cells, gold, bonuses), into changes of
// the limit (skull groups, escaping butterflies) and, once the level is
// complete, into the finale: the remaining moves fly onto the board as bombs
// that explode and pay coins (board statistic 43, which the gameplay screen
// pays out with the completed window).
//
// Children by name: "target1" (one target) and "target2" (two, or none),
// each with "image1/2" (Sprite), "text1/2" (Label), "check1/2"; "coins" with
// "coins/text" (Label) and "coins/coin"; "TimerMoves", "TimerTime",
// "TimerZen"; "Moves" and "Time" (Labels; "Moves" is also where limit
// changes and the finale's bombs start) and "Level" (Label). A missing child
// is skipped. Flights, particles and delays go to the screen's "GfxScreen"
// layer through the registered effect factory; when the factory makes no
// flight, its arrival counts at once.
//
// Registration: Init registers the panel with the board of the first
// "GameMatchObject" of its screen, after leaving any board it had joined;
// the destructor leaves the board. Callbacks that outlive the panel or the
// board (flights still on a layer) find them gone and do nothing.
// Update thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/system/SharedItem.h"
#include "game/effects/GfxFactory.h"
#include "game/match/GameMatchListener.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class GameMatch;
class GameMatchView;
class GfxLayer;

namespace Opal {
class Image;
class ObjectLibrary;
}  // namespace Opal

// One target slot: counted rises as a flight leaves, shown as it lands, so
// shown <= counted for bricks, cells and gold.
struct TopPanelTarget {
    int required = 0;
    int shown = 0;
    int counted = 0;
    int32_t kind = 0;
    // The BoardStat counter of the target; -1 for an empty slot.
    int stat = -1;
    int Remaining() const { return required - shown; }
    bool IsComplete() const { return shown == required; }
};

class TopPanel : public OpalAnimation::DisplayObject, public GameMatchListener {
public:
    static constexpr const char* kTypeName = "TopPanel";
    static constexpr const char* kEffectLayerName = "GfxScreen";

    TopPanel();
    // Copies every setting; the copy joins a board only in its own Init.
    TopPanel(const TopPanel& other);
    ~TopPanel() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    KString GetTypeName() const override { return kTypeName; }
    // Finds the board and the effect layer and joins the board's listeners.
    void Init() override;
    // The counters, then one step of the finale.
    void OnUpdate(float dt) override;

    // --- GameMatchListener
    void OnLevelStarted() override;
    void OnSwapMatched(int column, int row, int32_t kind, int cellsMatched) override;
    void OnBonusFired(int column, int row, int bonusId) override;
    void OnMatchCollapsed(int column, int row, int32_t kind, int size, bool bySwap) override;
    void OnBrickCollected(int column, int row, int32_t kind) override;
    void OnCellLayerCleared(int column, int row, int cellTypeBefore) override;
    void OnGroundBroken(int column, int row, int levelBefore, int flags, int gold) override;
    void OnBrickRemoved(int column, int row, int32_t kind) override;

    // "%d" of target k's remaining count (k 1 or 2); empty for other k.
    std::string GetTargetText(int k) const;
    const TopPanelTarget& GetTarget(int k) const { return k == 2 ? m_target2 : m_target1; }
    // 0 before completion; 1..3 during the finale.
    int GetFinalePhase() const { return m_finale; }
    // The bombs the finale has sent since the level started: each one a
    // remaining move (or five seconds) that left the move counter.
    int GetFinaleBombs() const { return m_finaleBombs; }
    // The board the panel listens to, while it lives.
    GameMatch* GetMatch() const;
    GfxLayer* GetEffectLayer() const;
    bool IsStarted() const { return m_started; }

    // The finale's pace. The moves left fly onto the board as bombs in
    // batches, one bomb every kBombSpacing seconds; once a batch's flights
    // and effects are over, the bonus bricks left are fired kFiringDelay
    // seconds later.
    static constexpr float kBombSpacing = 0.3f;
    static constexpr float kFiringDelay = 0.5f;
    // How many of `left` remaining moves fly in the next batch: all of
    // them up to 13, from 14 on 7.
    static int BombsInBatch(int left) { return left / 7 > 1 ? 7 : left; }
    // The moves (and, on time levels, the seconds / 5 rounded up) left fly
    // onto random cells as the next batch of bombs. False in relaxed mode 2
    // or with nothing left.
    bool LaunchRemainingMoves();
    // A skull group (kind 36; bad for 3 or fewer) or an escaping butterfly
    // (kinds 10..18, size 0, always bad) changes the limit: good doubles
    // what is left, a bad skull group halves it, a butterfly takes all.
    void ShowLimitChange(int column, int row, int32_t kind, int groupSize);

    void UpdateMoves();
    void UpdateTime();
    void UpdateCoins();
    void SwitchToCoins();

private:
    struct PlayerValues {
        int relaxedMode = 0;
        int levelFails = 0;
        int levelSeconds = 0;
    };
    static PlayerValues ReadPlayerValues();

    GameMatchView* View() const;
    void LeaveBoard();
    void SetUpTarget(int k, TopPanelTarget& target, const Opal::SharedItem<Opal::Image>& icon);
    void RefreshTarget(int k);
    // The slot (1 or 2) that still takes a brick of that kind, else 0.
    int TargetForKind(int32_t kind) const;
    // The slot (1 or 2) whose counter is `stat`, else 0.
    int TargetForStat(int stat) const;
    TopPanelTarget& Target(int k) { return k == 2 ? m_target2 : m_target1; }
    OpalAnimation::DisplayObject* TargetChild(const char* prefix, int k) const;
    void FlyBrickToTarget(int column, int row, int32_t kind);
    void FlyBonusToTarget(int column, int row, int32_t kind);
    void PayFinaleCoins(int column, int row, int bonusId);
    void RunFinaleStep();
    void RewardCompletion();
    void Flash(OpalAnimation::DisplayObject* object, const KString& listName, bool clearFirst);
    void Pyro(const char* effect, Opal::Vector2 point);
    // Plays the warning particles of a counter from their start.
    void Warn(const char* path);
    void Sound(const KString& name, float interval = 0.1f);
    bool IsBoardShown() const;
    int MovesLeft() const;
    int SecondsLeft() const;
    Opal::Vector2 CellPoint(int column, int row) const;
    Opal::Vector2 ChildPoint(OpalAnimation::DisplayObject* child) const;
    Opal::SharedItem<Opal::Image> Image(const char* name) const;

    // A callback that runs only while the panel lives. The body rides
    // inside the callback's own storage, so making one takes no heap memory
    // (a body too large for it does not compile).
    template <typename Body>
    GfxFunction Guard(Body body)
    {
        return [self = GetWeakRef(), body = std::move(body)] {
            if (std::shared_ptr<DisplayObject> alive = self.lock())
                body(static_cast<TopPanel&>(*alive));
        };
    }
    // Launches the flight (a fluid dot, else an item) after the delay. The
    // flight waits in a slot of the panel: it is too large for a callback's
    // storage, and the slots are reused, so a launch takes no heap memory
    // once the panel has had as many flights waiting at once.
    void LaunchLater(float delay, const GfxFlight& flight, bool fluid);
    void LaunchWaiting(std::size_t slot, uint32_t serial);
    // Hands an effect to the screen layer, or, when the factory made none,
    // runs the flight's callbacks at once.
    void Launch(GfxPtr effect, const GfxFlight& flight, bool front = false);
    void AddDelayed(float delay, GfxFunction function);
    GfxFactory& Factory() const;

    TopPanelTarget m_target1;
    TopPanelTarget m_target2;
    OpalAnimation::DisplayObject* m_targetsView = nullptr;
    int m_lastSecondsLeft = 0;
    int m_lastMovesLeft = 0;
    bool m_started = false;
    int m_finale = 0;
    int m_finaleBombs = 0;
    bool m_hardLevel = false;
    Opal::ObjectLibrary* m_library = nullptr;
    // The board and the layer are the screen's; the weak references tell
    // whether they still live.
    GameMatchView* m_view = nullptr;
    WeakRef m_viewRef;
    GfxLayer* m_layer = nullptr;
    WeakRef m_layerRef;
    // Flights waiting for LaunchLater's delay. A slot's serial changes
    // whenever it is taken, so a delay whose flight was dropped (its slot
    // freed and taken again) launches nothing.
    struct WaitingFlight {
        GfxFlight flight;
        bool fluid = false;
        bool waiting = false;
        uint32_t serial = 0;
    };
    std::vector<WaitingFlight> m_waiting;
};

// Documents create TopPanel by the name TopPanel::kTypeName.
static const OpalAnimation::CDisplayObjectConcreteCreator<TopPanel> kTopPanelCreator(TopPanel::kTypeName, 0);
