/*
 * Calls the panel's own registration, then builds a creator for LevelIndicator as a function-local
 * static, so a second call constructs no second one.
 */
#include "tools/editor/screen/RegisterEditor.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "tools/editor/panel/EditorPanel.h"
#include "tools/editor/windows/LevelIndicator.h"

void RegisterEditorClasses()
{
    RegisterEditorPanel();
    static const OpalAnimation::CDisplayObjectConcreteCreator<LevelIndicator> levelIndicator(LevelIndicator::kTypeName,
                                                                                             0);
}
