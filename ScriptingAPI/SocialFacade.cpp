#include "ScriptingAPI/SocialFacade.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
const SocialPlatformServices* s_SocialPlatform = nullptr;

std::string SocialIdText(ManagedString* id)
{
    return id != nullptr ? mr::StringToUtf8(id) : std::string();
}

void SocialFail(QuarnEngine::Social::ResultCallback done)
{
    if (done != nullptr)
        done(false);
}
}  // namespace

const SocialPlatformServices* SetSocialPlatformServices(const SocialPlatformServices* services)
{
    const SocialPlatformServices* previous = s_SocialPlatform;
    s_SocialPlatform = services;
    return previous;
}

namespace QuarnEngine
{
namespace Social
{
bool LocalUserAuthenticated()
{
    return s_SocialPlatform != nullptr && s_SocialPlatform->authenticated != nullptr && s_SocialPlatform->authenticated();
}

void LocalUserAuthenticate(ResultCallback done)
{
    if (s_SocialPlatform == nullptr || s_SocialPlatform->authenticate == nullptr)
        return SocialFail(done);
    s_SocialPlatform->authenticate(done);
}

void ReportProgress(ManagedString* achievementId, double progress, ResultCallback done)
{
    if (s_SocialPlatform == nullptr || s_SocialPlatform->reportProgress == nullptr)
        return SocialFail(done);
    s_SocialPlatform->reportProgress(SocialIdText(achievementId).c_str(), progress, done);
}

void ReportScore(int64_t score, ManagedString* leaderboardId, ResultCallback done)
{
    if (s_SocialPlatform == nullptr || s_SocialPlatform->reportScore == nullptr)
        return SocialFail(done);
    s_SocialPlatform->reportScore(score, SocialIdText(leaderboardId).c_str(), done);
}

void ShowAchievementsUI()
{
    if (s_SocialPlatform != nullptr && s_SocialPlatform->showAchievements != nullptr)
        s_SocialPlatform->showAchievements();
}

void ShowLeaderboardUI()
{
    if (s_SocialPlatform != nullptr && s_SocialPlatform->showLeaderboards != nullptr)
        s_SocialPlatform->showLeaderboards();
}
}  // namespace Social
}  // namespace QuarnEngine
