// The native plugins of the player. This platform loads no shared objects
// as plugins: a plugin is linked into the program and registers itself in
// code, by name, with the functions through which it offers what it has
// (so far its audio effect definitions). Main thread only.
#pragma once

#include <cstdint>

struct AudioEffectDefinition;

// Fills `definitions` with the plugin's array of effect definitions (which
// stays the plugin's) and returns their count.
typedef int32_t (*NativePluginAudioEffectDefinitionsFunction)(AudioEffectDefinition*** definitions);

// Appends a plugin; a name already registered is refused (false).
bool RegisterNativePlugin(const char* name, NativePluginAudioEffectDefinitionsFunction audioEffectDefinitions);
// Removes the plugin of that name; false when there is none.
bool UnregisterNativePlugin(const char* name);

int32_t GetNativePluginCount();
// The number of audio effect definitions plugin `index` offers, with the
// array filled; 0 (and null) when the index is out of range or the plugin
// offers none.
int32_t GetNativePluginAudioEffectDefinitions(int32_t index, AudioEffectDefinition*** definitions);
