#pragma once

// The coin prices and coin gifts of the application properties, which the
// pack's "properties/store" holds: every integer named "<thing>_Price" or
// "<thing>_Price<n>" (a continue, a bonus tool, an island, the hearts'
// refill), "CoinsPack<n>"
// and "TownCompleted_Coins". A price below 0 would pay the player for what
// they buy, and a gift below 0 would take coins. An amount at the largest int
// stands for that number or any larger one (the properties reader holds
// integer text past the int range there), which no player who holds
// anything can be paid. Such entries are damaged data.

namespace Opal {
class Properties;
}

// Removes each such entry below 0 or at the largest int, after one log line
// naming the document and the entry, so that its readers take their
// default, as for an entry the document does not hold. Answers how many
// were removed.
int LeaveOutDamagedCoinAmounts(Opal::Properties& properties, const char* document);
