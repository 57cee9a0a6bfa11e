/*
 * Passes sign-in, progress, scores and screen requests on to the social façade and logs what was
 * reported. Reports and screens first ask the façade whether the player is signed in; the
 * reporter's own flag records only that a sign-in was requested, not that it succeeded. Results
 * come back through plain callback functions, which write the outcome to the log. The single
 * instance lives in the type's managed statics, and the type description at the end registers it
 * with the runtime.
 */
#include "Game/World/Hero/AchievementReporter.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "ScriptingAPI/SocialFacade.h"

const char* const kAchievementReportingText = "Achievements: reporting progress of ";
const char* const kAchievementResultText = "Achievements: progress reported: {0}";
const char* const kScoreReportingText = "Achievements: reporting a score to ";
const char* const kScoreResultText = "Achievements: score reported: {0}";

namespace
{
struct AchievementReporterStatics
{
    AchievementReporter* instance;
};

void AchievementLog(const std::string& text)
{
    QuarnEngine::ScriptDebug::LogToDefaultLogger(mr::StringFromUtf8(text.c_str()));
}

// The format's "{0}" replaced by the flag's text.
std::string AchievementResultLine(const char* format, bool success)
{
    // With success true, "Achievements: score reported: {0}" becomes "Achievements: score
    // reported: True". A format without the marker is returned unchanged; the check is needed
    // because replace throws when given npos.
    std::string text = format;
    const size_t at = text.find("{0}");
    if (at != std::string::npos)
        text.replace(at, 3, success ? "True" : "False");
    return text;
}

// The callbacks receive nothing but the flag, so a result line can't name the achievement or board
// it belongs to.
void AchievementProgressDone(bool success) { AchievementLog(AchievementResultLine(kAchievementResultText, success)); }
void AchievementScoreDone(bool success) { AchievementLog(AchievementResultLine(kScoreResultText, success)); }

// A null id gives an empty text, so the log line simply ends after its fixed part.
std::string AchievementIdText(ManagedString* id) { return id != nullptr ? mr::StringToUtf8(id) : std::string(); }
}  // namespace

AchievementReporter* AchievementReporter::Instance()
{
    AchievementReporterStatics& statics = mr::StaticsOf<AchievementReporter, AchievementReporterStatics>();
    // Made on the first call and handed out again afterwards. The check takes no lock, so it
    // relies on calls from one thread.
    if (statics.instance == nullptr)
        statics.instance = mr::New<AchievementReporter>();
    return statics.instance;
}

void AchievementReporter::SignIn()
{
    if (signInStarted.IsTrue())
        return;
    // Set before the request, so a call that arrives while the sign-in is still running, or after
    // it failed, returns above.
    signInStarted = Bool::From(true);
    // The result is not acted upon: the façade answers whether the player is
    // signed in when a report or a screen asks.
    QuarnEngine::Social::LocalUserAuthenticate(nullptr);
}

void AchievementReporter::ReportProgress(ManagedString* achievementId, double progress)
{
    if (!QuarnEngine::Social::LocalUserAuthenticated())
        return;
    // Logged before the request, so the result line follows this one even if the façade answers
    // inside the call.
    AchievementLog(kAchievementReportingText + AchievementIdText(achievementId));
    QuarnEngine::Social::ReportProgress(achievementId, progress, &AchievementProgressDone);
}

void AchievementReporter::ReportScore(ManagedString* leaderboardId, int64_t score)
{
    if (!QuarnEngine::Social::LocalUserAuthenticated())
        return;
    AchievementLog(kScoreReportingText + AchievementIdText(leaderboardId));
    // The façade takes the score first and the board second, the reverse of this method's own
    // order.
    QuarnEngine::Social::ReportScore(score, leaderboardId, &AchievementScoreDone);
}

// While signed out this only asks for the sign-in; the screen is not opened once that succeeds, so
// the player has to ask again. If a sign-in was already requested, the call has no effect.
void AchievementReporter::ShowAchievements()
{
    if (QuarnEngine::Social::LocalUserAuthenticated())
        QuarnEngine::Social::ShowAchievementsUI();
    else
        SignIn();
}

void AchievementReporter::ShowLeaderboards()
{
    if (QuarnEngine::Social::LocalUserAuthenticated())
        QuarnEngine::Social::ShowLeaderboardUI();
    else
        SignIn();
}

// The strings are the names the runtime knows the members by, and they are separate from the C++
// names: Instance is registered as the getter get_Instance. Renaming a C++ member leaves them as
// they are.
QUARN_DEFINE_MANAGED_TYPE(AchievementReporter)
{
    using namespace gamecore;
    typedef AchievementReporter A;
    builder.Name("", "AchievementReporter").Attributes(kGameClass);
    builder.Statics<AchievementReporterStatics>();
    builder.StaticField("instance", &AchievementReporterStatics::instance);
    builder.Field("signInStarted", &A::signInStarted);
    builder.Method("get_Instance", &A::Instance, kGamePublic).Method("SignIn", &A::SignIn, kGamePublic);
    builder.Method("ReportProgress", &A::ReportProgress, kGamePublic).Method("ReportScore", &A::ReportScore, kGamePublic);
    builder.Method("ShowAchievements", &A::ShowAchievements, kGamePublic);
    builder.Method("ShowLeaderboards", &A::ShowLeaderboards, kGamePublic);
}

void AddAchievementReporterClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<AchievementReporter>();
}
