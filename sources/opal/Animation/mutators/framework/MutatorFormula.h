#pragma once

// Numbers of mutator elements are formulas kept as text and evaluated once,
// when the mutator starts, on an object with its layout variables (none
// without an object). An empty formula is 0; one that fails is logged by the
// script box and gives 0. Update thread only.

#include <string>

namespace OpalAnimation {

class DisplayObject;

float EvaluateMutatorFormula(const std::string& formula, DisplayObject* object);

// A number as a formula text: "%f" (six decimals), as documents store it.
std::string FormulaOf(float value);

}  // namespace OpalAnimation
