// AchievementReporter: the game's one gateway to the platform's game-centre
// service through the engine's social façade (ScriptingAPI/SocialFacade.h).
// It asks for the local player's sign-in at most once per run (no retry
// after a failure), reports achievement progress and leaderboard scores only
// while the player is signed in (a report before that leaves no trace, not
// even a log line: nothing is queued and no sign-in is asked), logs each
// report and its result, and opens the platform's achievement and
// leaderboard screens, asking for the sign-in instead while signed out.
//
// A plain class made on first use and kept for the run. Main thread only;
// results arrive through the façade on the main thread.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

// The log texts: the report lines are followed by the id, the result lines
// end with the success flag ("True" or "False").
extern const char* const kAchievementReportingText;  // "Achievements: reporting progress of "
extern const char* const kAchievementResultText;     // "Achievements: progress reported: {0}"
extern const char* const kScoreReportingText;        // "Achievements: reporting a score to "
extern const char* const kScoreResultText;           // "Achievements: score reported: {0}"

struct AchievementReporter : ManagedObject
{
    Bool signInStarted;

    static AchievementReporter* Instance();
    void SignIn();
    void ReportProgress(ManagedString* achievementId, double progress);
    void ReportScore(ManagedString* leaderboardId, int64_t score);
    void ShowAchievements();
    void ShowLeaderboards();
};

QUARN_DECLARE_MANAGED_TYPE(AchievementReporter);

void AddAchievementReporterClasses(mr::AssemblyBuilder& assembly);
