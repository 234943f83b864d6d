#pragma once

// Whether the in-game store sells: one answer for the whole game, given by
// the store through services/storestatus/StoreStatus.h (false while no store
// is installed). The windows and buttons that offer purchases ask it.

#include "services/storestatus/StoreStatus.h"
