#pragma once

// What the game-centre files share among themselves.

#include <string>
#include <vector>

struct ManagedObject;
struct ManagedString;

// The local player's photo as the state keeps it (a strong handle; null
// clears it).
void StoreGameCenterUserImage(ManagedObject* image);
ManagedObject* GameCenterStoredUserImage();

void ResetGameCenterPlayersForTests();
void ResetGameCenterAchievementsForTests();

// A platform text as a managed string.
ManagedString* GameCenterString(const std::string& text);
std::vector<std::string> GameCenterStringArray(struct ManagedArray* array);
