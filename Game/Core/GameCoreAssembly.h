// Registers "Game.dll" with the classes of every game area built so far
// (the core services of this folder). Once per process, before the runtime
// loads the assembly; the player does it at start-up.
#pragma once

void RegisterGameAssembly();
