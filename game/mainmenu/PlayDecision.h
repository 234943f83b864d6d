#pragma once

// What the main menu's "Play" button leads to, decided from four facts so the
// whole table can be tested without a screen:
//   no heart left, outside developer mode      -> the hearts store
//   the next level's file exists               -> the gameplay screen
//   no further level, the store active         -> "no levels yet" hint
//   no further level, the store inactive       -> "game completed" hint
// Hearts only run out while the store is active (the profile keeps them
// full otherwise), and developer mode never checks them.

struct PlayFacts {
    bool developer_mode = false;
    bool has_hearts = true;
    bool level_exists = false;
    bool store_active = false;
};

enum class PlayOutcome {
    BuyHearts,
    StartLevel,
    NoLevelsYet,
    GameCompleted,
};

PlayOutcome DecidePlay(const PlayFacts& facts);
