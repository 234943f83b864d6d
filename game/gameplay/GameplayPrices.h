#pragma once

// The coin prices the gameplay screen charges, from the application
// properties: a continue by the number of continues already bought in the
// level ("Continue_Price1".."Continue_Price4", default 100; 0 bought selects
// the first, 1 the second, 2 the third, any other number the fourth) with
// the moves and seconds it gives ("Continue_Moves1".., "Continue_Seconds1"..,
// default 10 each), and a bonus ("<bonus name>_Price", default 1000). The
// store reads the same properties.

#include <string>

int GetContinuePrice(int continuesBought);
int GetContinueMoves(int continuesBought);
int GetContinueSeconds(int continuesBought);
int GetBonusPrice(const std::string& bonusName);
