/*
 * Tracks one run of events per rule against a clock that only Update advances. Register stamps
 * events with that clock, so events between two updates share one time.
 */
#include "game/match/ComboManager.h"

#include <algorithm>

ComboManager::ComboManager(ComboListener* listener) : m_listener(listener)
{
    AddRule(0, 1.4f, 3);
    AddRule(1, 1.0f, 5);
    AddRule(2, 0.6f, 5);
    AddRule(3, 0.3f, 3);
}

void ComboManager::AddRule(int id, float window, int required)
{
    std::erase_if(m_rules, [id](const Rule& r) { return r.id == id; });
    Rule rule;
    rule.id = id;
    rule.window = window;
    rule.lastTime = -window;
    rule.required = required;
    m_rules.push_back(rule);
}

void ComboManager::Register(int id, int column, int row)
{
    auto it = std::find_if(m_rules.begin(), m_rules.end(), [id](const Rule& r) { return r.id == id; });
    if (it == m_rules.end())
        return;
    Rule& rule = *it;
    rule.column = column;
    rule.row = row;
    // With rule 0, events at 0.0, 1.0 and 2.0 count 1, 2 and 3, and the third calls OnCombo.
    if (rule.lastTime >= m_clock - rule.window) {
        ++rule.count;
        if (rule.count >= rule.required && m_listener)
            m_listener->OnCombo(id, rule.count, column, row, rule.required);
    } else {
        rule.count = 1;
    }
    rule.lastTime = m_clock;
}

void ComboManager::Update(float dt)
{
    m_clock += dt;
    for (Rule& rule : m_rules) {
        // The strict test mirrors Register's >=, so a run that could still grow is not ended.
        // Shorter runs keep their count until Register restarts them at 1.
        if (rule.lastTime < m_clock - rule.window && rule.count >= rule.required) {
            if (m_listener)
                m_listener->OnComboEnd(rule.id, rule.count, rule.column, rule.row);
            rule.count = 0;
        }
    }
}

void ComboManager::Reset()
{
    m_clock = 0.0f;
    for (Rule& rule : m_rules) {
        rule.column = rule.row = -1;
        rule.lastTime = -rule.window;
        rule.count = 0;
    }
}
