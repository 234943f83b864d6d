// Every class that documents name is known after the start-up registration.

#include "registration/startup/RegisterStartupClasses.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"

TEST(StartupRegistration, DocumentNamesCreateTheirClasses)
{
    Veltra::RegisterStartupClasses();
    // Every name the engine's documents use ("LuaConsole", the script
    // console, is not built), then the game's.
    const char* displayObjects[] = {
        "BatchDraw",  "Button",    "Checkbox",      "CheckboxGroup", "ColorLayer",  "CustomDrawLayer", "Dialog",
        "EditBox",    "FillRect",  "FlowPanel",     "Label",         "Layer",       "Lights3D",        "ListWidget",
        "Mesh3D",     "MovieClip", "MovieClip2",    "PostVFX",       "ProgressBar", "RenderTarget",    "ScreenWidget",
        "ScrollView", "Scrollbar", "ShaderProgram", "Slice9",        "Slider",      "TextArea",        "View3D",
        "Widget",     "Sprite",    "DisplayObject", "GridLayout",    "GfxLayer",    "GameMatchObject", "ButtonBonus"};
    for (const char* name : displayObjects) {
        SCOPED_TRACE(name);
        auto object = OpalAnimation::CreateDisplayObject(name);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->GetTypeName(), name);
    }
    for (const char* name : {"mutWait", "mutMoveTo", "addMutList", "mutColorTo", "playSound", "delete"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(OpalAnimation::CreateRegisteredMutator(name));
    }
    for (const char* name : {"Fade", "Wait"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Transitions::CreateTransition(name));
    }
}
