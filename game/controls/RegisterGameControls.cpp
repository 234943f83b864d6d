/*
 * Registers the game's own controls under the names by which documents create them. The work is
 * done by the constructors of static creator objects, one per name, in three families: display
 * objects, one library object and one mutator. The call belongs before the first document that
 * relies on these names.
 */
#include "game/controls/RegisterGameControls.h"

#include "game/controls/BackgroundLayer.h"
#include "game/controls/BubbleEmitter.h"
#include "game/controls/ButtonMutate.h"
#include "game/controls/DragControls.h"
#include "game/controls/DropList.h"
#include "game/controls/FlyingDust.h"
#include "game/controls/GlintSprite.h"
#include "game/controls/GridTable.h"
#include "game/controls/LabelBuy.h"
#include "game/controls/LabelCounter.h"
#include "game/controls/LabelEffect.h"
#include "game/controls/ListSelector.h"
#include "game/controls/MutatorObject.h"
#include "game/controls/OverlayLayers.h"
#include "game/controls/ScrollPanel.h"
#include "game/controls/Shaman.h"
#include "game/controls/SimpleObjects.h"
#include "game/controls/SliderOnButton.h"
#include "game/controls/SliderOnNumber.h"
#include "game/controls/VideoMovie.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/library/LibraryObjectRegistry.h"

// Function-local statics are built in order when control first passes them and live until the
// program ends, so a repeated call builds none again. Plain locals would be destroyed on return.
void RegisterGameControls()
{
    using OpalAnimation::CDisplayObjectConcreteCreator;
    // The template argument fixes the class at compile time, and the string is the name to create
    // it by. A new control therefore needs its header above and a line here; a misspelt string
    // still compiles.
    static const CDisplayObjectConcreteCreator<ImageRect> imageRect("ImageRect", 0);
    static const CDisplayObjectConcreteCreator<Invisible> invisible("Invisible", 0);
    static const CDisplayObjectConcreteCreator<SimpleObject> simpleObject("SimpleObject", 0);
    static const CDisplayObjectConcreteCreator<LabelCounter> labelCounter("LabelCounter", 0);
    static const CDisplayObjectConcreteCreator<LabelBuy> labelBuy("LabelBuy", 0);
    // These four names repeat those in the controls' own header, both in its creators and in
    // GetTypeName, so a renaming has to cover all three places.
    static const CDisplayObjectConcreteCreator<FocusLayer> focusLayer("FocusLayer", 0);
    static const CDisplayObjectConcreteCreator<ShadowLayer> shadowLayer("ShadowLayer", 0);
    static const CDisplayObjectConcreteCreator<LayerCenter> layerCenter("LayerCenter", 0);
    static const CDisplayObjectConcreteCreator<LightFlicker> lightFlicker("LightFlicker", 0);
    static const CDisplayObjectConcreteCreator<ButtonMutate> buttonMutate("ButtonMutate", 0);
    static const CDisplayObjectConcreteCreator<ButtonBoardStat> buttonBoardStat("ButtonBoardStat", 0);
    // The registered name and the class name differ: a document has to say ButtonStart, not
    // StartButton.
    static const CDisplayObjectConcreteCreator<StartButton> startButton("ButtonStart", 0);
    static const CDisplayObjectConcreteCreator<LabelBoardStat> labelBoardStat("LabelBoardStat", 0);
    static const CDisplayObjectConcreteCreator<ButtonDrag> buttonDrag("ButtonDrag", 0);
    static const CDisplayObjectConcreteCreator<ButtonDragMutate> buttonDragMutate("ButtonDragMutate", 0);
    // Name and class differ in the case of one letter, Checkbox against CheckBox.
    static const CDisplayObjectConcreteCreator<CheckBoxDrag> checkboxDrag("CheckboxDrag", 0);
    static const CDisplayObjectConcreteCreator<BackgroundLayer> backgroundLayer("BackgroundLayer", 0);
    // Not a display object: its creator type comes from Opal, hence the qualified name, and it
    // takes no second argument.
    static const Opal::CLibraryObjectConcreteCreator<BackgroundsInfo> backgroundsInfo("BackgroundsInfo");
    static const CDisplayObjectConcreteCreator<MutatorObject> mutatorObject("MutatorObject", 0);
    static const CDisplayObjectConcreteCreator<SliderOnButton> sliderOnButton("SliderOnButton", 0);
    static const CDisplayObjectConcreteCreator<SliderMusic> sliderMusic("SliderMusic", 0);
    static const CDisplayObjectConcreteCreator<SliderSound> sliderSound("SliderSound", 0);
    static const CDisplayObjectConcreteCreator<SliderOnNumber> sliderOnNumber("SliderOnNumber", 0);
    static const CDisplayObjectConcreteCreator<LabelEffect> labelEffect("LabelEffect", 0);
    static const CDisplayObjectConcreteCreator<BubbleEmitter> bubbleEmitter("BubbleEmitter", 0);
    static const CDisplayObjectConcreteCreator<FlyingDust> flyingDust("FlyingDust", 0);
    static const CDisplayObjectConcreteCreator<GridTable> gridTable("GridTable", 0);
    static const CDisplayObjectConcreteCreator<DropList> dropList("DropList", 0);
    static const CDisplayObjectConcreteCreator<ListSelector> listSelector("ListSelector", 0);
    static const CDisplayObjectConcreteCreator<ScrollPanel> scrollPanel("ScrollPanel", 0);
    static const CDisplayObjectConcreteCreator<GlintSprite> glintSprite("GlintSprite", 0);
    static const CDisplayObjectConcreteCreator<GlintLayer> glintLayer("GlintLayer", 0);
    // The only mutator here, with a creator type of its own; it is registered as mutGlint, not
    // under its class name.
    static const OpalAnimation::CMutatorConcreteCreator<MutatorGlint> mutGlint("mutGlint");
    static const CDisplayObjectConcreteCreator<VideoMovie> videoMovie("VideoMovie", 0);
    static const CDisplayObjectConcreteCreator<Subtitles> subtitles("Subtitles", 0);
    static const CDisplayObjectConcreteCreator<Shaman> shaman("Shaman", 0);
}
