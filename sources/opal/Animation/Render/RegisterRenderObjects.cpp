/*
 * Makes the render display objects creatable by name, with one creator object per class. The
 * creators are function-local statics: the first call to RegisterRenderObjects constructs them,
 * further calls change nothing, and they last until the program ends.
 */
#include "sources/opal/Animation/Render/RegisterRenderObjects.h"

#include "sources/opal/Animation/DisplayObject/DisplayObjectCreator.h"
#include "sources/opal/Animation/Render/BatchDraw.h"
#include "sources/opal/Animation/Render/PostVFX.h"
#include "sources/opal/Animation/Render/RenderTargetDO.h"
#include "sources/opal/Animation/Render/ShaderProgram.h"

namespace OpalAnimation {

void RegisterRenderObjects()
{
    static const CDisplayObjectConcreteCreator<BatchDraw> batchDraw("BatchDraw", 0);
    static const CDisplayObjectConcreteCreator<RenderTargetDO> renderTarget("RenderTarget", 0);
    static const CDisplayObjectConcreteCreator<ShaderProgram> shaderProgram("ShaderProgram", 0);
    static const CDisplayObjectConcreteCreator<PostVFX> postEffect("PostVFX", 0);
}

}  // namespace OpalAnimation
