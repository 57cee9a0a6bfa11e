#pragma once

// The native side of the scripts' game-centre platform: finding the
// platform's game-centre framework, the shared state, the answers that go
// back to scripts and pictures as textures; the local player's sign-in,
// name, identifier, age and photo, friends and other players
// (GameCenterPlayers.cpp); achievements, scores, leaderboards and the
// game-centre screens (GameCenterAchievements.cpp).
//
// The framework is optional: it is looked up by name at run time (Linux has
// our stand-in, Kits/Shell/ShellGameKit.h, absent unless made present).
// Without it every query answers "not available" and every request reports
// failure or does nothing.
//
// Answers reach scripts by calling static methods of the managed
// GameCenterPlatform by name (instance methods of a GcLeaderboard for its
// loads): data at once, inside the completion handler's body, and
// most "finished" signals through a queue that the player loop drains one
// entry per frame. A call from a thread other than the main one attaches
// that thread to the managed runtime for the call.
//
// Internal calls and the drain run on the main thread. Completion handlers
// may come on whatever thread the framework picks: each is wrapped so that
// its body runs on the main thread (at once when it already is there, else
// queued for the next drain), since the bodies make engine objects (the
// pictures' textures) and touch the scripts' lists. The queue has its own
// lock; the counters and flags are atomics.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

struct ManagedArray;
struct ManagedClass;
struct ManagedObject;
struct ManagedString;
struct ShellGKImage;

// The argument that stands for an answer without one.
enum { kGameCenterNoArgument = -1000 };

// --- Shared operations ---

// The framework's classes, looked up once (the bundle is opened on the
// first need of any class). Null while the framework is missing.
enum GameKitClass
{
    kGKLeaderboardViewController,
    kGKScore,
    kGKAchievement,
    kGKAchievementDescription,
    kGKLeaderboard,
    kGKPlayer,
    kGKAchievementViewController,
    kGKGameCenterViewController,
    kGKLocalPlayer,
    kGameKitClassCount
};
const void* GetGameKitClass(GameKitClass slot);
// Whether the local player class was found (the first call makes the state
// and fetches the managed domain once).
bool GameKitAvailable();

// The class whose static methods receive the answers: the core class table's
// GameCenterPlatform unless one was set. Returns the previous setting (null
// for the table's class). For tests that watch the answers.
ManagedClass* SetGameCenterAnswerClass(ManagedClass* klass);

// Calling an answer at once, by name: a static method of the answer class,
// or an instance method found on the object's class; with no argument, one
// 32-bit integer, one array, a record (by the address of its fields) with a
// 32-bit integer, or an object with a 32-bit integer. A managed exception is
// caught and logged by the invocation, and the caller goes on.
void GameCenterCallNow(const char* method);
void GameCenterCallNow(const char* method, int32_t argument);
void GameCenterCallNow(const char* method, ManagedArray* argument);
void GameCenterCallNowWithRecord(const char* method, void* record, int32_t index);
void GameCenterCallNowWithObject(const char* method, ManagedObject* object, int32_t index);
void GameCenterCallOnObject(ManagedObject* target, const char* method, ManagedObject* argument);
void GameCenterCallOnObjectWithRecord(ManagedObject* target, const char* method, void* record);
// The 32 bits of an unsigned or signed integer.
void GameCenterCallOnObjectWithInt(ManagedObject* target, const char* method, int32_t argument);

// Queues an answer (kGameCenterNoArgument: one without an argument).
void GameCenterQueueAnswer(const char* method, int32_t argument = kGameCenterNoArgument);
// Runs the work at once on the main thread; from another thread queues it
// behind what is queued, for the drain to run on the main thread.
void GameCenterRunOnMainThread(std::function<void()> work);
// Called by the player loop once a frame: runs the queued work at the
// queue's head, then delivers at most one queued answer, oldest first. An
// entry leaves the queue before it runs, so work or a method that queues
// another entry does not wait on the queue's lock.
void DrainGameCenterCallbackQueue();
// Queued answers and work not yet delivered or run.
int GameCenterQueuedAnswerCount();

