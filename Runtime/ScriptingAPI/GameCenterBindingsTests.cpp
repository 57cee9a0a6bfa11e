// The game-centre internal calls over the shell's game-centre stand-in, with
// the engine's real invocation by name. The answers go to a recording class
// of the test assembly in place of the scripts' platform class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/Shell/ShellGameKit.h"
#include "Kits/Shell/ShellViewSystem.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"
#include "Runtime/ScriptingAPI/GameCenterBindings.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "Runtime/Textures/Testing/EncodedImageTestSupport.h"
#include "ScriptingAPI/CoreClasses.h"

namespace gc = QuarnEngine::SocialPlatforms::GameCenter;

namespace gctest
{
// One list shared by Recorder and Board, so lines from both stand in the order in which the engine
// called them. It is a local static, built at the first call; SetUp and TakeAnswers empty it
// between checks.
std::vector<std::string>& Answers()
{
    static std::vector<std::string> answers;
    return answers;
}

// A null string and an empty one print differently, "(null)" against "", so a test can tell a
// missing name from a blank one.
std::string Of(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : "(null)"; }

// Tells three cases apart: "null" when no managed texture was handed over, "gone" when the managed
// object has no native texture behind it, and otherwise the native size, such as "48x48".
std::string TextureText(QuarnEngine::Texture2D* texture)
{
    if (texture == nullptr)
        return "null";
    auto* native = static_cast<Texture2D*>(ManagedObjectGetNative(texture));
    return native == nullptr ? "gone" : std::to_string(native->GetWidth()) + "x" + std::to_string(native->GetHeight());
}

void Note(const std::string& line) { Answers().push_back(line); }

// Receives the engine's answers as static methods and turns each into one line of text, with the
// arguments in a fixed order. Tests compare whole lists of these lines, so a change in wording,
// argument order or call order shows as a failure.
struct Recorder : ManagedObject
{
    static void Authenticate(int32_t result) { Note("Authenticate " + std::to_string(result)); }
    static void ClearFriends(int32_t size) { Note("ClearFriends " + std::to_string(size)); }
    static void SetFriends(gc::GcUserProfileData data, int32_t index)
    {
        Note("SetFriends " + std::to_string(index) + " " + Of(data.userName) + " " + Of(data.userID) + " " +
             std::to_string(data.isFriend) + " " + TextureText(data.image));
    }
    static void SetFriendImage(QuarnEngine::Texture2D* image, int32_t index)
    {
        Note("SetFriendImage " + std::to_string(index) + " " + TextureText(image));
    }
    static void TriggerFriends(int32_t result) { Note("TriggerFriends " + std::to_string(result)); }
    static void ClearUsers(int32_t size) { Note("ClearUsers " + std::to_string(size)); }
    static void SetUser(gc::GcUserProfileData data, int32_t index)
    {
        Note("SetUser " + std::to_string(index) + " " + Of(data.userID) + " " + std::to_string(data.isFriend));
    }
    static void SetUserImage(QuarnEngine::Texture2D* image, int32_t index)
    {
        Note("SetUserImage " + std::to_string(index) + " " + TextureText(image));
    }
    static void TriggerUsers()
    {
        Note("TriggerUsers");
        // An answer that asks again: the drain must not hold its lock here.
        if (reloadOnTrigger)
        {
            // Cleared before the new load, so the second TriggerUsers does not ask again. Left
            // set, each completion would queue another and the queue would never run empty.
            reloadOnTrigger = false;
            GameCenterPlatform_Internal_LoadUsers(nullptr);
        }
    }
    static void ClearDescriptions(int32_t size) { Note("ClearDescriptions " + std::to_string(size)); }
    static void SetDescription(gc::GcAchievementDescriptionData data, int32_t index)
    {
        Note("SetDescription " + std::to_string(index) + " " + Of(data.m_Identifier) + " " + Of(data.m_Title) + " " +
             std::to_string(data.m_Hidden) + " " + std::to_string(data.m_Points) + " " + TextureText(data.m_Image));
    }
    static void SetDescriptionImage(QuarnEngine::Texture2D* image, int32_t index)
    {
        Note("SetDescriptionImage " + std::to_string(index) + " " + TextureText(image));
    }
    static void TriggerDescriptions() { Note("TriggerDescriptions"); }
    static void Achievements(ManagedArrayOf<gc::GcAchievementData>* list)
    {
        std::string line = "Achievements";
        // A null list and an empty one both leave the bare word "Achievements"; the null test
        // comes first because the length is read from the list.
        for (int32_t i = 0; list != nullptr && i < list->length; ++i)
        {
            const gc::GcAchievementData& a = list->Data()[i];
            // The percentage is cut to a whole number, which keeps the expected text free of
            // decimals: 70.0 prints as 70.
            line += " " + Of(a.m_Identifier) + ":" + std::to_string(static_cast<int>(a.m_PercentCompleted)) + ":" +
                    std::to_string(a.m_Completed) + ":" + std::to_string(a.m_LastReportedDate);
        }
        Note(line);
    }
    static void Progress(int32_t result) { Note("Progress " + std::to_string(result)); }
    static void Score(int32_t result) { Note("Score " + std::to_string(result)); }
    static void ScoreLoader(ManagedArrayOf<gc::GcScoreData>* list)
    {
        std::string line = "ScoreLoader";
        for (int32_t i = 0; list != nullptr && i < list->length; ++i)
        {
            const gc::GcScoreData& s = list->Data()[i];
            // The two halves of the 64-bit value are printed low word first: (1 << 32) + 5 gives
            // "5:1".
            line += " " + Of(s.m_Category) + ":" + std::to_string(s.m_ValueLow) + ":" + std::to_string(s.m_ValueHigh) + ":" +
                    Of(s.m_PlayerID) + ":" + std::to_string(s.m_Rank);
        }
        Note(line);
    }
    static void Leaderboard(int32_t result) { Note("Leaderboard " + std::to_string(result)); }
    static void Reset(int32_t result) { Note("Reset " + std::to_string(result)); }

