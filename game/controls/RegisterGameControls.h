#pragma once

// Registers the game's own display objects and controls under their type
// names. Once, at start-up, before any document is read.
void RegisterGameControls();
