// Registers "Game.dll" with the classes of every game area built so far
// (the core services of this folder). Once per process, before the runtime
// loads the assembly; the player does it at start-up.
#pragma once

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

void RegisterGameAssembly();

// Classes of a game area above the core that belong to "Game.dll": each
// function added runs after the core's classes are registered, in the order
// added. Add before the runtime loads the assembly; adding one twice
// changes nothing.
void AddGameAssemblyExtension(mr::AssemblyRegistrationFunction registerClasses);