    static inline bool reloadOnTrigger = false;
};

// A score load's target, as the scripts' GcLeaderboard is: the native handle
// in its first field, and the four methods the engine calls by name.
struct Board : ManagedObject
{
    // Stays the first field, since that is where the native handle is looked for. It is null in a
    // new board, is filled by a score load and is null again after disposal.
    void* m_InternalLeaderboard;

    void SetScores(ManagedArrayOf<gc::GcScoreData>* list)
    {
        // Prints -1 for a null array, so that it cannot be taken for an empty one, which prints 0.
        Note("Board.SetScores " + std::to_string(list != nullptr ? list->length : -1));
    }
    void SetLocalScore(gc::GcScoreData score) { Note("Board.SetLocalScore " + Of(score.m_PlayerID)); }
    void SetMaxRange(uint32_t maxRange) { Note("Board.SetMaxRange " + std::to_string(maxRange)); }
    void SetTitle(ManagedString* title) { Note("Board.SetTitle " + Of(title)); }
};
}  // namespace gctest

QUARN_DECLARE_MANAGED_TYPE(gctest::Recorder);
QUARN_DECLARE_MANAGED_TYPE(gctest::Board);

// The quoted names are the ones the engine looks up, so they must match its spelling exactly; the
// C++ names are free to differ, as ClearDescriptions does from "ClearAchievementDescriptions". A
// method left out here could not be found by name, however complete its body.
QUARN_DEFINE_MANAGED_TYPE(gctest::Recorder)
{
    using R = gctest::Recorder;
    builder.Name("ApiTests", "GameCenterRecorder");
    builder.Method("AuthenticateCallbackWrapper", &R::Authenticate, kMethodAttrPublic);
    builder.Method("ClearFriends", &R::ClearFriends, kMethodAttrPublic);
    builder.Method("SetFriends", &R::SetFriends, kMethodAttrPublic);
    builder.Method("SetFriendImage", &R::SetFriendImage, kMethodAttrPublic);
    builder.Method("TriggerFriendsCallbackWrapper", &R::TriggerFriends, kMethodAttrPublic);
    builder.Method("ClearUsers", &R::ClearUsers, kMethodAttrPublic);
    builder.Method("SetUser", &R::SetUser, kMethodAttrPublic);
    builder.Method("SetUserImage", &R::SetUserImage, kMethodAttrPublic);
    builder.Method("TriggerUsersCallbackWrapper", &R::TriggerUsers, kMethodAttrPublic);
    builder.Method("ClearAchievementDescriptions", &R::ClearDescriptions, kMethodAttrPublic);
    builder.Method("SetAchievementDescription", &R::SetDescription, kMethodAttrPublic);
    builder.Method("SetAchievementDescriptionImage", &R::SetDescriptionImage, kMethodAttrPublic);
    builder.Method("TriggerAchievementDescriptionCallback", &R::TriggerDescriptions, kMethodAttrPublic);
    builder.Method("AchievementCallbackWrapper", &R::Achievements, kMethodAttrPublic);
    builder.Method("ProgressCallbackWrapper", &R::Progress, kMethodAttrPublic);
    builder.Method("ScoreCallbackWrapper", &R::Score, kMethodAttrPublic);
    builder.Method("ScoreLoaderCallbackWrapper", &R::ScoreLoader, kMethodAttrPublic);
    builder.Method("LeaderboardCallbackWrapper", &R::Leaderboard, kMethodAttrPublic);
    builder.Method("TriggerResetAchievementCallback", &R::Reset, kMethodAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(gctest::Board)
{
    using B = gctest::Board;
    builder.Name("ApiTests", "GameCenterBoard");
    builder.Field("m_InternalLeaderboard", &B::m_InternalLeaderboard);
    builder.Method("SetScores", &B::SetScores, kMethodAttrPublic);
    builder.Method("SetLocalScore", &B::SetLocalScore, kMethodAttrPublic);
    builder.Method("SetMaxRange", &B::SetMaxRange, kMethodAttrPublic);
    builder.Method("SetTitle", &B::SetTitle, kMethodAttrPublic);
}

void apitest::AddGameCenterTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<gctest::Recorder>();
    assembly.Add<gctest::Board>();
}

namespace
{
using gctest::Answers;
typedef std::vector<std::string> Lines;

// The focus changes in the order they were sent: false when a screen takes the focus, true when it
// comes back. One screen opened and closed leaves {false, true}.
std::vector<bool> s_Focus;
void RecordFocus(bool hasFocus) { s_Focus.push_back(hasFocus); }

ShellGKImage Picture(int width, int height)
{
    encodedimagetest::PngFixture png;
    png.width = width;
    png.height = height;
    // Every byte of every row gets the same value, since the tests look only at the size of a
    // picture. The buffer must hold RowBytes times height bytes, so width and height are set
    // first.
    png.rows.assign(png.RowBytes() * static_cast<size_t>(height), 0x80);
    ShellGKImage image;
    // A picture asked for at 48 reports 48.75 here while its PNG stays 48 wide; the tests expect
    // "48x48".
    image.width = width + 0.75;  // sizes in points are cut to whole pixels
    image.height = height;
    image.png = encodedimagetest::WritePng(png);
    return image;
}

// Makes a player with a square photo. Whether the player has a photo, is a friend or fails to load
// one is left at the defaults, and tests change those fields afterwards.
ShellGKPlayer Player(const char* id, const char* alias, int photoSize)
{
    ShellGKPlayer player;
    player.playerID = id;
    player.alias = alias;
    player.photo = Picture(photoSize, photoSize);
    return player;
}

class ScriptingAPI_GameCenter : public apitest::GraphicsAPITest
{
protected:
    void SetUp() override
    {
        apitest::GraphicsAPITest::SetUp();
        // The base fixture may skip or fail when the runtime is not available. Returning here
        // leaves the game-centre globals untouched, as the lines below need a running managed
        // runtime for ClassOf.
        if (IsSkipped() || HasFatalFailure())
            return;
        ResetGameCenterStateForTests();
        Answers().clear();
        s_Focus.clear();
        // Each setter gives back the value it replaces, which TearDown puts back, so other tests
        // in the same process find the answer class and focus sender they had before.
        m_PreviousAnswers = SetGameCenterAnswerClass(mr::ClassOf<gctest::Recorder>());
        m_PreviousFocus = SetGameCenterFocusSender(&RecordFocus);
        m_PreviousRoot = ShellGetRootViewController();
        ShellSetRootViewController(&m_Root);
    }
    void TearDown() override
    {
        // The world goes first: it and the root controller are members of this fixture, and the
        // globals must not point at them once it is destroyed. The reset then drops state left by
        // the test, and the saved root, focus sender and answer class come back before the base
        // fixture shuts down.
        ShellGameKitSetWorld(nullptr);
        ResetGameCenterStateForTests();
        ShellSetRootViewController(m_PreviousRoot);
        SetGameCenterFocusSender(m_PreviousFocus);
        SetGameCenterAnswerClass(m_PreviousAnswers);
        apitest::GraphicsAPITest::TearDown();
    }

    // Hands over a pointer to m_World, not a snapshot, so a test can change fields such as
    // reportError between calls and the next request sees them. Inline delivery answers inside the
    // request, held delivery waits for ShellGameKitRunHeld, and own-thread delivery answers from
    // another thread.
    void Present(ShellGKDelivery delivery = ShellGKDelivery::kInline)
    {
        m_World.delivery = delivery;
        ShellGameKitSetWorld(&m_World);
    }
    void SignedIn()
    {
        // Changes only the shell's world; no sign-in request is made, so no Authenticate answer is
        // recorded.
        m_World.authenticated = true;
        m_World.localPlayer = Player("G:1", "Local", 48);
    }
    // Delivers every queued answer, one a frame; the frames it took.
    int DrainAll()
    {
        int frames = 0;
        // The limit of 100 frames ends the loop when answers keep queuing new ones. Since one
        // drain delivers one answer, the count returned is also the number of answers delivered,
        // and tests use it that way.
        while (GameCenterQueuedAnswerCount() > 0 && frames < 100)
        {
            DrainGameCenterCallbackQueue();
            ++frames;
        }
        return frames;
    }
    // Copies the lines and then clears the list, so each check sees only what came since the last
    // one. A call whose result is ignored throws the pending lines away.
    Lines TakeAnswers()
    {
        Lines lines = Answers();
        Answers().clear();
        return lines;
    }
    // An empty list gives an array of length 0, not null, and the two are different arguments for
    // a user load. The cast at the end only drops the element type that the internal calls do not
    // name.
    static ManagedArray* Ids(std::initializer_list<const char*> ids)
    {
        auto* array = static_cast<ManagedArrayOf<ManagedString*>*>(
            mr::ArrayNew(mr::ClassOf<ManagedString>(), static_cast<int32_t>(ids.size())));
        int32_t i = 0;
        for (const char* id : ids)
            array->Data()[i++] = mr::StringFromUtf8(id);
        return reinterpret_cast<ManagedArray*>(array);
    }
    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }

    void RegisterExtraClasses() override { apitest::GraphicsAPITest::RegisterExtraClasses(); }

    ShellGameKitWorld m_World;
    ShellViewController m_Root;

private:
    ManagedClass* m_PreviousAnswers = nullptr;
    GameCenterFocusSender m_PreviousFocus = nullptr;
    ShellViewController* m_PreviousRoot = nullptr;
};

// Without the framework every query answers "not available" and the
// requests fail at once or never complete, as the device's do.
TEST_F(ScriptingAPI_GameCenter, WithoutTheFrameworkQueriesAnswerNotAvailableAndRequestsFailOrStay)
{
    EXPECT_FALSE(GameCenterPlatformInternalAuthenticated().IsTrue());
    EXPECT_EQ(gctest::Of(GameCenterPlatform_Internal_UserName()), "");
    EXPECT_EQ(gctest::Of(GameCenterPlatform_Internal_UserID()), "");
    EXPECT_FALSE(GameCenterPlatformInternalUnderage().IsTrue());
    GameCenterPlatform_Internal_Authenticate();
    GameCenterPlatform_Internal_LoadFriends();
    // Read without a drain, so these two answers came straight from the requests and never passed
    // through the queue.
    EXPECT_EQ(TakeAnswers(), (Lines{"Authenticate 0", "TriggerFriends 0"})) << "both at once";
    GameCenterPlatform_Internal_LoadUsers(Ids({"G:2"}));
    GameCenterPlatform_Internal_ReportProgress(Text("a"), 10);
    GameCenterPlatform_Internal_LoadAchievements();
    GameCenterPlatform_Internal_ShowAchievementsUI();
    // None of the four requests above leaves anything queued, the progress report and the
    // achievement load included.
    EXPECT_EQ(DrainAll(), 0) << "a user load with identifiers never completes";
    EXPECT_EQ(m_Root.GetPresentedViewController(), nullptr);
    // With no identifiers there is nobody to look up, so the load completes, but through the
    // queue: nothing is recorded until one drain has run.
    GameCenterPlatform_Internal_LoadUsers(Ids({}));
    EXPECT_TRUE(Answers().empty()) << "no ClearUsers";
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeAnswers(), (Lines{"TriggerUsers"}));

    // Before a sign-in every image asked for is a new blank one.
    ManagedObject* first = GameCenterPlatform_Internal_UserImage();
    ManagedObject* second = GameCenterPlatform_Internal_UserImage();
    EXPECT_NE(first, second);
    EXPECT_EQ(gctest::TextureText(static_cast<QuarnEngine::Texture2D*>(first)), "76x76");
    EXPECT_EQ(static_cast<Texture2D*>(ManagedObjectGetNative(first))->GetTextureFormat(), kTexFormatARGB32);
}

