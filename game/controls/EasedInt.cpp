/*
 * Moves an integer along half a cosine wave: Start sets up a run, the owner moves the clock, and
 * each Step works out current from the elapsed time until finished is set.
 */
#include "game/controls/EasedInt.h"

#include <cmath>

namespace {

int Sign(int32_t v)
{
    return (v > 0) - (v < 0);
}

}  // namespace

void EasedInt::Start(int32_t from, int32_t by, float seconds)
{
    startTime = clock;
    startValue = from;
    delta = by;
    target = from + by;
    duration = seconds;
    finished = 0;
}

void EasedInt::SetTarget(int32_t value)
{
    target = value;
    // Measured from startValue, not current: halfway from 0 to 100, a new target of 200 takes the
    // next value from about 50 to about 100.
    delta = value - startValue;
    finished = 0;
}

void EasedInt::Extend(float extra)
{
    finished = 0;
    duration = (clock - startTime) + extra;
}

void EasedInt::Finish()
{
    finished = 1;
    current = target;
    if (current > upperLimit)
        current = upperLimit;
    if (current < lowerLimit)
        current = lowerLimit;
}

bool EasedInt::Step()
{
    if (finished != 0)
        return false;
    const float elapsed = clock - startTime;
    // Also takes a zero duration, which must not reach the division below.
    if (elapsed >= duration) {
        current = target;
        finished = 1;
        return true;
    }
    const double t = static_cast<double>(elapsed) / static_cast<double>(duration);
    const double eased = 0.5 * (1.0 - std::cos(3.14159265358979323846 * t));
    current = startValue + static_cast<int32_t>(std::lround(static_cast<double>(delta) * eased));
    if (current > upperLimit) {
        current = upperLimit;
        finished = 1;
    } else if (current < lowerLimit) {
        current = lowerLimit;
        finished = 1;
    }
    return true;
}

bool EasedInt::IsMovingToward(int32_t direction) const
{
    return finished == 0 && Sign(direction) == Sign(delta);
}
