// The scripting side of audio configuration changes: an object behind the
// audio manager's scripting interface that invokes
// "QuarnEngine.AudioSettings.InvokeOnAudioConfigurationChanged(bool)"
// (a managed exception is logged by the invocation). The player installs it
// with its scripting services. Main thread.
#pragma once

void InstallAudioSettingsScripting();
void UninstallAudioSettingsScripting();