// Queued answers reach the scripts one a frame, oldest first; an answer
// that queues another is delivered without a deadlock.
TEST_F(ScriptingAPI_GameCenter, TheQueueDeliversOneAnswerAFrameOldestFirst)
{
    GameCenterQueueAnswer("ProgressCallbackWrapper", 1);
    GameCenterQueueAnswer("ScoreCallbackWrapper", 0);
    GameCenterQueueAnswer("TriggerUsersCallbackWrapper");
    gctest::Recorder::reloadOnTrigger = true;
    Lines frames;
    // Three answers are queued and the third queues a fourth, so frames one to four deliver one
    // line each and the fifth finds the queue empty and records "-". Taking the last line is
    // enough because a frame delivers at most one.
    for (int frame = 0; frame < 5; ++frame)
    {
        DrainGameCenterCallbackQueue();
        frames.push_back(Answers().empty() ? "-" : Answers().back());
        Answers().clear();
    }
    EXPECT_EQ(frames, (Lines{"Progress 1", "Score 0", "TriggerUsers", "TriggerUsers", "-"}));
}

// Signing in: at once when signed in already; through the sign-in screen
// (focus lost while it is up, back when it goes); through the older call.
TEST_F(ScriptingAPI_GameCenter, SignInAnswersAtOnceThroughTheScreenOrThroughTheOlderCall)
{
    Present();
    SignedIn();
    GameCenterPlatform_Internal_Authenticate();
    EXPECT_EQ(TakeAnswers(), (Lines{"Authenticate 1"}));

    m_World.authenticated = false;
    m_World.showsSignInScreen = true;
    GameCenterPlatform_Internal_Authenticate();
    ASSERT_NE(dynamic_cast<ShellGKSignInViewController*>(m_Root.GetPresentedViewController()), nullptr);
    EXPECT_EQ(s_Focus, (std::vector<bool>{false}));
    // While the screen is up the outcome is open, so nothing is queued; the answer comes only
    // after ShellGameKitFinishSignIn, and then by way of a drain.
    EXPECT_EQ(GameCenterQueuedAnswerCount(), 0);
    ShellGameKitFinishSignIn(true);
    EXPECT_EQ(s_Focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(m_Root.GetPresentedViewController(), nullptr);
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeAnswers(), (Lines{"Authenticate 1"}));
    EXPECT_TRUE(GameCenterPlatformInternalAuthenticated().IsTrue());
    EXPECT_EQ(gctest::Of(GameCenterPlatform_Internal_UserName()), "Local");
    EXPECT_EQ(gctest::Of(GameCenterPlatform_Internal_UserID()), "G:1");
    ManagedObject* photo = GameCenterPlatform_Internal_UserImage();
    EXPECT_EQ(gctest::TextureText(static_cast<QuarnEngine::Texture2D*>(photo)), "48x48") << "the photo, size cut to pixels";
    EXPECT_EQ(GameCenterPlatform_Internal_UserImage(), photo) << "kept while signed in";

    // The older call without a sign-in screen, refused.
    m_World.authenticated = false;
    // Turns off the newer handler, so the request has to take the older call. That call reports
    // the refusal through the queue, unlike the immediate answer for a player already signed in.
    m_World.respondsToSetAuthenticateHandler = false;
    m_World.signInSucceeds = false;
    GameCenterPlatform_Internal_Authenticate();
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeAnswers(), (Lines{"Authenticate 0"}));
}

