/*
 * Registers the 3D display objects by name through static creators built once, on the first call.
 * The name need not match the class: C3DView is registered as "View3D".
 */
#include "sources/opal/Animation/View3D/RegisterView3D.h"

#include "sources/opal/Animation/DisplayObject/DisplayObjectCreator.h"
#include "sources/opal/Animation/View3D/C3DView.h"
#include "sources/opal/Animation/View3D/Lights3D.h"
#include "sources/opal/Animation/View3D/Mesh3D.h"

namespace OpalAnimation {

void RegisterView3DObjects()
{
    static const CDisplayObjectConcreteCreator<C3DView> view("View3D", 0);
    static const CDisplayObjectConcreteCreator<Lights3D> lights("Lights3D", 0);
    static const CDisplayObjectConcreteCreator<Mesh3D> mesh("Mesh3D", 0);
}

}  // namespace OpalAnimation
