#include "Game/Behaviours/GameNetServices.h"

#include <atomic>

namespace
{
std::atomic<GameDownloadStarter> s_DownloadStarter{nullptr};
std::atomic<GameAnalyticsSink> s_AnalyticsSink{nullptr};
}  // namespace

GameDownloadStarter SetGameDownloadStarter(GameDownloadStarter starter)
{
    return s_DownloadStarter.exchange(starter);
}

GameDownloadStarter GetGameDownloadStarter()
{
    return s_DownloadStarter.load();
}

GameAnalyticsSink SetGameAnalyticsSink(GameAnalyticsSink sink)
{
    return s_AnalyticsSink.exchange(sink);
}

GameAnalyticsSink GetGameAnalyticsSink()
{
    return s_AnalyticsSink.load();
}