// A friend load hands the list over at once, the photos as they finish and
// one completion after the last, delivered a frame later. Overlapping loads
// count their photos together.
TEST_F(ScriptingAPI_GameCenter, FriendsArriveInListOrderAndPhotosInTheOrderTheyFinish)
{
    Present(ShellGKDelivery::kHeld);
    SignedIn();
    m_World.players = {Player("G:2", "Ann", 8), Player("G:3", "Bo", 16), Player("G:4", "Cy", 24)};
    // Bo has no photo and an error instead, which puts a failing load between two good ones; it
    // must still count towards the completion.
    m_World.players[1].hasPhoto = false;
    m_World.players[1].photoError = "no photo";
    m_World.friendIDs = {"G:2", "G:3", "G:4"};
    GameCenterPlatform_Internal_LoadFriends();
    ASSERT_EQ(ShellGameKitHeldCount(), 1u);
    ShellGameKitRunHeld(0);
    // The list goes out with 76x76 placeholders, since no photo has been loaded yet; the real
    // sizes follow in the SetFriendImage lines.
    EXPECT_EQ(TakeAnswers(), (Lines{"ClearFriends 3", "SetFriends 0 Ann G:2 1 76x76", "SetFriends 1 Bo G:3 1 76x76",
                                    "SetFriends 2 Cy G:4 1 76x76"}));
    ASSERT_EQ(ShellGameKitHeldCount(), 3u);
    // Held answers are numbered by their place in what is left. From Ann, Bo, Cy, index 2 runs Cy,
    // then index 0 runs Ann, and the last index 0 runs Bo. The queue stays empty after two of
    // three, so the completion depends on Bo's failed photo too.
    ShellGameKitRunHeld(2);
    ShellGameKitRunHeld(0);
    EXPECT_EQ(GameCenterQueuedAnswerCount(), 0);
    ShellGameKitRunHeld(0);
    EXPECT_EQ(TakeAnswers(), (Lines{"SetFriendImage 2 24x24", "SetFriendImage 0 8x8", "SetFriendImage 1 76x76"}))
        << "a failed photo without a picture hands over a blank one";
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeAnswers(), (Lines{"TriggerFriends 1"}));

    // The older friend call gives identifiers, looked up as players.
    m_World.respondsToLoadFriendPlayers = false;
    m_World.friendIDs = {"G:4"};
    GameCenterPlatform_Internal_LoadFriends();
    ShellGameKitRunAllHeld();
    EXPECT_EQ(TakeAnswers(), (Lines{"ClearFriends 1", "SetFriends 0 Cy G:4 1 76x76", "SetFriendImage 0 24x24"}));
    EXPECT_EQ(DrainAll(), 1);
    // Throws away the completion just drained, so that it does not appear in a later comparison.
    TakeAnswers();

    // Two user loads of two players each, photos interleaved: the shared
    // count reaches a load's total at the second photo of either.
    GameCenterPlatform_Internal_LoadUsers(Ids({"G:2", "G:3"}));
    GameCenterPlatform_Internal_LoadUsers(Ids({"G:3", "G:4"}));
    // The first run answers the first lookup and appends its two photos behind the second lookup,
    // which is then at index 0 itself. After both runs the held list is Ann and Bo of the first
    // load, then Bo and Cy of the second.
    ShellGameKitRunHeld(0);
    ShellGameKitRunHeld(0);
    ASSERT_EQ(ShellGameKitHeldCount(), 4u);
    // Runs Ann of the first load, which leaves three; index 1 is then Bo of the second load. Each
    // load has one photo still to come, yet the shared count is 2 and equals a load's total of 2,
    // so one completion is queued already.
    ShellGameKitRunHeld(0);
    ShellGameKitRunHeld(1);
    EXPECT_EQ(GameCenterQueuedAnswerCount(), 1) << "a completion after two photos in all";
    ShellGameKitRunAllHeld();
    EXPECT_EQ(DrainAll(), 2);
}

