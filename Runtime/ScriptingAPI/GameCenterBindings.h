// Native bodies of the game-centre internal calls whose managed signatures
// take or give a managed boolean; the others are the game-centre layer's
// own functions (Runtime/Platform/iOS/GameCenter/GameCenterGlue.h).
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"

Bool GameCenterPlatformInternalAuthenticated();
Bool GameCenterPlatformInternalUnderage();
void GameCenterPlatformInternalShowDefaultAchievementBanner(Bool value);
Bool GcLeaderboardLoading(ManagedObject* self);
void GcLeaderboardInternalLoadScores(ManagedObject* self, ManagedString* leaderboardID, int32_t from, int32_t count,
                                     ManagedArray* playerIDs, int32_t playerScope, int32_t timeScope);
void GcLeaderboardDispose(ManagedObject* self);
