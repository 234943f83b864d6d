/*
 * Events enter through the manager's event listener, reach the widgets in its tree and come back
 * as calls on the log listener, each kept as one line of text. A test drains those lines with
 * Take() and compares them whole, so both order and count matter. Controls get into the tree
 * either through Place, which takes a finished object, or through ReadInto, which parses markup
 * and then initialises the result. The fixture tears the tree down before the services and the
 * listener that the widgets may still point to.
 */
#pragma once

// The controls' test world: a widget manager the size of the game that
// receives scripted pointer and key events, a listener of every control
// kind that writes each notification into one log, and documents read
// through the creator registry.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/controls/Checkbox.h"
#include "sources/opal/Animation/controls/Dialog.h"
#include "sources/opal/Animation/controls/EditWidget.h"
#include "sources/opal/Animation/controls/ListWidget.h"
#include "sources/opal/Animation/controls/ScrollbarWidget.h"
#include "sources/opal/Animation/controls/Slider.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestObjectLibrary.h"

namespace controls_test {

using Log = std::vector<std::string>;

// Formats with %g, which keeps six significant digits and drops trailing zeros: 1.0f becomes "1"
// and 0.1f becomes "0.1", not the longer double value behind it.
inline std::string Num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Hears every control kind and logs "Operation(args)".
class LogListener : public Opal::ButtonListener,
                    public Opal::CheckboxListener,
                    public Opal::SliderListener,
                    public Opal::ScrollListener,
                    public Opal::DialogListener,
                    public Opal::EditListener,
                    public Opal::ListListener {
public:
    void OnButtonPressed(Opal::ButtonWidget* b) override { Add("Pressed(" + Name(b) + ")"); }
    void OnButtonPressedClicks(const KString& n, int clicks) override
    {
        Add("PressedClicks(" + S(n) + "," + std::to_string(clicks) + ")");
    }
    void OnButtonPressedByName(const KString& n) override { Add("PressedByName(" + S(n) + ")"); }
    void OnButtonClicked(Opal::ButtonWidget* b) override { Add("Clicked(" + Name(b) + ")"); }
    void OnButtonClickedByName(const KString& n) override { Add("ClickedByName(" + S(n) + ")"); }
    void OnButtonHeld(const KString& n) override
    {
        // Dropped unless logTicks is set, so a test that compares whole logs need not count these
        // repeated reports.
        if (logTicks)
            Add("Held(" + S(n) + ")");
    }
    void OnButtonHover(const KString& n) override
    {
        if (logTicks)
            Add("Hover(" + S(n) + ")");
    }
    void OnButtonEnter(const KString& n) override { Add("Enter(" + S(n) + ")"); }
    void OnButtonLeave(const KString& n) override { Add("Leave(" + S(n) + ")"); }
    void OnButtonMove(const KString& n, int x, int y) override
    {
        if (logMoves)
            Add("Move(" + S(n) + "," + std::to_string(x) + "," + std::to_string(y) + ")");
    }

    void OnCheckboxChanged(Opal::Checkbox* c, bool state) override
    {
        // to_string turns the bool into an int, so the log shows 1 or 0, not true or false.
        Add("Checkbox(" + Name(c) + "," + std::to_string(state) + ")");
    }
    void OnCheckboxChangedByName(const KString& n, bool state) override
    {
        Add("CheckboxByName(" + S(n) + "," + std::to_string(state) + ")");
    }

    void OnSliderChanged(Opal::Slider* s, float v) override { Add("Slider(" + Name(s) + "," + Num(v) + ")"); }
    void OnSliderChangedByName(const KString& n, float v) override
    {
        if (logByName)
            Add("SliderByName(" + S(n) + "," + Num(v) + ")");
    }
    void OnScroll(const KString& n, float v) override { Add("Scroll(" + S(n) + "," + Num(v) + ")"); }
    void OnScrollStart(const KString& n) override { Add("ScrollStart(" + S(n) + ")"); }

    void OnDialogEvent(const KString& d, const KString& b) override { Add("DialogEvent(" + S(d) + "," + S(b) + ")"); }
    void OnDialogButton(const KString& d, const KString& b) override { Add("DialogButton(" + S(d) + "," + S(b) + ")"); }

    void OnEditSubmit(const KString& n, const KString& t) override { Add("Submit(" + S(n) + "," + S(t) + ")"); }
    bool FilterText(const KString&, const KString& t) override
    {
        // Returning true accepts the text. A negative limit accepts any length; with a limit of 3,
        // "abc" passes and "abcd" is refused.
        return maxTextLength < 0 || static_cast<int>(t.length()) <= maxTextLength;
    }
    // Zero means that no character is refused, so the zero character itself cannot be the refused
    // one.
    bool FilterChar(const KString&, uint32_t c) override { return refusedChar == 0 || c != refusedChar; }

    void OnListItemClicked(Opal::ListWidget* l, OpalAnimation::DisplayObject* i) override
    {
        Add("ItemClicked(" + Name(l) + "," + Name(i) + ")");
    }
    void OnListItemEnter(Opal::ListWidget* l, OpalAnimation::DisplayObject* i) override
    {
        Add("ItemEnter(" + Name(l) + "," + Name(i) + ")");
    }
    void OnListItemLeave(Opal::ListWidget* l, OpalAnimation::DisplayObject* i) override
    {
        Add("ItemLeave(" + Name(l) + "," + Name(i) + ")");
    }

    Log Take()
    {
        // Swapping with an empty log returns the lines so far and leaves the member empty in one
        // step.
        Log out;
        out.swap(log);
        return out;
    }

    Log log;
    bool logTicks = false;
    bool logMoves = false;
    // Affects only the slider's report by name. The check box and button reports by name are
    // logged regardless.
    bool logByName = false;
    int maxTextLength = -1;
    uint32_t refusedChar = 0;

protected:
    static std::string S(const KString& k) { return k.c_str(); }
    static std::string Name(const OpalAnimation::DisplayObject* o)
    {
        // A null object is logged as "null", so a list report without an item still gives a
        // readable line.
        return o != nullptr ? std::string(o->GetName().c_str()) : std::string("null");
    }
    void Add(const std::string& line) { log.push_back(line); }
};

// Base of the control fixtures. Expected positions in the tests depend on the 1024 x 768 size set
// here, for example the centre of a dialog.
class ControlsTest : public ::testing::Test {
protected:
    ControlsTest()
    {
        manager = std::make_unique<Opal::WidgetManager>();
        manager->width = 1024;
        manager->height = 768;
    }
    // The body runs before the members are destroyed, so the widgets go while registry, layout,
    // library and listener still exist. Locals of a test body are already gone by then; a test
    // whose list points to a local listener must reset the manager itself.
    ~ControlsTest() override { manager.reset(); }

