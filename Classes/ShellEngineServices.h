// The services the application shell gives the engine's layers at start-up,
// before the engine starts, and takes back when the program ends:
// - the local file system's bundle, caches folder and exclude-from-backup
//   attribute (the bundle is the player's bundle folder; the caches folder
//   and the attribute are the shell's, Kits/Shell/ShellPaths.h);
// - the player's documents and caches folders (the shell's);
// - the preference store over the shell's user defaults
//   ("Library/Preferences/UserDefaults" of the application's container);
// - the engine's keyboard functions over the shell's on-screen keyboard, a
//   stand-in that the headless host scripts and the window's SDL text input
//   types into (Kits/Shell/ShellKeyboard.h);
// - the sizes of the displays scripts ask for: a screen's display
//   connection, or the player's own display for the main screen;
// - the shell's plain native functions the game's managed code calls
//   (the device language and the rating prompt's, Kits/Shell/
//   ShellPluginFunctions.h), registered under their names in the managed
//   runtime's internal-call registry, where the game looks them up;
// - the URL connection transport's operation queues, and its plain fetch
//   "_shellFetchURL" registered by name beside the functions above
//   (Kits/Shell/ShellWWW.h);
// - the streamed bundle downloads' plain functions "_shellStreamBundle",
//   "_shellStreamedBundleState" and "_shellStreamedBundleRelease"
//   (ShellStreamedBundles.h).
// Main thread only.
#pragma once

void InstallShellEngineServices(const char* bundlePath);
void UninstallShellEngineServices();

// The shell's ads: the scripts' release of banners and interstitials and
// the main queue the ads wait on (part of the services above).
void InstallShellAds();
void UninstallShellAds();
