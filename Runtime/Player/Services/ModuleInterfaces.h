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

// The audio module as the rest of the engine reaches it: 21 operations in
// this slot order. The player loop calls 1-5, scene loading 6; 4-8 walk the
// module's media players (none in this engine). Operations on objects a
// module has not built answer null.
class AudioClip;
class AudioCustomFilter;
class MonoBehaviour;
class WWW;
namespace FMOD
{
class DSP;
}

class IAudio
{
public:
    virtual ~IAudio() {}

    // 0: the pause a source may ignore; 1: the pause every source obeys
    // (the player's pause). A repeated value changes nothing.
    virtual void SetListenerPause(bool paused) = 0;
    virtual void SetSystemPause(bool paused) = 0;
    // 2: once per fixed step, first in the fixed-step group.
    virtual void FixedUpdate() = 0;
    // 3: once per frame, after the late-update scripts.
    virtual void Update() = 0;
    // 4: first step of the player's shut-down.
    virtual void QuitMediaPlayers() = 0;
    // 5: once per frame before rendering, while the graphics device is valid.
    virtual void UpdateMediaPlayers() = 0;
    // 6: once per loaded scene, before the previous scenes are destroyed.
    virtual void SceneLoadMediaPlayers() = 0;
    // 7, 8: no caller.
    virtual void PauseMediaPlayers() = 0;
    virtual void ResumeMediaPlayers() = 0;
    // 9: a clip fed by a download, or null.
    virtual AudioClip* CreateAudioClipFromWWW(WWW& download, bool stream, bool compressed, int32_t audioType) = 0;
    // 10: whether a path or URL names a file type this platform plays.
    virtual bool IsSupportedAudioFile(const char* path) = 0;
    // 11-15: the script audio filters of script components.
    virtual FMOD::DSP* GetOrCreateFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateCustomFilter(MonoBehaviour& behaviour) = 0;
    virtual void DestroyCustomFilter(AudioCustomFilter* filter) = 0;
    virtual FMOD::DSP* GetFilterDSP(AudioCustomFilter* filter) = 0;
    // The kit's result code, returned unlogged.
    virtual int32_t SetDSPBypass(FMOD::DSP* dsp, bool bypass) = 0;
    // 16: applies the audio settings (starting audio when needed).
    virtual void ApplyAudioSettings(int32_t mode) = 0;
    // 17-20: output devices by their 16-byte identifier (null or all zero:
    // the default device), and whether audio is off.
    virtual bool SetOutputDevice(const void* deviceGuid) = 0;
    virtual void SetPreferredOutputDevice(const void* deviceGuid) = 0;
    virtual int32_t GetOutputDeviceCount() = 0;
    virtual bool IsAudioDisabled() = 0;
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
