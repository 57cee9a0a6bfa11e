// The scripts' game-centre platform over the native layer and the shell's
// stand-in, with the engine's real invocation by name: the answers reach
// QuarnEngine.SocialPlatforms.GameCenter.GameCenterPlatform itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/Shell/ShellGameKit.h"
#include "Kits/Shell/ShellViewSystem.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "ScriptingAPI/ManagedGameCenter.h"
#include "ScriptingAPI/SocialFacade.h"

namespace social = QuarnEngine::SocialPlatforms;
namespace gc = QuarnEngine::SocialPlatforms::GameCenter;

namespace
{
// Shared by both recorders, which are plain functions and get nothing but their tag and the
// answer. Entries stand in order of arrival, so the tests can compare order as well as content.
std::vector<std::string> s_PlatformResults;

// The first argument is the delegate's target, which PlatformBoolCallback sets to a managed
// string; the cast back holds only for such delegates. An answer of false to the tag "score" is
// recorded as "score false".
void RecordPlatformBool(ManagedObject* tag, Bool value)
{
    s_PlatformResults.push_back(mr::StringToUtf8(static_cast<ManagedString*>(tag)) + " " + (value.IsTrue() ? "true" : "false"));
}
void RecordPlatformArray(ManagedObject* tag, ManagedArray* array)
{
    // Only the length is read, so the element type in the cast does not matter to the result. A
    // null array is recorded as "null" and an empty one as "0", which keeps the two apart in the
    // expectations.
    s_PlatformResults.push_back(mr::StringToUtf8(static_cast<ManagedString*>(tag)) + " " +
                        (array == nullptr ? "null" : std::to_string(reinterpret_cast<ManagedArrayOf<ManagedObject*>*>(array)->length)));
}

// Binds the tag as the delegate's target object, so it comes back as the recorder's first argument
// and tells which request was answered.
social::SocialBoolCallback* PlatformBoolCallback(const char* tag)
{
    return mr::DelegateFromFunction<social::SocialBoolCallback>(static_cast<ManagedObject*>(mr::StringFromUtf8(tag)), &RecordPlatformBool);
}
social::SocialArrayCallback* PlatformArrayCallback(const char* tag)
{
    return mr::DelegateFromFunction<social::SocialArrayCallback>(static_cast<ManagedObject*>(mr::StringFromUtf8(tag)), &RecordPlatformArray);
}

// A null string becomes readable text, so a missing name fails a comparison instead of being
// converted.
std::string PlatformOf(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : "(null)"; }
ManagedString* PlatformText(const char* text) { return mr::StringFromUtf8(text); }

// A test calls Present, makes its requests, and then uses TakeResults for answers given inside the
// call, or DrainAll followed by TakeResults for queued ones. Checking TakeResults before draining
// is what tells the two kinds apart.
class ScriptingAPI_GameCenterPlatform : public apitest::GraphicsAPITest
{
protected:
    void SetUp() override
    {
        apitest::GraphicsAPITest::SetUp();
        // The base set-up may skip or fail without leaving this function, so that is checked here;
        // m_Platform then stays null and the test body does not run, though TearDown still does.
        if (IsSkipped() || HasFatalFailure())
            return;
        ResetGameCenterStateForTests();
        quarnapi::ResetGameCenterPlatformStatics();
        s_PlatformResults.clear();
        // Fetched after both resets, so that the test starts from the platform as they leave it.
        m_Platform = quarnapi::ActiveSocialPlatformGetInstance();
    }
    void TearDown() override
    {
        // The shell was handed the address of m_World, a member of this fixture, so it has to let
        // go before the fixture is destroyed.
        ShellGameKitSetWorld(nullptr);
        ResetGameCenterStateForTests();
        quarnapi::ResetGameCenterPlatformStatics();
        apitest::GraphicsAPITest::TearDown();
    }

