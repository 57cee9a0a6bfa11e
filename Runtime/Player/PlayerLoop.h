// PlayerLoop: one frame of the player. It advances time, runs every
// per-frame service of the engine in a fixed order, runs the game's script
// phases (fixed update, update, late update, coroutines and delayed calls),
// renders every camera and presents. The shell's frame entry point calls it
// once per display-link tick on the main thread, never while the player is
// paused.
//
// Modules outside the core take part only through the hook table
// (PlayerLoopHookTable.h); the services the frame drives are reached
// directly where they are part of the engine core and through installed
// objects where they are not (PlayerLoopServices.h). Every call is guarded:
// an empty slot, a missing module, service or manager is skipped.
//
// A frame started from inside a frame (a script calling back into the
// player, say) is refused with an error; the outer frame is not affected.
//
// Main thread only.
#pragma once

#include <cstdint>

// An optional observer of the frame: the loop calls Notify twice per frame,
// after the renderer preparation and after the update managers.
class PlayerFrameObserver
{
public:
    virtual ~PlayerFrameObserver() {}
    virtual void Notify() = 0;
};

// The frame-wide state of the loop.
struct PlayerLoopState
{
    // Set while a frame runs; guards against re-entry.
    bool inPlayerLoop;
    // The rendering argument of the current frame.
    bool performRendering;
    PlayerFrameObserver* frameObserver;
    // The world-is-playing flag sampled at frame start; every test in the
    // frame reads this sample.
    bool worldPlaying;
    // A rendered frame waits to be presented.
    bool framePendingPresent;
    // Set after the first end-of-frame present decision.
    bool presentedOnce;
    // The input manager's input-focus flag sampled after the fixed steps.
    bool inputFocusBefore;
};

PlayerLoopState& GetPlayerLoopState();

// Runs one frame. The first argument is ignored; performRendering selects
// whether the frame renders and presents. The shell passes true and no
// observer.
void PlayerLoop(bool unused, bool performRendering, PlayerFrameObserver* observer);

// The steps of the frame that others call as well.
void PlayerRenderFrame(bool presentNow);
void PlayerRenderGUIForDisplay(int32_t displayIndex);
void PlayerPresentFrame();
void PlayerPresentAfterFrame(bool presentAtFrameEnd);
void PlayerRunEndOfFrameCalls(bool runEndOfFrameHook);
void PlayerReleaseFrameResources();
// The particle module finishes its update, then the rendering services
// prepare the renderers; also run after a scene load.
void PlayerPrepareRenderers();

// The canvas and immediate-mode GUI slots, for camera rendering and
// screenshot capture.
void PlayerCallHooks39And40();
void PlayerCallHooks41And42();
void PlayerCallHook43(int32_t displayIndex);
void PlayerCallHook44(int32_t displayIndex);
