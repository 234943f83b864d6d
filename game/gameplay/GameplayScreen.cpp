// The gameplay screen's life: entry, the start or resume of a level, the
// start window, leaving with the game in progress stored or discarded, and
// the teardown order.

#include "game/gameplay/GameplayScreen.h"

#include <algorithm>
#include <utility>

#include "engine/math/Random.h"
#include "engine/system/KLog.h"
#include "engine/system/StringUtils.h"
#include "engine/system/VeltraAssert.h"
#include "game/controls/GlintEffect.h"
#include "game/effects/GfxLayer.h"
#include "game/gameplay/BonusPanelButtons.h"
#include "game/gameplay/GameplayMusicList.h"
#include "game/gameplay/LevelAssists.h"
#include "game/gameplay/LevelColours.h"
#include "game/gameplay/StoredGame.h"
#include "game/level/LevelFile.h"
#include "game/level/SavedGame.h"
#include "game/match/GameMatch.h"
#include "game/matchview/GameMatchObject.h"
#include "game/matchview/GameMatchView.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/LayoutPruning.h"
#include "game/screens/MutatorLambda.h"
#include "game/screens/StringCompare.h"
#include "game/toppanel/TopPanel.h"
#include "game/windows/Hints.h"
#include "game/windows/LevelWindows.h"
#include "game/windows/OpenWindow.h"
#include "services/storestatus/StoreStatus.h"
#include "services/gamefront/GameAnalytics.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/GameSound.h"

GameplayScreen::GameplayScreen() : m_combos(std::make_unique<ComboManager>(this)) {}

GameplayScreen::~GameplayScreen()
{
    if (m_entered)
        TearDown();
}

GameMatch* GameplayScreen::GetMatch() const
{
    return m_view != nullptr ? &m_view->GetMatch() : nullptr;
}

namespace {

// A short print of a board's cells for the log: the same bricks give the
// same print.
uint32_t BoardPrint(const LevelMap& map)
{
    Opal::Buffer bytes;
    map.Write(bytes);
    return bytes.ComputeCRC32(0);
}

}  // namespace

void GameplayScreen::StartComputerPlayer()
{
    if (GameMatch* match = GetMatch(); match != nullptr && IsAutoPlayEnabled())
        match->SetAutoPlay(true);
}

// ---- entering

void GameplayScreen::LoadLayout()
{
    OpenFile(IsSmallDevice() ? kSmallLayout : kLayout);
    LoadLibrary(true);
}

void GameplayScreen::FindLayoutParts()
{
    m_view = nullptr;
    if (auto* holder = dynamic_cast<GameMatchObject*>(FindChild("GameMatchObject"))) {
        holder->Init();
        m_view = holder->GetBoard();
    }
    // Every board set-up makes the glint that sweeps over the bricks.
    if (m_view != nullptr)
        m_view->GetMatch().GetBoard().SetGlintFactory(MakeBoardGlintFactory(GetScreenLibrary()));
    if (GameMatch* match = GetMatch())
        match->AddListener(this);
    m_panel = std::make_unique<BonusPanelButtons>(FindChild("BonusPanel"));
    m_panel->SetDropTarget(this);
    m_panel->Refresh();
    m_effects = dynamic_cast<GfxLayer*>(FindChild("GfxScreen"));
}

void GameplayScreen::OnInit()
{
    m_entered = true;
    if (GetChildCount() == 0)
        LoadLayout();
    ApplyPerformanceSettings(this, "GameRTT");
    RemoveDebugObjects(this, false);
    InitAll();
    Hints::Load();
    m_draggedBonus = 0;
    m_outcome.Reset();
    tick_count = 0;
    m_resumed = false;
    m_discardOnLeave = false;
    m_leaveTo.clear();
    m_moved = false;
    m_finaleSeconds.reset();
    m_levelRefused = false;
    m_refusalShown = false;
    m_combos->Reset();
    FindLayoutParts();
    Play("Setup");

    // Entered without a level handed (a layout or test that changes to the
    // screen by name), it plays what Play would start.
    m_level = m_handedLevel.value_or(LevelToPlay());
    m_handedLevel.reset();
    Start(false);
    // A fresh level that shows its start window is played from that window's Play on.
    if (m_resumed || !IsAutoPlayShowingWindows())
        StartComputerPlayer();

    Opal::FadeOutMusic(0.01f);
    GameplayMusicList& music = GameplayMusicList::Get();
    Opal::Library* library = GetScreenLibrary();
    music.SetStreamLookup([library](const char* name) { return library->GetStream(name); });
    music.Play(m_level >= 1 ? m_level - 1 : m_level);
}

