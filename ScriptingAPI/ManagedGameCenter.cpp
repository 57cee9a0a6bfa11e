/*
 * Connects the managed social classes to the native game service. A request stores the caller's
 * callback in GameCenterStatics and then starts an internal call; the native layer answers later
 * through private static methods found by name, which convert its records and invoke the stored
 * callback. Friends, users and achievement descriptions arrive in pieces: the array is sized,
 * filled by index, then delivered by a trigger method. The sign-in check reads a cached local user
 * that PopulateLocalUser refreshes. The type descriptions at the end publish the names under which
 * fields and methods are found, so renaming one there breaks lookups by name.
 */
#include "ScriptingAPI/ManagedGameCenter.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace social = QuarnEngine::SocialPlatforms;
namespace gamecenter = QuarnEngine::SocialPlatforms::GameCenter;
using QuarnEngine::Texture2D;
using social::SocialArrayCallback;
using social::SocialBoolCallback;

namespace quarnapi
{
const char* const kSocialPlaceholderUserName = "Uninitialized";
// Doubles as a marker: while the local user still carries this id, GameCenterLocalUser treats it
// as not yet populated and fetches the real details once the native side reports a sign-in.
const char* const kSocialPlaceholderId = "0";
const char* const kSocialPlaceholderBoardId = "Invalid";
const char* const kSocialPlaceholderAchievementId = "unknown";
// Logged by GameCenterCheckSignedIn when a request is refused because the cached user is not
// signed in.
const char* const kGameCenterNotSignedInText = "Not authenticated";
}  // namespace quarnapi


namespace
{
using quarnapi::InternalCall;
using Platform = gamecenter::GameCenterPlatform;

// The state shared by requests and their answers. Apart from the progress list there is one slot
// per kind of request, so a new request of the same kind takes the slot over from the one before.
// The platform functions leave their Platform argument unnamed and work on this struct, so two
// platform objects would share it.
struct GameCenterStatics
{
    // Emptied before it is invoked, unlike the other single callback slots, which keep their value
    // after an answer.
    SocialBoolCallback* s_AuthenticateCallback;
    SocialBoolCallback* s_FriendsCallback;
    SocialArrayCallback* s_AchievementDescriptionLoaderCallback;
    SocialArrayCallback* s_AchievementLoaderCallback;
    // One entry per progress report waiting for its answer, oldest first.
    System::Collections::Generic::List<SocialBoolCallback*>* s_ProgressCallbacks;
    SocialBoolCallback* s_ScoreCallback;
    SocialArrayCallback* s_ScoreLoaderCallback;
    SocialBoolCallback* s_LeaderboardCallback;
    SocialArrayCallback* s_UsersCallback;
    // Filled entry by entry and then handed to the loader callback as this very array, not as a
    // copy.
    ManagedArrayOf<social::AchievementDescription*>* s_AchievementDescriptions;
    // After TriggerFriendsCallbackWrapper the local user's m_Friends points at this same array.
    ManagedArrayOf<social::UserProfile*>* s_Friends;
    ManagedArrayOf<social::UserProfile*>* s_Users;
    SocialBoolCallback* s_ResetAchievementsCallback;
    // Null until EnsureSocialLocalUser first runs, and again after ResetGameCenterPlatformStatics.
    social::LocalUser* s_LocalUser;
    // Loaders whose native load may still be running. The entry keeps a loader reachable, so that
    // its finalizer does not dispose the native board during the load; LeaderboardCallbackWrapper
    // removes the finished ones.
    System::Collections::Generic::List<gamecenter::GcLeaderboard*>* s_Leaderboards;
};

struct SocialStatics
{
    // Null until ActiveSocialPlatformGetInstance is first called.
    Platform* s_Active;
};

// The storage belongs to the runtime class of the platform and is viewed through this struct, so
// the type given to Statics in DescribeGameCenterPlatform has to be the same one.
GameCenterStatics& GameCenterStaticsOf() { return mr::StaticsOf<Platform, GameCenterStatics>(); }

// The element class comes from T, so the runtime array keeps its real element type even after
// callers cast it to a plain ManagedArray for a callback.
template<class T>
ManagedArrayOf<T*>* NewSocialArrayOf(int32_t length)
{
    return static_cast<ManagedArrayOf<T*>*>(mr::ArrayNew(mr::ClassOf<T>(), length));
}

// Creates the containers that later code uses without a null check: GameCenterReportProgress and
// GameCenterLoadLeaderboardScores add to their lists directly. It runs as the static constructor
// and again after a reset. The callback slots and the local user stay as they are.
void InitGameCenterStatics()
{
    GameCenterStatics& statics = GameCenterStaticsOf();
    statics.s_AchievementDescriptions = NewSocialArrayOf<social::AchievementDescription>(0);
    statics.s_Friends = NewSocialArrayOf<social::UserProfile>(0);
    statics.s_Users = NewSocialArrayOf<social::UserProfile>(0);
    statics.s_Leaderboards = mr::New<System::Collections::Generic::List<gamecenter::GcLeaderboard*>>();
    statics.s_ProgressCallbacks = mr::New<System::Collections::Generic::List<SocialBoolCallback*>>();
}

void SocialLog(const std::string& text) { QuarnEngine::ScriptDebug::LogToDefaultLogger(mr::StringFromUtf8(text.c_str())); }

// A null string becomes an empty one, so the ToString functions can print records whose texts were
// never set.
std::string SocialUtf8(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : std::string(); }

ManagedString* SocialText(const char* text) { return mr::StringFromUtf8(text); }

// Compares contents, not pointers. A null text matches nothing, not even an empty expected text.
bool SocialSameText(ManagedString* text, const char* expected) { return text != nullptr && mr::StringToUtf8(text) == expected; }

// --- The internal calls ---
typedef void VoidCall();
// These signatures are what the native functions are called through. The compiler does not compare
// them with the managed signature spelled in the call's name, so a change to one must be made by
// hand in the other.
typedef Bool FlagCall();
typedef ManagedString* TextCall();
typedef Texture2D* ImageCall();
typedef void UsersCall(ManagedArrayOf<ManagedString*>*);
typedef void ProgressCall(ManagedString*, double);
typedef void ScoreCall(int64_t, ManagedString*);
typedef void BoardCall(ManagedString*);
typedef void BannerCall(Bool);
typedef void SpecificBoardCall(ManagedString*, int32_t);
// Instance calls take the object as an explicit first argument: seven parameters here, against the
// six listed in the name used by GcLeaderboardInternalLoadScores.
typedef void LoaderCall(gamecenter::GcLeaderboard*, ManagedString*, int32_t, int32_t, ManagedArrayOf<ManagedString*>*, int32_t,
                        int32_t);
typedef Bool LoadingCall(gamecenter::GcLeaderboard*);
typedef void DisposeCall(gamecenter::GcLeaderboard*);

// NAME must be a string literal, because it is joined to the class prefix at compile time and the
// whole text is the template argument. "Internal_UserID()" becomes
// "QuarnEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserID()"; the parameter
// list in brackets is part of the name.
#define GC_CALL(NAME, TYPE) InternalCall<"QuarnEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" NAME, TYPE>()

// Asks the native side at the moment of the call, whereas m_Authenticated on the local user is the
// copy taken by the last PopulateLocalUser.
Bool InternalAuthenticated() { return GC_CALL("Internal_Authenticated()", FlagCall)(); }
void InternalAuthenticate() { GC_CALL("Internal_Authenticate()", VoidCall)(); }
ManagedString* InternalUserName() { return GC_CALL("Internal_UserName()", TextCall)(); }
ManagedString* InternalUserID() { return GC_CALL("Internal_UserID()", TextCall)(); }
Bool InternalUnderage() { return GC_CALL("Internal_Underage()", FlagCall)(); }
Texture2D* InternalUserImage() { return GC_CALL("Internal_UserImage()", ImageCall)(); }
void InternalLoadFriends() { GC_CALL("Internal_LoadFriends()", VoidCall)(); }
void InternalLoadAchievementDescriptions() { GC_CALL("Internal_LoadAchievementDescriptions()", VoidCall)(); }
void InternalLoadAchievements() { GC_CALL("Internal_LoadAchievements()", VoidCall)(); }
void InternalReportProgress(ManagedString* id, double progress)
{
    GC_CALL("Internal_ReportProgress(System.String,System.Double)", ProgressCall)(id, progress);
}
void InternalReportScore(int64_t score, ManagedString* board)
{
    GC_CALL("Internal_ReportScore(System.Int64,System.String)", ScoreCall)(score, board);
}
void InternalLoadScores(ManagedString* board) { GC_CALL("Internal_LoadScores(System.String)", BoardCall)(board); }
void InternalShowAchievementsUI() { GC_CALL("Internal_ShowAchievementsUI()", VoidCall)(); }
void InternalShowLeaderboardUI() { GC_CALL("Internal_ShowLeaderboardUI()", VoidCall)(); }
void InternalLoadUsers(ManagedArrayOf<ManagedString*>* userIDs) { GC_CALL("Internal_LoadUsers(System.String[])", UsersCall)(userIDs); }
void InternalResetAllAchievements() { GC_CALL("Internal_ResetAllAchievements()", VoidCall)(); }
void InternalShowDefaultAchievementBanner(Bool value)
{
    GC_CALL("Internal_ShowDefaultAchievementBanner(System.Boolean)", BannerCall)(value);
}
void InternalShowSpecificLeaderboardUI(ManagedString* board, int32_t timeScope)
{
    GC_CALL("Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)", SpecificBoardCall)(board, timeScope);
}

// --- Records ---

System::DateTime SocialNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    // Local time, so the result is the wall clock of the device. Its resolution is one second, and
    // the two top bits of the DateTime stay zero.
    localtime_r(&now, &local);
    // Days from 0001-01-01 to the local date, then the time of day.
    const int64_t year = local.tm_year + 1900 - 1;
    // The year variable holds the full years already past, and tm_yday counts from 0. For 1
    // January 2000 that is 1999 * 365 + 499 - 19 + 4 + 0 = 730119 days; for 1 January 1970 it is
    // 719162.
    const int64_t days = year * 365 + year / 4 - year / 100 + year / 400 + local.tm_yday;
    // For 1 January 1970 at midnight this gives 719162 * 86400 = 62135596800 seconds, and with ten
    // million ticks a second 621355968000000000 ticks, the same epoch constant the other date
    // functions use.
    const int64_t seconds = days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return System::DateTime{static_cast<uint64_t>(seconds) * 10000000ULL};
}

