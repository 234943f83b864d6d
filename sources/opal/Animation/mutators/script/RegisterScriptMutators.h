#pragma once

namespace OpalAnimation {

// "runScript", "mutDelegate" and "tweenDelegate".
void RegisterScriptMutators();

}  // namespace OpalAnimation
