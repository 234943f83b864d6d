/*
 * Builds one set of strings that covers four registries, each entry being a registry label, a
 * space and a registered name, such as "mutator mutWait". The registrations test compares this set
 * with the program's own listing in both directions, so adding or removing a registered class
 * needs the same change here. Since it is a set, neither the order of the names nor a repeated
 * name matters.
 */
#pragma once

// What the program's class registries hold after start-up: every name that
// documents may use, by registry. "DisplayObject" is registered besides the
// classes below because our layouts and libraries group children in plain
// <DisplayObject> elements, and cloning such a group goes by its type name.

#include <set>
#include <string>

namespace registration_test {

// The set is built on the first call and kept until the program ends, so callers may hold the
// reference. Being inline, the function shares one set among all units that include this header.
inline const std::set<std::string>& ExpectedRegistrations()
{
    // The lambda fills an ordinary local set, which lets the static one be const from the start.
    static const std::set<std::string> lines = [] {
        std::set<std::string> all;
        // The label is part of the compared text, so its hyphen and single space must match the
        // program's output exactly.
        for (const char* name :
             {"BackgroundLayer", "BatchDraw",       "BlurVFX",        "BubbleEmitter",   "BuildingControl",
              "Button",          "ButtonBoardStat", "ButtonBonus",    "ButtonDrag",      "ButtonDragMutate",
              "ButtonMutate",    "ButtonStart",     "CarouselItem",   "CarouselPanel",   "Checkbox",
              "CheckboxDrag",    "CheckboxGroup",   "ColorLayer",     "CustomDrawLayer", "Dialog",
              "DialogData",      "DockBuilding",    "DockItem",       "DockPanel",       "DropList",
              "EditBox",         "EditorPanel",     "FillRect",       "FlowPanel",       "FlyingDust",
              "FocusLayer",      "GameMatchObject", "GfxLayer",       "GlintLayer",      "GlintSprite",
              "GridTable",       "HintData",        "ImageRect",      "Invisible",       "IslandItem",
              "Label",           "LabelBoardStat",  "LabelBuy",       "LabelCounter",    "LabelEffect",
              "Layer",           "LayerCenter",     "LevelIndicator", "LightFlicker",    "Lights3D",
              "ListSelector",    "ListWidget",      "LuaConsole",     "Mesh3D",          "MeshGrid",
              "MovieClip",       "MovieClip2",      "MutatorObject",  "ObjectEditor",    "PanelCoins",
              "PanelHearts",     "PanelIsland",     "PanelStars",     "PolygonEditor",   "PostVFX",
              "PreviewControl",  "ProgressBar",     "PyroEffect",     "PyroLayer",       "RenderTarget",
              "ScreenWidget",    "ScrollPanel",     "ScrollView",     "Scrollbar",       "ShaderProgram",
              "ShadowLayer",     "Shaman",          "SimpleObject",   "Slice9",          "Slider",
              "SliderMusic",     "SliderOnButton",  "SliderOnNumber", "SliderSound",     "SolidPolygon",
              "SpineMovie",      "Sprite",          "Subtitles",      "TextArea",        "TopPanel",
              "VideoMovie",      "View3D",          "Widget",         "DisplayObject"})
            all.insert(std::string("display-object ") + name);
        // Spelling counts here, including case: the comparison is between plain strings, even
        // though looking up a mutator by name ignores case.
        for (const char* name : {"addMutList",  "delete",           "mut3DLight",        "mut3DLightOffset",
                                 "mutColorTo",  "mutDelegate",      "mutGlint",          "mutMoveOffset",
                                 "mutMoveTo",   "mutProperty",      "mutPropertyOffset", "mutResetTime",
                                 "mutShader",   "mutSpineDelegate", "mutSpineLoop",      "mutWait",
                                 "mutWaitTime", "playSound",        "removeMutators",    "runScript",
                                 "setVar",      "tweenDelegate"})
            all.insert(std::string("mutator ") + name);
        // The label keeps the registries apart: "transition Wait" would not be satisfied by a
        // display object called Wait.
        for (const char* name : {"Fade", "Plant", "Wait"})
            all.insert(std::string("transition ") + name);
        // Library objects are listed by the name they are created with, for example
        // "library-object TownPrice".
        for (const char* name : {"BackgroundsInfo", "CustomLibrary", "MutatorList", "PyroLibrary", "TownPrice"})
            all.insert(std::string("library-object ") + name);
        return all;
    }();
    return lines;
}

}  // namespace registration_test