int32_t SocialPlaceholderImageSize() { return 32; }

// Shared by the plain profile and the local user, which derives from it; for a local user the
// friends array and flags have to be set by the caller.
void InitUserProfile(social::UserProfile* profile)
{
    profile->m_UserName = SocialText(quarnapi::kSocialPlaceholderUserName);
    profile->m_ID = SocialText(quarnapi::kSocialPlaceholderId);
    profile->m_IsFriend = Bool::From(false);
    profile->m_State = 3;
    // Each placeholder profile gets a texture of its own. PopulateLocalUser later points the local
    // user at the native image instead.
    profile->m_Image = quarnapi::NewTexture2D(SocialPlaceholderImageSize(), SocialPlaceholderImageSize(), 5, Bool::From(true));
}

// Builds one text from fields that are already converted. Empty fields still take their place:
// "a", "" and "c" joined with " - " give "a -  - c", so field positions stay fixed.
ManagedString* JoinSocialFields(std::initializer_list<std::string> fields, const char* separator)
{
    std::string text;
    bool first = true;
    for (const std::string& field : fields)
    {
        // The separator goes in front of each field except the first, which leaves none at the
        // end.
        if (!first)
            text += separator;
        text += field;
        first = false;
    }
    return mr::StringFromUtf8(text.c_str());
}

// Capitalised as .NET prints its booleans.
std::string SocialBoolText(Bool value) { return value.IsTrue() ? "True" : "False"; }

// Fifteen significant digits without trailing zeros: 100 prints as "100" and 33.5 as "33.5". The
// longest form, such as a negative number with a three-digit exponent, takes 22 characters and
// fits the buffer.
std::string SocialNumberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.15g", value);
    return text;
}

// Prints month/day/year and a 24-hour time. A date one day after the epoch, 86400 seconds, gives
// "01/02/1970 00:00:00".
std::string SocialDateText(System::DateTime date)
{
    // A .NET DateTime keeps its kind in the two top bits; they must be masked off, or the tick
    // count would be far too large.
    const int64_t ticks = static_cast<int64_t>(date.dateData & 0x3FFFFFFFFFFFFFFFULL);
    const int64_t epochTicks = 621355968000000000LL;
    // Fractions of a second are dropped by the division. Ticks before 1970, such as the 0 of a new
    // achievement's date, give a negative number of seconds.
    const std::time_t seconds = static_cast<std::time_t>((ticks - epochTicks) / 10000000LL);
    std::tm utc = {};
    // The ticks are printed as stored. Converting with local time here would shift a date from
    // SocialNow a second time, since that one is local already.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof(text), "%m/%d/%Y %H:%M:%S", &utc);
    return text;
}

// --- The platform's state ---

social::LocalUser* EnsureSocialLocalUser()
{
    GameCenterStatics& statics = GameCenterStaticsOf();
    // The user is made once as a placeholder and then updated in place, so a script that holds the
    // pointer sees the real details when they arrive.
    if (statics.s_LocalUser == nullptr)
        statics.s_LocalUser = quarnapi::NewLocalUser();
    return statics.s_LocalUser;
}

// Copies the native answers into the existing user. Its friends, friend flag and state are not
// touched.
void PopulateLocalUser()
{
    // The user must already have been made by EnsureSocialLocalUser; this function only checks for
    // it and raises on null.
    social::LocalUser* user = mr::CheckNull(GameCenterStaticsOf().s_LocalUser);
    user->m_Authenticated = InternalAuthenticated();
    user->m_UserName = InternalUserName();
    user->m_ID = InternalUserID();
    user->m_Underage = InternalUnderage();
    user->m_Image = InternalUserImage();
}

// Gate for the requests that need a signed-in user. A refusal is logged here, and the caller then
// answers its callback with false or an empty array.
bool GameCenterCheckSignedIn()
{
    // The null platform is fine because GameCenterLocalUser does not use its argument. Going
    // through it, rather than reading the flag directly, creates the user and picks up a sign-in
    // that was not copied yet.
    if (quarnapi::GameCenterLocalUser(nullptr)->m_Authenticated.IsTrue())
        return true;
    SocialLog(quarnapi::kGameCenterNotSignedInText);
    return false;
}

// Takes the static slot by reference so that it can replace the array.
void ResetSocialProfileArray(ManagedArrayOf<social::UserProfile*>*& array, int32_t size)
{
    // An array of the right length is kept with its old entries. Going from 0 to 3 profiles makes
    // a new array; a second answer of 3 overwrites the previous entries one by one through
    // StoreSocialProfileAt.
    if (array == nullptr || array->length != size)
        array = NewSocialArrayOf<social::UserProfile>(size);
}

// A missing array raises, but an index outside it is logged and the entry is dropped, so one bad
// index does not stop the rest of the list.
void StoreSocialProfileAt(const gamecenter::GcUserProfileData& data, ManagedArrayOf<social::UserProfile*>* array, int32_t index)
{
    mr::CheckNull(array);
    if (index < 0 || index >= array->length)
    {
        SocialLog("The profile index is out of range: " + std::to_string(index));
        return;
    }
    array->Data()[index] = quarnapi::ToUserProfile(data);
}

// --- Answers the native layer calls by name ---

void AuthenticateCallbackWrapper(int32_t result)
{
    // The user is refreshed before the callback runs, so a script that reads the local user inside
    // its callback finds the new details.
    PopulateLocalUser();
    GameCenterStatics& statics = GameCenterStaticsOf();
    if (SocialBoolCallback* callback = statics.s_AuthenticateCallback)
    {
        // Cleared first because the callback may start another authentication; clearing afterwards
        // would erase the callback that the new request has just stored.
        statics.s_AuthenticateCallback = nullptr;
        // A result of 1 counts as success; other values are reported as false.
        callback->Invoke(Bool::From(result == 1));
    }
}

// Lets the native layer refresh the user without answering an authentication request.
void PopulateLocalUserAnswer() { PopulateLocalUser(); }

// Must come before the SetFriends calls of the same answer, since those check their index against
// the size set here.
void ClearFriends(int32_t size) { ResetSocialProfileArray(GameCenterStaticsOf().s_Friends, size); }
void ClearUsers(int32_t size) { ResetSocialProfileArray(GameCenterStaticsOf().s_Users, size); }
void SetFriends(gamecenter::GcUserProfileData data, int32_t index) { StoreSocialProfileAt(data, GameCenterStaticsOf().s_Friends, index); }
void SetUser(gamecenter::GcUserProfileData data, int32_t index) { StoreSocialProfileAt(data, GameCenterStaticsOf().s_Users, index); }

// Takes the address of the static slot and accepts null at both levels; a missing array is then
// reported like an index out of range, with 0 profiles.
void SafeSetUserImage(ManagedArrayOf<social::UserProfile*>** array, Texture2D* texture, int32_t index)
{
    ManagedArrayOf<social::UserProfile*>* profiles = array != nullptr ? *array : nullptr;
    if (profiles == nullptr || index < 0 || index >= profiles->length)
    {
        SocialLog("Failed to set the user image of profile " + std::to_string(index));
        SocialLog("The profile index is out of range of " + std::to_string(profiles != nullptr ? profiles->length : 0) + " profiles");
        return;
    }
    // An entry that was never filled is skipped without a message.
    if (social::UserProfile* profile = profiles->Data()[index])
        profile->m_Image = texture;
}

void SetFriendImage(Texture2D* texture, int32_t index) { SafeSetUserImage(&GameCenterStaticsOf().s_Friends, texture, index); }
void SetUserImage(Texture2D* texture, int32_t index) { SafeSetUserImage(&GameCenterStaticsOf().s_Users, texture, index); }

void TriggerFriendsCallbackWrapper(int32_t result)
{
    GameCenterStatics& statics = GameCenterStaticsOf();
    // The local user gets the array itself. A later ClearFriends with the same size therefore
    // reuses the array the user shows, while a different size leaves the user with the old one
    // until the next trigger. This happens whatever the result is.
    if (statics.s_Friends != nullptr)
        EnsureSocialLocalUser()->m_Friends = statics.s_Friends;
    // The callback stays stored, so another trigger would invoke it again. As with authentication,
    // 1 means success.
    if (statics.s_FriendsCallback != nullptr)
        statics.s_FriendsCallback->Invoke(Bool::From(result == 1));
}

void TriggerUsersCallbackWrapper()
{
    GameCenterStatics& statics = GameCenterStaticsOf();
    // Passes the cached users array, not a copy, so the ClearUsers and SetUser calls have to be
    // finished by now.
    if (statics.s_UsersCallback != nullptr)
        statics.s_UsersCallback->Invoke(reinterpret_cast<ManagedArray*>(statics.s_Users));
}

