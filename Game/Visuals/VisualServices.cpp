/*
 * Gathers the visuals' functions into one table of function pointers, built on first request and
 * handed by address to the game core, which can then reach fades, camera fitting and effects
 * through it.
 */
#include "Game/Visuals/VisualServices.h"

#include "Game/Core/GameServices.h"
#include "Game/Visuals/CameraFitting.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/ParticleEffectManager.h"
#include "Game/Visuals/SpriteFaders.h"
#include "Game/Visuals/SpriteHints.h"

namespace
{
// Adapts plain types to FadeUtil's managed ones. The downcast is unchecked, so the caller must
// pass a sprite renderer.
ManagedObject* VisualFadeSprite(ManagedObject* spriteRenderer, bool fadeIn, float seconds)
{
    return reinterpret_cast<ManagedObject*>(FadeUtil::FadeSprite(
        static_cast<QuarnEngine::SpriteRenderer*>(spriteRenderer), Bool::From(fadeIn), seconds));
}

GameVisualServices MakeVisualTable()
{
    GameVisualServices table{};
    table.fadeSprite = &VisualFadeSprite;
    table.fitOrthoSize = &OrthoSizeFitter::FitCamera;
    table.fadeStarterShowNow = &FadeStarterShowNow;
    table.fadeStarterFade = &FadeStarterFade;
    table.fadeTriggerShowNow = &FadeTriggerShowNow;
    table.fadeTriggerFade = &FadeTriggerFade;
    table.spriteFlickerDimAll = &FlickerDimAllEntry;
    table.spriteFlickerLightUp = &FlickerLightUpEntry;
    table.effectManager = &EffectManagerEntry;
    table.setEffectsVisible = &EffectsVisibleEntry;
    table.playAllEffects = &EffectsPlayAllEntry;
    table.setEffectsWide = &EffectsWideEntry;
    table.setEffectsOffset = &EffectsOffsetEntry;
    return table;
}
}  // namespace

const GameVisualServices& GameVisualServiceTable()
{
    // Built once, on the first call; its static lifetime keeps the address given to
    // SetGameVisualServices valid after the installer returns.
    static const GameVisualServices table = MakeVisualTable();
    return table;
}

void InstallGameVisualServices()
{
    SetGameVisualServices(&GameVisualServiceTable());
}
