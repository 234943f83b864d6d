#pragma once

// The main menu ("MainMenu"): the island carousel ("IslandsCarousel", one
// IslandItem per island), the resource panels, the profile button and Play.
// From here the player starts the next level ("Gameplay"), enters an island's
// town ("Town"), or opens the options, profiles and rate-me windows; in
// developer mode it also leads to the level editor. It is where the rate-me
// prompt shows while it is the current screen.
//
// The screen's content, "screens/mainmenu/layout" and its library, loads
// while the change to the screen prepares: the layout on a background
// worker, then the library's background load (ScreenContentLoad), so the
// entry's frame neither reads nor decodes; an entry without that
// preparation, and a preparation while a tree holds the screen (whose
// widget lists the update walks), load it at once. Entering prunes it by the application
// switches ("GameRTT" is the render target the quality settings may
// bypass), scrolls the carousel to the selected island (a looping carousel
// while the store is inactive) and tells the profile how many islands there
// are. Leaving deletes the layout and its library.
//
// The "Editor" button works only in developer mode: the editor rewrites the
// player's stored game when it is left. The update thread only.

#include <string>

#include "game/carousel/CarouselPanelListener.h"
#include "game/mainmenu/PlayDecision.h"
#include "game/screens/ScreenContentLoad.h"
#include "game/screens/ScreenWidgetStretch.h"

class GfxLayer;

class MainMenuScreen : public ScreenWidgetStretch, public CarouselPanelListener {
public:
    static constexpr const char* kLayout = "screens/mainmenu/layout";
    // The start hint: its dialog, its id and the tick it comes on.
    static constexpr const char* kStartHint = "WindowHint_Start";
    static constexpr int kStartHintId = 0;
    static constexpr int kStartHintTick = 30;
    // Ticks between two refreshes of the notification counter (0 included).
    static constexpr int kCounterTicks = 100;

    MainMenuScreen();
    // Ends the rate-me controller (it saves its state).
    ~MainMenuScreen() override;

    // Starts the content load; the preparation completes when the screen's
    // library has loaded. Without task queues the content loads at once.
    void PrepareToEnter(Opal::GameScreenManager* manager) override;
    void OnInit() override;
    void OnCleanup() override;
    void OnUpdate(float dt) override;
    // The start hint on the 31st tick, unless it was shown before (Play
    // marks it shown); the notification counter every 100 ticks.
    void Tick() override;
    void KeyDown(int keyCode) override;
    void OnButtonClickedByName(const KString& name) override;

    // --- the island carousel
    void OnItemClicked(CarouselPanel* panel, CarouselItem* item) override;
    void OnItemPressed(CarouselPanel* panel, CarouselItem* item) override;
    void OnItemCentered(CarouselPanel* panel, CarouselItem* item) override;
    void OnScrollStopped(CarouselPanel* panel) override;
    void OnScrollStarted(CarouselPanel* panel) override;

    // The facts the Play button decides by, as they are now.
    static PlayFacts CurrentPlayFacts();
    // Seconds since the screen was entered.
    float GetSecondsShown() const { return seconds_shown; }
    GfxLayer* GetEffectLayer() const { return effect_layer; }
    // The layout is read for this visit (its library may still load).
    bool IsContentLoaded() const { return content_loaded; }

protected:
    // Loads what the preparation has not (waiting for a layout read still
    // running on a worker), then enters.
    void EnterScreen() override;

private:
    void EnsureContentLoaded();
    void Play();
    void OnDebugButton(const KString& name);
    void OfferReplay();
    void StepLevel(int keyCode);
    void ReplaceWithScreen(const char* name);
    // Changes to the gameplay screen, handing it the level Play starts.
    void ReplaceWithLevelScreen();
    void RefreshPlayLevel();

    GfxLayer* effect_layer = nullptr;  // in the layout
    float seconds_shown = 0.0f;
    bool content_loaded = false;
    ScreenContentLoad content_load;
};
