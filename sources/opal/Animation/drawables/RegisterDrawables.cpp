/*
 * Ties the element names used in documents to the drawable classes by constructing one creator
 * object per class. TextArea has no include of its own here; its declaration arrives through
 * Label.h.
 */
#include "sources/opal/Animation/drawables/RegisterDrawables.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/drawables/ColorLayer.h"
#include "sources/opal/Animation/drawables/CustomDrawLayer.h"
#include "sources/opal/Animation/drawables/FillRect.h"
#include "sources/opal/Animation/drawables/FlowPanel.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/Progressbar.h"
#include "sources/opal/Animation/drawables/Slice9.h"
#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/Animation/drawables/SpriteLayer.h"

namespace OpalAnimation {

// The creators are function-local statics, so they are built on the first call, later calls skip
// them, and they live until the program ends. A new drawable needs its line here, with the same
// name that its WriteDOM or type name uses in documents.
void RegisterDrawables()
{
    static const CDisplayObjectConcreteCreator<Sprite> sprite("Sprite", 0);
    static const CDisplayObjectConcreteCreator<FillRect> fillRect("FillRect", 0);
    static const CDisplayObjectConcreteCreator<SpriteLayer> layer("Layer", 0);
    static const CDisplayObjectConcreteCreator<ColorLayer> colorLayer("ColorLayer", 0);
    static const CDisplayObjectConcreteCreator<FlowPanel> flowPanel("FlowPanel", 0);
    static const CDisplayObjectConcreteCreator<CustomDrawLayer> customDrawLayer("CustomDrawLayer", 0);
    static const CDisplayObjectConcreteCreator<Progressbar> progressBar("ProgressBar", 0);
    static const CDisplayObjectConcreteCreator<Slice9> slice9("Slice9", 0);
    static const CDisplayObjectConcreteCreator<TextArea> textArea("TextArea", 0);
    static const CDisplayObjectConcreteCreator<Label> label("Label", 0);
}

}  // namespace OpalAnimation