    // Registers m_World by address, so later changes to it are seen by the platform and reports
    // can be read back from it. Each call sets the alias to "Local" again, but leaves lists and
    // other settings such as signInSucceeds alone.
    void Present(bool signedIn, ShellGKDelivery delivery = ShellGKDelivery::kInline)
    {
        m_World.delivery = delivery;
        m_World.authenticated = signedIn;
        m_World.localPlayer.playerID = "G:1";
        m_World.localPlayer.alias = "Local";
        m_World.localPlayer.hasPhoto = false;
        ShellGameKitSetWorld(&m_World);
    }
    // Returns the number of drain calls it took, not the number of callbacks run. Two queued
    // answers take two calls, and 0 means nothing was waiting. The limit of 100 ends the loop if
    // draining keeps leaving answers in the queue.
    int DrainAll()
    {
        int frames = 0;
        while (GameCenterQueuedAnswerCount() > 0 && frames < 100)
        {
            DrainGameCenterCallbackQueue();
            ++frames;
        }
        return frames;
    }
    // Empties the record as it reads it, so each check sees only what arrived since the one
    // before.
    std::vector<std::string> TakeResults()
    {
        std::vector<std::string> results = s_PlatformResults;
        s_PlatformResults.clear();
        return results;
    }

    ShellGameKitWorld m_World;
    gc::GameCenterPlatform* m_Platform = nullptr;
};

// At the uses, the parentheses around Lines{...} are needed: the preprocessor would otherwise
// split the braces at their commas into extra macro arguments.
typedef std::vector<std::string> Lines;

// Signed out: every request with an answer is answered at once, false or an
// empty array, with one log line each, and nothing reaches the framework.
TEST_F(ScriptingAPI_GameCenterPlatform, SignedOutRequestsAreAnsweredAtOnceWithOneLogLineEach)
{
    Present(false);
    LogCapture log;
    quarnapi::GameCenterReportProgress(m_Platform, PlatformText("a"), 50, PlatformBoolCallback("progress"));
    quarnapi::GameCenterReportScore(m_Platform, 5, PlatformText("board"), PlatformBoolCallback("score"));
    quarnapi::GameCenterLoadAchievements(m_Platform, PlatformArrayCallback("achievements"));
    quarnapi::GameCenterLoadAchievementDescriptions(m_Platform, PlatformArrayCallback("descriptions"));
    quarnapi::GameCenterLoadScores(m_Platform, PlatformText("board"), PlatformArrayCallback("scores"));
    quarnapi::GameCenterLoadUsers(m_Platform, nullptr, PlatformArrayCallback("users"));
    social::Leaderboard* board = quarnapi::GameCenterCreateLeaderboard(m_Platform);
    quarnapi::GameCenterLoadLeaderboardScores(m_Platform, board, PlatformBoolCallback("board"));
    // This query has no callback and so adds no entry to the results, but it does add a log line.
    EXPECT_FALSE(quarnapi::GameCenterIsLoadingScores(m_Platform, board).IsTrue());
    EXPECT_EQ(TakeResults(), (Lines{"progress false", "score false", "achievements 0", "descriptions 0", "scores 0", "users 0",
                                    "board false"}));
    // Seven requests with a callback and the one loading query make eight.
    EXPECT_EQ(log.Count(quarnapi::kGameCenterNotSignedInText), 8);
    EXPECT_TRUE(m_World.reportedAchievements.empty());
    EXPECT_TRUE(m_World.reportedScores.empty());
    // Nothing is left in the queue, so the answers above were not queued a second time.
    EXPECT_EQ(DrainAll(), 0);
    EXPECT_NE(apitest::RaisedBy([&] { quarnapi::GameCenterReportProgress(m_Platform, PlatformText("a"), 1, nullptr); }), nullptr)
        << "a null callback for the answer at once";
}

// Signing in when signed in already answers true inside the call and fills
// the local user; a second answer only refreshes the user. A first look at
// the local user while signed in fills it, and only once.
TEST_F(ScriptingAPI_GameCenterPlatform, SignInFillsTheLocalUserAndASecondAnswerOnlyRefreshesIt)
{
    Present(true);
    social::LocalUser* user = quarnapi::GameCenterLocalUser(m_Platform);
    EXPECT_EQ(PlatformOf(user->m_UserName), "Local") << "filled on the first look";
    // Changes the framework's side only; the user object keeps its copy until an answer to a
    // sign-in refreshes it.
    m_World.localPlayer.alias = "Renamed";
    EXPECT_EQ(PlatformOf(quarnapi::GameCenterLocalUser(m_Platform)->m_UserName), "Local") << "not filled again";

    quarnapi::GameCenterAuthenticate(m_Platform, user, PlatformBoolCallback("sign in"));
    EXPECT_EQ(TakeResults(), (Lines{"sign in true"})) << "during the call";
    EXPECT_EQ(PlatformOf(user->m_UserName), "Renamed");
    EXPECT_EQ(PlatformOf(user->m_ID), "G:1");
    EXPECT_TRUE(user->m_Authenticated.IsTrue());
    GameCenterQueueAnswer("AuthenticateCallbackWrapper", 1);
    // Changed after the answer was queued but before it is drained: "Again" below shows that the
    // user is filled on delivery, not on queueing.
    m_World.localPlayer.alias = "Again";
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_TRUE(TakeResults().empty()) << "the callback went with the first answer";
    EXPECT_EQ(PlatformOf(user->m_UserName), "Again");

    // Signed out: the answer is false, after the user shows it.
    ShellGameKitSetWorld(nullptr);
    // The first half left a filled local user behind, so the state is reset as between two tests
    // before the signed-out half begins.
    ResetGameCenterStateForTests();
    quarnapi::ResetGameCenterPlatformStatics();
    m_World.signInSucceeds = false;
    Present(false);
    social::LocalUser* fresh = quarnapi::GameCenterLocalUser(m_Platform);
    EXPECT_EQ(PlatformOf(fresh->m_ID), quarnapi::kSocialPlaceholderId);
    EXPECT_EQ(PlatformOf(fresh->m_UserName), quarnapi::kSocialPlaceholderUserName);
    // Goes through the user object instead of the platform. Unlike the sign-in above, this answer
    // waits in the queue and needs one drain.
    quarnapi::LocalUserAuthenticate(fresh, PlatformBoolCallback("refused"));
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeResults(), (Lines{"refused false"}));
    EXPECT_FALSE(fresh->m_Authenticated.IsTrue());
}