// Users are marked as friends by the local player's friend list (the newer
// call) or by their own mark (the older one). Completions that come on the
// stand-in's own thread run their bodies on the main thread, at the drains:
// nothing reaches the scripts, and no texture is made, off the main thread.
TEST_F(ScriptingAPI_GameCenter, UsersAreMarkedAsFriendsAndAnswersFromAnotherThreadArrive)
{
    // Lets the stand-in's thread finish and drains, until nothing is left.
    const auto pump = [] {
        // Waits for the thread before reading the count, since a request still running there could
        // queue a body just after an early look. A drained body may start further requests, such
        // as photo loads, so the wait is repeated each frame, up to 100 frames.
        for (int frame = 0; frame < 100; ++frame)
        {
            ShellGameKitWaitForThread();
            if (GameCenterQueuedAnswerCount() == 0)
                return;
            DrainGameCenterCallbackQueue();
        }
    };
    Present(ShellGKDelivery::kOwnThread);
    SignedIn();
    m_World.players = {Player("G:2", "Ann", 8), Player("G:3", "Bo", 8)};
    // The two sources disagree on purpose: Bo carries his own mark while only Ann is in the friend
    // list. The newer call must give Ann 1 and Bo 0, the older one the reverse, so reading the
    // wrong source cannot pass.
    m_World.players[1].isFriend = true;
    m_World.friendIDs = {"G:2"};
    GameCenterPlatform_Internal_LoadUsers(Ids({"G:2", "G:3"}));
    ShellGameKitWaitForThread();
    EXPECT_EQ(TakeAnswers(), Lines{}) << "the completion waits for the main thread";
    EXPECT_EQ(GameCenterQueuedAnswerCount(), 1);
    pump();
    EXPECT_EQ(TakeAnswers(), (Lines{"ClearUsers 2", "SetUser 0 G:2 1", "SetUser 1 G:3 0", "SetUserImage 0 8x8",
                                    "SetUserImage 1 8x8", "TriggerUsers"}));

    m_World.respondsToLoadFriendPlayers = false;
    GameCenterPlatform_Internal_LoadUsers(Ids({"G:2", "G:3"}));
    pump();
    const Lines answers = TakeAnswers();
    // Must be an ASSERT, because the lines below index up to 5 and would read past the end of a
    // shorter list.
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ((Lines{answers[1], answers[2]}), (Lines{"SetUser 0 G:2 0", "SetUser 1 G:3 1"}));
    EXPECT_EQ(answers[5], "TriggerUsers");
}

