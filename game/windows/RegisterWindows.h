#pragma once

// Registers the window framework's and the windows' document classes
// ("DialogData", "HintData", "BlurVFX") under their type names. Once, at
// start-up, before any document is read.
void RegisterWindows();
