/*
 * Keeps one process-wide analytics sink in an atomic pointer; installing one hands back the sink
 * it replaces.
 */
#include "Game/Behaviours/GameNetServices.h"

#include <atomic>

namespace
{
std::atomic<GameAnalyticsSink> s_AnalyticsSink{nullptr};
}  // namespace

GameAnalyticsSink SetGameAnalyticsSink(GameAnalyticsSink sink)
{
    return s_AnalyticsSink.exchange(sink);
}

GameAnalyticsSink GetGameAnalyticsSink()
{
    return s_AnalyticsSink.load();
}