// First step of a description answer; then come SetAchievementDescription, the images, and the
// trigger. An array of equal length is kept, old entries included.
void ClearAchievementDescriptions(int32_t size)
{
    GameCenterStatics& statics = GameCenterStaticsOf();
    if (statics.s_AchievementDescriptions == nullptr || statics.s_AchievementDescriptions->length != size)
        statics.s_AchievementDescriptions = NewSocialArrayOf<social::AchievementDescription>(size);
}

void SetAchievementDescription(gamecenter::GcAchievementDescriptionData data, int32_t index)
{
    ManagedArrayOf<social::AchievementDescription*>* cache = mr::CheckNull(GameCenterStaticsOf().s_AchievementDescriptions);
    // An index outside the array raises here, whereas SetAchievementDescriptionImage and the
    // profile setters log it and go on.
    if (index < 0 || index >= cache->length)
        mr::RaiseIndexOutOfRange();
    cache->Data()[index] = quarnapi::ToAchievementDescription(data);
}

void SetAchievementDescriptionImage(Texture2D* texture, int32_t index)
{
    ManagedArrayOf<social::AchievementDescription*>* cache = mr::CheckNull(GameCenterStaticsOf().s_AchievementDescriptions);
    if (index < 0 || index >= cache->length)
    {
        SocialLog("The achievement description image index is out of range: " + std::to_string(index));
        return;
    }
    // The description at this index must have been stored first; an empty entry raises.
    mr::CheckNull(cache->Data()[index])->m_Image = texture;
}

void TriggerAchievementDescriptionCallback()
{
    GameCenterStatics& statics = GameCenterStaticsOf();
    // Without a waiting callback nothing happens, not even the message about an empty list.
    if (statics.s_AchievementDescriptionLoaderCallback == nullptr || statics.s_AchievementDescriptions == nullptr)
        return;
    // An empty list is still a valid answer: it is logged, and the callback gets the empty array.
    if (statics.s_AchievementDescriptions->length == 0)
        SocialLog("No achievement descriptions returned");
    statics.s_AchievementDescriptionLoaderCallback->Invoke(reinterpret_cast<ManagedArray*>(statics.s_AchievementDescriptions));
}

// Unlike the descriptions, achievements arrive as one finished array, which is converted into new
// managed records and not kept in the statics.
void AchievementCallbackWrapper(ManagedArrayOf<gamecenter::GcAchievementData>* result)
{
    GameCenterStatics& statics = GameCenterStaticsOf();
    if (statics.s_AchievementLoaderCallback == nullptr)
        return;
    // A null array raises, but only when a callback is waiting, because the method returns earlier
    // without one.
    mr::CheckNull(result);
    if (result->length == 0)
        SocialLog("No achievements returned");
    ManagedArrayOf<social::Achievement*>* achievements = NewSocialArrayOf<social::Achievement>(result->length);
    for (int32_t i = 0; i < result->length; ++i)
        achievements->Data()[i] = quarnapi::ToAchievement(result->Data()[i]);
    statics.s_AchievementLoaderCallback->Invoke(reinterpret_cast<ManagedArray*>(achievements));
}

// Progress reports may overlap, so their callbacks form a queue: the oldest entry belongs to this
// answer. This relies on the native layer answering in the order of the reports.
void ProgressCallbackWrapper(Bool success)
{
    System::Collections::Generic::List<SocialBoolCallback*>* pending = GameCenterStaticsOf().s_ProgressCallbacks;
    // An answer without a waiting report is ignored.
    if (pending == nullptr || pending->get_Count() == 0)
        return;
    SocialBoolCallback* callback = pending->items->Data()[0];
    // Removed before the call, so that a callback which reports progress again finds the queue
    // already advanced.
    pending->RemoveAt(0);
    // A report made without a callback has a null entry, which is used up here without a call.
    if (callback != nullptr)
        callback->Invoke(success);
}

void ScoreCallbackWrapper(Bool success)
{
    // The slot is not emptied, so it holds the callback of the latest score report until the next
    // one.
    if (SocialBoolCallback* callback = GameCenterStaticsOf().s_ScoreCallback)
        callback->Invoke(success);
}

// Used for loose score lists and for the scores of a leaderboard. A null array raises; an empty
// one gives an empty array.
ManagedArrayOf<social::Score*>* ToSocialScores(ManagedArrayOf<gamecenter::GcScoreData>* result)
{
    mr::CheckNull(result);
    ManagedArrayOf<social::Score*>* scores = NewSocialArrayOf<social::Score>(result->length);
    for (int32_t i = 0; i < result->length; ++i)
        scores->Data()[i] = quarnapi::ToScore(result->Data()[i]);
    return scores;
}

void ScoreLoaderCallbackWrapper(ManagedArrayOf<gamecenter::GcScoreData>* result)
{
    GameCenterStatics& statics = GameCenterStaticsOf();
    if (statics.s_ScoreLoaderCallback == nullptr)
        return;
    // The conversion runs only when a callback is waiting. An empty result is passed on without a
    // log message.
    statics.s_ScoreLoaderCallback->Invoke(reinterpret_cast<ManagedArray*>(ToSocialScores(result)));
}

// Takes the managed loader, not the leaderboard that the script sees; GameCenterIsLoadingScores
// finds the loader that belongs to a leaderboard.
Bool GcLeaderboardLoading(gamecenter::GcLeaderboard* self)
{
    return InternalCall<"QuarnEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading()", LoadingCall>()(self);
}

void LeaderboardCallbackWrapper(Bool success)
{
    // Boards whose load has ended leave the list (their native boards go
    // with their finalisers).
    GameCenterStatics& statics = GameCenterStaticsOf();
    if (System::Collections::Generic::List<gamecenter::GcLeaderboard*>* boards = statics.s_Leaderboards)
    {
        // Runs backwards because RemoveAt moves the later entries down. Going forward over two
        // finished loaders, removing entry 0 would move the second one to 0 while the index went
        // on to 1, and it would be missed.
        for (int32_t i = boards->get_Count() - 1; i >= 0; --i)
        {
            gamecenter::GcLeaderboard* board = boards->items->Data()[i];
            // The null tests come first, so the native loading call is made only for a loader that
            // has a native board.
            if (board == nullptr || board->m_InternalLeaderboard == nullptr || !GcLeaderboardLoading(board).IsTrue())
                boards->RemoveAt(i);
        }
    }
    // Invoked after the sweep, so a load started inside the callback adds its loader to a list
    // that is no longer being walked.
    if (SocialBoolCallback* callback = statics.s_LeaderboardCallback)
        callback->Invoke(success);
}

void TriggerResetAchievementCallback(Bool success)
{
    // The result is passed through as given, and the callback stays in its slot.
    if (SocialBoolCallback* callback = GameCenterStaticsOf().s_ResetAchievementsCallback)
        callback->Invoke(success);
}

// --- GcLeaderboard ---

void GcLeaderboardConstruct(gamecenter::GcLeaderboard* self, social::Leaderboard* board)
{
    // Links the loader to the script's board; the setters below write native results through this
    // link.
    mr::CheckNull(self)->m_GenericLeaderboard = board;
}

Bool GcLeaderboardContains(gamecenter::GcLeaderboard* self, social::Leaderboard* board)
{
    // Compares identity: two boards with the same id are different here.
    return Bool::From(mr::CheckNull(self)->m_GenericLeaderboard == board);
}

// Called with the loaded scores. Like the setters after it, it does nothing when the loader has no
// board; the converted array replaces the board's old one.
void GcLeaderboardSetScores(gamecenter::GcLeaderboard* self, ManagedArrayOf<gamecenter::GcScoreData>* result)
{
    if (self->m_GenericLeaderboard == nullptr)
        return;
    self->m_GenericLeaderboard->m_Scores = ToSocialScores(result);
}

void GcLeaderboardSetLocalScore(gamecenter::GcLeaderboard* self, gamecenter::GcScoreData score)
{
    // Replaces the placeholder score made by InitLeaderboard with a newly converted record.
    if (self->m_GenericLeaderboard != nullptr)
        self->m_GenericLeaderboard->m_LocalUserScore = quarnapi::ToScore(score);
}

void GcLeaderboardSetMaxRange(gamecenter::GcLeaderboard* self, uint32_t maxRange)
{
    if (self->m_GenericLeaderboard != nullptr)
        self->m_GenericLeaderboard->m_MaxRange = maxRange;
}

void GcLeaderboardSetTitle(gamecenter::GcLeaderboard* self, ManagedString* title)
{
    if (self->m_GenericLeaderboard != nullptr)
        self->m_GenericLeaderboard->m_Title = title;
}

// Starts the load and returns; the results come back later through the setters above and
// LeaderboardCallbackWrapper.
void GcLeaderboardInternalLoadScores(gamecenter::GcLeaderboard* self, ManagedString* category, int32_t from, int32_t count,
                                     ManagedArrayOf<ManagedString*>* userIDs, int32_t playerScope, int32_t timeScope)
{
    InternalCall<"QuarnEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores(System.String,System.Int32,"
                 "System.Int32,System.String[],System.Int32,System.Int32)",
                 LoaderCall>()(self, category, from, count, userIDs, playerScope, timeScope);
}

void GcLeaderboardDispose(gamecenter::GcLeaderboard* self)
{
    InternalCall<"QuarnEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose()", DisposeCall>()(self);
}