// Progress reports go through the achievement cache: a report not above the
// cached progress, or for a completed achievement, is not sent and fails; a
// higher one is sent with the banner flag of the moment.
TEST_F(ScriptingAPI_GameCenter, ProgressReportsAreSentOnlyAboveTheCachedProgress)
{
    Present();
    SignedIn();
    ShellGKAchievement sixty;
    sixty.identifier = "sixty";
    sixty.percentComplete = 60;
    ShellGKAchievement done;
    done.identifier = "done";
    done.percentComplete = 100;
    // The fraction is there to show that the date is cut to whole seconds: the record further down
    // carries 86400.
    done.lastReportedDate = 86400.9;
    m_World.achievements = {sixty, done};

    // The first report loads the achievements before it reports.
    GameCenterPlatform_Internal_ReportProgress(Text("sixty"), 50);
    GameCenterPlatform_Internal_ShowDefaultAchievementBanner(true);
    GameCenterPlatform_Internal_ReportProgress(Text("sixty"), 70);
    GameCenterPlatform_Internal_ShowDefaultAchievementBanner(false);
    GameCenterPlatform_Internal_ReportProgress(Text("done"), 100);
    GameCenterPlatform_Internal_ReportProgress(Text("new"), 5);
    ASSERT_EQ(m_World.reportedAchievements.size(), 2u);
    EXPECT_EQ(m_World.reportedAchievements[0].identifier, "sixty");
    EXPECT_EQ(m_World.reportedAchievements[0].percentComplete, 70);
    EXPECT_TRUE(m_World.reportedAchievements[0].showsCompletionBanner);
    EXPECT_EQ(m_World.reportedAchievements[1].identifier, "new");
    EXPECT_FALSE(m_World.reportedAchievements[1].showsCompletionBanner);
    EXPECT_EQ(DrainAll(), 4);
    EXPECT_EQ(TakeAnswers(), (Lines{"Progress 0", "Progress 1", "Progress 0", "Progress 1"}));

    // A refused report answers failure; a report whose first load fails is
    // dropped, and answers failure too.
    m_World.reportError = "refused";
    GameCenterPlatform_Internal_ReportProgress(Text("new"), 9);
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeAnswers(), (Lines{"Progress 0"}));
    // Empties the achievement cache, so the next report has to load it again and meets the load
    // error set below. With the cache still filled, that load would not take place.
    ResetGameCenterStateForTests();
    m_World.achievementsError = "offline";
    GameCenterPlatform_Internal_ReportProgress(Text("new"), 50);
    // Still the two from before: neither the refused 9 nor the dropped 50 was added to the
    // reported list.
    EXPECT_EQ(m_World.reportedAchievements.size(), 2u);
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeAnswers(), (Lines{"Progress 0"}));

    // The achievements as records; a failed load gives an empty array.
    m_World.achievementsError.clear();
    {
        LogCapture log;
        GameCenterPlatform_Internal_LoadAchievements();
    }
    // The shell's own list now holds what was accepted: "sixty" has risen to 70 and "new" stands
    // at 5. This answer arrives without a drain, unlike the progress answers.
    EXPECT_EQ(TakeAnswers(), (Lines{"Achievements sixty:70:0:0 done:100:1:86400 new:5:0:0"}));
    m_World.achievementsError = "offline";
    GameCenterPlatform_Internal_LoadAchievements();
    EXPECT_EQ(TakeAnswers(), (Lines{"Achievements"}));

    GameCenterPlatform_Internal_ResetAllAchievements();
    m_World.resetError = "no";
    GameCenterPlatform_Internal_ResetAllAchievements();
    EXPECT_EQ(DrainAll(), 2);
    EXPECT_EQ(TakeAnswers(), (Lines{"Reset 1", "Reset 0"}));
}

