
#include <gtest/gtest.h>

#include "tests/game/controls/ControlsTestSupport.h"
#include "tests/support/opal/TestEventRegistry.h"

namespace {

class RegisterGameControlsTest : public controls_test::GameControlsTest {
protected:
    testsupport::TestEventRegistry registry;
};

}  // namespace

// Every control is placed in layouts by its registered name; dialogs are
// clones of their library prototypes, so each control must come out of a
// clone as its own type, answering to its name, and keep working.
TEST_F(RegisterGameControlsTest, EveryControlReadsAndClonesAsItsOwnType)
{
    const char* const types[] = {
        "GridTable",   "ScrollPanel",    "DropList",         "ListSelector",    "GlintSprite",    "GlintLayer",
        "VideoMovie",  "Subtitles",      "Shaman",           "BackgroundLayer", "BubbleEmitter",  "FlyingDust",
        "LabelEffect", "ButtonDrag",     "ButtonDragMutate", "CheckboxDrag",    "SliderOnButton", "SliderMusic",
        "SliderSound", "SliderOnNumber", "MutatorObject",
    };
    for (const char* type : types) {
        SCOPED_TRACE(type);
        auto object = Read(std::string("<") + type + " name='x' size='100,80'/>");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetTypeName(), type);
        object->InitAll();
        std::unique_ptr<OpalAnimation::DisplayObject> copy = object->Clone(true);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetTypeName(), type);
        EXPECT_TRUE(copy->IsA(type));
        copy->InitAll();
        copy->Update(0.02f);
        copy->Update(0.02f);
        RenderDraws(*copy);
        object.reset();
        copy->Update(0.02f);
        RenderDraws(*copy);
    }
}

TEST_F(RegisterGameControlsTest, TheVolumeSlidersStillAnswerAsSliders)
{
    for (const char* type : {"SliderMusic", "SliderSound"}) {
        SCOPED_TRACE(type);
        auto object = Read(std::string("<") + type + "/>");
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsA("SliderOnButton"));
        EXPECT_TRUE(object->Clone(true)->IsA("SliderOnButton"));
    }
}
