// Native bodies of the internal calls of QuarnEngine.PlayerPrefs built so far,
// over the engine's preference store (kept by the store the shell installs):
//
//   "QuarnEngine.PlayerPrefs::TrySetInt", "QuarnEngine.PlayerPrefs::TrySetFloat"
//                                       store a number under the key; true
//                                       when the store took it
//   "QuarnEngine.PlayerPrefs::GetInt", "QuarnEngine.PlayerPrefs::GetFloat"
//                                       the stored number of that kind, else
//                                       the default
//   "QuarnEngine.PlayerPrefs::Save"     writes the preferences
//
// A null key reads as "".
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

Bool PlayerPrefsTrySetInt(ManagedString* key, int32_t value);
Bool PlayerPrefsTrySetFloat(ManagedString* key, float value);
int32_t PlayerPrefsGetInt(ManagedString* key, int32_t defaultValue);
float PlayerPrefsGetFloat(ManagedString* key, float defaultValue);
void PlayerPrefsSave();
