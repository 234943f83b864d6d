#pragma once

// Extra moves and seconds a level start gives, while the store is inactive:
// relaxed mode 1 adds half the level's moves and seconds (and a fifth more
// on hardness 5), relaxed mode 2 ("zen") 50000 moves and 18000 seconds; and
// a player who failed the level more than seven times gets 3 moves or 5
// seconds for every quarter hour spent on it. A level takes only its own
// kind (the driver adds moves to move levels and seconds to time levels).

class LevelInfo;

struct LevelAssists {
    int moves = 0;
    int seconds = 0;
};

LevelAssists ComputeLevelAssists(const LevelInfo& info, int relaxedMode, int levelSeconds, int levelFails);