// Releases the native board when the loader is collected.
void GcLeaderboardFinalize(ManagedObject* self)
{
    // A managed exception raised by the dispose call stops here and does not leave the finalizer.
    // Other C++ exceptions are not caught.
    try
    {
        GcLeaderboardDispose(static_cast<gamecenter::GcLeaderboard*>(self));
    }
    catch (const mr::RaisedException&)
    {
    }
}

// Board arguments reach the platform as plain objects, so the class is checked by the runtime
// before the pointer is used as a leaderboard.
social::Leaderboard* AsSocialLeaderboard(ManagedObject* board)
{
    return static_cast<social::Leaderboard*>(mr::CastChecked(board, mr::ClassOf<social::Leaderboard>()));
}

// --- Leaderboard ---

ManagedString* LeaderboardGetId(social::Leaderboard* self) { return self->m_Id; }
void LeaderboardSetId(social::Leaderboard* self, ManagedString* id) { self->m_Id = id; }
int32_t LeaderboardGetUserScope(social::Leaderboard* self) { return self->m_UserScope; }
void LeaderboardSetUserScope(social::Leaderboard* self, int32_t scope) { self->m_UserScope = scope; }
social::ScoreRange LeaderboardGetRange(social::Leaderboard* self) { return self->m_Range; }
// The range is a value, so the board keeps its own copy; GameCenterLoadLeaderboardScores reads its
// start and count when a load begins.
void LeaderboardSetRange(social::Leaderboard* self, social::ScoreRange range) { self->m_Range = range; }
int32_t LeaderboardGetTimeScope(social::Leaderboard* self) { return self->m_TimeScope; }
void LeaderboardSetTimeScope(social::Leaderboard* self, int32_t scope) { self->m_TimeScope = scope; }
void LeaderboardAssignLocalUserScore(social::Leaderboard* self, social::Score* score) { self->m_LocalUserScore = score; }
void LeaderboardSetMaxRange(social::Leaderboard* self, uint32_t maxRange) { self->m_MaxRange = maxRange; }
// Stores the given array itself, so later changes to it show in the board.
void LeaderboardSetScores(social::Leaderboard* self, ManagedArrayOf<social::Score*>* scores) { self->m_Scores = scores; }
void LeaderboardSetTitle(social::Leaderboard* self, ManagedString* title) { self->m_Title = title; }
// Returns the stored array, not a copy. Left empty, it means that no filter is sent with a load.
ManagedArrayOf<ManagedString*>* LeaderboardUserIdFilter(social::Leaderboard* self) { return self->m_UserIDs; }
// Reads the stored flag alone; GameCenterIsLoadingScores asks the native loader instead.
Bool LeaderboardGetLoading(social::Leaderboard* self) { return self->m_Loading; }

// --- LocalUser and the other records ---

void LocalUserSetFriends(social::LocalUser* self, ManagedArrayOf<social::UserProfile*>* friends) { self->m_Friends = friends; }
// Changes the cached flag only. Since GameCenterCheckSignedIn reads this flag, setting it on the
// platform's local user also changes which requests are let through.
void LocalUserSetAuthenticated(social::LocalUser* self, Bool value) { self->m_Authenticated = value; }
void LocalUserSetUnderage(social::LocalUser* self, Bool value) { self->m_Underage = value; }
Bool LocalUserGetAuthenticated(social::LocalUser* self) { return self->m_Authenticated; }
void AchievementDescriptionSetImage(social::AchievementDescription* self, Texture2D* image) { self->m_Image = image; }

// --- The façade ---

SocialStatics& SocialFacadeStatics() { return mr::StaticsOf<social::ActiveSocialPlatform, SocialStatics>(); }

// The facade functions go through here, so the first of them to be used creates the platform.
Platform* FacadeGetActive() { return quarnapi::ActiveSocialPlatformGetInstance(); }
social::LocalUser* FacadeGetLocalUser() { return quarnapi::GameCenterLocalUser(mr::CheckNull(FacadeGetActive())); }
void FacadeReportProgress(ManagedString* id, double progress, SocialBoolCallback* callback)
{
    quarnapi::GameCenterReportProgress(mr::CheckNull(FacadeGetActive()), id, progress, callback);
}
void FacadeReportScore(int64_t score, ManagedString* board, SocialBoolCallback* callback)
{
    quarnapi::GameCenterReportScore(mr::CheckNull(FacadeGetActive()), score, board, callback);
}
void FacadeShowAchievementsUI() { quarnapi::GameCenterShowAchievementsUI(mr::CheckNull(FacadeGetActive())); }
void FacadeShowLeaderboardUI() { quarnapi::GameCenterShowLeaderboardUI(mr::CheckNull(FacadeGetActive())); }

// Nothing to set up per object: the state lives in GameCenterStatics. The function exists so that
// a constructor can be registered.
void PlatformConstruct(Platform*) {}
}  // namespace

namespace quarnapi
{
social::UserProfile* NewUserProfile()
{
    social::UserProfile* profile = mr::New<social::UserProfile>();
    InitUserProfile(profile);
    return profile;
}

// Builds the signed-out placeholder: id "0", no friends and both flags false. The empty friends
// array lets scripts walk it without a null check.
social::LocalUser* NewLocalUser()
{
    social::LocalUser* user = mr::New<social::LocalUser>();
    InitUserProfile(user);
    user->m_Friends = NewSocialArrayOf<social::UserProfile>(0);
    user->m_Authenticated = Bool::From(false);
    user->m_Underage = Bool::From(false);
    return user;
}

// Sets the same values as AchievementConstructProgress, the constructor scripts use, so the two
// should be changed together.
social::Achievement* NewAchievement(ManagedString* id, double percentComplete)
{
    social::Achievement* achievement = mr::New<social::Achievement>();
    achievement->m_Id = id;
    achievement->m_PercentComplete = percentComplete;
    achievement->m_Completed = Bool::From(false);
    achievement->m_Hidden = Bool::From(false);
    // Zero ticks is the earliest DateTime and stands here for an achievement not reported yet.
    achievement->m_LastReportedDate = System::DateTime{0};
    return achievement;
}

// Native-side twin of ScoreConstruct; both must keep the same defaults.
social::Score* NewScore(ManagedString* leaderboardID, int64_t value)
{
    social::Score* score = mr::New<social::Score>();
    score->m_LeaderboardID = leaderboardID;
    score->m_Value = value;
    score->m_UserID = SocialText(kSocialPlaceholderId);
    // The date is local time, while scores received from the service get theirs from
    // SocialDateFromSeconds.
    score->m_Date = SocialNow();
    score->m_FormattedValue = SocialText("");
    // No rank is known for a score made here; ToScore takes the rank from the service.
    score->m_Rank = -1;
    return score;
}

social::Leaderboard* NewLeaderboard()
{
    social::Leaderboard* board = mr::New<social::Leaderboard>();
    InitLeaderboard(board);
    return board;
}

// Used by NewLeaderboard and by the managed constructor, so both ways of making a board start with
// the same values.
void InitLeaderboard(social::Leaderboard* board)
{
    board->m_Id = SocialText(kSocialPlaceholderBoardId);
    board->m_Title = SocialText(kSocialPlaceholderBoardId);
    // The first field is the start and the second the number of scores: a new board asks for 10
    // scores beginning with 1.
    board->m_Range = social::ScoreRange{1, 10};
    board->m_UserScope = 0;
    board->m_TimeScope = 2;
    board->m_Loading = Bool::From(false);
    board->m_LocalUserScore = NewScore(SocialText(kSocialPlaceholderBoardId), 0);
    board->m_MaxRange = 0;
    // Empty arrays instead of null. The filter needs this: GameCenterLoadLeaderboardScores raises
    // when it is null.
    board->m_Scores = NewSocialArrayOf<social::Score>(0);
    board->m_UserIDs = static_cast<ManagedArrayOf<ManagedString*>*>(mr::ArrayNew(mr::ClassOf<ManagedString>(), 0));
}

// Turns seconds since 1 January 1970 into DateTime ticks of 100 nanoseconds. 1.5 seconds gives
// 621355968000000000 + 15000000 = 621355968015000000.
System::DateTime SocialDateFromSeconds(double seconds)
{
    const int64_t epochTicks = 621355968000000000LL;
    // The sum is made in signed arithmetic, so a negative number of seconds gives a date before
    // 1970; parts smaller than one tick are cut off.
    return System::DateTime{static_cast<uint64_t>(epochTicks + static_cast<int64_t>(seconds * 10000000.0))};
}

// A new placeholder profile prints as "0 - Uninitialized - False - 3".
ManagedString* UserProfileToString(social::UserProfile* self)
{
    return JoinSocialFields({SocialUtf8(self->m_ID), SocialUtf8(self->m_UserName), SocialBoolText(self->m_IsFriend), std::to_string(self->m_State)},
                      " - ");
}

ManagedString* AchievementToString(social::Achievement* self)
{
    // The fields are id, percentage, completed, hidden and date: an achievement "a1" at 33.5
    // percent starts "a1 - 33.5 - False - False - " and ends with its date.
    return JoinSocialFields({SocialUtf8(self->m_Id), SocialNumberText(self->m_PercentComplete), SocialBoolText(self->m_Completed),
                       SocialBoolText(self->m_Hidden), SocialDateText(self->m_LastReportedDate)},
                      " - ");
}

ManagedString* AchievementDescriptionToString(social::AchievementDescription* self)
{
    return JoinSocialFields({SocialUtf8(self->m_Id), SocialUtf8(self->m_Title), SocialUtf8(self->m_AchievedDescription),
                       SocialUtf8(self->m_UnachievedDescription), std::to_string(self->m_Points), SocialBoolText(self->m_Hidden)},
                      " - ");
}

ManagedString* ScoreToString(social::Score* self)
{
    // A new score of 250 on board "main" begins "Rank: '-1' Value: '250' Category: 'main'
    // PlayerID: '0'", followed by its date.
    return JoinSocialFields({"Rank: '" + std::to_string(self->m_Rank) + "'", "Value: '" + std::to_string(self->m_Value) + "'",
                       "Category: '" + SocialUtf8(self->m_LeaderboardID) + "'", "PlayerID: '" + SocialUtf8(self->m_UserID) + "'",
                       "Date: '" + SocialDateText(self->m_Date) + "'"},
                      " ");
}

ManagedString* LeaderboardToString(social::Leaderboard* self)
{
    // The two range numbers are separate fields, so the separator falls between them: a new board
    // prints "Range: [1 10]". Missing score and filter arrays count as 0.
    return JoinSocialFields({"ID: '" + SocialUtf8(self->m_Id) + "'", "Title: '" + SocialUtf8(self->m_Title) + "'",
                       "Loading: '" + SocialBoolText(self->m_Loading) + "'", "Range: [" + std::to_string(self->m_Range.from),
                       std::to_string(self->m_Range.count) + "]", "MaxRange: '" + std::to_string(self->m_MaxRange) + "'",
                       "Scores: '" + std::to_string(self->m_Scores != nullptr ? self->m_Scores->length : 0) + "'",
                       "UserScope: '" + std::to_string(self->m_UserScope) + "'",
                       "TimeScope: '" + std::to_string(self->m_TimeScope) + "'",
                       "UserFilter: '" + std::to_string(self->m_UserIDs != nullptr ? self->m_UserIDs->length : 0) + "'"},
                      " ");
}

// The user passed in is not what gets updated: the answer refreshes the user cached in the
// statics, which is the same object only if the script got it from the platform.
void LocalUserAuthenticate(social::LocalUser* self, SocialBoolCallback* callback)
{
    GameCenterAuthenticate(ActiveSocialPlatformGetInstance(), self, callback);
}

// Converts one native record. The native flags are numbers, and any value but 0 counts as true.
social::Achievement* ToAchievement(const gamecenter::GcAchievementData& data)
{
    social::Achievement* achievement = mr::New<social::Achievement>();
    achievement->m_Id = data.m_Identifier;
    achievement->m_PercentComplete = data.m_PercentCompleted;
    achievement->m_Completed = Bool::From(data.m_Completed != 0);
    achievement->m_Hidden = Bool::From(data.m_Hidden != 0);
    achievement->m_LastReportedDate = SocialDateFromSeconds(data.m_LastReportedDate);
    return achievement;
}

// The image is whatever the native record carries at this point; SetAchievementDescriptionImage
// can replace it later.
social::AchievementDescription* ToAchievementDescription(const gamecenter::GcAchievementDescriptionData& data)
{
    social::AchievementDescription* description = mr::New<social::AchievementDescription>();
    description->m_Id = data.m_Identifier;
    description->m_Title = data.m_Title;
    description->m_Image = data.m_Image;
    description->m_AchievedDescription = data.m_AchievedDescription;
    description->m_UnachievedDescription = data.m_UnachievedDescription;
    description->m_Hidden = Bool::From(data.m_Hidden != 0);
    description->m_Points = data.m_Points;
    return description;
}

social::Score* ToScore(const gamecenter::GcScoreData& data)
{
    social::Score* score = mr::New<social::Score>();
    score->m_LeaderboardID = data.m_Category;
    // The 64-bit value arrives as two halves. Each goes through an unsigned 32-bit type first,
    // since a low half with its top bit set could otherwise fill the upper half with ones. High 1
    // and low 0xFFFFFFFF give 8589934591; high and low both 0xFFFFFFFF give -1.
    score->m_Value = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(data.m_ValueHigh)) << 32) |
                                          static_cast<uint32_t>(data.m_ValueLow));
    score->m_UserID = data.m_PlayerID;
    score->m_Date = SocialDateFromSeconds(data.m_Date);
    score->m_FormattedValue = data.m_FormattedValue;
    score->m_Rank = data.m_Rank;
    return score;
}

