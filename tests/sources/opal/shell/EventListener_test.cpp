/*
 * Checks three small shell services: listeners announce their event masks to a registry for as
 * long as they live, layout queries answer with defaults until an application object exists, and
 * the random source keeps its range even when two threads draw together. The helpers from
 * tests/support take effect by being constructed, so opening or closing a scope is what changes
 * the global state here.
 */
#include "sources/opal/shell/EventListener.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sources/opal/shell/AppRandom.h"
#include "sources/opal/shell/LayoutServices.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"

TEST(EventListener, RegistersForItsLifetime)
{
    {
        // Without a registry listeners simply receive nothing.
        Opal::EventListener quiet(Opal::EventListener::kAllEvents);
        quiet.AddEventFlags(Opal::EventListener::kDrawEvents);
    }
    testsupport::TestEventRegistry registry;
    {
        // The registry must already exist here: masks is keyed by the listener's address, and at()
        // throws if construction registered nothing.
        Opal::EventListener listener(Opal::EventListener::kDrawEvents);
        EXPECT_EQ(registry.masks.at(&listener), Opal::EventListener::kDrawEvents);
        listener.AddEventFlags(Opal::EventListener::kDisplayModeEvents);
        listener.RemoveEventFlags(Opal::EventListener::kDrawEvents);
        EXPECT_EQ(registry.masks.at(&listener), Opal::EventListener::kDisplayModeEvents);
        // Passing true brings the recorded mask to 0, but the entry stays in the map until the
        // listener is destroyed.
        listener.EnableEvents(true);
        EXPECT_EQ(registry.masks.at(&listener), 0u);
    }
    EXPECT_TRUE(registry.masks.empty());
}

TEST(LayoutServices, DefaultsWithoutAnApplication)
{
    EXPECT_EQ(Opal::GetGameWidth(), 1024);
    EXPECT_EQ(Opal::GetGameHeight(), 768);
    EXPECT_EQ(Opal::GetScreenAreaWidth(), 0.0f);
    EXPECT_EQ(Opal::GetAppProperties(), nullptr);
    testsupport::TestLayoutServices app;
    // Set after construction and still seen below, so the queries read these fields at each call.
    app.gameWidth = 800;
    app.areaHeight = 600.0f;
    EXPECT_EQ(Opal::GetGameWidth(), 800);
    EXPECT_EQ(Opal::GetScreenAreaHeight(), 600.0f);
    EXPECT_EQ(Opal::GetAppProperties(), &app.properties);
}

TEST(AppRandom, ValuesStayInRange)
{
    for (int k = 0; k < 1000; ++k) {
        EXPECT_GE(Opal::OpalRand(), 0);
        const float f = Opal::OpalRandFloat(2.0f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 2.0f);
    }
}

// A loader thread makes display objects (which draw their stamps) while the
// update thread draws for its effects: every draw stays whole and in range.
TEST(AppRandom, ThreadsDrawAtOnce)
{
    // One vector per thread, so the random source is all that the two loops share; the values are
    // compared after the join.
    std::vector<int> values[2];
    std::thread loader([&] {
        for (int k = 0; k < 2000; ++k)
            values[0].push_back(Opal::OpalRand());
    });
    for (int k = 0; k < 2000; ++k)
        values[1].push_back(Opal::OpalRandInt(1000));
    loader.join();
    for (int v : values[0])
        EXPECT_GE(v, 0);
    for (int v : values[1]) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 1000);
    }
}
