// The small feedback helpers the world's props share: whether the scene is
// ready (animated moves and sounds only then) and a sound effect played once,
// both through the level's feedback hooks (LevelController.h); and the texts
// of the world's message table by key.
#pragma once

struct ManagedString;

// True while the scene is ready (and when no hook tells otherwise).
bool WorldSceneReady();
// Plays the sound once through the hooks; nothing for a null or empty name.
void WorldPlaySfx(ManagedString* name);
// The text of a key of the world's message table (WorldNames.h); the key
// itself when the table lacks it.
const char* WorldMessage(const char* key);
