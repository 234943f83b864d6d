/*
 * Holds the installed reader in an atomic pointer and passes counter and setting queries on to it,
 * with 0 as the answer when there is none.
 */
#include "services/gamedata/LevelRecords.h"

#include <atomic>

namespace {

std::atomic<LevelRecords*> g_records{nullptr};

}  // namespace

LevelRecords* GetLevelRecords()
{
    return g_records.load();
}

void SetLevelRecords(LevelRecords* records)
{
    g_records.store(records);
}

int ReadLevelCounter(const BoardStats& stats, int counter)
{
    // One load serves both the test and the call.
    const LevelRecords* records = g_records.load();
    return records != nullptr ? records->GetCounter(stats, counter) : 0;
}

int ReadLevelSetting(const LevelInfo& info, int setting)
{
    const LevelRecords* records = g_records.load();
    return records != nullptr ? records->GetSetting(info, setting) : 0;
}
