/*
 * Makes the three layout tool elements available to documents by their type names.
 */
#include "tools/layouttools/RegisterLayoutTools.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "tools/layouttools/ObjectEditor.h"
#include "tools/layouttools/PolygonEditor.h"
#include "tools/layouttools/SolidPolygon.h"

void RegisterLayoutTools()
{
    using OpalAnimation::CDisplayObjectConcreteCreator;
    // Function statics are built on the first call only, so calling again creates no second set,
    // and they live until the program ends.
    static const CDisplayObjectConcreteCreator<ObjectEditor> objectEditor(ObjectEditor::kTypeName, 0);
    static const CDisplayObjectConcreteCreator<PolygonEditorWidget> polygonEditor(PolygonEditorWidget::kTypeName, 0);
    static const CDisplayObjectConcreteCreator<SolidPolygon> solidPolygon(SolidPolygon::kTypeName, 0);
}
