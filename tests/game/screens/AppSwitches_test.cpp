// The device switches read from the application properties, with the
// screen scale and the system's size class as defaults.

#include "game/screens/AppSwitches.h"

#include <gtest/gtest.h>

#include "sources/opal/app/ScreenScale.h"
#include "tests/support/opal/TestLayoutServices.h"

namespace {

void SetVerticalScale(float scale)
{
    Opal::ScreenScale values;
    values.scaleY = scale;
    Opal::SetScreenScale(values);
}

}  // namespace

TEST(AppSwitches, HighDensityFollowsTheFlagElseTheScreenScale)
{
    struct Case {
        float scaleY;
        int flag;  // -1 absent
        bool retina;
    };
    const Case cases[] = {
        {1.0f, -1, false}, {1.56f, -1, false}, {1.57f, -1, true}, {2.0f, 0, false}, {1.0f, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scaleY << " flag " << c.flag);
        testsupport::TestLayoutServices app;
        if (c.flag >= 0)
            app.properties.SetBoolean("retina_flag", c.flag == 1);
        SetVerticalScale(c.scaleY);
        EXPECT_EQ(IsRetinaDisplay(), c.retina);
    }
    // Without an application the scale alone decides.
    SetVerticalScale(2.0f);
    EXPECT_TRUE(IsRetinaDisplay());
    SetVerticalScale(1.0f);
}

TEST(AppSwitches, DeviceSizeComesFromThePropertiesElseTheSystem)
{
    EXPECT_EQ(GetDeviceSize(), 3);
    EXPECT_FALSE(IsSmallDevice());
    testsupport::TestLayoutServices app;
    EXPECT_EQ(GetDeviceSize(), 3);
    app.properties.SetInteger("device_size", 1);
    EXPECT_TRUE(IsSmallDevice());
    app.properties.SetInteger("device_size", 2);
    EXPECT_FALSE(IsSmallDevice());
    EXPECT_EQ(GetDeviceSize(), 2);
}
