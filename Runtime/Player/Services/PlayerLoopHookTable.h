// PlayerLoopHookTable: the 49 slots through which engine modules that are
// not part of the core (3D and 2D physics, the director, the UI canvas, the
// immediate-mode GUI, particles, wind zones, text rendering, global
// illumination, web requests, cloud services) take part in the player loop.
// A module fills its slots once, from its start-up routine, before the first
// frame; the loop calls each slot at one fixed point of the frame and skips
// a slot that holds nothing. Nothing clears a slot in the player.
//
// Every slot holds a function without arguments, except slots 43 and 44,
// which take the display index. Slot 29 is kept empty: it is never written
// and never called.
//
// When the loop calls each slot (W: only while the world is playing; P: only
// when the frame renders):
//   1, 0, 2, 3, 4, 5   frame start, in that order, after the time update
//   48                 with the frame-resource release
//   6                  after the background-load integration
//   31                 after the input axis merge
//   7                  before the fixed steps, only when |time scale| <= 1e-6
//   8                  before the fixed steps
//   9                  each fixed step, first (W)
//   10                 the first fixed step of the frame only, after 9 (W)
//   11-16              each fixed step, after the fixed-update scripts (W)
//   17, 18             after the fixed-step loop (W)
//   19                 after the input-focus sample
//   20, 21             after the mouse-event scripts, before the update scripts
//   22                 after the update scripts
//   23                 after the delayed calls that follow the update scripts
//   24, 25, 26         then (W); 27 after the legacy network managers (W)
//   28                 before the late-update scripts
//   45, 32             after the late-update scripts
//   30, 39, 40         after the delayed calls that follow them
//   33                 after the audio update; 34 then (P, device valid)
//   35                 then; 36 after the renderer preparation
//   37                 after the audio after-update pass (P, device valid)
//   38                 then; 41, 42 after the main-thread job step
//   43, 44             render step, per display (P, not in batch mode)
//   46                 end of frame, after the end-of-frame delayed calls (P)
//   47                 after the intermediate-renderer release
//
// The global frame counter, which the loop advances at the end of every
// frame, lives here too: modules that drop what they have not used for a
// number of frames read it.
//
// Main thread only.
#pragma once

#include <cstdint>

enum PlayerLoopHookSlot : int32_t
{
    kHookCloudWebServicesCleanup = 3,
    kHookWebRequestCleanup = 5,
    kHookCanvasFirstPass = 6,
    kHookPhysicsTimeScaleZero = 7,
    kHookDirectorPrepareFrame = 8,
    kHookDirectorFixedPrepare = 9,
    kHookPhysicsSyncTransforms = 10,
    kHookDirectorPhase0 = 11,
    kHookPhysicsSimulate = 14,
    kHookPhysics2DStep = 15,
    kHookDirectorPhase1 = 16,
    kHookPhysicsMoveTransforms = 17,
    kHookPhysics2DInterpolate = 18,
    kHookIMGUIInput = 19,
    kHookWindZonesUpdate = 21,
    kHookDirectorPhase2 = 22,
    kHookDirectorPhase3 = 24,
    kHookDirectorPhase4 = 26,
    kHookParticlesBegin = 28,
    kHookUnused = 29,
    kHookCanvasSecondPass = 30,
    kHookDirectorPhase5 = 32,
    kHookClothUpdate = 34,
    kHookParticlesFinish = 35,
    kHookGlobalIlluminationUpdate = 36,
    kHookDirectorPhase6 = 37,
    kHookCanvasRenderMode1Pass = 39,
    kHookCanvasRebuild = 40,
    kHookCanvasRenderMode2Draw = 41,
    kHookCanvasRenderMode1Draw = 42,
    kHookCanvasOverlayDraw = 43,
    kHookIMGUIDraw = 44,
    kHookTextGeneratorsCleanup = 48,
    kPlayerLoopHookCount = 49,
};

typedef void (*PlayerLoopHook)();
typedef void (*PlayerLoopDisplayHook)(int32_t displayIndex);

class PlayerLoopHookTable
{
public:
    constexpr PlayerLoopHookTable() : m_Hooks(), m_CanvasOverlayDraw(nullptr), m_IMGUIDraw(nullptr) {}

    // Fills a slot (null empties it). Refused with an error for a slot out
    // of range, for slot 29 and, for the plain form, for the display slots
    // 43 and 44 (and the other way round).
    bool SetHook(int32_t slot, PlayerLoopHook hook);
    bool SetDisplayHook(int32_t slot, PlayerLoopDisplayHook hook);

    // False for slots that hold nothing (and for slots out of range).
    bool IsSet(int32_t slot) const;

    // Calls the slot when it holds a function.
    void Call(int32_t slot) const
    {
        if (static_cast<uint32_t>(slot) < kPlayerLoopHookCount && m_Hooks[slot] != nullptr)
            m_Hooks[slot]();
    }
    void CallWithDisplay(int32_t slot, int32_t displayIndex) const
    {
        if (slot == kHookCanvasOverlayDraw && m_CanvasOverlayDraw != nullptr)
            m_CanvasOverlayDraw(displayIndex);
        else if (slot == kHookIMGUIDraw && m_IMGUIDraw != nullptr)
            m_IMGUIDraw(displayIndex);
    }

private:
    PlayerLoopHook m_Hooks[kPlayerLoopHookCount];
    PlayerLoopDisplayHook m_CanvasOverlayDraw;
    PlayerLoopDisplayHook m_IMGUIDraw;
};

// The player's table; every slot empty at process start.
PlayerLoopHookTable& GetPlayerLoopHookTable();

// The global frame counter: 0 at process start, advanced once at the end of
// every player-loop frame.
uint32_t GetPlayerLoopFrameIndex();
uint32_t AdvancePlayerLoopFrameIndex();
