#include "game/gameplay/BonusPanelHints.h"

namespace {

// The hammer's use is first taught from level 12 on, when the panel offers
// it; the bombs as soon as the player has one.
constexpr int kHammerHintLevel = 12;

enum class Rule { Owned, Buyable };

struct Row {
    BonusPanelHint hint;
    int bonus;  // index into the facts' counts and prices
    Rule rule;
};

// {id, "dialog"}, bonus, rule; in the order they are offered.
const Row kRows[] = {
    {{23, "WindowHint_BonusPanelHammer"}, 0, Rule::Owned},
    {{24, "WindowHint_BonusPanelBomb1"}, 1, Rule::Owned},
    {{25, "WindowHint_BonusPanelBomb2"}, 2, Rule::Owned},
    {{26, "WindowHint_BonusPanelBomb3"}, 3, Rule::Owned},
    {{28, "WindowHint_BonusPanelHammerBuy"}, 0, Rule::Buyable},
    {{29, "WindowHint_BonusPanelBomb1Buy"}, 1, Rule::Buyable},
    {{30, "WindowHint_BonusPanelBomb2Buy"}, 2, Rule::Buyable},
    {{31, "WindowHint_BonusPanelBomb3Buy"}, 3, Rule::Buyable},
};

bool Applies(const Row& row, const BonusPanelFacts& facts)
{
    const int count = facts.counts[row.bonus];
    if (row.rule == Rule::Owned)
        return count >= 1 && (row.bonus != 0 || facts.level >= kHammerHintLevel);
    return count == 0 && (facts.coins >= facts.prices[row.bonus] || facts.store_active);
}

}  // namespace

const BonusPanelHint* ChooseBonusPanelHint(const BonusPanelFacts& facts)
{
    for (const Row& row : kRows) {
        if (facts.was_shown && facts.was_shown(row.hint.id))
            continue;
        if (Applies(row, facts))
            return &row.hint;
    }
    return nullptr;
}
