#pragma once

// The gameplay screen's world for tests and benchmarks: an application
// without a window (its widget manager, settings and deferred deletion are
// real), a screen manager with the gameplay screen and a plain main menu
// (changing at once, without transitions), a profile in a temporary folder,
// level files written there, and a small gameplay layout without pictures
// whose library holds the level windows as plain dialogs with the buttons the
// screen compares. Effects come from the recording factory with flights,
// which lands each after its time.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "engine/math/Random.h"
#include "game/effects/GfxLayer.h"
#include "game/gameplay/GameplayMusicList.h"
#include "game/gameplay/GameplayScreen.h"
#include "game/level/LevelFile.h"
#include "game/match/GameMatch.h"
#include "game/matchview/GameMatchObject.h"
#include "game/matchview/GameMatchView.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/MutatorLambda.h"
#include "game/storewindows/RegisterStoreWindows.h"
#include "game/windows/Hints.h"
#include "game/windows/WindowController.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "tests/support/game/AsciiLevel.h"
#include "tests/support/game/FlightDoubles.h"
#include "tests/support/opal/WithoutTransitions.h"
#include "tests/support/services/FakeStoreStatus.h"
#include "tests/support/temp/TempFolder.h"

namespace testsupport {

class GameplayApp : public Opal::OpalAppBase {
public:
    GameplayApp()
    {
        CreateCoreObjects();
        CreateManagers();
        GetWidgetManager()->width = 1024;
        GetWidgetManager()->height = 768;
    }
};

// The windows the screen opens, each with the buttons it compares.
inline const char* const kGameplayTestLayout = R"(<Stage>
  <Library>
    <DialogData export="WindowStart" modal="0"><Button name="Play"/><Button name="Close"/></DialogData>
    <DialogData export="WindowCompleted" modal="0"><Button name="Next"/></DialogData>
    <DialogData export="WindowFailed" modal="0"><Button name="Replay"/><Button name="Close"/>
      <Label name="CaptionMove"/><Label name="CaptionTime"/></DialogData>
    <DialogData export="WindowFailedBonus" modal="0">
      <Button name="Replay"/><Button name="Continue"/><Button name="Close"/>
      <Label name="CaptionMove"/><Label name="CaptionTime"/></DialogData>
    <DialogData export="WindowStoreCoins" modal="0"><Button name="Buy"/><Button name="Close"/></DialogData>
    <DialogData export="WindowStoreBonus" modal="0"><Button name="Buy"/><Button name="Close"/>
      <DisplayObject name="BonusHammer" tags="bonus" visible="false"/></DialogData>
    <DialogData export="WindowNoCoins" modal="0"><Label name="textCoins"/><Button name="Close"/></DialogData>
    <DialogData export="WindowExitLife" modal="0"><Button name="Break"/><Button name="Close"/></DialogData>
    <DialogData export="WindowBonusAdvice" modal="0"><Button name="Buy"/><Button name="Close"/>
      <DisplayObject name="BonusHammer" tags="bonus" visible="false"/></DialogData>
    <DialogData export="WindowTutorialSwap" modal="0"><Button name="Close"/></DialogData>
    <DialogData export="WindowLevelDamaged" modal="0"><Button name="Exit"/></DialogData>
    <DialogData export="WindowRelaxedMode" modal="0">
      <Button name="Normal"/><Button name="Relaxed"/><Button name="Zen"/></DialogData>
    <MutatorList export="ShowOnStart">
      <mutProperty target="GameMatchObject" property="mouse_visible" value="1" time="0"/></MutatorList>
    <MutatorList export="ShowOnContinue">
      <mutProperty target="GameMatchObject" property="mouse_visible" value="1" time="0"/></MutatorList>
  </Library>
  <GameMatchObject name="GameMatchObject" x="100" y="100"/>
  <GfxLayer name="GfxBoard"/>
  <GfxLayer name="GfxWaves"/>
  <Widget name="BonusPanel">
    <ButtonBonus name="BonusHammer" width="60" height="60"/>
    <ButtonBonus name="BonusBomb1" y="70" width="60" height="60"/>
  </Widget>
  <TopPanel name="TopPanel">
    <DisplayObject name="target1"><Sprite name="image1"/><Label name="text1"/><DisplayObject name="check1"/></DisplayObject>
    <DisplayObject name="target2"/>
    <Label name="Moves"/><Label name="Time"/><Label name="Level"/>
  </TopPanel>
  <Button name="Exit" x="960" y="10" width="56" height="56"/>
  <GfxLayer name="GfxScreen"/>
</Stage>)";

