#pragma once

// The coin prices and coin gifts of the application properties, which the
// pack's "properties/store" holds: every integer named "<thing>_Price" or
// "<thing>_Price<n>" (a continue, a bonus tool, an island, the hearts'
// refill), "CoinsPack<n>"
// and "TownCompleted_Coins". A price below 0 would pay the player for what
// they buy, and a gift below 0 would take coins: such an entry is damaged
// data.

namespace Opal {
class Properties;
}

// Removes each such entry below 0, after one log line naming the document
// and the entry, so that its readers take their default, as for an entry
// the document does not hold. Answers how many were removed.
int DropNegativePrices(Opal::Properties& properties, const char* document);