// Each progress report gets its own answer, in order: the second report's
// callback no longer takes both.
TEST_F(ScriptingAPI_GameCenterPlatform, TwoProgressReportsInARowEachGetTheirOwnAnswer)
{
    Present(true);
    ShellGKAchievement sixty;
    sixty.identifier = "sixty";
    sixty.percentComplete = 60;
    m_World.achievements = {sixty};
    quarnapi::GameCenterReportProgress(m_Platform, PlatformText("sixty"), 70, PlatformBoolCallback("first"));
    // 65 is above the stored 60 but below the 70 just reported, and is answered false. The
    // differing answers also show whether each callback got its own.
    quarnapi::GameCenterReportProgress(m_Platform, PlatformText("sixty"), 65, PlatformBoolCallback("second"));
    EXPECT_TRUE(TakeResults().empty());
    EXPECT_EQ(DrainAll(), 2);
    EXPECT_EQ(TakeResults(), (Lines{"first true", "second false"}));
}

// The native records become the scripts' records.
TEST_F(ScriptingAPI_GameCenterPlatform, NativeRecordsConvertWithTheirOwnRules)
{
    // A low word of -1 has all 32 bits set. Sign-extended it would give -1; taken as unsigned it
    // gives 4294967295.
    gc::GcScoreData score{PlatformText("board"), -1, 0, 0, PlatformText("4,294,967,295"), PlatformText("G:2"), 3};
    social::Score* converted = quarnapi::ToScore(score);
    EXPECT_EQ(converted->m_Value, 4294967295LL) << "the low word is unsigned";
    score.m_ValueLow = 5;
    score.m_ValueHigh = 1;
    // The high word counts in steps of 2^32: 4294967296 + 5 = 4294967301.
    EXPECT_EQ(quarnapi::ToScore(score)->m_Value, (int64_t(1) << 32) + 5);
    EXPECT_EQ(converted->m_Date.dateData, 621355968000000000ULL) << "a date of 0 is 1970-01-01 00:00:00";
    EXPECT_EQ(PlatformOf(converted->m_UserID), "G:2");
    EXPECT_EQ(converted->m_Rank, 3);

    // Only code 1 makes a friend; 2 is there to show that the test is not simply for non-zero, as
    // it is for an achievement's hidden flag.
    const std::pair<int32_t, bool> friendCodes[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& [code, isFriend] : friendCodes)
    {
        gc::GcUserProfileData profile{PlatformText("Ann"), PlatformText("G:3"), code, nullptr};
        social::UserProfile* user = quarnapi::ToUserProfile(profile);
        EXPECT_EQ(user->m_IsFriend.IsTrue(), isFriend) << code;
        EXPECT_EQ(user->m_State, 3);
    }
    gc::GcAchievementData achievement{PlatformText("a"), 42.5, 0, 2, 86400};
    social::Achievement* made = quarnapi::ToAchievement(achievement);
    EXPECT_TRUE(made->m_Hidden.IsTrue()) << "any non-zero hides";
    EXPECT_FALSE(made->m_Completed.IsTrue());
    // Ticks are 100 ns long, so 86400 seconds add 864,000,000,000 of them: exactly one day after
    // 1970-01-01.
    EXPECT_EQ(made->m_LastReportedDate.dateData, 621355968000000000ULL + 86400ULL * 10000000ULL);
    // The order is identifier, percentage, completed, hidden, date. The date is written month
    // first, so 01/02 is the second of January.
    EXPECT_EQ(PlatformOf(quarnapi::AchievementToString(made)), "a - 42.5 - False - True - 01/02/1970 00:00:00");
}