class GameplayScene {
public:
    GameplayScene()
    {
        OpalAnimation::RegisterAnimationMutators();
        RegisterStoreWindows();
        RegisterGameEffects();
        RegisterGfxFactory(&factory);
        GameplayMusicList::Get().Reset();
        KPathRules::setGameFolder((temp / "game").c_str());
        KPathRules::setUserDataFolder((temp / "user").c_str());
        std::filesystem::create_directories(temp / "game/screens/gameplay");
        std::ofstream(temp / "game/screens/gameplay/layout.xml") << kGameplayTestLayout;
        ProfileManager::SetProfileFolderOverride(temp / "profiles");
        ProfileManager::SetUserSettings(app->GetSettings());
        m_profile = ProfileManager::GetInstance()->ActivateSlot(0);
        // A player past the first-time hints of the first level.
        Hints::Load();
        Hints::SetShown(1, true);
        Hints::SetShown(2, true);
        Hints::Save();
        screens = std::make_unique<Opal::GameScreenManager>(app->GetWidgetManager());
        auto owned = std::make_unique<WithoutTransitions<GameplayScreen>>();
        screen = owned.get();
        screens->ManageGameScreen("Gameplay", std::move(owned), false);
        screens->ManageGameScreen("MainMenu", std::make_unique<WithoutTransitions<Opal::ScreenWidget>>(), false);
        Opal::SeedRand(7);
    }
    ~GameplayScene()
    {
        screens.reset();
        Frame();
        ProfileManager::DestroyInstance();
        ProfileManager::SetUserSettings(nullptr);
        ProfileManager::SetProfileFolderOverride("");
        RegisterGfxFactory(nullptr);
        GameplayMusicList::Get().Reset();
        KPathRules::setGameFolder("");
        KPathRules::setUserDataFolder("");
        app.reset();
    }

    GameplayScene(const GameplayScene&) = delete;
    GameplayScene& operator=(const GameplayScene&) = delete;

    // Whether the profile slot opened.
    bool HasProfile() const { return m_profile; }

    // A 13 x 10 level of colours 2..5 without any line, a colour target and
    // the parameters given; written as level `number` of the standard set.
    bool WriteLevel(int number, std::initializer_list<std::pair<int, int>> params)
    {
        std::vector<std::string> rows(10, std::string(13, '0'));
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 13; ++c)
                rows[size_t(r)][size_t(c)] = char('2' + (c + 2 * r) % 4);
        LevelMap map = testsupport::MakeLevelMap(rows);
        LevelInfo info;
        info.SetParam(LevelParam::GridType, 1);
        info.SetParam(LevelParam::PlayType, 0);
        info.SetParam(LevelParam::Moves, 20);
        info.SetParam(LevelParam::Collect1, 30);
        info.SetParam(LevelParam::RandomSeed, 33);
        for (const auto& [index, value] : params)
            info.SetParam(index, value);
        return LevelFile::Write(map, info, number, "");
    }

    // Changes to the gameplay screen as the menu's Play does: handing it
    // the level Play starts, or the one given.
    bool Enter() { return ReplaceWithLevel(*screens, LevelToPlay()); }
    bool Enter(int level) { return ReplaceWithLevel(*screens, level); }
    bool Leave() { return screens->ReplaceScreen("MainMenu"); }
    bool InGameplay() const { return screens->GetCurrentScreenName() == KString("Gameplay"); }

    GameMatch& Match() { return *screen->GetMatch(); }
    // One logic step and one frame update of dt seconds, then the frame's
    // deferred deletions.
    void Step(float dt = 0.01f)
    {
        app->GetWidgetManager()->Events().Update();
        app->GetWidgetManager()->Events().UpdateF(dt);
        Frame();
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            Step();
    }
    template <typename F>
    bool StepUntil(F done, int maxSteps = 3000)
    {
        for (int i = 0; i < maxSteps && !done(); ++i)
            Step();
        return done();
    }
    void Frame() { app->ProcessDeferredDeletes(); }

    // The open window of that dialog, or none.
    WindowController* Window(const char* dialog)
    {
        for (size_t i = 0; i < screen->GetChildCount(); ++i)
            if (auto* w = dynamic_cast<WindowController*>(screen->GetChildAt(i)))
                if (w->GetDialog() != nullptr && w->GetDialog()->GetName() == KString(dialog) && !w->IsClosing())
                    return w;
        return nullptr;
    }
    // Waits for the dialog, presses its button and lets the window close.
    bool Press(const char* dialog, const char* button)
    {
        if (!StepUntil([&] { return Window(dialog) != nullptr && !Window(dialog)->IsBusy(); }, 600))
            return false;
        Window(dialog)->OnDialogButton(dialog, button);
        Steps(60);
        return true;
    }
    // The board reaches its targets (move level with a colour target).
    void ReachTargets() { Match().GetStats().SetParam(BoardStat::Target1, 30); }
    // The board uses up its moves.
    void UseAllMoves() { Match().GetStats().SetParam(BoardStat::Moves, Match().GetMovesLimit()); }

    TempFolder temp{"gameplay"};
    std::unique_ptr<GameplayApp> app = std::make_unique<GameplayApp>();
    testsupport::RecordingFlightFactory factory;
    testsupport::FakeStoreStatus store{false};
    std::unique_ptr<Opal::GameScreenManager> screens;
    GameplayScreen* screen = nullptr;

private:
    bool m_profile = false;
};

}  // namespace testsupport
