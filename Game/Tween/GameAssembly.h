// "Game.dll": the game's managed code, C++ over the managed runtime with its
// classes in the global namespace. The game's areas share the one assembly;
// the topmost of them registers it with every area's classes
// (RegisterGameAssembly, Game/Core/GameCoreAssembly.h).
#pragma once

extern const char* const kGameAssemblyFileName; // "Game.dll"
// The image name the runtime loads it under.
extern const char* const kGameAssemblyImageName; // "Game"
