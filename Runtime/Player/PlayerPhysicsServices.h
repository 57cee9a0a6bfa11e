// What 3D physics messages hand to scripts: the maker of the script
// Collision of a collision message's record (parameter type 100004). The
// player's start-up installs it and its shut-down removes it. Main thread.
#pragma once

void InstallPlayerPhysicsServices();
void UninstallPlayerPhysicsServices();
