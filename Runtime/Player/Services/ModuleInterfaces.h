// The registry through which the engine reaches its optional modules
// (animation, immediate-mode GUI, 2D and 3D physics, text rendering, audio,
// particles, global illumination). Each module publishes its interface object
// when it starts and clears it when it stops; every caller fetches it through
// the getter and tests for null, so the engine runs with any module missing.
//
// No locking: modules set and clear their slot on the main thread during
// engine start-up and shut-down, before and after anything reads it.
//
// The 3D physics slot predates this registry and lives with the collision
// shapes that first needed it (Runtime/Core/Geometry/PhysicsModuleInterface.h);
// GetIPhysics/SetIPhysics are declared there and re-exported here.
#pragma once

#include <cstdint>

#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"

// Modules whose operations join their interfaces together with the modules;
// the registry only stores them.
class IAnimation;
class IEnlighten;
class IIMGUI;
class IPhysics2D;
class IRaycast;
namespace TextRendering
{
class ITextRendering;
}

// Interfaces of hooks that no module of this engine registers; their getters
// always answer null.
class ITerrainModule;
class ICullingModule;
class IVRModule;
class IFramePacing;
class IAudioPause;
class IAssetGarbageCollection;

// The audio module as the rest of the engine reaches it. Declared here are
// the operations the engine core and the player call, in this order; the
// module's further operations join this interface together with the module.
class IAudio
{
public:
    virtual ~IAudio() {}

    // Scene loading: runs the per-scene-load operation of every audio source
    // the module has registered, before the previous scenes are destroyed.
    virtual void OnSceneLoadForAllSources() = 0;
    // True pauses all audio, false resumes it.
    virtual void SetPaused(bool paused) = 0;
    // Once per fixed step of the player loop.
    virtual void FixedUpdate() = 0;
    // Once per frame, after the late-update scripts.
    virtual void Update() = 0;
    // When the player quits.
    virtual void Quit() = 0;
    // Once per rendered frame while the graphics device is valid.
    virtual void AfterUpdate() = 0;
};

// The particle module as the rest of the engine reaches it.
class IParticleSystem
{
public:
    virtual ~IParticleSystem() {}

    // Finishes the particle update the module began in its player-loop hook;
    // the renderer preparation calls it before renderers are culled.
    virtual void FinishUpdate() = 0;
};

// Each setter stores the module's interface (null clears it) and returns the
// previous one.
IAnimation* GetIAnimation();
IAnimation* SetIAnimation(IAnimation* value);
IEnlighten* GetIEnlighten();
IEnlighten* SetIEnlighten(IEnlighten* value);
IIMGUI* GetIIMGUI();
IIMGUI* SetIIMGUI(IIMGUI* value);
IPhysics2D* GetIPhysics2D();
IPhysics2D* SetIPhysics2D(IPhysics2D* value);
TextRendering::ITextRendering* GetITextRendering();
TextRendering::ITextRendering* SetITextRendering(TextRendering::ITextRendering* value);
IRaycast* GetIRaycast();
IRaycast* SetIRaycast(IRaycast* value);
IAudio* GetIAudio();
IAudio* SetIAudio(IAudio* value);
IParticleSystem* GetIParticleSystem();
IParticleSystem* SetIParticleSystem(IParticleSystem* value);

// Never registered: always null.
ITerrainModule* GetTerrainModuleInterface();
ICullingModule* GetCullingModuleInterface();
IVRModule* GetVRModuleInterface();
IFramePacing* GetFramePacingInterface();
IAudioPause* GetAudioPauseInterface();
IAssetGarbageCollection* GetAssetGCInterface();

// The active colour space (0 gamma, 1 linear): the player settings' desired
// colour space, computed and stored by GetActiveColorSpace; -1 while the
// player settings are not loaded, in which case the stored value is left as
// it was. GetCachedColorSpace returns the stored value without computing it
// (-1 until the first computation).
int32_t GetActiveColorSpace();
int32_t GetCachedColorSpace();