// ---- a level

void GameplayScreen::Start(bool restart)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the gameplay screen runs on the update thread only");
    ReadyPraise();
    if (!restart && ResumeStoredGame()) {
        m_resumed = true;
        return;
    }
    StartFromFile(restart);
    m_discardOnLeave = false;
}

void GameplayScreen::StartFromFile(bool restart)
{
    // A replay ends the failed attempt before the next one enters.
    if (restart && GetMatch() != nullptr)
        GameAnalytics::LogLevelExit();
    LevelMap map;
    LevelInfo info;
    if (m_view == nullptr) {
        KLog::print("GAME: level %d cannot start: no board", m_level);
        return;
    }
    if (!LevelFile::Read(&map, info, m_level, std::string(GetEditorFolder().c_str()))) {
        // The reader logged why; the player gets a word instead of an
        // empty board, at the first tick.
        KLog::print("GAME: level %d cannot start: its file is missing or refused", m_level);
        m_levelRefused = true;
        for (const char* part : {"GameMatchObject", "TopPanel"})
            if (OpalAnimation::DisplayObject* shown = FindChild(part))
                shown->visible = false;
        return;
    }
    std::vector<int32_t> colours;
    if (restart)
        static_cast<void>(m_view->GetMatch().SaveState(nullptr, nullptr, &colours));
    if (!restart || colours.empty()) {
        ChooseLevelColours(colours, LevelColourCount(info));
        for (size_t i = colours.size(); i > 1; --i)
            std::swap(colours[i - 1], colours[Opal::Rand(uint32_t(i))]);
    }
    const bool dealt = m_view->StartLevel(map, info, colours, nullptr, 0, true);
    if (!dealt)
        KLog::print("GAME: level %d: the board could not deal it", m_level);
    else
        KLog::print("GAME: level %d starts from its file", m_level);
    m_resumed = false;
    ApplyAssists();
    // Entered once per attempt: a resumed game goes on with the attempt it
    // stored, and a level that did not start is not entered.
    if (dealt)
        GameAnalytics::LogLevelEnter();
}

void GameplayScreen::ApplyAssists()
{
    GameMatch* match = GetMatch();
    if (match == nullptr || match->GetLevel() == nullptr || IsStoreActive())
        return;
    const LevelAssists a =
        ComputeLevelAssists(*match->GetLevel(), ProfileManager::GetRelaxedMode(), ProfileManager::GetGameLevelSeconds(),
                            ProfileManager::GetGameLevelFails());
    match->AddMoves(a.moves);
    match->AddSeconds(a.seconds);
}

bool GameplayScreen::ResumeStoredGame()
{
    Opal::Buffer* blob = ProfileManager::GetGameSave();
    if (blob == nullptr || m_view == nullptr)
        return false;
    SavedGame game;
    if (!ReadStoredGame(*blob, game)) {
        // The blob stays: a later version may read it; this entry starts
        // the level afresh and the next leave replaces it.
        KLog::print("GAME: the stored game of level %d is not resumed; the level starts afresh", m_level);
        return false;
    }
    if (!m_view->StartLevel(game.map, game.info, game.colours, &game.stats, game.resumeFlag, false)) {
        KLog::print("GAME: the stored game of level %d does not deal; the level starts afresh", m_level);
        return false;
    }
    KLog::print("GAME: level %d resumed from the stored game (board %08x)", m_level, BoardPrint(game.map));
    return true;
}

void GameplayScreen::StoreGameInProgress()
{
    GameMatch* match = GetMatch();
    if (match == nullptr || match->GetLevel() == nullptr)
        return;
    SavedGame game;
    if (!match->SaveState(&game.map, &game.info, &game.colours))
        return;
    game.stats = match->GetStats();
    Opal::Buffer blob;
    game.Write(blob);
    ProfileManager::SetGameSave(&blob);
    KLog::print("GAME: level %d stored in progress (board %08x)", m_level, BoardPrint(game.map));
}

void GameplayScreen::LeaveToMainMenu()
{
    Play("Leave");
    LeaveTo("MainMenu");
}

void GameplayScreen::LeaveTo(const char* screenName)
{
    // Asked from window callbacks and button handlers, which still run on
    // objects the screen's teardown deletes: the change waits for the next
    // update.
    m_leaveTo = screenName;
}

