// The game's way to the scripts' social platform (ScriptingAPI/
// ManagedGameCenter.h): the local player's sign-in, achievement progress,
// leaderboard scores and the platform's two screens, through the one
// platform the façade makes on first use. On Linux the game-centre
// framework is absent unless the shell's stand-in is made present, so the
// local player is not signed in and reports answer false at once.
//
// A result callback runs on the main thread: at once when the platform
// answers inside the call, else on a later frame, when the player loop
// drains the platform's answers.
#pragma once

#include <cstdint>

struct ManagedString;

namespace QuarnEngine
{
namespace Social
{
typedef void (*ResultCallback)(bool success);

// Social.localUser.authenticated.
bool LocalUserAuthenticated();
// Social.localUser.Authenticate (callback may be null).
void LocalUserAuthenticate(ResultCallback done);
// Social.ReportProgress and Social.ReportScore (callback may be null).
void ReportProgress(ManagedString* achievementId, double progress, ResultCallback done);
void ReportScore(int64_t score, ManagedString* leaderboardId, ResultCallback done);
// Social.ShowAchievementsUI and Social.ShowLeaderboardUI.
void ShowAchievementsUI();
void ShowLeaderboardUI();
}  // namespace Social
}  // namespace QuarnEngine
