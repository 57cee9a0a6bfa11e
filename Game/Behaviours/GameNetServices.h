// The two outside services the game's web and analytics code sends
// through, installed by the program at start-up:
//
// - the download starter: one call starts an HTTP request for a URL (a GET,
//   or with a body a form POST) and later reports, once and from any
//   thread, an error text (empty on success) and the reply bytes. While none
//   is installed a download ends at once with an error.
// - the analytics sink: a custom event's name and its integer parameters.
//   While none is installed events are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

typedef std::function<void(const std::string& error, const std::string& bytes)> GameDownloadDone;
// body null: a GET; otherwise a POST of the body as a url-encoded form.
typedef void (*GameDownloadStarter)(const std::string& url, const std::string* body, GameDownloadDone done);
// Returns the previous starter; null removes it.
GameDownloadStarter SetGameDownloadStarter(GameDownloadStarter starter);
GameDownloadStarter GetGameDownloadStarter();

typedef std::vector<std::pair<std::string, int32_t>> GameAnalyticsParameters;
typedef void (*GameAnalyticsSink)(const std::string& eventName, const GameAnalyticsParameters& parameters);
GameAnalyticsSink SetGameAnalyticsSink(GameAnalyticsSink sink);
GameAnalyticsSink GetGameAnalyticsSink();
