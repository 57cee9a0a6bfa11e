// The achievement reporter over a scriptable stand-in of the platform's
// game-centre service installed behind the social façade: one sign-in
// request per run, reports before the sign-in dropped without a trace,
// reports after it logged with their results, and the screens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/World/Hero/AchievementReporter.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/SocialFacade.h"

namespace
{
// The stand-in: what it was asked, whether the player is signed in, what
// the sign-in and reports answer.
struct FakeGameCentre
{
    bool signedIn = false;
    bool signInSucceeds = true;
    bool reportsSucceed = true;
    std::vector<std::string> calls;
};

FakeGameCentre& Centre()
{
    static FakeGameCentre centre;
    return centre;
}

bool CentreAuthenticated() { return Centre().signedIn; }
void CentreAuthenticate(QuarnEngine::Social::ResultCallback done)
{
    Centre().calls.push_back("sign in");
    Centre().signedIn = Centre().signInSucceeds;
    if (done != nullptr)
        done(Centre().signInSucceeds);
}
void CentreReportProgress(const char* id, double progress, QuarnEngine::Social::ResultCallback done)
{
    Centre().calls.push_back("progress " + std::string(id) + " " + std::to_string(progress));
    if (done != nullptr)
        done(Centre().reportsSucceed);
}
void CentreReportScore(int64_t score, const char* id, QuarnEngine::Social::ResultCallback done)
{
    Centre().calls.push_back("score " + std::string(id) + " " + std::to_string(score));
    if (done != nullptr)
        done(Centre().reportsSucceed);
}
void CentreShowAchievements() { Centre().calls.push_back("achievements screen"); }
void CentreShowLeaderboards() { Centre().calls.push_back("leaderboards screen"); }

const SocialPlatformServices kFakeCentre = {&CentreAuthenticated,  &CentreAuthenticate,
                                            &CentreReportProgress, &CentreReportScore,
                                            &CentreShowAchievements, &CentreShowLeaderboards};

ManagedString* Id(const char* text) { return mr::StringFromUtf8(text); }

class World_AchievementReporter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<gameplaytest::GameplayWorld>();
        Centre() = FakeGameCentre{};
        previous = SetSocialPlatformServices(&kFakeCentre);
        // A fresh run's reporter.
        AchievementReporter::Instance()->signInStarted = Bool::From(false);
    }
    void TearDown() override
    {
        SetSocialPlatformServices(previous);
        world.reset();
    }

    std::unique_ptr<gameplaytest::GameplayWorld> world;
    const SocialPlatformServices* previous = nullptr;
};
}  // namespace

TEST_F(World_AchievementReporter, SignInIsAskedOnceAndTheScreensAskForItWhileSignedOut)
{
    Centre().signInSucceeds = false;
    AchievementReporter* reporter = AchievementReporter::Instance();
    EXPECT_EQ(reporter, AchievementReporter::Instance()) << "one reporter for the run";
    reporter->ShowAchievements();
    reporter->ShowLeaderboards();
    reporter->SignIn();
    EXPECT_EQ(Centre().calls, (std::vector<std::string>{"sign in"})) << "the failed sign-in is never retried";
    EXPECT_TRUE(reporter->signInStarted.IsTrue());

    Centre().signedIn = true;
    Centre().calls.clear();
    reporter->ShowAchievements();
    reporter->ShowLeaderboards();
    EXPECT_EQ(Centre().calls, (std::vector<std::string>{"achievements screen", "leaderboards screen"}));
}

TEST_F(World_AchievementReporter, ReportsBeforeSignInLeaveNoTraceAfterItTheyAreLoggedWithTheirResults)
{
    AchievementReporter* reporter = AchievementReporter::Instance();
    reporter->ReportProgress(Id("ach.first"), 100.0);
    reporter->ReportScore(Id("board.time"), 42);
    EXPECT_TRUE(Centre().calls.empty()) << "nothing reported, no sign-in asked";
    EXPECT_TRUE(gameplaytest::LoggedInfos().empty()) << "not even a log line";
    EXPECT_FALSE(reporter->signInStarted.IsTrue());

    reporter->SignIn();
    ASSERT_TRUE(QuarnEngine::Social::LocalUserAuthenticated());
    Centre().calls.clear();
    reporter->ReportProgress(Id("ach.first"), 50.0);
    Centre().reportsSucceed = false;
    reporter->ReportScore(Id("board.time"), 42);
    EXPECT_EQ(Centre().calls, (std::vector<std::string>{"progress ach.first 50.000000", "score board.time 42"}));
    EXPECT_EQ(gameplaytest::LoggedInfos(),
              (std::vector<std::string>{std::string(kAchievementReportingText) + "ach.first", "Achievements: progress reported: True",
                                        std::string(kScoreReportingText) + "board.time", "Achievements: score reported: False"}));
}

TEST_F(World_AchievementReporter, WithoutAServiceThePlayerIsNeverSignedInAndNothingIsReported)
{
    SetSocialPlatformServices(nullptr);
    AchievementReporter* reporter = AchievementReporter::Instance();
    reporter->SignIn();
    reporter->ReportProgress(Id("ach.first"), 1.0);
    reporter->ShowAchievements();
    EXPECT_FALSE(QuarnEngine::Social::LocalUserAuthenticated());
    EXPECT_TRUE(gameplaytest::LoggedInfos().empty());
    EXPECT_TRUE(Centre().calls.empty());
}
