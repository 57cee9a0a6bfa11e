// The player's class registration: every class of the player with its
// class ID, base first. Runs once at start-up, before ManagerContext and
// anything that creates objects; classes the registry meets later are
// registered on demand from the engine's class table.
#pragma once

// One RegisterClassCallbacks per class the player registers.
void RegisterAllClasses();