social::UserProfile* ToUserProfile(const gamecenter::GcUserProfileData& data)
{
    social::UserProfile* profile = mr::New<social::UserProfile>();
    profile->m_UserName = data.userName;
    profile->m_ID = data.userID;
    // Only the value 1 marks a friend, unlike the flags of achievements, where any value but 0
    // counts.
    profile->m_IsFriend = Bool::From(data.isFriend == 1);
    // Native profiles get the same fixed state as the placeholder ones from InitUserProfile.
    profile->m_State = 3;
    profile->m_Image = data.image;
    return profile;
}

// Returns the one cached user, placeholder or real, and never null in normal use, as the user is
// made on demand.
social::LocalUser* GameCenterLocalUser(Platform*)
{
    social::LocalUser* user = EnsureSocialLocalUser();
    // Catches a sign-in that happened without an answer reaching this class. Once a real id is
    // stored, the details are not fetched again here, which spares the native calls on later
    // reads.
    if (InternalAuthenticated().IsTrue() && SocialSameText(user->m_ID, kSocialPlaceholderId))
        PopulateLocalUser();
    return user;
}

void GameCenterAuthenticate(Platform*, social::LocalUser*, SocialBoolCallback* callback)
{
    // Stored before the native call, so that an answer given during that call already finds it.
    // The other requests keep the same order.
    GameCenterStaticsOf().s_AuthenticateCallback = callback;
    InternalAuthenticate();
}

// Has no sign-in check of its own: the request goes to the native side even for a signed-out user,
// and the result arrives through TriggerFriendsCallbackWrapper.
void GameCenterLoadFriends(Platform*, social::LocalUser*, SocialBoolCallback* callback)
{
    GameCenterStaticsOf().s_FriendsCallback = callback;
    InternalLoadFriends();
}

void GameCenterLoadUsers(Platform*, ManagedArrayOf<ManagedString*>* userIDs, SocialArrayCallback* callback)
{
    // Signed out, the callback is answered at once, before this function returns, with an empty
    // array instead of null. In this case a callback is required and null raises; signed in, null
    // is accepted and the answer goes nowhere.
    if (!GameCenterCheckSignedIn())
        return mr::CheckNull(callback)->Invoke(reinterpret_cast<ManagedArray*>(NewSocialArrayOf<social::UserProfile>(0)));
    GameCenterStaticsOf().s_UsersCallback = callback;
    InternalLoadUsers(userIDs);
}

void GameCenterReportProgress(Platform*, ManagedString* id, double progress, SocialBoolCallback* callback)
{
    // A refused report is not queued, so it cannot take the place of another report's answer in
    // ProgressCallbackWrapper.
    if (!GameCenterCheckSignedIn())
        return mr::CheckNull(callback)->Invoke(Bool::From(false));
    // Added even when null, to keep one entry per report. With reports whose callbacks are A, null
    // and C, the second answer uses up the null entry; without that entry it would go to C.
    GameCenterStaticsOf().s_ProgressCallbacks->Add(callback);
    InternalReportProgress(id, progress);
}

void GameCenterReportScore(Platform*, int64_t score, ManagedString* board, SocialBoolCallback* callback)
{
    // Refused with false in the same way as a progress report. Signed in, the callback goes into a
    // single slot instead of a queue.
    if (!GameCenterCheckSignedIn())
        return mr::CheckNull(callback)->Invoke(Bool::From(false));
    GameCenterStaticsOf().s_ScoreCallback = callback;
    InternalReportScore(score, board);
}

void GameCenterLoadAchievementDescriptions(Platform*, SocialArrayCallback* callback)
{
    if (!GameCenterCheckSignedIn())
        return mr::CheckNull(callback)->Invoke(reinterpret_cast<ManagedArray*>(NewSocialArrayOf<social::AchievementDescription>(0)));
    // The answer comes in several steps, and this callback runs at the last one,
    // TriggerAchievementDescriptionCallback.
    GameCenterStaticsOf().s_AchievementDescriptionLoaderCallback = callback;
    InternalLoadAchievementDescriptions();
}

void GameCenterLoadAchievements(Platform*, SocialArrayCallback* callback)
{
    if (!GameCenterCheckSignedIn())
        return mr::CheckNull(callback)->Invoke(reinterpret_cast<ManagedArray*>(NewSocialArrayOf<social::Achievement>(0)));
    // Answered by AchievementCallbackWrapper, which receives the whole result at once.
    GameCenterStaticsOf().s_AchievementLoaderCallback = callback;
    InternalLoadAchievements();
}

// Loads scores by board id and hands them to the callback. The overload that takes a board object
// writes the results into the board and reports only success.
void GameCenterLoadScores(Platform*, ManagedString* board, SocialArrayCallback* callback)
{
    if (!GameCenterCheckSignedIn())
        return mr::CheckNull(callback)->Invoke(reinterpret_cast<ManagedArray*>(NewSocialArrayOf<social::Score>(0)));
    GameCenterStaticsOf().s_ScoreLoaderCallback = callback;
    InternalLoadScores(board);
}

