// The gameplay screen per update and at a level's end: the watch for the
// end, the win with its rewards, the failure windows with the continue
// offer and the hearts, replays, continues and the "Exit" button.

#include <string>

#include "engine/system/KLog.h"
#include "game/bonuses/BonusNames.h"
#include "game/gameplay/BonusPanelButtons.h"
#include "game/gameplay/GameplayMusicList.h"
#include "game/prices/GameplayPrices.h"
#include "game/gameplay/GameplayScreen.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelFile.h"
#include "game/match/GameMatch.h"
#include "game/matchview/GameMatchView.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/StringCompare.h"
#include "game/windows/LevelWindows.h"
#include "game/windows/OpenWindow.h"
#include "services/storestatus/StoreStatus.h"
#include "services/gamefront/GameAnalytics.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/properties/Properties.h"

namespace {

constexpr float kCompletedWindowDelay = 0.7f;
constexpr float kFailedWindowDelay = 0.5f;

bool Is(const KString& result, const char* name)
{
    return Opal::StringCompare(result, name) == 0;
}

}  // namespace

void GameplayScreen::OnUpdate(float dt)
{
    // The base screen updates first. Everything after it may end early, so code added below the
    // returns runs only while a usable match is on screen.
    ScreenWidgetStretch::OnUpdate(dt);
    // A leave noted in m_leaveTo is carried out here, ahead of the match work. The name is copied
    // and the field cleared before ReplaceWith, so a request runs once, and the return keeps the
    // rest of the update from working on a screen that has just been replaced.
    if (!m_leaveTo.empty()) {
        const KString to = m_leaveTo;
        m_leaveTo.clear();
        ReplaceWith(to);
        return;
    }
    GameMatch* match = GetMatch();
    if (match == nullptr || m_levelRefused)
        return;
    // m_moved follows the count instead of latching: if the count drops back to zero, the next
    // move is logged as a first move again.
    const bool moved = match->GetStats().GetMovesUsed(true) != 0;
    if (moved && !m_moved)
        KLog::print("GAME: level %d: first move", m_level);
    m_moved = moved;
    const bool complete = match->IsLevelComplete(false, false);
    TimeFinale(complete, dt);
    const bool limit = match->IsLimitReached();
    // Completion and limit are read once and handed to both Detect and Settle, so both judge the
    // same values. Detection only pauses the board and stops auto play; Win or Fail waits for
    // Settle, which also gets the busy flag, read after the pause, and whether a hint is showing.
    if (m_outcome.Detect(complete, limit)) {
        PauseBoard(true, false);
        match->SetAutoPlay(false);
        if (complete)
            Play("HideOnCompleteDetected");
    }
    const bool busy = match->IsBusy(true);
    SettleOutcome(m_outcome.Settle(complete, limit, busy, IsHintShowing()));
    m_combos->Update(dt);
    GameplayMusicList::Get().Advance();
}

// Measures how long the level has stayed complete. The first complete update starts at zero and
// later ones add dt, so three updates of 0.1 s give 0.2 s. An update that is not complete drops
// the time, and the empty optional tells Win that nothing was timed.
void GameplayScreen::TimeFinale(bool complete, float dt)
{
    if (!complete) {
        m_finaleSeconds.reset();
        return;
    }
    if (m_finaleSeconds) {
        *m_finaleSeconds += dt;
        return;
    }
    m_finaleSeconds = 0.0f;
    KLog::print("GAME: level %d complete: the finale starts", m_level);
}

// Any result other than a win or a failure does nothing, which lets OnUpdate call this on each
// update while the end is still open.
void GameplayScreen::SettleOutcome(LevelEnd end)
{
    if (end == LevelEnd::Win)
        Win();
    else if (end == LevelEnd::Failure)
        Fail();
}

// ---- the win

void GameplayScreen::AdvanceLevel()
{
    // Number and version change together, so the next level does not inherit the version of the
    // one just won.
    ProfileManager::SetGameLevel(ProfileManager::GetGameLevel() + 1);
    ProfileManager::SetGameLevelVersion(0);
}

