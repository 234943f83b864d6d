/*
 * Constructs one creator object for each control class, pairing the class with the type name it
 * goes by. The creators are function-local statics: none exists before the first call, further
 * calls construct nothing more, and they last until the program ends. The function therefore has
 * to run before anything looks up a control by these names.
 */
#include "sources/opal/Animation/Controls/RegisterControls.h"

#include "sources/opal/Animation/Controls/ButtonMovie.h"
#include "sources/opal/Animation/Controls/Checkbox.h"
#include "sources/opal/Animation/Controls/CheckboxGroup.h"
#include "sources/opal/Animation/Controls/Dialog.h"
#include "sources/opal/Animation/Controls/EditWidget.h"
#include "sources/opal/Animation/Controls/ListWidget.h"
#include "sources/opal/Animation/Controls/ScrollViewWidget.h"
#include "sources/opal/Animation/Controls/ScreenWidget.h"
#include "sources/opal/Animation/Controls/ScrollbarWidget.h"
#include "sources/opal/Animation/Controls/Slider.h"
#include "sources/opal/Animation/DisplayObject/DisplayObjectCreator.h"

namespace Opal {

void RegisterControls()
{
    using OpalAnimation::CDisplayObjectConcreteCreator;
    // The type name is a string of its own and need not match the class: ButtonMovie goes by
    // "Button" here, and EditWidget by "EditBox" below.
    static const CDisplayObjectConcreteCreator<ButtonMovie> button("Button", 0);
    static const CDisplayObjectConcreteCreator<Checkbox> checkbox("Checkbox", 0);
    static const CDisplayObjectConcreteCreator<CheckboxGroup> checkboxGroup("CheckboxGroup", 0);
    static const CDisplayObjectConcreteCreator<Slider> slider("Slider", 0);
    static const CDisplayObjectConcreteCreator<Dialog> dialog("Dialog", 0);
    static const CDisplayObjectConcreteCreator<EditWidget> editBox("EditBox", 0);
    static const CDisplayObjectConcreteCreator<ScrollbarWidget> scrollbar("Scrollbar", 0);
    static const CDisplayObjectConcreteCreator<ScrollViewWidget> scrollView("ScrollView", 0);
    static const CDisplayObjectConcreteCreator<ListWidget> list("ListWidget", 0);
    static const CDisplayObjectConcreteCreator<ScreenWidget> screen("ScreenWidget", 0);
}

}  // namespace Opal