// Descriptions: the list at once, images in the order they finish, one
// completion after the last image.
TEST_F(ScriptingAPI_GameCenter, DescriptionsArriveWithTheirImagesAndOneCompletion)
{
    Present(ShellGKDelivery::kHeld);
    SignedIn();
    ShellGKAchievementDescription first;
    first.identifier = "first";
    first.title = "First";
    first.hidden = true;
    first.maximumPoints = 10;
    first.image = Picture(4, 4);
    // A copy keeps the title, points and picture of the first, which is why the second line below
    // also says "First" and 10. With the picture still present, the image error alone has to keep
    // it from being handed over.
    ShellGKAchievementDescription second = first;
    second.identifier = "second";
    second.hidden = false;
    second.imageError = "missing";
    m_World.descriptions = {first, second};
    GameCenterPlatform_Internal_LoadAchievementDescriptions();
    ShellGameKitRunHeld(0);
    EXPECT_EQ(TakeAnswers(), (Lines{"ClearDescriptions 2", "SetDescription 0 first First 1 10 null",
                                    "SetDescription 1 second First 0 10 null"}));
    // The second image finishes first and fails, then the first succeeds. The single completion
    // afterwards shows that a failed image is counted although no SetDescriptionImage line is
    // recorded for it.
    ShellGameKitRunHeld(1);
    ShellGameKitRunHeld(0);
    EXPECT_EQ(TakeAnswers(), (Lines{"SetDescriptionImage 0 4x4"})) << "an image with an error is not handed over";
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeAnswers(), (Lines{"TriggerDescriptions"}));

    m_World.descriptionsError = "offline";
    GameCenterPlatform_Internal_LoadAchievementDescriptions();
    ShellGameKitRunAllHeld();
    // On a failed load both the clearing and the completion are queued, so they take two frames;
    // on a good load the clearing came at once and only the completion was queued.
    EXPECT_EQ(DrainAll(), 2);
    EXPECT_EQ(TakeAnswers(), (Lines{"ClearDescriptions 0", "TriggerDescriptions"}));
}

// Scores: a report answers through the queue; a load by identifier asks for
// the top score of all time; 64-bit values arrive split in two words.
TEST_F(ScriptingAPI_GameCenter, ScoresAreReportedAndLoadedWithTheirValueInTwoWords)
{
    Present();
    SignedIn();
    // The value does not fit in 32 bits, so a cut anywhere on the way would show: the reported
    // score must keep it whole, and the loaded record must split it into low word 5 and high word
    // 1.
    GameCenterPlatform_Internal_ReportScore((int64_t(1) << 32) + 5, Text("board"));
    m_World.respondsToReportScores = false;
    m_World.scoreError = "no";
    GameCenterPlatform_Internal_ReportScore(7, Text("board"));
    // The second report was refused, so only the first is recorded, while both are answered
    // through the queue.
    ASSERT_EQ(m_World.reportedScores.size(), 1u);
    EXPECT_EQ(m_World.reportedScores[0].value, (int64_t(1) << 32) + 5);
    EXPECT_EQ(DrainAll(), 2);
    EXPECT_EQ(TakeAnswers(), (Lines{"Score 1", "Score 0"}));

    ShellGKScore top;
    top.leaderboardIdentifier = "board";
    top.value = (int64_t(1) << 32) + 5;
    top.playerID = "G:2";
    top.rank = 1;
    ShellGKScore next = top;
    next.value = -1;
    next.rank = 2;
    m_World.leaderboards["board"].scores = {top, next};
    GameCenterPlatform_Internal_LoadScores(Text("board"));
    // A board with no entry in the world still answers, with a list that has no scores in it.
    GameCenterPlatform_Internal_LoadScores(Text("empty"));
    EXPECT_EQ(TakeAnswers(), (Lines{"ScoreLoader board:5:1:G:2:1", "ScoreLoader"}));
}

