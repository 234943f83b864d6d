#pragma once

// The coin prices that the game sets and the store front passes on: a
// continue by the number of continues already bought in the level, the
// moves and seconds it gives, and a bonus by its name. The game implements
// GamePrices over its price rules (game/servicedata) and the program
// installs it at start-up with SetGamePrices. With none installed there is
// no price to pass on: every number reads 0. Any thread.

#include <string>

class GamePrices {
public:
    virtual ~GamePrices() = default;
    virtual int GetContinuePrice(int continuesBought) const = 0;
    virtual int GetContinueMoves(int continuesBought) const = 0;
    virtual int GetContinueSeconds(int continuesBought) const = 0;
    virtual int GetBonusPrice(const std::string& bonusName) const = 0;
};

// The installed prices, or none; the installer keeps them alive until it
// installs others or none.
GamePrices* GetGamePrices();
void SetGamePrices(GamePrices* prices);
