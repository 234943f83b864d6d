#include "sources/opal/Animation/View3D/RegisterView3D.h"

#include "sources/opal/Animation/DisplayObject/DisplayObjectCreator.h"
#include "sources/opal/Animation/View3D/C3DView.h"

namespace OpalAnimation {

void RegisterView3DObjects()
{
    static const CDisplayObjectConcreteCreator<C3DView> view("View3D", 0);
}

}  // namespace OpalAnimation
