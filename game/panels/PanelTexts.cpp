/*
 * Formats plain numbers for the panels, guarding against negative times and empty totals.
 */
#include "game/panels/PanelTexts.h"

#include <cstdio>

KString FormatHeartsCountdown(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    // Minutes are not wrapped into hours: 3725 gives "62:05".
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

int IslandPercent(int current, int total)
{
    if (total < 1)
        return 0;
    // Widened before multiplying, as 30,000,000 * 100 overflows a 32-bit int.
    return static_cast<int>(static_cast<long long>(current) * 100 / total);
}

KString IslandProgressText(int current, int total)
{
    if (total < 1)
        return "0%";
    if (current >= total)
        return "100%";
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", current, total);
    return text;
}