// A score load into a leaderboard object: its scores, local score, range and
// title, then the completion; a lookup of its players that fails loads from
// a plain board; a board disposed before the answer hears nothing.
TEST_F(ScriptingAPI_GameCenter, ALeaderboardObjectGetsItsScoresAndADisposedOneNothing)
{
    Present(ShellGKDelivery::kHeld);
    SignedIn();
    ShellGKLeaderboardData& data = m_World.leaderboards["board"];
    data.title = "Best";
    // The scripts' SetMaxRange takes 32 bits, so only the low word arrives: (1 << 32) + 40 is seen
    // as 40.
    data.maxRange = (uint64_t(1) << 32) + 40;
    for (int rank = 1; rank <= 4; ++rank)
    {
        ShellGKScore score;
        score.leaderboardIdentifier = "board";
        score.rank = rank;
        score.playerID = "G:" + std::to_string(rank);
        data.scores.push_back(score);
    }
    data.hasLocalPlayerScore = true;
    data.localPlayerScore.playerID = "G:1";
    m_World.playerLookupError = "offline";

    auto* board = mr::New<gctest::Board>();
    // The player lookup is set to fail, so the named players are given up and the range counts
    // instead: from 2, two scores, which are ranks 2 and 3 of the four and give "Board.SetScores
    // 2".
    GcLeaderboardInternalLoadScores(board, Text("board"), 2, 2, Ids({"G:2", "G:9"}), 0, 2);
    // That this returns false and does not raise shows the load has already given the board its
    // native handle; a null handle would raise in RequireHandle.
    EXPECT_FALSE(GcLeaderboardLoading(board).IsTrue()) << "its platform board is made after the player lookup";
    // The first held answer is the failed player lookup, which starts the score load; the second
    // is the scores themselves. Loading is therefore true only between the two runs.
    ShellGameKitRunHeld(0);
    EXPECT_TRUE(GcLeaderboardLoading(board).IsTrue());
    ShellGameKitRunHeld(0);
    EXPECT_FALSE(GcLeaderboardLoading(board).IsTrue());
    EXPECT_EQ(TakeAnswers(), (Lines{"Board.SetScores 2", "Board.SetLocalScore G:1", "Board.SetMaxRange 40", "Board.SetTitle Best"}));
    EXPECT_EQ(DrainAll(), 1);
    EXPECT_EQ(TakeAnswers(), (Lines{"Leaderboard 1"}));

    GcLeaderboardInternalLoadScores(board, Text("board"), 1, 10, nullptr, 0, 2);
    // The score load is still held at this point, so its answer arrives at a board that is already
    // disposed. It must neither call the board's methods nor queue a Leaderboard completion.
    GcLeaderboardDispose(board);
    EXPECT_EQ(board->m_InternalLeaderboard, nullptr);
    ShellGameKitRunAllHeld();
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(DrainAll(), 0);
    EXPECT_NE(apitest::RaisedBy([&] { GcLeaderboardLoading(board); }), nullptr) << "no handle after its disposal";
}

// The game-centre screens are shown on the root controller with the focus
// lost, and dismissed by their done button with the focus back.
TEST_F(ScriptingAPI_GameCenter, ScreensAreShownOnTheRootControllerAndTellTheFocus)
{
    Present();
    SignedIn();
    GameCenterPlatform_Internal_ShowAchievementsUI();
    auto* screen = dynamic_cast<ShellGKGameCenterViewController*>(m_Root.GetPresentedViewController());
    ASSERT_NE(screen, nullptr);
    // The achievements screen is state 1 and the leaderboard screen below is state 0; the two
    // share one controller class, so the state is what tells them apart.
    EXPECT_EQ(screen->viewState, 1);
    EXPECT_TRUE(ShellGameKitFinishGameCenterScreen());
    EXPECT_EQ(m_Root.GetPresentedViewController(), nullptr);

    GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(Text("board"), 1);
    screen = dynamic_cast<ShellGKGameCenterViewController*>(m_Root.GetPresentedViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->viewState, 0);
    EXPECT_EQ(screen->leaderboardIdentifier, "board");
    EXPECT_EQ(screen->leaderboardTimeScope, 1);
    EXPECT_TRUE(ShellGameKitFinishGameCenterScreen());
    // The focus is checked once for both screens: each gives false on opening and true on closing,
    // so a missing or doubled message from either breaks the sequence.
    EXPECT_EQ(s_Focus, (std::vector<bool>{false, true, false, true}));
}
}  // namespace
