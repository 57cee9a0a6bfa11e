/*
 * Keeps one shared pointer per engine module interface, through which callers reach the module. A
 * setter stores a new pointer and hands back the old one, so a caller can put it back later; the
 * matching getter returns what was stored last. The getters at the end have no pointer behind them
 * and return null on every call.
 */
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
// Null until the matching setter runs. Nothing here deletes the objects these point to.
IAnimation* s_Animation = nullptr;
IEnlighten* s_Enlighten = nullptr;
IIMGUI* s_IMGUI = nullptr;
IPhysics2D* s_Physics2D = nullptr;
TextRendering::ITextRendering* s_TextRendering = nullptr;
IRaycast* s_Raycast = nullptr;
IAudio* s_Audio = nullptr;
IParticleSystem* s_ParticleSystem = nullptr;
}

IAnimation* GetIAnimation()
{
    return s_Animation;
}

IAnimation* SetIAnimation(IAnimation* value)
{
    // Read before the overwrite, or the old pointer would be lost: with A stored, setting B
    // returns A.
    IAnimation* previous = s_Animation;
    s_Animation = value;
    return previous;
}

IEnlighten* GetIEnlighten()
{
    return s_Enlighten;
}

IEnlighten* SetIEnlighten(IEnlighten* value)
{
    IEnlighten* previous = s_Enlighten;
    s_Enlighten = value;
    return previous;
}

IIMGUI* GetIIMGUI()
{
    return s_IMGUI;
}

IIMGUI* SetIIMGUI(IIMGUI* value)
{
    IIMGUI* previous = s_IMGUI;
    s_IMGUI = value;
    return previous;
}

IPhysics2D* GetIPhysics2D()
{
    return s_Physics2D;
}

IPhysics2D* SetIPhysics2D(IPhysics2D* value)
{
    IPhysics2D* previous = s_Physics2D;
    s_Physics2D = value;
    return previous;
}

TextRendering::ITextRendering* GetITextRendering()
{
    return s_TextRendering;
}

TextRendering::ITextRendering* SetITextRendering(TextRendering::ITextRendering* value)
{
    TextRendering::ITextRendering* previous = s_TextRendering;
    s_TextRendering = value;
    return previous;
}

IRaycast* GetIRaycast()
{
    return s_Raycast;
}

IRaycast* SetIRaycast(IRaycast* value)
{
    IRaycast* previous = s_Raycast;
    s_Raycast = value;
    return previous;
}

IAudio* GetIAudio()
{
    return s_Audio;
}

// Null is stored like any other value and empties the slot.
IAudio* SetIAudio(IAudio* value)
{
    IAudio* previous = s_Audio;
    s_Audio = value;
    return previous;
}

IParticleSystem* GetIParticleSystem()
{
    return s_ParticleSystem;
}

IParticleSystem* SetIParticleSystem(IParticleSystem* value)
{
    IParticleSystem* previous = s_ParticleSystem;
    s_ParticleSystem = value;
    return previous;
}

// No setter feeds this getter or those below, so callers must expect null.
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
