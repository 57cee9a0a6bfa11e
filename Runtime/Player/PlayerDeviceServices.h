// The player loop's device steps on the global graphics device: frames are
// started, finished and shown on it, its statistics cleared and its dynamic
// buffers advanced. Without a global device every step does nothing. The
// player's graphics start-up installs it and its shut-down removes it.
#pragma once

void InstallPlayerDeviceServices();
void UninstallPlayerDeviceServices();
