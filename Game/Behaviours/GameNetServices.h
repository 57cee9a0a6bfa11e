// The outside service the game's analytics code sends through, installed
// by the program at start-up: the analytics sink takes a custom event's name
// and its integer parameters. While none is installed events are dropped.
// (The game's web requests go through the engine's QuarnEngine.WWW.)
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<std::string, int32_t>> GameAnalyticsParameters;
typedef void (*GameAnalyticsSink)(const std::string& eventName, const GameAnalyticsParameters& parameters);
GameAnalyticsSink SetGameAnalyticsSink(GameAnalyticsSink sink);
GameAnalyticsSink GetGameAnalyticsSink();