// A new leaderboard's defaults reach the native layer: range from 1 count
// 10, user scope 0, time scope 2 and an empty user filter as null.
// Scores, local score, range and title arrive before the answer; the board
// is loading until then. Another type than a leaderboard is refused.
TEST_F(ScriptingAPI_GameCenterPlatform, ALeaderboardLoadFillsTheBoardAndAnswersAfterwards)
{
    // Held delivery keeps the framework's answers back until ShellGameKitRunAllHeld, which gives
    // the test a moment in which the board is still loading.
    Present(true, ShellGKDelivery::kHeld);
    // A new board carries the placeholder id, so its data has to be stored under that key to be
    // found.
    ShellGKLeaderboardData& data = m_World.leaderboards[quarnapi::kSocialPlaceholderBoardId];
    data.title = "Best";
    data.maxRange = 40;
    // Twelve scores, worth 99 down to 88, are two more than the default range takes, so a length
    // of 10 shows that the range was applied.
    for (int rank = 1; rank <= 12; ++rank)
    {
        ShellGKScore score;
        score.rank = rank;
        score.value = 100 - rank;
        score.playerID = "G:" + std::to_string(rank);
        data.scores.push_back(score);
    }
    social::Leaderboard* board = quarnapi::GameCenterCreateLeaderboard(m_Platform);
    EXPECT_EQ(board->m_Range.from, 1);
    EXPECT_EQ(board->m_Range.count, 10);
    EXPECT_EQ(board->m_TimeScope, 2);
    EXPECT_FALSE(quarnapi::GameCenterIsLoadingScores(m_Platform, board).IsTrue()) << "never loaded";
    quarnapi::GameCenterLoadLeaderboardScores(m_Platform, board, PlatformBoolCallback("board"));
    EXPECT_TRUE(quarnapi::GameCenterIsLoadingScores(m_Platform, board).IsTrue());
    // Fills the board and ends the loading state, but the script's callback is only queued by
    // this; it runs in the drain further down.
    ShellGameKitRunAllHeld();
    EXPECT_FALSE(quarnapi::GameCenterIsLoadingScores(m_Platform, board).IsTrue());
    ASSERT_NE(board->m_Scores, nullptr);
    EXPECT_EQ(board->m_Scores->length, 10) << "the default range, no user filter";
    EXPECT_EQ(board->m_Scores->Data()[0]->m_Value, 99);
    EXPECT_EQ(PlatformOf(board->m_Title), "Best");
    EXPECT_EQ(board->m_MaxRange, 40u);
    EXPECT_TRUE(TakeResults().empty());
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeResults(), (Lines{"board true"}));

    ManagedObject* notABoard = quarnapi::GameCenterCreateAchievement(m_Platform);
    EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy([&] { quarnapi::GameCenterIsLoadingScores(m_Platform, notABoard); })),
              "InvalidCastException");
    EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy(
                  [&] { quarnapi::GameCenterLoadLeaderboardScores(m_Platform, notABoard, PlatformBoolCallback("x")); })),
              "InvalidCastException");
}