// ---- leaving

void GameplayScreen::TearDown()
{
    // Effects call back into the board and the panels as they die: every
    // layer of the screen is emptied while all of them still stand.
    if (m_effects != nullptr)
        m_effects->ClearAllLayers(true);
    else if (m_view != nullptr)
        if (auto* board = dynamic_cast<GfxLayer*>(m_view->GetEffectLayer()))
            board->ClearAllLayers(true);
    if (GameMatch* match = GetMatch())
        match->RemoveListener(this);
    m_combos->Reset();
}

void GameplayScreen::OnCleanup()
{
    TearDown();
    GameMatch* match = GetMatch();
    const bool moved = match != nullptr && match->GetStats().GetMovesUsed(true) != 0;
    // The attempt ends here unless it is stored, to go on at the next entry.
    if (m_discardOnLeave || !moved) {
        GameAnalytics::LogLevelExit();
        ProfileManager::SetGameLevelContinues(0);
        ProfileManager::SetGameSave(nullptr);
    } else {
        StoreGameInProgress();
    }
    if (m_panel) {
        m_panel->StoreCounts();
        m_panel.reset();
    }
    m_view = nullptr;
    m_effects = nullptr;
    RemoveAllChildren(true);
    ResetLibrary();
    GameplayMusicList::Get().Stop();
    GameplayMusicList::Get().SetStreamLookup(nullptr);
    m_entered = false;
}

// ---- ticks and the start window

void GameplayScreen::ShowLevelRefused()
{
    m_refusalShown = true;
    const auto back = [this](const KString&) {
        m_discardOnLeave = true;
        LeaveToMainMenu();
    };
    if (OpenWindow(kLevelRefusedDialog, this, {.onClosed = back}) != nullptr)
        return;
    // A layout without the window: the program's own message box.
    KLog::print("GAME: level %d: the player is told by a message box", m_level);
    if (Opal::OpalAppBase* app = Opal::GetApp())
        app->ShowMessageBox(LevelRefusedText(m_level), "");
    back(KString());
}

KString GameplayScreen::LevelRefusedText(int level)
{
    return KString(
        Opal::FormatString("The file of level %d is damaged or missing. Install the game again to play it.", level)
            .c_str());
}

void GameplayScreen::Tick()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the gameplay screen runs on the update thread only");
    // A level that could not start shows its word once, and nothing else.
    if (m_levelRefused) {
        if (!m_refusalShown)
            ShowLevelRefused();
        return;
    }
    // The first-time hints come at a level's start, not when a stored game
    // resumes: the player has played that board before.
    if (tick_count == kHintTick && !m_resumed)
        ShowStartHints();
    if (tick_count != kStartWindowTick || IsHintShowing())
        return;
    if (!m_resumed) {
        if (IsAutoPlayEnabled() && !IsAutoPlayShowingWindows()) {
            Play("ShowOnStart");
            return;
        }
        KLog::print("GAME: level %d: start window", m_level);
        auto* window = new WindowLevelStart(this, nullptr);
        const auto started = [this](const KString& result) {
            if (Opal::StringCompare(result, "Play") == 0) {
                KLog::print("GAME: level %d: played from the start window", m_level);
                StartComputerPlayer();
                Play("ShowOnStart");
                AfterScreenMutators([this] {
                    // The panels have slid in: the screen is as the player plays it.
                    KLog::print("GAME: level %d ready: its panels are in", m_level);
                    ShowBonusPanelHints();
                });
            } else {
                LeaveToMainMenu();
                m_discardOnLeave = true;
            }
        };
        if (OpenWindow("WindowStart", this, {.window = window, .onClosed = started}) == nullptr) {
            StartComputerPlayer();
            Play("ShowOnStart");
        } else if (GameMatch* m = GetMatch()) {
            window->Setup(*m);
        }
        return;
    }
    m_resumed = false;
    GameMatch* match = GetMatch();
    if (match == nullptr)
        return;
    KLog::print("GAME: level %d goes on where it was left", m_level);
    const bool complete = match->IsLevelComplete(false, false);
    if (!complete && match->IsLimitReached()) {
        Play("ShowOnContinue");
        return;
    }
    Play("ShowOnStart");
    if (complete)
        Play("HideOnCompleteDetected");
}

