// Every class that documents name is known after the start-up registration.

#include "registration/startup/RegisterStartupClasses.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"
#include "sources/opal/library/LibraryObjectRegistry.h"

// Creating an object by name covers both steps at once: the name must be in its registry, and the
// class behind it must be constructible without further setup.
TEST(StartupRegistration, DocumentNamesCreateTheirClasses)
{
    // Has to come before the first lookup. The test makes the call itself, so it does not depend
    // on another test having run earlier.
    Veltra::RegisterStartupClasses();
    const char* displayObjects[] = {"DisplayObject", "Sprite",     "TextArea",  "Layer",           "FlowPanel",
                                    "MovieClip",     "MovieClip2", "BatchDraw", "RenderTarget",    "ShaderProgram",
                                    "PostVFX",       "Button",     "Dialog",    "ListWidget",      "Slider",
                                    "EditBox",       "Checkbox",   "GfxLayer",  "GameMatchObject", "GridLayout",
                                    "View3D",        "Lights3D",   "Mesh3D",    "PyroEffect",      "PyroLayer"};
    for (const char* name : displayObjects) {
        // The failed expression would show just the variable, so the trace adds which name was
        // being tried.
        SCOPED_TRACE(name);
        auto object = OpalAnimation::CreateDisplayObject(name);
        // ASSERT ends the test at the first display object that cannot be made; the EXPECT checks
        // further down go on and report each missing name.
        ASSERT_TRUE(object);
    }
    EXPECT_TRUE(OpalAnimation::CreateDisplayObject("ButtonBonus"));
    EXPECT_TRUE(OpalAnimation::CreateDisplayObject("MeshGrid"));
    EXPECT_TRUE(OpalAnimation::CreateDisplayObject("SpineMovie"));
    // Asks whether the class is known without creating it, unlike TownPrice below, which is built.
    EXPECT_TRUE(Opal::HasLibraryObjectClass("PyroLibrary"));
    for (const char* name : {"BuildingControl", "PreviewControl", "DockItem", "DockBuilding", "DockPanel"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(OpalAnimation::CreateDisplayObject(name));
    }
    // Mutators live in a registry of their own, so a display object called DockItem does not make
    // this name known.
    EXPECT_TRUE(OpalAnimation::CreateRegisteredMutator("mutatorDockItem"));
    for (const char* name : {"GridTable", "ScrollPanel", "DropList", "ListSelector", "GlintSprite", "GlintLayer",
                             "VideoMovie", "Subtitles", "Shaman"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(OpalAnimation::CreateDisplayObject(name));
    }
    EXPECT_TRUE(OpalAnimation::CreateRegisteredMutator("mutGlint"));
    EXPECT_TRUE(Opal::CreateLibraryObject("TownPrice"));
    // Mutator names need no common prefix: "delete" and "playSound" are looked up the same way as
    // "mutWait".
    for (const char* name : {"mutWait", "mutMoveTo", "addMutList", "mutColorTo", "playSound", "delete", "mutSpineLoop",
                             "mutSpineDelegate"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(OpalAnimation::CreateRegisteredMutator(name));
    }
    // Transitions have a third creation function and registry.
    for (const char* name : {"Fade", "Wait", "Plant"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Transitions::CreateTransition(name));
    }
}