// Friends and descriptions: lists land in the platform's arrays, photos and
// images on their records, and the completions hand them to the scripts;
// descriptions of the same count keep the old records until overwritten.
TEST_F(ScriptingAPI_GameCenterPlatform, FriendsAndDescriptionsReachTheScriptsThroughTheirArrays)
{
    Present(true);
    ShellGKPlayer ann;
    ann.playerID = "G:2";
    ann.alias = "Ann";
    ann.hasPhoto = false;
    m_World.players = {ann};
    // Friends are listed by ID only; the alias comes from the matching entry in players.
    m_World.friendIDs = {"G:2"};
    social::LocalUser* user = quarnapi::GameCenterLocalUser(m_Platform);
    quarnapi::GameCenterLoadFriends(m_Platform, user, PlatformBoolCallback("friends"));
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeResults(), (Lines{"friends true"}));
    ASSERT_EQ(user->m_Friends->length, 1);
    EXPECT_EQ(PlatformOf(user->m_Friends->Data()[0]->m_UserName), "Ann");
    EXPECT_TRUE(user->m_Friends->Data()[0]->m_IsFriend.IsTrue());
    // Ann was set up without a photo, yet her record must still carry an image.
    EXPECT_NE(user->m_Friends->Data()[0]->m_Image, nullptr);

    ShellGKAchievementDescription first;
    first.identifier = "first";
    first.title = "First";
    first.imageError = "none";
    m_World.descriptions = {first};
    quarnapi::GameCenterLoadAchievementDescriptions(m_Platform, PlatformArrayCallback("descriptions"));
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeResults(), (Lines{"descriptions 1"}));
    GameCenterQueueAnswer("ClearAchievementDescriptions", 1);
    DrainGameCenterCallbackQueue();
    quarnapi::GameCenterLoadAchievementDescriptions(m_Platform, PlatformArrayCallback("again"));
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeResults(), (Lines{"again 1"}));

    // The native layer's index errors: logged for images, raised for a
    // description.
    LogCapture log;
    // Called at once, past the queue. Only one description is loaded, so index 5 is out of range
    // and must give one log line.
    GameCenterCallNowWithObject("SetAchievementDescriptionImage", nullptr, 5);
    EXPECT_EQ(log.Count("out of range"), 1);
}

// The façade makes the one platform and forwards to it.
TEST_F(ScriptingAPI_GameCenterPlatform, TheFacadeForwardsToTheOnePlatform)
{
    EXPECT_EQ(quarnapi::ActiveSocialPlatformGetInstance(), m_Platform);
    Present(true);
    std::vector<bool> answers;
    // The lambda captures nothing and reaches the vector through this static pointer. The vector
    // is local to the test, so the answer has to be drained before the test returns.
    static std::vector<bool>* s_Answers = nullptr;
    s_Answers = &answers;
    QuarnEngine::Social::ReportProgress(PlatformText("ach"), 100, [](bool ok) { s_Answers->push_back(ok); });
    EXPECT_TRUE(QuarnEngine::Social::LocalUserAuthenticated());
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    // Stops the test here if nothing was reported, since the next line reads element 0.
    ASSERT_EQ(m_World.reportedAchievements.size(), 1u);
    EXPECT_EQ(m_World.reportedAchievements[0].identifier, "ach");
}
}  // namespace
