/*
 * Builds one creator object per control class, each tying the type name that documents use to the
 * class to be created for it. The objects are not used again here; constructing them is the whole
 * effect.
 */
#include "sources/opal/Animation/controls/RegisterControls.h"

#include "sources/opal/Animation/controls/ButtonMovie.h"
#include "sources/opal/Animation/controls/Checkbox.h"
#include "sources/opal/Animation/controls/CheckboxGroup.h"
#include "sources/opal/Animation/controls/Dialog.h"
#include "sources/opal/Animation/controls/EditWidget.h"
#include "sources/opal/Animation/controls/ListWidget.h"
#include "sources/opal/Animation/controls/ScrollViewWidget.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/controls/ScrollbarWidget.h"
#include "sources/opal/Animation/controls/Slider.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {

void RegisterControls()
{
    using OpalAnimation::CDisplayObjectConcreteCreator;
    // Function-local statics are constructed the first time control passes through here and live
    // until the program exits, so a second call skips them.
    static const CDisplayObjectConcreteCreator<ButtonMovie> button("Button", 0);
    static const CDisplayObjectConcreteCreator<Checkbox> checkbox("Checkbox", 0);
    static const CDisplayObjectConcreteCreator<CheckboxGroup> checkboxGroup("CheckboxGroup", 0);
    static const CDisplayObjectConcreteCreator<Slider> slider("Slider", 0);
    static const CDisplayObjectConcreteCreator<Dialog> dialog("Dialog", 0);
    // The registered name differs from the class name; ScreenWidget also searches for "EditBox"
    // when it looks for EditWidget objects.
    static const CDisplayObjectConcreteCreator<EditWidget> editBox("EditBox", 0);
    static const CDisplayObjectConcreteCreator<ScrollbarWidget> scrollbar("Scrollbar", 0);
    static const CDisplayObjectConcreteCreator<ScrollViewWidget> scrollView("ScrollView", 0);
    static const CDisplayObjectConcreteCreator<ListWidget> list("ListWidget", 0);
    static const CDisplayObjectConcreteCreator<ScreenWidget> screen("ScreenWidget", 0);
}

}  // namespace Opal
