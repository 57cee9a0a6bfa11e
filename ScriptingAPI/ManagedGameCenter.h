// The scripts' social platform over the device's game centre: the records
// scripts see (QuarnEngine.SocialPlatforms: UserProfile, LocalUser,
// Achievement, AchievementDescription, Score, Leaderboard, ScoreRange), the
// one platform GameCenterPlatform (QuarnEngine.SocialPlatforms.GameCenter)
// with its leaderboard loader GcLeaderboard, and the social façade
// (SocialFacade, ActiveSocialPlatform) that game code goes through.
//
// The platform keeps one pending callback per kind of request. Each request
// stores its callback before its internal call, because the native layer may
// answer inside the call; answers come back through static methods the
// native layer calls by name, and turn the native records into the records
// above. A request made while the player is not signed in is answered at
// once (false or an empty array) with one log line, and nothing is sent.
//
// Main thread only: the native layer calls the answers on the main thread or
// attaches its own thread for the call.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
namespace SocialPlatforms
{
// The callbacks scripts hand over: one argument, a bool or an array.
struct SocialBoolCallback : mr::DelegateOf<void, Bool> {};
struct SocialArrayCallback : mr::DelegateOf<void, ManagedArray*> {};

struct UserProfile : ManagedObject
{
    ManagedString* m_UserName;
    ManagedString* m_ID;
    Bool m_IsFriend;
    int32_t m_State;
    Texture2D* m_Image;
};

struct LocalUser : UserProfile
{
    ManagedArrayOf<UserProfile*>* m_Friends;
    Bool m_Authenticated;
    Bool m_Underage;
};

struct Achievement : ManagedObject
{
    Bool m_Completed;
    Bool m_Hidden;
    System::DateTime m_LastReportedDate;
    ManagedString* m_Id;
    double m_PercentComplete;
};

struct AchievementDescription : ManagedObject
{
    ManagedString* m_Title;
    Texture2D* m_Image;
    ManagedString* m_AchievedDescription;
    ManagedString* m_UnachievedDescription;
    Bool m_Hidden;
    int32_t m_Points;
    ManagedString* m_Id;
};

struct Score : ManagedObject
{
    System::DateTime m_Date;
    ManagedString* m_FormattedValue;
    ManagedString* m_UserID;
    int32_t m_Rank;
    ManagedString* m_LeaderboardID;
    int64_t m_Value;
};

struct ScoreRange
{
    int32_t from;
    int32_t count;
};

struct Leaderboard : ManagedObject
{
    Bool m_Loading;
    Score* m_LocalUserScore;
    uint32_t m_MaxRange;
    ManagedArrayOf<Score*>* m_Scores;
    ManagedString* m_Title;
    ManagedArrayOf<ManagedString*>* m_UserIDs;
    ManagedString* m_Id;
    int32_t m_UserScope;
    ScoreRange m_Range;
    int32_t m_TimeScope;
};

namespace GameCenter
{
struct GcLeaderboard : ManagedObject
{
    void* m_InternalLeaderboard;
    Leaderboard* m_GenericLeaderboard;
};
}  // namespace GameCenter

// The façade game code reaches the social platform through.
struct ActiveSocialPlatform : ManagedObject {};
struct SocialFacade : ManagedObject {};
}  // namespace SocialPlatforms
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::SocialBoolCallback);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::SocialArrayCallback);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::UserProfile);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::LocalUser);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::Achievement);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::AchievementDescription);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::Score);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::ScoreRange);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::Leaderboard);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcLeaderboard);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::ActiveSocialPlatform);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::SocialFacade);

