// The engine's social façade over the platform's game-centre service: the
// local player's sign-in, achievement progress, leaderboard scores and the
// platform's two screens. The platform installs its service table; with
// none installed (the Linux player has no game-centre service) the local
// player is never signed in, a sign-in or a report answers failure at once
// and the screens show nothing.
//
// Result callbacks run on the main thread, from inside the call when the
// service answers at once, else later from the player's frame.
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

// The platform's game-centre service. Ids arrive as UTF-8 texts (never
// null); each entry must answer its callback exactly once when it is not
// null.
struct SocialPlatformServices
{
    bool (*authenticated)();
    void (*authenticate)(QuarnEngine::Social::ResultCallback done);
    void (*reportProgress)(const char* achievementId, double progress, QuarnEngine::Social::ResultCallback done);
    void (*reportScore)(int64_t score, const char* leaderboardId, QuarnEngine::Social::ResultCallback done);
    void (*showAchievements)();
    void (*showLeaderboards)();
};

// Null removes it; returns the previous one. The table is not copied.
const SocialPlatformServices* SetSocialPlatformServices(const SocialPlatformServices* services);
