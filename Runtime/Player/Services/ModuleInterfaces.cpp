/*
 * Holds one global pointer per optional module, plus a skinning callback and the last computed
 * colour space. A module publishes itself through a setter, and callers read the slot back through
 * the matching getter, which answers null until then. Getters for hooks that have no slot return
 * null outright.
 */
#include "Runtime/Player/Services/ModuleInterfaces.h"

#include "Runtime/Player/Services/AnimationModuleInterface.h"
#include "Runtime/Player/Services/PlayerSettings.h"

#include <utility>

namespace
{
// Constant initialisation makes the slots null before any static constructor runs, so a getter
// called that early still answers null.
IAnimation* s_Animation = nullptr;
IEnlighten* s_Enlighten = nullptr;
IIMGUI* s_IMGUI = nullptr;
IPhysics2D* s_Physics2D = nullptr;
TextRendering::ITextRendering* s_TextRendering = nullptr;
IRaycast* s_Raycast = nullptr;
IAudio* s_Audio = nullptr;
IParticleSystem* s_ParticleSystem = nullptr;
SkinningPoseCallback s_SkinningPoseCallback = nullptr;
}

IAnimation* GetIAnimation()
{
    return s_Animation;
}

// Swaps the pointer and deletes nothing: the slot doesn't own the object. Passing the returned
// value back in restores the earlier registration.
IAnimation* SetIAnimation(IAnimation* value)
{
    return std::exchange(s_Animation, value);
}

SkinningPoseCallback SetSkinningPoseCallback(SkinningPoseCallback callback)
{
    return std::exchange(s_SkinningPoseCallback, callback);
}

SkinningPoseCallback GetSkinningPoseCallback()
{
    return s_SkinningPoseCallback;
}

IEnlighten* GetIEnlighten()
{
    return s_Enlighten;
}

IEnlighten* SetIEnlighten(IEnlighten* value)
{
    return std::exchange(s_Enlighten, value);
}

IIMGUI* GetIIMGUI()
{
    return s_IMGUI;
}

IIMGUI* SetIIMGUI(IIMGUI* value)
{
    return std::exchange(s_IMGUI, value);
}

IPhysics2D* GetIPhysics2D()
{
    return s_Physics2D;
}

IPhysics2D* SetIPhysics2D(IPhysics2D* value)
{
    return std::exchange(s_Physics2D, value);
}

TextRendering::ITextRendering* GetITextRendering()
{
    return s_TextRendering;
}

TextRendering::ITextRendering* SetITextRendering(TextRendering::ITextRendering* value)
{
    return std::exchange(s_TextRendering, value);
}

IRaycast* GetIRaycast()
{
    return s_Raycast;
}

IRaycast* SetIRaycast(IRaycast* value)
{
    return std::exchange(s_Raycast, value);
}

IAudio* GetIAudio()
{
    return s_Audio;
}

IAudio* SetIAudio(IAudio* value)
{
    return std::exchange(s_Audio, value);
}

IParticleSystem* GetIParticleSystem()
{
    return s_ParticleSystem;
}

IParticleSystem* SetIParticleSystem(IParticleSystem* value)
{
    return std::exchange(s_ParticleSystem, value);
}

ITerrainModule* GetTerrainModuleInterface()
{
    return nullptr;
}

ICullingModule* GetCullingModuleInterface()
{
    return nullptr;
}

IVRModule* GetVRModuleInterface()
{
    return nullptr;
}

IFramePacing* GetFramePacingInterface()
{
    return nullptr;
}

IAudioPause* GetAudioPauseInterface()
{
    return nullptr;
}

IAssetGarbageCollection* GetAssetGCInterface()
{
    return nullptr;
}

namespace
{
int32_t s_ActiveColorSpace = -1;
}

int32_t GetActiveColorSpace()
{
    const PlayerSettings* settings = TryGetPlayerSettings();
    // Returns before the store, so if 1 was computed earlier, this call answers -1 while
    // GetCachedColorSpace still answers 1.
    if (settings == nullptr)
        return -1;
    s_ActiveColorSpace = settings->GetDesiredColorSpace();
    return s_ActiveColorSpace;
}

// May lag behind the player settings, since only GetActiveColorSpace refreshes the value.
int32_t GetCachedColorSpace()
{
    return s_ActiveColorSpace;
}
