#include "game/controls/RegisterGameControls.h"

#include "game/controls/ButtonMutate.h"
#include "game/controls/LabelBuy.h"
#include "game/controls/LabelCounter.h"
#include "game/controls/OverlayLayers.h"
#include "game/controls/SimpleObjects.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

void RegisterGameControls()
{
    using OpalAnimation::CDisplayObjectConcreteCreator;
    static const CDisplayObjectConcreteCreator<ImageRect> imageRect("ImageRect", 0);
    static const CDisplayObjectConcreteCreator<Invisible> invisible("Invisible", 0);
    static const CDisplayObjectConcreteCreator<SimpleObject> simpleObject("SimpleObject", 0);
    static const CDisplayObjectConcreteCreator<LabelCounter> labelCounter("LabelCounter", 0);
    static const CDisplayObjectConcreteCreator<LabelBuy> labelBuy("LabelBuy", 0);
    static const CDisplayObjectConcreteCreator<FocusLayer> focusLayer("FocusLayer", 0);
    static const CDisplayObjectConcreteCreator<ShadowLayer> shadowLayer("ShadowLayer", 0);
    static const CDisplayObjectConcreteCreator<LayerCenter> layerCenter("LayerCenter", 0);
    static const CDisplayObjectConcreteCreator<LightFlicker> lightFlicker("LightFlicker", 0);
    static const CDisplayObjectConcreteCreator<ButtonMutate> buttonMutate("ButtonMutate", 0);
    static const CDisplayObjectConcreteCreator<ButtonBoardStat> buttonBoardStat("ButtonBoardStat", 0);
    static const CDisplayObjectConcreteCreator<LabelBoardStat> labelBoardStat("LabelBoardStat", 0);
}
