/*
 * Adapts managed booleans to the game-centre layer's own functions and checks the leaderboard
 * object before it is used. Queries wrap the layer's answer with Bool::From, and the banner setter
 * unwraps its argument with IsTrue. The loading query needs both an object and a native handle, a
 * score load needs only the object, and disposal passes its argument on unchecked.
 */
#include "Runtime/ScriptingAPI/GameCenterBindings.h"

#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

Bool GameCenterPlatformInternalAuthenticated() { return Bool::From(GameCenterPlatform_Internal_Authenticated()); }

Bool GameCenterPlatformInternalUnderage() { return Bool::From(GameCenterPlatform_Internal_Underage()); }

void GameCenterPlatformInternalShowDefaultAchievementBanner(Bool value)
{
    GameCenterPlatform_Internal_ShowDefaultAchievementBanner(value.IsTrue());
}

namespace
{
// A leaderboard call other than Dispose needs its native handle.
ManagedObject* RequireHandle(ManagedObject* self)
{
    // The object is checked before its handle is read, so a null object raises from
    // ThrowIfNullPointer and a missing handle raises with its own message.
    if (ManagedObjectGetNative(ThrowIfNullPointer(self)) == nullptr)
        RaiseNullReferenceException("The leaderboard has no native handle.");
    return self;
}
}  // namespace

Bool GcLeaderboardLoading(ManagedObject* self) { return Bool::From(GcLeaderboard_Loading(RequireHandle(self))); }

void GcLeaderboardInternalLoadScores(ManagedObject* self, ManagedString* leaderboardID, int32_t from, int32_t count,
                                     ManagedArray* playerIDs, int32_t playerScope, int32_t timeScope)
{
    GcLeaderboard_Internal_LoadScores(ThrowIfNullPointer(self), leaderboardID, from, count, playerIDs, playerScope,
                                      timeScope);
}

void GcLeaderboardDispose(ManagedObject* self) { GcLeaderboard_Dispose(self); }