    // Adds an owned child to the manager (or a parent) at a place and size.
    template <class T>
    T* Place(std::unique_ptr<T> object, float x, float y, float w, float h,
             OpalAnimation::DisplayObject* parent = nullptr)
    {
        // Kept for the return value, because the object is moved into its parent below.
        T* raw = object.get();
        raw->SetX(x);
        raw->SetY(y);
        raw->SetWidth(w);
        raw->SetHeight(h);
        (parent != nullptr ? parent : static_cast<OpalAnimation::DisplayObject*>(manager.get()))
            ->AddChild(std::move(object));
        return raw;
    }

    // Reads the first element of a document through the registry.
    std::unique_ptr<OpalAnimation::DisplayObject> Read(const std::string& xml, Opal::ObjectLibrary* lib = nullptr)
    {
        auto doc = displayobject_test::ParseDoc(xml);
        // The parsed document ends with this call, so the returned object has to stand without it.
        return OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), lib);
    }
    template <class T>
    T* ReadInto(const std::string& xml, Opal::ObjectLibrary* lib = nullptr)
    {
        std::unique_ptr<OpalAnimation::DisplayObject> object = Read(xml, lib);
        T* typed = dynamic_cast<T*>(object.get());
        // On a failed read or another type the unique_ptr frees the object, and the manager's tree
        // is left untouched.
        if (typed == nullptr)
            return nullptr;
        // Ownership is given up only after the type check. InitAll follows once the object is in
        // the tree; a CheckboxGroup, for one, collects its members there.
        manager->AddChild(object.release(), true);
        typed->InitAll();
        return typed;
    }

    Opal::EventListener& Events() { return manager->Events(); }
    void Click(int x, int y, int code = 1)
    {
        // The move comes first so that the control under the point is hovered before the press. It
        // can therefore log enter and leave lines ahead of the click's own.
        Events().MouseMove(x, y);
        Events().MouseDown(x, y, code);
        Events().MouseUp(x, y, code);
    }
    // One logic step: the manager's tick pass.
    void Tick() { Events().Update(); }

    testsupport::TestEventRegistry registry;
    testsupport::TestLayoutServices layout;
    testsupport::TestObjectLibrary library;
    LogListener listener;
    // Declared last, so even by member order it is destroyed before everything above it.
    std::unique_ptr<Opal::WidgetManager> manager;
};

}  // namespace controls_test
