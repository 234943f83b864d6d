/*
 * Holds one process-wide pointer to the prices; it is atomic and never deleted here.
 */
#include "services/gamedata/GamePrices.h"

#include <atomic>

namespace {

std::atomic<GamePrices*> g_prices{nullptr};

}  // namespace

GamePrices* GetGamePrices()
{
    return g_prices.load();
}

void SetGamePrices(GamePrices* prices)
{
    g_prices.store(prices);
}