// Writes the rewards to the profile and moves on to the next level. The level is passed in because
// outside developer mode the profile's own number has already advanced when the log line is
// written.
void GameplayScreen::RecordWin(int level, int coins)
{
    ProfileManager::AddCoins(coins);
    ProfileManager::AddStars(1);
    // In developer mode the profile's level stays put. With level switching on, the "EditorLevel"
    // setting moves instead: 12 becomes 13 if the editor folder has that level, otherwise it wraps
    // to 1.
    if (!IsDeveloperMode()) {
        AdvanceLevel();
    } else if (IsLevelSwitchEnabled()) {
        Opal::OpalAppBase* app = Opal::GetApp();
        if (Opal::Properties* settings = app != nullptr ? app->GetSettings() : nullptr) {
            const int next = settings->GetIntegerOr("EditorLevel", 1) + 1;
            settings->SetInteger("EditorLevel",
                                 LevelFile::Exists(next, std::string(GetEditorFolder().c_str())) ? next : 1);
        }
    }
    // These counters belong to a single level, so a win clears them in developer mode too. A stale
    // continue count would change the price and gifts of the next level's first continue.
    ProfileManager::SetGameLevelFails(0);
    ProfileManager::SetGameLevelContinues(0);
    ProfileManager::SetGameLevelSeconds(0);
    KLog::print("GAME: level %d won: %d coins and a star; the profile holds %d coins, %d stars, next level %d", level,
                coins, ProfileManager::GetCoins(), ProfileManager::GetStars(), ProfileManager::GetGameLevel());
}

// Books the win before any window opens, so the rewards do not depend on how, or whether, the
// completed window is closed.
void GameplayScreen::Win()
{
    m_outcome.WindowShown();
    GameMatch* match = GetMatch();
    if (match->GetLevel() != nullptr)
        GameAnalytics::LogLevelCompleted(match->GetStats(), *match->GetLevel());
    // Read once and captured by value below, so the window shows the same amount that the profile
    // is credited with.
    const int coins = match->GetStats().GetParam(BoardStat::Coins);
    if (m_finaleSeconds)
        KLog::print("GAME: level %d: the finale ended after %.1f s of game time, %d coins", m_level,
                    double(*m_finaleSeconds), coins);
    RecordWin(m_level, coins);
    // The single way out of a won level. It runs when the window closes, or directly when auto
    // play skips windows or the window cannot be opened; without those direct calls the player
    // would be stuck on a finished board.
    auto leave = [this](const KString&) {
        SelectTownAfterLevel();
        Play("Leave");
        LeaveTo(ProfileManager::GetTownCount() > 0 ? "Town" : "MainMenu");
    };
    if (IsAutoPlayEnabled() && !IsAutoPlayShowingWindows()) {
        leave(KString());
    } else {
        auto* window = new WindowLevelCompleted(this, nullptr);
        const WindowController* shown = OpenWindow("WindowCompleted", this,
                                                   {.window = window,
                                                    .fill =
                                                        [window, coins](Opal::Dialog&) {
                                                            window->SetCoins(coins);
                                                            return true;
                                                        },
                                                    .onClosed = leave,
                                                    .showDelay = kCompletedWindowDelay});
        if (shown == nullptr)
            leave(KString());
    }
    Play("HideOnCompleted");
    m_discardOnLeave = true;
    GameplayMusicList::Get().Stop();
}

// Moves the selection off a town that is locked or fully built, and leaves it alone otherwise. For
// example, with town 2 selected at 5 of 5, town 1 at 6 of 6 and town 3 open at 0 of 4, town 3
// becomes selected.
void GameplayScreen::SelectTownAfterLevel()
{
    const int s = ProfileManager::GetTownSelected();
    int current = 0;
    int total = 0;
    const bool locked = ProfileManager::IsTownLocked(s);
    const bool recorded = ProfileManager::GetTownProgress(s, current, total);
    // A town without recorded progress counts as unfinished, here and in the search below, so it
    // can be kept or chosen.
    if (!locked && (!recorded || current < total))
        return;
    const int towns = ProfileManager::GetTownCount();
    // Towns are numbered from 1, and the lowest open unfinished one wins. The selection is written
    // only when it changes.
    for (int i = 1; i <= towns; ++i) {
        int c = 0;
        int t = 0;
        if (ProfileManager::IsTownLocked(i))
            continue;
        if (!ProfileManager::GetTownProgress(i, c, t) || c < t) {
            if (i != s)
                ProfileManager::SetTownSelected(i);
            return;
        }
    }
    // Every open town is finished here. An open selection stays as it is; a locked one falls back
    // to the highest open town, and if all are locked nothing changes.
    if (!locked)
        return;
    for (int i = towns; i >= 1; --i)
        if (!ProfileManager::IsTownLocked(i)) {
            ProfileManager::SetTownSelected(i);
            return;
        }
}

