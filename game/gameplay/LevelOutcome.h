#pragma once

// How the gameplay screen decides that a level has ended. Once the level is
// complete or its limit reached (and no level-end window holds the board),
// the outcome is "detected": the board is paused and the screen waits until
// the board (with its effects) has been quiet for six updates in a row with
// no hint window open; then a win is settled when the level is complete,
// else a failure when the limit is (still) reached. A replay or a paid
// continue takes the pause back and plays on; a declined continue detects
// again, so the final failure window follows.
//
// The pause count is raised by a detection and lowered by a replay or a
// continue; the board is paused while it is above 0. Update thread only.

namespace LevelOutcomeState {
enum : int {
    Playing = 0,
    Detected = 1,
    WindowShown = 2,
};
}  // namespace LevelOutcomeState

enum class LevelEnd { None, Win, Failure };

class LevelOutcome {
public:
    static constexpr int kIdleUpdates = 6;

    // Every level start.
    void Reset();
    // True when the outcome is detected by this update (the caller pauses
    // the board).
    bool Detect(bool complete, bool limitReached);
    // After detection: the end to settle this update, or None.
    LevelEnd Settle(bool complete, bool limitReached, bool busy, bool hintShowing);
    // A level-end window was opened.
    void WindowShown() { m_state = LevelOutcomeState::WindowShown; }
    // Replay or paid continue: playing again, the pause taken back.
    void PlayOn();
    // A declined continue (final failure next) or the coin store closed
    // from the continue offer: detected again.
    void DetectAgain(bool finalFailure);

    int GetState() const { return m_state; }
    int GetIdleUpdates() const { return m_idle; }
    int GetPauseCount() const { return m_pause; }
    bool IsPaused() const { return m_pause > 0; }
    bool IsFinalFailure() const { return m_finalFailure; }
    void SetFinalFailure(bool final) { m_finalFailure = final; }

private:
    int m_state = LevelOutcomeState::Playing;
    int m_idle = 0;
    int m_pause = 0;
    bool m_finalFailure = false;
};
