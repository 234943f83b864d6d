#pragma once

// Counts how quickly events of one kind follow each other and reports a
// combo when enough came each within a window of the one before, on every
// event from the required one on, and once more when the run's window runs
// out. The gameplay screen and the level editor each own one and feed it
// from their level-driver notifications: matched swaps (id 0), matches (1),
// refused swaps (2) and fired bonuses (3).

#include <vector>

// Implemented by the gameplay screen and the level editor.
class ComboListener {
public:
    virtual ~ComboListener() = default;
    virtual void OnCombo(int id, int count, int column, int row, int required) = 0;
    virtual void OnComboEnd(int id, int count, int column, int row) = 0;
};

class ComboManager {
public:
    // The four rules: id 0 within 1.4 s three times, 1 within 1.0 s five
    // times, 2 within 0.6 s five times, 3 within 0.3 s three times. The
    // listener is borrowed and may be null.
    explicit ComboManager(ComboListener* listener);
    virtual ~ComboManager() = default;

    // Replaces the rule with that id.
    void AddRule(int id, float window, int required);
    // One event; an id without a rule is ignored.
    void Register(int id, int column, int row);
    // Advances the clock and ends the runs whose window ran out.
    void Update(float dt);
    // Clock 0 and every run forgotten.
    void Reset();

private:
    struct Rule {
        int id = 0;
        float window = 0.0f;
        float lastTime = 0.0f;
        int column = -1;
        int row = -1;
        int count = 0;
        int required = 0;
    };

    float m_clock = 0.0f;
    std::vector<Rule> m_rules;
    ComboListener* m_listener;
};