// ---- the failure

void GameplayScreen::Fail()
{
    m_outcome.WindowShown();
    GameMatch* match = GetMatch();
    BoardStats& stats = match->GetStats();
    const int price = GetContinuePrice(ProfileManager::GetGameLevelContinues());
    // The failure is final when the outcome already says so, or when the next continue is out of
    // reach: 50 coins against a price of 100 is final with the store inactive, but still an offer
    // with it active, since coins can be bought.
    const bool final = (ProfileManager::GetCoins() < price && !IsStoreActive()) || m_outcome.IsFinalFailure();
    if (final) {
        m_outcome.SetFinalFailure(true);
        m_discardOnLeave = true;
        // The heart goes before the window opens, so OnFailureClosed already sees the reduced
        // count.
        ProfileManager::LoseHeart();
    }
    const bool autoplay = IsAutoPlayEnabled();
    // The window shows the level's kind (moves or time), its targets and the
    // continue on offer.
    auto* window = autoplay ? nullptr : new WindowLevelFailed(this, nullptr);
    const bool shown =
        window != nullptr && OpenWindow(final ? "WindowFailed" : "WindowFailedBonus", this,
                                        {.window = window,
                                         .fill =
                                             [window, match](Opal::Dialog&) {
                                                 window->Setup(*match);
                                                 return true;
                                             },
                                         .onClosed = [this](const KString& result) { OnFailureClosed(result); },
                                         .showDelay = kFailedWindowDelay}) != nullptr;
    if (final)
        Play("HideOnFailed");
    // A failure counts once, however often its windows reopen.
    if (stats.GetParam(BoardStat::FailureCounted) == 0) {
        stats.SetParam(BoardStat::FailureCounted, 1);
        ProfileManager::SetGameLevelFails(ProfileManager::GetGameLevelFails() + 1);
        ProfileManager::SetGameLevelSeconds(ProfileManager::GetGameLevelSeconds() + stats.GetSeconds());
        KLog::print("GAME: level %d failed (%d failures)", m_level, ProfileManager::GetGameLevelFails());
        if (match->GetLevel() != nullptr)
            GameAnalytics::LogLevelFailed(stats, *match->GetLevel());
    }
    GameplayMusicList::Get().Hold();
    // Without its window the failure is closed at once: the final window
    // follows, and then the way out.
    if (autoplay)
        OnFailureClosed("Replay");
    else if (!shown)
        OnFailureClosed(KString());
}

// Decides what follows a failure window. Hearts are checked first, so after the last heart even
// "Replay" or "Continue" leads to the main menu.
void GameplayScreen::OnFailureClosed(const KString& result)
{
    if (!ProfileManager::HasHearts()) {
        LeaveToMainMenu();
        m_discardOnLeave = true;
        return;
    }
    if (Is(result, "Replay")) {
        Replay();
        return;
    }
    if (Is(result, "Continue")) {
        Continue();
        return;
    }
    if (m_outcome.IsFinalFailure()) {
        LeaveToMainMenu();
        m_discardOnLeave = true;
        return;
    }
    // The continue offer was declined or never shown. Passing true brings the final window next,
    // whereas the coin store passes false to get the offer back.
    m_outcome.DetectAgain(true);
}

// Starts the level afresh. The continue count returns to zero, so the first continue of the new
// attempt is priced from the start again; the failure count and the seconds spent are kept.
void GameplayScreen::Replay()
{
    tick_count = 0;
    m_outcome.PlayOn();
    ResumeBoard();
    Start(true);
    StartComputerPlayer();
    tick_count = kReplayTick;
    Play("ShowOnStart");
    AfterScreenMutators([this] { OfferBonusAdvice(); });
    ProfileManager::SetGameLevelContinues(0);
    GameplayMusicList& music = GameplayMusicList::Get();
    music.Play(music.GetPlayCounter() + 1);
}

