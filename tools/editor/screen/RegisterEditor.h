#pragma once

// Registers the level editor's display objects ("EditorPanel",
// "LevelIndicator") with the document creators. Once, at start-up.
void RegisterEditorClasses();
