/*
 * Makes four render classes known to the creator registry by name, through one creator object per
 * class.
 */
#include "sources/opal/Animation/render/RegisterRenderObjects.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/render/BatchDraw.h"
#include "sources/opal/Animation/render/PostVFX.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/Animation/render/ShaderProgram.h"

namespace OpalAnimation {

void RegisterRenderObjects()
{
    // Function statics are built on the first call only, so a repeated call constructs no second
    // set of creators, and they live until the program ends.
    static const CDisplayObjectConcreteCreator<BatchDraw> batchDraw("BatchDraw", 0);
    static const CDisplayObjectConcreteCreator<RenderTargetDO> renderTarget("RenderTarget", 0);
    static const CDisplayObjectConcreteCreator<ShaderProgram> shaderProgram("ShaderProgram", 0);
    static const CDisplayObjectConcreteCreator<PostVFX> postEffect("PostVFX", 0);
}

}  // namespace OpalAnimation