void GameplayScreen::Continue()
{
    // The count before this purchase sets the price, the gifts, the moves and the seconds, so it
    // is held in c and raised only near the end.
    const int c = ProfileManager::GetGameLevelContinues();
    const int price = GetContinuePrice(c);
    if (ProfileManager::GetCoins() < price) {
        // The coin store; whatever happens there, the offer comes back.
        const WindowController* shown =
            OpenWindow("WindowStoreCoins", this,
                       {.onClose =
                            [this](const KString& result) {
                                if (!Is(result, "Close"))
                                    ShowCoinsBought();
                            },
                        .onClosed = [this](const KString&) { m_outcome.DetectAgain(false); }});
        if (shown == nullptr)
            m_outcome.DetectAgain(false);
        // Nothing is charged on this path. The player has to choose "Continue" again once the
        // offer is back.
        return;
    }
    ProfileManager::SetCoins(ProfileManager::GetCoins() - price);
    if (const GameMatch* paid = GetMatch(); paid != nullptr && paid->GetLevel() != nullptr)
        GameAnalytics::LogLevelContinue(paid->GetStats(), *paid->GetLevel());
    // The first continue (c = 0) brings no bonus, the second a Hammer, the third a Hammer and a
    // Bomb1, and later ones none.
    if (c == 1 || c == 2)
        GiveBonusWithFly(BonusName::Hammer, 1);
    if (c == 2)
        GiveBonusWithFly(BonusName::Bomb1, 1);
    GameMatch* match = GetMatch();
    match->AddMoves(GetContinueMoves(c));
    match->AddSeconds(GetContinueSeconds(c));
    m_outcome.PlayOn();
    ResumeBoard();
    Play("ShowOnStart");
    BoardStats& stats = match->GetStats();
    // Clearing the mark lets a later failure of the same attempt count and be reported again.
    stats.SetParam(BoardStat::FailureCounted, 0);
    ProfileManager::SetGameLevelContinues(c + 1);
    // Added by the failure; a second failure adds them again.
    ProfileManager::SetGameLevelSeconds(ProfileManager::GetGameLevelSeconds() - stats.GetSeconds());
    GameplayMusicList::Get().Resume();
}

// ---- buttons

void GameplayScreen::OnButtonClickedByName(const KString& name)
{
    if (Is(name, "Exit")) {
        OnExit();
        return;
    }
    // "Exit" is handled above this check and works for everyone; the buttons below it respond only
    // with cheat keys enabled.
    if (!IsCheatKeysEnabled())
        return;
    if (Is(name, "Bonus") && m_panel) {
        m_panel->SetAllCounts(1);
        m_panel->StoreCounts();
        m_panel->Refresh();
    } else if (Is(name, "Coins")) {
        ProfileManager::AddCoins(1000);
        Sound("UI_SFX_TEST");
    }
}

void GameplayScreen::OnExit()
{
    GameMatch* match = GetMatch();
    // Leaving costs a heart only after a move was used and while the outcome is still Playing.
    // Before the first move it is free, and after a detected end Fail does its own charging.
    const bool heartAtStake = match != nullptr && match->GetStats().GetMovesUsed(true) != 0 &&
                              m_outcome.GetState() == LevelOutcomeState::Playing;
    if (heartAtStake && IsStoreActive()) {
        const WindowController* shown = OpenWindow("WindowExitLife", this, {.onClosed = [this](const KString& result) {
                                                       // Any result but "Break" keeps the player on the
                                                       // board with the heart intact.
                                                       if (!Is(result, "Break"))
                                                           return;
                                                       LeaveToMainMenu();
                                                       m_discardOnLeave = true;
                                                       ProfileManager::LoseHeart();
                                                   }});
        if (shown != nullptr)
            return;
    }
    // Reached when nothing is at stake, the store is inactive or the window did not open. The exit
    // then goes ahead unconfirmed, and a heart at stake is still lost.
    LeaveToMainMenu();
    m_discardOnLeave = true;
    if (heartAtStake)
        ProfileManager::LoseHeart();
}