// Loads scores into the script's own board object. A separate loader ties the native load to that
// board, so several boards can load at the same time, though they share one callback slot.
void GameCenterLoadLeaderboardScores(Platform*, ManagedObject* board, SocialBoolCallback* callback)
{
    if (!GameCenterCheckSignedIn())
        return mr::CheckNull(callback)->Invoke(Bool::From(false));
    GameCenterStatics& statics = GameCenterStaticsOf();
    statics.s_LeaderboardCallback = callback;
    social::Leaderboard* leaderboard = AsSocialLeaderboard(board);
    gamecenter::GcLeaderboard* loader = mr::New<gamecenter::GcLeaderboard>();
    GcLeaderboardConstruct(loader, leaderboard);
    // On the list before the load starts, so the loader stays reachable while the native side
    // works and GameCenterIsLoadingScores can find it.
    statics.s_Leaderboards->Add(loader);
    ManagedArrayOf<ManagedString*>* filter = mr::CheckNull(LeaderboardUserIdFilter(mr::CheckNull(leaderboard)));
    // An empty filter is sent as null. A new board whose id was set to "main" sends "main", start
    // 1, count 10, a null filter, user scope 0 and time scope 2.
    GcLeaderboardInternalLoadScores(loader, leaderboard->m_Id, leaderboard->m_Range.from, leaderboard->m_Range.count,
                                    filter->length == 0 ? nullptr : filter, leaderboard->m_UserScope, leaderboard->m_TimeScope);
}

// Answers false when signed out, and also for a board that was never loaded or whose loader has
// already been swept from the list.
Bool GameCenterIsLoadingScores(Platform*, ManagedObject* board)
{
    if (!GameCenterCheckSignedIn())
        return Bool::From(false);
    social::Leaderboard* leaderboard = AsSocialLeaderboard(board);
    System::Collections::Generic::List<gamecenter::GcLeaderboard*>* boards = GameCenterStaticsOf().s_Leaderboards;
    // Newest first: a board loaded again answers for its latest load.
    for (int32_t i = boards->get_Count() - 1; i >= 0; --i)
    {
        gamecenter::GcLeaderboard* loader = boards->items->Data()[i];
        if (loader != nullptr && GcLeaderboardContains(loader, leaderboard).IsTrue())
            return GcLeaderboardLoading(loader);
    }
    return Bool::From(false);
}

void GameCenterShowAchievementsUI(Platform*) { InternalShowAchievementsUI(); }

void GameCenterShowLeaderboardUI(Platform*) { InternalShowLeaderboardUI(); }

// Passes the board id and scope on without a sign-in check, as the other calls that open a screen
// do.
void GameCenterShowSpecificLeaderboardUI(Platform*, ManagedString* board, int32_t timeScope)
{
    InternalShowSpecificLeaderboardUI(board, timeScope);
}

void GameCenterResetAllAchievements(Platform*, SocialBoolCallback* callback)
{
    // TriggerResetAchievementCallback reports the outcome. No sign-in check is made before the
    // reset is requested.
    GameCenterStaticsOf().s_ResetAchievementsCallback = callback;
    InternalResetAllAchievements();
}

void GameCenterShowDefaultAchievementBanner(Platform*, Bool value)
{
    InternalShowDefaultAchievementBanner(value);
}

social::Leaderboard* GameCenterCreateLeaderboard(Platform*) { return NewLeaderboard(); }

social::Achievement* GameCenterCreateAchievement(Platform*)
{
    // A placeholder id and 0 percent; the script is expected to set its own id before reporting.
    return NewAchievement(SocialText(kSocialPlaceholderAchievementId), 0);
}

// Creates the platform on first use and returns the same object from then on. It is not part of
// GameCenterStatics, so ResetGameCenterPlatformStatics leaves it in place.
Platform* ActiveSocialPlatformGetInstance()
{
    SocialStatics& statics = SocialFacadeStatics();
    if (statics.s_Active == nullptr)
        statics.s_Active = mr::New<Platform>();
    return statics.s_Active;
}

void ResetGameCenterPlatformStatics()
{
    // Clearing has to come first: in the other order the new lists would be wiped, and the
    // requests that add to them would fail. Callbacks still waiting are dropped, so a late answer
    // finds nothing to invoke, and the next access makes a new placeholder user.
    GameCenterStaticsOf() = GameCenterStatics{};
    InitGameCenterStatics();
}

// Publishes the platform in three groups: the static fields, the public methods for scripts, and
// the private methods for the native layer and the internal calls.
void DescribeGameCenterPlatform(mr::ClassBuilderOf<Platform>& builder)
{
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kPrivate = kMethodAttrPrivate;
    // The storage type has to be named before its fields are registered by member pointer. The
    // static constructor fills the containers the requests rely on.
    builder.Statics<GameCenterStatics>().StaticConstructor(&InitGameCenterStatics);
    // Every member of GameCenterStatics is registered in this block; a new member needs its line
    // here too.
    builder.StaticField("s_AuthenticateCallback", &GameCenterStatics::s_AuthenticateCallback);
    builder.StaticField("s_FriendsCallback", &GameCenterStatics::s_FriendsCallback);
    builder.StaticField("s_AchievementDescriptionLoaderCallback", &GameCenterStatics::s_AchievementDescriptionLoaderCallback);
    builder.StaticField("s_AchievementLoaderCallback", &GameCenterStatics::s_AchievementLoaderCallback);
    builder.StaticField("s_ProgressCallbacks", &GameCenterStatics::s_ProgressCallbacks);
    builder.StaticField("s_ScoreCallback", &GameCenterStatics::s_ScoreCallback);
    builder.StaticField("s_ScoreLoaderCallback", &GameCenterStatics::s_ScoreLoaderCallback);
    builder.StaticField("s_LeaderboardCallback", &GameCenterStatics::s_LeaderboardCallback);
    builder.StaticField("s_UsersCallback", &GameCenterStatics::s_UsersCallback);
    builder.StaticField("s_AchievementDescriptions", &GameCenterStatics::s_AchievementDescriptions);
    builder.StaticField("s_Friends", &GameCenterStatics::s_Friends);
    builder.StaticField("s_Users", &GameCenterStatics::s_Users);
    builder.StaticField("s_ResetAchievementsCallback", &GameCenterStatics::s_ResetAchievementsCallback);
    builder.StaticField("s_LocalUser", &GameCenterStatics::s_LocalUser);
    builder.StaticField("s_Leaderboards", &GameCenterStatics::s_Leaderboards);
    builder.InstanceMethod(".ctor", &PlatformConstruct, kPublic | kMethodAttrSpecialName);
    builder.InstanceMethod("get_localUser", &GameCenterLocalUser, kPublic | kMethodAttrSpecialName);
    builder.InstanceMethod("Authenticate", &GameCenterAuthenticate, kPublic);
    builder.InstanceMethod("LoadFriends", &GameCenterLoadFriends, kPublic);
    builder.InstanceMethod("LoadUsers", &GameCenterLoadUsers, kPublic);
    builder.InstanceMethod("ReportProgress", &GameCenterReportProgress, kPublic);
    builder.InstanceMethod("ReportScore", &GameCenterReportScore, kPublic);
    builder.InstanceMethod("LoadAchievementDescriptions", &GameCenterLoadAchievementDescriptions, kPublic);
    builder.InstanceMethod("LoadAchievements", &GameCenterLoadAchievements, kPublic);
    builder.InstanceMethod("LoadScores", &GameCenterLoadScores, kPublic);
    // Same name as the method above. The parameters tell them apart: a string id there, a board
    // object here.
    builder.InstanceMethod("LoadScores", &GameCenterLoadLeaderboardScores, kPublic);
    builder.InstanceMethod("IsLoadingScores", &GameCenterIsLoadingScores, kPublic);
    builder.InstanceMethod("ShowAchievementsUI", &GameCenterShowAchievementsUI, kPublic);
    builder.InstanceMethod("ShowLeaderboardUI", &GameCenterShowLeaderboardUI, kPublic);
    // Second overload, told apart from the one above by its board id and time scope.
    builder.InstanceMethod("ShowLeaderboardUI", &GameCenterShowSpecificLeaderboardUI, kPublic);
    builder.InstanceMethod("ResetAllAchievements", &GameCenterResetAllAchievements, kPublic);
    builder.InstanceMethod("ShowDefaultAchievementBanner", &GameCenterShowDefaultAchievementBanner, kPublic);
    builder.InstanceMethod("CreateLeaderboard", &GameCenterCreateLeaderboard, kPublic);
    builder.InstanceMethod("CreateAchievement", &GameCenterCreateAchievement, kPublic);
    // The answers of the native layer, found by name.
    builder.Method("AuthenticateCallbackWrapper", &AuthenticateCallbackWrapper, kPrivate);
    // The managed name differs from the C++ function's, because PopulateLocalUser itself is the
    // helper and the answer is a wrapper around it.
    builder.Method("PopulateLocalUser", &PopulateLocalUserAnswer, kPrivate);
    builder.Method("ClearFriends", &ClearFriends, kPrivate);
    builder.Method("ClearUsers", &ClearUsers, kPrivate);
    builder.Method("SetFriends", &SetFriends, kPrivate);
    builder.Method("SetUser", &SetUser, kPrivate);
    builder.Method("SetFriendImage", &SetFriendImage, kPrivate);
    builder.Method("SetUserImage", &SetUserImage, kPrivate);
    // The shared helper is registered as well, with its array passed by reference; this is why it
    // checks that pointer for null.
    builder.Method("SafeSetUserImage", &SafeSetUserImage, kPrivate);
    builder.Method("TriggerFriendsCallbackWrapper", &TriggerFriendsCallbackWrapper, kPrivate);
    builder.Method("TriggerUsersCallbackWrapper", &TriggerUsersCallbackWrapper, kPrivate);
    builder.Method("ClearAchievementDescriptions", &ClearAchievementDescriptions, kPrivate);
    builder.Method("SetAchievementDescription", &SetAchievementDescription, kPrivate);
    builder.Method("SetAchievementDescriptionImage", &SetAchievementDescriptionImage, kPrivate);
    builder.Method("TriggerAchievementDescriptionCallback", &TriggerAchievementDescriptionCallback, kPrivate);
    builder.Method("AchievementCallbackWrapper", &AchievementCallbackWrapper, kPrivate);
    builder.Method("ProgressCallbackWrapper", &ProgressCallbackWrapper, kPrivate);
    builder.Method("ScoreCallbackWrapper", &ScoreCallbackWrapper, kPrivate);
    builder.Method("ScoreLoaderCallbackWrapper", &ScoreLoaderCallbackWrapper, kPrivate);
    builder.Method("LeaderboardCallbackWrapper", &LeaderboardCallbackWrapper, kPrivate);
    builder.Method("TriggerResetAchievementCallback", &TriggerResetAchievementCallback, kPrivate);
    // The names from here on must match those spelled in the GC_CALL texts above, without the
    // parameter lists.
    QUARN_INTERNAL_CALL_METHOD("Internal_Authenticate", &InternalAuthenticate, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_Authenticated", &InternalAuthenticated, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_UserName", &InternalUserName, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_UserID", &InternalUserID, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_Underage", &InternalUnderage, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_UserImage", &InternalUserImage, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_LoadFriends", &InternalLoadFriends, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_LoadAchievementDescriptions", &InternalLoadAchievementDescriptions, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_LoadAchievements", &InternalLoadAchievements, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_ReportProgress", &InternalReportProgress, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_ReportScore", &InternalReportScore, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_LoadScores", &InternalLoadScores, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_ShowAchievementsUI", &InternalShowAchievementsUI, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_ShowLeaderboardUI", &InternalShowLeaderboardUI, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_LoadUsers", &InternalLoadUsers, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_ResetAllAchievements", &InternalResetAllAchievements, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_ShowDefaultAchievementBanner", &InternalShowDefaultAchievementBanner, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_ShowSpecificLeaderboardUI", &InternalShowSpecificLeaderboardUI, kPrivate);
}
}  // namespace quarnapi


