#pragma once

// What the engine gives the GI kit: its allocations go to memory label GI and
// its messages to the engine log (errors as errors, warnings as warnings,
// the rest as plain log lines). The player installs it at start-up, before
// anything reaches the kit; UninstallGIKitHost gives the kit its own hooks
// back (only while the kit holds no memory).

void InstallGIKitHost();
void UninstallGIKitHost();
bool IsGIKitHostInstalled();
