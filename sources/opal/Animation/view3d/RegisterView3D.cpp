/*
 * Makes the three 3D display classes creatable by name through creators held as local statics, so
 * the first call constructs them and a repeated call constructs nothing more.
 */
#include "sources/opal/Animation/view3d/RegisterView3D.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/view3d/C3DView.h"
#include "sources/opal/Animation/view3d/Lights3D.h"
#include "sources/opal/Animation/view3d/Mesh3D.h"

namespace OpalAnimation {

void RegisterView3DObjects()
{
    static const CDisplayObjectConcreteCreator<C3DView> view("View3D", 0);
    static const CDisplayObjectConcreteCreator<Lights3D> lights("Lights3D", 0);
    static const CDisplayObjectConcreteCreator<Mesh3D> mesh("Mesh3D", 0);
}

}  // namespace OpalAnimation