namespace
{
// Public but not sealed, since LocalUser derives from UserProfile.
const uint32_t kRecordClass = kTypeAttrPublic;
const uint32_t kCtor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kAccessorAttributes = kMethodAttrPublic | kMethodAttrSpecialName;

// The entries below adapt the typed ToString functions to the plain object pointer a method table
// expects. The cast is unchecked, so each entry may stand only in the table of its own class.
ManagedString* UserProfileToStringEntry(ManagedObject* self) { return quarnapi::UserProfileToString(static_cast<social::UserProfile*>(self)); }
ManagedString* AchievementToStringEntry(ManagedObject* self) { return quarnapi::AchievementToString(static_cast<social::Achievement*>(self)); }
ManagedString* DescriptionToStringEntry(ManagedObject* self)
{
    return quarnapi::AchievementDescriptionToString(static_cast<social::AchievementDescription*>(self));
}
ManagedString* ScoreToStringEntry(ManagedObject* self) { return quarnapi::ScoreToString(static_cast<social::Score*>(self)); }
ManagedString* LeaderboardToStringEntry(ManagedObject* self) { return quarnapi::LeaderboardToString(static_cast<social::Leaderboard*>(self)); }
// Only the third slot, ToString, is filled in these tables.
const mr::ObjectVTable kUserProfileTable = {nullptr, nullptr, &UserProfileToStringEntry};
const mr::ObjectVTable kAchievementTable = {nullptr, nullptr, &AchievementToStringEntry};
const mr::ObjectVTable kDescriptionTable = {nullptr, nullptr, &DescriptionToStringEntry};
const mr::ObjectVTable kScoreTable = {nullptr, nullptr, &ScoreToStringEntry};
const mr::ObjectVTable kLeaderboardTable = {nullptr, nullptr, &LeaderboardToStringEntry};

void UserProfileConstruct(social::UserProfile* self) { InitUserProfile(self); }
// Stores exactly what it is given, without placeholders, so null texts and images are possible;
// UserProfileToString prints null texts as empty.
void UserProfileConstructWith(social::UserProfile* self, ManagedString* name, ManagedString* id, Bool isFriend, int32_t state,
                              Texture2D* image)
{
    self->m_UserName = name;
    self->m_ID = id;
    self->m_IsFriend = isFriend;
    self->m_State = state;
    self->m_Image = image;
}
// Runs the base set-up itself, because a registered constructor gets an allocated object and
// nothing calls the base constructor for it.
void LocalUserConstruct(social::LocalUser* self)
{
    InitUserProfile(self);
    self->m_Friends = NewSocialArrayOf<social::UserProfile>(0);
}
void AchievementConstructWith(social::Achievement* self, ManagedString* id, double percent, Bool completed, Bool hidden,
                              System::DateTime lastReported)
{
    self->m_Id = id;
    self->m_PercentComplete = percent;
    self->m_Completed = completed;
    self->m_Hidden = hidden;
    self->m_LastReportedDate = lastReported;
}
// The three achievement constructors form a chain that ends in the full one, so the defaults for
// the flags and the date stand in this one place.
void AchievementConstructProgress(social::Achievement* self, ManagedString* id, double percent)
{
    AchievementConstructWith(self, id, percent, Bool::From(false), Bool::From(false), System::DateTime{0});
}
void AchievementConstruct(social::Achievement* self)
{
    AchievementConstructProgress(self, SocialText(quarnapi::kSocialPlaceholderAchievementId), 0);
}
void DescriptionConstruct(social::AchievementDescription* self, ManagedString* id, ManagedString* title, Texture2D* image,
                          ManagedString* achieved, ManagedString* unachieved, Bool hidden, int32_t points)
{
    self->m_Id = id;
    self->m_Title = title;
    self->m_Image = image;
    self->m_AchievedDescription = achieved;
    self->m_UnachievedDescription = unachieved;
    self->m_Hidden = hidden;
    self->m_Points = points;
}
// The date is taken as given, while the shorter constructor fills in the current local time.
void ScoreConstructWith(social::Score* self, ManagedString* board, int64_t value, ManagedString* userID, System::DateTime date,
                        ManagedString* formatted, int32_t rank)
{
    self->m_LeaderboardID = board;
    self->m_Value = value;
    self->m_UserID = userID;
    self->m_Date = date;
    self->m_FormattedValue = formatted;
    self->m_Rank = rank;
}
void ScoreConstruct(social::Score* self, ManagedString* board, int64_t value)
{
    // Must give the same defaults as NewScore: user id "0", the current time and rank -1.
    ScoreConstructWith(self, board, value, SocialText(quarnapi::kSocialPlaceholderId), SocialNow(), SocialText(""), -1);
}
void LeaderboardConstruct(social::Leaderboard* self)
{
    quarnapi::InitLeaderboard(self);
}
}  // namespace

// The two callback types are delegates: one takes a success flag, the other an array whose element
// class depends on the request.
QUARN_DEFINE_MANAGED_TYPE(social::SocialBoolCallback)
{
    mr::DescribeDelegate(builder, "QuarnEngine.SocialPlatforms", "SocialBoolCallback");
}
QUARN_DEFINE_MANAGED_TYPE(social::SocialArrayCallback)
{
    mr::DescribeDelegate(builder, "QuarnEngine.SocialPlatforms", "SocialArrayCallback");
}

QUARN_DEFINE_MANAGED_TYPE(social::UserProfile)
{
    typedef social::UserProfile U;
    builder.Name("QuarnEngine.SocialPlatforms", "UserProfile").Attributes(kRecordClass).VTable(&kUserProfileTable);
    // Fields are published by name and member pointer, so a member can move inside the struct, but
    // a changed name is a different field to managed code.
    builder.Field("m_UserName", &U::m_UserName).Field("m_ID", &U::m_ID).Field("m_IsFriend", &U::m_IsFriend);
    builder.Field("m_State", &U::m_State).Field("m_Image", &U::m_Image);
    // Both constructors share the name ".ctor" and are told apart by their parameters.
    builder.InstanceMethod(".ctor", &UserProfileConstruct, kCtor);
    builder.InstanceMethod(".ctor", &UserProfileConstructWith, kCtor);
}

QUARN_DEFINE_MANAGED_TYPE(social::LocalUser)
{
    typedef social::LocalUser L;
    // The base supplies the name, id, image and state, so only the three members added by
    // LocalUser are listed below. No method table of its own is set.
    builder.Name("QuarnEngine.SocialPlatforms", "LocalUser").Base<social::UserProfile>().Attributes(kRecordClass);
    builder.Field("m_Friends", &L::m_Friends).Field("m_Authenticated", &L::m_Authenticated).Field("m_Underage", &L::m_Underage);
    builder.InstanceMethod(".ctor", &LocalUserConstruct, kCtor);
    builder.InstanceMethod("Authenticate", &quarnapi::LocalUserAuthenticate, kMethodAttrPublic);
    builder.InstanceMethod("SetFriends", &LocalUserSetFriends, kMethodAttrPublic);
    builder.InstanceMethod("SetAuthenticated", &LocalUserSetAuthenticated, kMethodAttrPublic);
    builder.InstanceMethod("SetUnderage", &LocalUserSetUnderage, kMethodAttrPublic);
    builder.InstanceMethod("get_authenticated", &LocalUserGetAuthenticated, kAccessorAttributes);
}