namespace quarnapi
{
namespace social = QuarnEngine::SocialPlatforms;
namespace gamecenter = QuarnEngine::SocialPlatforms::GameCenter;

// The placeholder texts of new records.
extern const char* const kSocialPlaceholderUserName;  // "Uninitialized"
extern const char* const kSocialPlaceholderId;        // "0"
extern const char* const kSocialPlaceholderBoardId;   // "Invalid"
extern const char* const kSocialPlaceholderAchievementId;  // "unknown"
// The log line of a request made while the player is not signed in.
extern const char* const kGameCenterNotSignedInText;  // "Not authenticated"

// Records as scripts make them.
social::UserProfile* NewUserProfile();
social::LocalUser* NewLocalUser();
social::Achievement* NewAchievement(ManagedString* id, double percentComplete);
social::Score* NewScore(ManagedString* leaderboardID, int64_t value);
social::Leaderboard* NewLeaderboard();
// The constructor's defaults on a leaderboard.
void InitLeaderboard(social::Leaderboard* board);
// A date from seconds since 1970-01-01 00:00:00 (no time-zone kind).
System::DateTime SocialDateFromSeconds(double seconds);
// Their text forms.
ManagedString* UserProfileToString(social::UserProfile* self);
ManagedString* AchievementToString(social::Achievement* self);
ManagedString* AchievementDescriptionToString(social::AchievementDescription* self);
ManagedString* ScoreToString(social::Score* self);
ManagedString* LeaderboardToString(social::Leaderboard* self);
void LocalUserAuthenticate(social::LocalUser* self, social::SocialBoolCallback* callback);

// The native records turned into the scripts' records.
social::Achievement* ToAchievement(const gamecenter::GcAchievementData& data);
social::AchievementDescription* ToAchievementDescription(const gamecenter::GcAchievementDescriptionData& data);
social::Score* ToScore(const gamecenter::GcScoreData& data);
social::UserProfile* ToUserProfile(const gamecenter::GcUserProfileData& data);

// The platform's script operations (the platform object is ignored: its
// state is static).
using Platform = gamecenter::GameCenterPlatform;
social::LocalUser* GameCenterLocalUser(Platform* self);
void GameCenterAuthenticate(Platform* self, social::LocalUser* user, social::SocialBoolCallback* callback);
void GameCenterLoadFriends(Platform* self, social::LocalUser* user, social::SocialBoolCallback* callback);
void GameCenterLoadUsers(Platform* self, ManagedArrayOf<ManagedString*>* userIDs, social::SocialArrayCallback* callback);
void GameCenterReportProgress(Platform* self, ManagedString* id, double progress, social::SocialBoolCallback* callback);
void GameCenterReportScore(Platform* self, int64_t score, ManagedString* board, social::SocialBoolCallback* callback);
void GameCenterLoadAchievementDescriptions(Platform* self, social::SocialArrayCallback* callback);
void GameCenterLoadAchievements(Platform* self, social::SocialArrayCallback* callback);
void GameCenterLoadScores(Platform* self, ManagedString* board, social::SocialArrayCallback* callback);
void GameCenterLoadLeaderboardScores(Platform* self, ManagedObject* board, social::SocialBoolCallback* callback);
Bool GameCenterIsLoadingScores(Platform* self, ManagedObject* board);
void GameCenterShowAchievementsUI(Platform* self);
void GameCenterShowLeaderboardUI(Platform* self);
void GameCenterShowSpecificLeaderboardUI(Platform* self, ManagedString* board, int32_t timeScope);
void GameCenterResetAllAchievements(Platform* self, social::SocialBoolCallback* callback);
void GameCenterShowDefaultAchievementBanner(Platform* self, Bool value);
social::Leaderboard* GameCenterCreateLeaderboard(Platform* self);
social::Achievement* GameCenterCreateAchievement(Platform* self);

// The façade: the one platform, made on first use.
Platform* ActiveSocialPlatformGetInstance();

// The platform's static state back to its start; for tests.
void ResetGameCenterPlatformStatics();

void DescribeGameCenterPlatform(mr::ClassBuilderOf<Platform>& builder);
void AddGameCenterClasses(mr::AssemblyBuilder& assembly);
// The forwarder of the game's result callbacks (SocialFacade.cpp).
void AddSocialFacadeClasses(mr::AssemblyBuilder& assembly);
}  // namespace quarnapi
