#pragma once

// The coin prices and coin gifts of the application properties, which the
// pack's "properties/store" holds: every integer named "<thing>_Price" or
// "<thing>_Price<n>" (a continue, a bonus tool, an island, the hearts'
// refill), "CoinsPack<n>"
// and "TownCompleted_Coins". A price below 0 would pay the player for what
// they buy, and a gift below 0 would take coins. An amount at the largest int
// cannot be paid to a player who holds anything, and a gift of 0 coins gives
// nothing for a purchased pack or a finished town. Such entries are damaged
// data. A price of 0 is sound: what it prices is free. (A text the reader
// cannot read, or a number past the int range, the properties reader leaves
// out itself, by the rule of sources/opal/properties/PropertyNumbers.h.)

namespace Opal {
class Properties;
}

// Removes each such entry, after one log line naming the document and the
// entry and quoting the amount as the document writes it, so that its
// readers take their default, as for an entry the document does not hold.
// Answers how many were removed.
int LeaveOutDamagedCoinAmounts(Opal::Properties& properties, const char* document);