QUARN_DEFINE_MANAGED_TYPE(social::Achievement)
{
    typedef social::Achievement A;
    builder.Name("QuarnEngine.SocialPlatforms", "Achievement").Attributes(kRecordClass).VTable(&kAchievementTable);
    builder.Field("m_Completed", &A::m_Completed).Field("m_Hidden", &A::m_Hidden).Field("m_LastReportedDate", &A::m_LastReportedDate);
    // These two are published under names without the prefix, as scripts see them; the C++ members
    // are m_Id and m_PercentComplete.
    builder.Field("id", &A::m_Id).Field("percentComplete", &A::m_PercentComplete);
    builder.InstanceMethod(".ctor", &AchievementConstructWith, kCtor);
    builder.InstanceMethod(".ctor", &AchievementConstructProgress, kCtor);
    builder.InstanceMethod(".ctor", &AchievementConstruct, kCtor);
}

QUARN_DEFINE_MANAGED_TYPE(social::AchievementDescription)
{
    typedef social::AchievementDescription D;
    builder.Name("QuarnEngine.SocialPlatforms", "AchievementDescription").Attributes(kRecordClass).VTable(&kDescriptionTable);
    builder.Field("m_Title", &D::m_Title).Field("m_Image", &D::m_Image).Field("m_AchievedDescription", &D::m_AchievedDescription);
    builder.Field("m_UnachievedDescription", &D::m_UnachievedDescription).Field("m_Hidden", &D::m_Hidden);
    builder.Field("m_Points", &D::m_Points).Field("id", &D::m_Id);
    builder.InstanceMethod(".ctor", &DescriptionConstruct, kCtor);
    builder.InstanceMethod("SetImage", &AchievementDescriptionSetImage, kMethodAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(social::Score)
{
    typedef social::Score S;
    builder.Name("QuarnEngine.SocialPlatforms", "Score").Attributes(kRecordClass).VTable(&kScoreTable);
    builder.Field("m_Date", &S::m_Date).Field("m_FormattedValue", &S::m_FormattedValue).Field("m_UserID", &S::m_UserID);
    builder.Field("m_Rank", &S::m_Rank).Field("leaderboardID", &S::m_LeaderboardID).Field("value", &S::m_Value);
    builder.InstanceMethod(".ctor", &ScoreConstructWith, kCtor);
    builder.InstanceMethod(".ctor", &ScoreConstruct, kCtor);
}

QUARN_DEFINE_MANAGED_TYPE(social::ScoreRange)
{
    typedef social::ScoreRange R;
    // The managed name is "Range", although the C++ type is called ScoreRange. Sealed and with two
    // public fields, it is a plain value for scripts to fill in.
    builder.Name("QuarnEngine.SocialPlatforms", "Range").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("from", &R::from, kFieldAttrPublic).Field("count", &R::count, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(social::Leaderboard)
{
    typedef social::Leaderboard B;
    builder.Name("QuarnEngine.SocialPlatforms", "Leaderboard").Attributes(kRecordClass).VTable(&kLeaderboardTable);
    builder.Field("m_Loading", &B::m_Loading).Field("m_LocalUserScore", &B::m_LocalUserScore).Field("m_MaxRange", &B::m_MaxRange);
    builder.Field("m_Scores", &B::m_Scores).Field("m_Title", &B::m_Title).Field("m_UserIDs", &B::m_UserIDs);
    // The four values a script sets before loading have published names without the prefix and
    // also accessors below; GameCenterLoadLeaderboardScores reads all four.
    builder.Field("id", &B::m_Id).Field("userScope", &B::m_UserScope).Field("range", &B::m_Range).Field("timeScope", &B::m_TimeScope);
    builder.InstanceMethod(".ctor", &LeaderboardConstruct, kCtor);
    builder.InstanceMethod("get_id", &LeaderboardGetId, kAccessorAttributes);
    builder.InstanceMethod("set_id", &LeaderboardSetId, kAccessorAttributes);
    builder.InstanceMethod("get_userScope", &LeaderboardGetUserScope, kAccessorAttributes);
    builder.InstanceMethod("set_userScope", &LeaderboardSetUserScope, kAccessorAttributes);
    builder.InstanceMethod("get_range", &LeaderboardGetRange, kAccessorAttributes);
    builder.InstanceMethod("set_range", &LeaderboardSetRange, kAccessorAttributes);
    builder.InstanceMethod("get_timeScope", &LeaderboardGetTimeScope, kAccessorAttributes);
    builder.InstanceMethod("set_timeScope", &LeaderboardSetTimeScope, kAccessorAttributes);
    // There is no matching setter, so scripts can read the flag but not set it through a property.
    builder.InstanceMethod("get_loading", &LeaderboardGetLoading, kAccessorAttributes);
    builder.InstanceMethod("AssignLocalUserScore", &LeaderboardAssignLocalUserScore, kMethodAttrPublic);
    builder.InstanceMethod("SetMaxRange", &LeaderboardSetMaxRange, kMethodAttrPublic);
    builder.InstanceMethod("SetScores", &LeaderboardSetScores, kMethodAttrPublic);
    builder.InstanceMethod("SetTitle", &LeaderboardSetTitle, kMethodAttrPublic);
    builder.InstanceMethod("UserIdFilter", &LeaderboardUserIdFilter, kMethodAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(gamecenter::GcLeaderboard)
{
    typedef gamecenter::GcLeaderboard G;
    builder.Name("QuarnEngine.SocialPlatforms.GameCenter", "GcLeaderboard").Attributes(kRecordClass);
    builder.Field("m_InternalLeaderboard", &G::m_InternalLeaderboard).Field("m_GenericLeaderboard", &G::m_GenericLeaderboard);
    // Frees the native board of a loader that has left the list, so a finished load needs no
    // explicit Dispose.
    builder.Finalizer(&GcLeaderboardFinalize);
    builder.InstanceMethod(".ctor", &GcLeaderboardConstruct, kCtor);
    builder.InstanceMethod("Contains", &GcLeaderboardContains, kMethodAttrPublic);
    // This setter and the three after it are where the native layer delivers the results of a
    // load.
    builder.InstanceMethod("SetScores", &GcLeaderboardSetScores, kMethodAttrPublic);
    builder.InstanceMethod("SetLocalScore", &GcLeaderboardSetLocalScore, kMethodAttrPublic);
    builder.InstanceMethod("SetMaxRange", &GcLeaderboardSetMaxRange, kMethodAttrPublic);
    builder.InstanceMethod("SetTitle", &GcLeaderboardSetTitle, kMethodAttrPublic);
    // Carries the internal-call marker, like Loading and Dispose below, since its body only
    // forwards to a native function.
    builder.InstanceMethod("Internal_LoadScores", &GcLeaderboardInternalLoadScores, kMethodAttrPrivate)
        .Attribute<QuarnEngine::InternalCallMarkerAttribute>();
    builder.InstanceMethod("Loading", &GcLeaderboardLoading, kMethodAttrPrivate).Attribute<QuarnEngine::InternalCallMarkerAttribute>();
    builder.InstanceMethod("Dispose", &GcLeaderboardDispose, kMethodAttrPublic).Attribute<QuarnEngine::InternalCallMarkerAttribute>();
}

QUARN_DEFINE_MANAGED_TYPE(social::ActiveSocialPlatform)
{
    // Sealed and abstract together is how .NET marks a static class: it can be neither
    // instantiated nor derived from.
    builder.Name("QuarnEngine.SocialPlatforms", "ActiveSocialPlatform").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrAbstract);
    builder.Statics<SocialStatics>();
    builder.StaticField("s_Active", &SocialStatics::s_Active);
    builder.Method("GetInstance", &quarnapi::ActiveSocialPlatformGetInstance, kMethodAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(social::SocialFacade)
{
    // Also a static class. It holds no state and passes each call to the active platform.
    builder.Name("QuarnEngine.SocialPlatforms", "SocialFacade").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrAbstract);
    builder.Method("GetActive", &FacadeGetActive, kMethodAttrPublic);
    builder.Method("GetLocalUser", &FacadeGetLocalUser, kMethodAttrPublic);
    builder.Method("ReportProgress", &FacadeReportProgress, kMethodAttrPublic);
    builder.Method("ReportScore", &FacadeReportScore, kMethodAttrPublic);
    builder.Method("ShowAchievementsUI", &FacadeShowAchievementsUI, kMethodAttrPublic);
    builder.Method("ShowLeaderboardUI", &FacadeShowLeaderboardUI, kMethodAttrPublic);
}

namespace quarnapi
{
// Registers the types defined here with the assembly. The platform class is not in the list; its
// description comes from DescribeGameCenterPlatform.
void AddGameCenterClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<social::SocialBoolCallback>();
    assembly.Add<social::SocialArrayCallback>();
    // The two list types are added explicitly because the platform's static fields use exactly
    // these instantiations.
    assembly.Add<System::Collections::Generic::List<SocialBoolCallback*>>();
    assembly.Add<System::Collections::Generic::List<gamecenter::GcLeaderboard*>>();
    assembly.Add<social::UserProfile>();
    assembly.Add<social::LocalUser>();
    assembly.Add<social::Achievement>();
    assembly.Add<social::AchievementDescription>();
    assembly.Add<social::Score>();
    assembly.Add<social::ScoreRange>();
    assembly.Add<social::Leaderboard>();
    assembly.Add<gamecenter::GcLeaderboard>();
    assembly.Add<social::ActiveSocialPlatform>();
    assembly.Add<social::SocialFacade>();
    AddSocialFacadeClasses(assembly);
}
}  // namespace quarnapi
