
/*
 * Makes ten kinds of display object from their class names alone, then clones each one and checks
 * that the object and its copy both report the name asked for.
 */
#include <gtest/gtest.h>

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "tests/sources/opal/Animation/drawables/DrawablesTestSupport.h"

using namespace drawables_test;

namespace {

class RegisterDrawablesTest : public DrawablesTest {};

TEST_F(RegisterDrawablesTest, EveryClassIsMadeAndCopiedByItsName)
{
    const char* names[] = {"Sprite", "Slice9",     "TextArea",    "Label",     "FillRect",
                           "Layer",  "ColorLayer", "ProgressBar", "FlowPanel", "CustomDrawLayer"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::unique_ptr<OpalAnimation::DisplayObject> object = OpalAnimation::CreateDisplayObject(name);
        // Fatal, because the next lines dereference the object; a failure here also ends the loop,
        // leaving later names untried.
        ASSERT_TRUE(object);
        EXPECT_EQ(object->GetTypeName(), name);
        EXPECT_TRUE(object->IsA(name));
        std::unique_ptr<OpalAnimation::DisplayObject> copy = OpalAnimation::CloneDisplayObject(object.get());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetTypeName(), name);
    }
}

}  // namespace