void GameplayScreen::ShowStartHints()
{
    GameMatch* match = GetMatch();
    const LevelInfo* info = match != nullptr ? match->GetLevel() : nullptr;
    if (info == nullptr)
        return;
    // Every hint window's close starts the count to the next one anew.
    auto again = [this](const KString&) { tick_count = kHintClosedTick; };
    if (!Hints::WasShown(1)) {
        ShowHint("WindowTutorialSwap", 1, again);
        return;
    }
    if (!Hints::WasShown(2)) {
        if (IsStoreActive()) {
            Hints::SetShown(2, true);
        } else {
            ShowHint("WindowRelaxedMode", 2, [this](const KString& result) {
                tick_count = kHintClosedTick;
                ProfileManager::SetRelaxedMode(0);
                if (Opal::StringCompare(result, "Relaxed") == 0)
                    ProfileManager::SetRelaxedMode(1);
                else if (Opal::StringCompare(result, "Zen") == 0)
                    ProfileManager::SetRelaxedMode(2);
            });
            return;
        }
    }
    struct Row {
        int id;
        const char* dialog;
        bool applies;
    };
    const auto field = [info](int type) { return info->HasFieldType(type); };
    const Row rows[] = {
        {22, "WindowHintTimedmode", info->GetParam(LevelParam::PlayType) == 1},
        {12, "WindowHintSkulls", field(LevelFieldType::Skulls)},
        {8, "WindowHintCells", info->GetParam(LevelParam::Solidity) >= 1},
        {9, "WindowHintFaller", info->GetParam(LevelParam::CollectFaller) >= 1},
        {10, "WindowHintGold", info->GetParam(LevelParam::CollectGold) >= 1},
        {13, "WindowHintCollectBomb", info->GetParam(LevelParam::CollectBomb1) >= 1},
        {14, "WindowHintStone", field(LevelFieldType::Stone)},
        {11, "WindowHintLavaStone", field(LevelFieldType::StoneLava)},
        {15, "WindowHintButterfly", field(LevelFieldType::Butterfly)},
        {16, "WindowHintSacks", field(LevelFieldType::Sacks)},
        {21, "WindowHintTeleports", field(LevelFieldType::Teleports)},
        {17, "WindowHintBox", field(LevelFieldType::Box)},
        {18, "WindowHintWall", field(LevelFieldType::Wall)},
        {19, "WindowHintWall2", field(LevelFieldType::WallBamboo)},
        {20, "WindowHintFrozen", field(LevelFieldType::Ice)},
        {33, "WindowHintStatue", field(LevelFieldType::Statue)},
    };
    for (const Row& row : rows)
        if (row.applies && !Hints::WasShown(row.id)) {
            ShowHint(row.dialog, row.id, again);
            return;
        }
}

void GameplayScreen::MouseDown(int, int)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the gameplay screen runs on the update thread only");
    if (GameMatch* match = GetMatch())
        match->ClearSelection();
}

// ---- helpers

void GameplayScreen::PauseBoard(bool hideInput, bool stop)
{
    if (m_view != nullptr)
        m_view->SetPaused(hideInput, stop);
}

void GameplayScreen::ResumeBoard()
{
    PauseBoard(m_outcome.IsPaused(), false);
}

void GameplayScreen::Play(const char* listName)
{
    static_cast<void>(PlayMutatorList(this, listName, false, false));
}

void GameplayScreen::AfterScreenMutators(std::function<void()> step)
{
    AddMutator(std::make_unique<OpalAnimation::MutatorWait>(0.0f, true), false);
    AddMutator(std::make_unique<MutatorLambda>(std::move(step)), false);
}

void GameplayScreen::ShowHint(const char* dialog, int id, std::function<void(const KString&)> then)
{
    // The computer player's runs show no hints: nobody reads them, and an
    // open hint would hold the level's start and end.
    if (IsAutoPlayEnabled())
        return;
    Hints::Show(this, dialog, id, [then = std::move(then)](const KString& result) {
        if (then)
            then(result);
    });
}

bool GameplayScreen::IsHintShowing() const
{
    return Hints::IsShowing() || (m_hintShowing && m_hintShowing());
}

void GameplayScreen::Sound(const char* name, float interval)
{
    auto known = m_sampleIds.find(name);
    if (known == m_sampleIds.end()) {
        Opal::Library* library = GetScreenLibrary();
        if (library == nullptr)
            return;
        known = m_sampleIds.emplace(name, library->GetSample(name)).first;
    }
    const int id = known->second;
    if (id >= 0)
        Opal::PlaySoundById(id, interval);
}
