/*
 * Steps a TownFlight by hand and checks its eased path, its default duration and that its arrival
 * callback runs once, at the end, and not when the flight is deleted first.
 */
#include "game/townscreen/TownFlight.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TownFlightTest, FliesEasedFromStartToEndThenArrivesOnce)
{
    int arrivals = 0;
    TownFlight flight({}, Opal::Vector2(0.0f, 0.0f), Opal::Vector2(100.0f, 50.0f), 1.0f, 0.5f, 1.0f,
                      [&arrivals] { ++arrivals; });
    EXPECT_FLOAT_EQ(flight.GetPosition().x, 0.0f);
    EXPECT_EQ(flight.Update(0.5f), GfxBase::kRunning);
    EXPECT_FLOAT_EQ(flight.GetPosition().x, 50.0f) << "half way at half time";
    EXPECT_FLOAT_EQ(flight.GetPosition().y, 25.0f);
    EXPECT_EQ(flight.Update(0.25f), GfxBase::kRunning);
    // After 0.75 of the one second a steady flight would stand at exactly 75, so anything above
    // that shows the easing.
    EXPECT_GT(flight.GetPosition().x, 75.0f) << "eased: faster in the middle";
    EXPECT_EQ(arrivals, 0);
    // The steps 0.5, 0.25 and 0.25 add up to one second without rounding, so the finish falls on
    // this very update.
    EXPECT_EQ(flight.Update(0.25f), GfxBase::kFinished);
    EXPECT_EQ(arrivals, 1);
    flight.Draw(nullptr);
}

TEST(TownFlightTest, AFlightDeletedEarlyNeverArrivesAndNoTimeTakesTheDefault)
{
    int arrivals = 0;
    auto flight = std::make_unique<TownFlight>(Opal::SharedItem<Opal::Image>(), Opal::Vector2(), Opal::Vector2(), 1.0f,
                                               1.0f, 0.0f, [&arrivals] { ++arrivals; });
    EXPECT_FLOAT_EQ(flight->GetSeconds(), TownFlight::kDefaultSeconds);
    EXPECT_EQ(flight->Update(0.1f), GfxBase::kRunning);
    flight.reset();
    EXPECT_EQ(arrivals, 0);
}
