// Player start-up and shut-down. The shell drives four stages through its
// entry points (EngineEntryPoints.h): the early stage before the command line
// is read (PlayerEarlyInitialize), the engine without graphics
// (PlayerInitEngineNoGraphics: file system mounts, persistent manager, early
// global managers), graphics (PlayerInitEngineGraphics: the remaining global
// managers once a device exists) and the first scene (PlayerFinishStartup).
// Shut-down runs in the reverse order (PlayerCleanup, then
// PlayerFinalCleanup once the shell has destroyed the device).
//
// The player's data layout, relative to the application bundle path: the
// data folder is the bundle path joined with "Data"; "data.quarn3d" in it is
// mounted over it; "globalgamemanagers" and "globalgamemanagers.assets" hold
// the global managers; "level0" with "sharedassets0.assets" is the first
// scene.
//
// The archive's name is kPlayerDataArchiveName (Runtime/Files/FileSystem.h).
//
// Everything here runs on the main thread. Failing stages print their
// message through the console and return false.
#pragma once

#include <cstdint>
#include <string>

class AsyncOperation;
struct GfxDeviceCaps;

extern const char* const kPlayerDataFolderName;          // "Data"
extern const char* const kPlayerGlobalManagersName;      // "globalgamemanagers"
extern const char* const kPlayerGlobalManagersAssetsName; // "globalgamemanagers.assets"
extern const char* const kPlayerEngineVersion;           // "6.2.7x4"

// a joined with b with exactly one "/" between them.
std::string PlayerJoinPath(const std::string& a, const std::string& b);

enum PlayerPauseState : int32_t
{
    kPlayerRunning = 0,
    kPlayerSoftPaused = 1,
    kPlayerPaused = 2,
};

// Once per process: main thread identity, its temporary allocator, the file
// system and the start-up entries of the runtime init table.
void PlayerEarlyInitialize();
bool PlayerIsEarlyInitialized();

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath);
// Always true.
bool InitializeEngine();
bool PlayerInitEngineGraphics();
// Only once; later calls return true at once.
bool InitializeEngineGraphics();
bool IsEngineGraphicsInitialized();
// Empty when the GPU is good enough; only OpenGL ES devices (8, 11) are
// tested.
std::string CheckGPURequirements(const GfxDeviceCaps& caps, int32_t renderer);

// The first runtime scene, then the first scene's load. False (with the
// reason printed) when "level0" is missing or cannot be read as a serialized
// file: the player cannot go on without it.
bool PlayerFinishStartup();
// Empty when "level0" exists and opens as a serialized file; otherwise the
// message naming the file and why.
std::string CheckFirstSceneFile();
// Loads the build settings' first scene as "level0" (load mode 2). In the
// background it returns the load's operation (with the caller's reference),
// else null once the scene is loaded.
AsyncOperation* PlayerLoadFirstScene(bool background);

PlayerPauseState PlayerGetPauseState();
void PlayerSetPauseState(PlayerPauseState state, bool notify);
void PlayerSendApplicationFocus(bool hasFocus);
// False when a script cancelled a quit that was not forced.
bool PlayerRequestQuit(bool force);

bool PlayerCleanup(bool force);
// Every live object goes, on the calling thread (the batch-delete thread is
// stopped first): the temporary render-texture pool's textures first, root
// game objects with their hierarchies next, then the scene records and the
// managers from the last context entry down, then whatever is left.
void CleanupAllObjects();
void PlayerFinalCleanup();

// Listeners of pause changes hear true for 2 and false for 0, never 1.
typedef void (*PlayerPauseListener)(bool paused);
void SetPlayerPauseListener(PlayerPauseListener listener);
