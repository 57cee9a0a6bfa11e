#pragma once

// The real-time GI module: at start-up it makes the one
// EnlightenRuntimeManager (memory label GI), publishes it as the engine's
// IEnlighten and as the lightmap settings' GI runtime, and fills the GI slot
// of the player loop, whose hook runs the manager's update once a frame
// before the cameras render. Shutdown undoes all of it. Main thread.

class EnlightenRuntimeManager;

namespace GIModule
{
// The kit's host (memory and messages) is installed first when it is not.
void Initialize();
void Shutdown();
// The player-loop hook: the manager's per-frame update.
void UpdateHook();
bool IsAvailable();
EnlightenRuntimeManager* GetManager();
// Whether the manager's solves follow frames (EnlightenRuntimeManager::
// SetSolvesFollowFrames); kept for a manager made later.
void SetSolvesFollowFrames(bool on);
}  // namespace GIModule