// A completion handler whose body runs on the main thread
// (GameCenterRunOnMainThread); the framework's result, valid only during the
// call, is copied for a body that runs later.
template<class T>
std::function<void(const T*, const std::string&)> GameCenterHandlerOnMainThread(
    std::function<void(const T*, const std::string&)> handler)
{
    return [handler = std::move(handler)](const T* result, const std::string& error) {
        std::optional<T> copy;
        if (result != nullptr)
            copy = *result;
        GameCenterRunOnMainThread([handler, copy = std::move(copy), error]() { handler(copy ? &*copy : nullptr, error); });
    };
}
std::function<void(const std::string&)> GameCenterHandlerOnMainThread(std::function<void(const std::string&)> handler);

// A picture as a 2D texture of its size (format 5) holding its PNG image;
// its managed object.
ManagedObject* PlatformImageToTexture(const ShellGKImage& image);
// The managed object of a new blank 76 x 76 player image (format 5).
ManagedObject* NewBlankUserImage();

// Focus changes told to the engine while a game-centre screen is up. The
// player installs its focus sender; without one nothing is told.
typedef void (*GameCenterFocusSender)(bool hasFocus);
GameCenterFocusSender SetGameCenterFocusSender(GameCenterFocusSender sender);
GameCenterFocusSender GetGameCenterFocusSender();
void GameCenterSendFocus(bool hasFocus);

// The records handed to scripts, with the fields of the managed value types
// in their order.
struct GameCenterUserProfileRecord
{
    ManagedString* userName;
    ManagedString* userID;
    int32_t isFriend;
    ManagedObject* image;
};
struct GameCenterAchievementDescriptionRecord
{
    ManagedString* identifier;
    ManagedString* title;
    ManagedObject* image;
    ManagedString* achievedDescription;
    ManagedString* unachievedDescription;
    int32_t hidden;
    int32_t points;
};
struct GameCenterAchievementRecord
{
    ManagedString* identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};
struct GameCenterScoreRecord
{
    ManagedString* category;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    ManagedString* formattedValue;
    ManagedString* playerID;
    int32_t rank;
};

// --- Internal calls of GameCenterPlatform: the local player ---
void GameCenterPlatform_Internal_Authenticate();
bool GameCenterPlatform_Internal_Authenticated();
ManagedString* GameCenterPlatform_Internal_UserName();
ManagedString* GameCenterPlatform_Internal_UserID();
bool GameCenterPlatform_Internal_Underage();
ManagedObject* GameCenterPlatform_Internal_UserImage();
void GameCenterPlatform_Internal_LoadFriends();
void GameCenterPlatform_Internal_LoadUsers(ManagedArray* identifiers);

// --- Achievements, scores and screens ---
void GameCenterPlatform_Internal_LoadAchievementDescriptions();
void GameCenterPlatform_Internal_LoadAchievements();
void GameCenterPlatform_Internal_ReportProgress(ManagedString* identifier, double progress);
void GameCenterPlatform_Internal_ResetAllAchievements();
void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(bool value);
void GameCenterPlatform_Internal_ReportScore(int64_t score, ManagedString* leaderboardID);
void GameCenterPlatform_Internal_LoadScores(ManagedString* leaderboardID);
void GameCenterPlatform_Internal_ShowAchievementsUI();
void GameCenterPlatform_Internal_ShowLeaderboardUI();
void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ManagedString* leaderboardID, int32_t timeScope);
// Instance calls of GcLeaderboard (the object is passed first).
void GcLeaderboard_Internal_LoadScores(ManagedObject* self, ManagedString* leaderboardID, int32_t from, int32_t count,
                                       ManagedArray* playerIDs, int32_t playerScope, int32_t timeScope);
bool GcLeaderboard_Loading(ManagedObject* self);
void GcLeaderboard_Dispose(ManagedObject* self);

// For tests: the shared state back to its start (the stored user image, the
// cache, the counters, the flags, the queue, the current screens).
void ResetGameCenterStateForTests();
