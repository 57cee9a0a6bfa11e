// The achievement reporter over the game-centre stand-in of the shell,
// through the scripts' platform: one sign-in request per run, reports
// before the sign-in dropped without a trace, reports after it logged with
// their results, and the screens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/World/Hero/AchievementReporter.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellGameKit.h"
#include "Kits/Shell/ShellViewSystem.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"
#include "ScriptingAPI/ManagedGameCenter.h"
#include "ScriptingAPI/SocialFacade.h"

namespace
{
// What the game centre's stand-in was told, line by line.
std::vector<std::string>& CentreLines()
{
    static std::vector<std::string> lines;
    return lines;
}

ManagedString* Id(const char* text) { return mr::StringFromUtf8(text); }

// The reporter over the scripts' game-centre platform, the native layer and
// the shell's stand-in (answers inside the requests, the queued ones
// delivered as the player loop would, one a frame).
class World_AchievementReporter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<gameplaytest::GameplayWorld>();
        // Sign-in state is held both in the native layer and in the statics of the scripts'
        // platform. Both are reset, or a player signed in by one test would still be signed in for
        // the next.
        ResetGameCenterStateForTests();
        quarnapi::ResetGameCenterPlatformStatics();
        CentreLines().clear();
        centre.localPlayer.playerID = "G:1";
        centre.localPlayer.alias = "Player";
        centre.localPlayer.hasPhoto = false;
        centre.log = [](const std::string& line) { CentreLines().push_back(line); };
        ShellGameKitSetWorld(&centre);
        // Screens are presented on the root controller, so the fixture puts in its own to see what
        // was opened and keeps the former one for TearDown.
        previousRoot = ShellGetRootViewController();
        ShellSetRootViewController(&root);
        // A fresh run's reporter.
        AchievementReporter::Instance()->signInStarted = Bool::From(false);
    }
    // The shell holds plain pointers to the fixture's root and centre, so both are taken back
    // before those members are destroyed.
    void TearDown() override
    {
        ShellSetRootViewController(previousRoot);
        ShellGameKitSetWorld(nullptr);
        ResetGameCenterStateForTests();
        quarnapi::ResetGameCenterPlatformStatics();
        world.reset();
    }
    // Drains until no answer is queued, since one drain need not deliver them all. The limit of
    // ten rounds keeps a queue that refills itself from hanging the test.
    void DeliverAnswers()
    {
        for (int frame = 0; frame < 10 && GameCenterQueuedAnswerCount() > 0; ++frame)
            DrainGameCenterCallbackQueue();
    }
    // Gives the view state of the game-centre screen on the root, or -1 if none is shown. It also
    // closes the screen it finds, so a second call without a new request would not report the same
    // one again.
    int ShownScreen()
    {
        auto* screen = dynamic_cast<ShellGKGameCenterViewController*>(root.GetPresentedViewController());
        if (screen == nullptr)
            return -1;
        const int state = screen->viewState;
        ShellGameKitFinishGameCenterScreen();
        return state;
    }

    std::unique_ptr<gameplaytest::GameplayWorld> world;
    ShellGameKitWorld centre;
    ShellViewController root;
    ShellViewController* previousRoot = nullptr;
};
}  // namespace

// ShowAchievements makes the one request, which the centre refuses. ShowLeaderboards and SignIn
// then find the flag already set and ask for nothing, so three calls leave a single line.
TEST_F(World_AchievementReporter, SignInIsAskedOnceAndTheScreensAskForItWhileSignedOut)
{
    centre.signInSucceeds = false;
    AchievementReporter* reporter = AchievementReporter::Instance();
    EXPECT_EQ(reporter, AchievementReporter::Instance()) << "one reporter for the run";
    reporter->ShowAchievements();
    reporter->ShowLeaderboards();
    reporter->SignIn();
    DeliverAnswers();
    EXPECT_EQ(CentreLines(), (std::vector<std::string>{"Game centre stand-in: the sign-in was refused"}))
        << "the failed sign-in is never retried";
    // The flag stays true after the refusal, and that is what blocks a retry.
    EXPECT_TRUE(reporter->signInStarted.IsTrue());
    EXPECT_EQ(ShownScreen(), -1);
}

// The same two reports are made before and after the sign-in, so the only difference between the
// silent and the logged case is the player's state.
TEST_F(World_AchievementReporter, ReportsBeforeSignInLeaveNoTraceAfterItTheyAreLoggedWithTheirResults)
{
    AchievementReporter* reporter = AchievementReporter::Instance();
    reporter->ReportProgress(Id("ach.first"), 100.0);
    reporter->ReportScore(Id("board.time"), 42);
    EXPECT_TRUE(CentreLines().empty()) << "nothing reported, no sign-in asked";
    EXPECT_TRUE(gameplaytest::LoggedInfos().empty()) << "not even a log line";
    // A dropped report must not use up the run's one sign-in request, or the SignIn below would do
    // nothing.
    EXPECT_FALSE(reporter->signInStarted.IsTrue());

    reporter->SignIn();
    DeliverAnswers();
    ASSERT_TRUE(QuarnEngine::Social::LocalUserAuthenticated());
    // Removes whatever the sign-in itself wrote, leaving only the reports to compare.
    CentreLines().clear();
    reporter->ReportProgress(Id("ach.first"), 50.0);
    // Set only for the score, so one test covers both outcomes: the progress ends with True and
    // the score with False.
    centre.scoreError = "refused";
    reporter->ReportScore(Id("board.time"), 42);
    DeliverAnswers();
    EXPECT_EQ(CentreLines(), (std::vector<std::string>{"Game centre stand-in: progress of ach.first reported: 50",
                                                       "Game centre stand-in: score 42 reported to board.time (refused)"}));
    // Both reporting lines come before both result lines because the answers wait in the queue
    // until DeliverAnswers runs.
    EXPECT_EQ(gameplaytest::LoggedInfos(),
              (std::vector<std::string>{std::string(kAchievementReportingText) + "ach.first", std::string(kScoreReportingText) + "board.time",
                                        "Achievements: progress reported: True", "Achievements: score reported: False"}));

    // Signed in, the screens open.
    reporter->ShowAchievements();
    // GameKit numbers the achievements view 1 and the leaderboards view 0. Reading the state
    // closes the first screen before the second is asked for.
    EXPECT_EQ(ShownScreen(), 1);
    reporter->ShowLeaderboards();
    EXPECT_EQ(ShownScreen(), 0);
}

TEST_F(World_AchievementReporter, WithoutTheFrameworkThePlayerIsNeverSignedInAndNothingIsReported)
{
    // Taking the world away after SetUp leaves the shell with no game centre to answer. SignIn
    // still sets its flag, the progress report stops at the signed-in check, and ShowAchievements
    // falls back to a SignIn that returns at once.
    ShellGameKitSetWorld(nullptr);
    AchievementReporter* reporter = AchievementReporter::Instance();
    reporter->SignIn();
    reporter->ReportProgress(Id("ach.first"), 1.0);
    reporter->ShowAchievements();
    DeliverAnswers();
    EXPECT_FALSE(QuarnEngine::Social::LocalUserAuthenticated());
    // Even the reporting line is absent, since the signed-in check comes before the logging.
    EXPECT_TRUE(gameplaytest::LoggedInfos().empty());
    EXPECT_TRUE(CentreLines().empty());
    EXPECT_EQ(ShownScreen(), -1);
}
