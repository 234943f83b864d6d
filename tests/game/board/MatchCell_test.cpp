/*
 * Checks how long the cell's animations last: each one's bit in GetAnimations is still set just
 * before its time is up and gone just after, and a start during a running animation is ignored for
 * the hit but begins the shimmer anew.
 */
#include "game/board/MatchCell.h"

#include <gtest/gtest.h>

TEST(MatchCell, AnimationsRunForTheirTimes)
{
    struct Case {
        const char* name;
        int32_t bit;
        float seconds;
    };
    const Case cases[] = {{"shimmer", CellAnim::Shimmer, 0.5f},
                          {"hit", CellAnim::Hit, 0.4f},
                          {"portal pulse", CellAnim::PortalPulse, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchCell cell;
        cell.Set(2, 0);
        if (c.bit == CellAnim::Shimmer)
            cell.StartShimmer(0.0f);
        else if (c.bit == CellAnim::Hit)
            cell.StartHit(0.0f);
        else
            cell.StartPortalPulse();
        // The two updates land 0.01 s either side of the end; for the hit they add up to 0.39 s
        // and then 0.41 s.
        cell.Update(c.seconds - 0.01f);
        EXPECT_NE(cell.GetAnimations() & c.bit, 0);
        cell.Update(0.02f);
        EXPECT_EQ(cell.GetAnimations() & c.bit, 0);
    }
}

TEST(MatchCell, ASecondHitDoesNotRestartTheFirst)
{
    MatchCell cell;
    cell.Set(2, 0);
    cell.StartHit(0.0f);
    cell.Update(0.3f);
    cell.StartHit(0.0f);
    // 0.3 + 0.11 = 0.41 s after the first start, past the hit's 0.4 s. Counted from the second
    // start only 0.11 s would have passed and the bit would still be set.
    cell.Update(0.11f);
    EXPECT_EQ(cell.GetAnimations() & CellAnim::Hit, 0);
    // A shimmer always restarts.
    cell.StartShimmer(0.0f);
    cell.Update(0.4f);
    cell.StartShimmer(0.0f);
    // 0.8 s after the first start but 0.4 s after the second, which is still within the shimmer's
    // 0.5 s.
    cell.Update(0.4f);
    EXPECT_NE(cell.GetAnimations() & CellAnim::Shimmer, 0);
}
