// The visuals' part of the game core's tables (GameServices.h): installed
// by RegisterGameVisuals, so every program that registers the visuals has
// it. Entries set so far: fadeSprite (FadeUtil::FadeSprite), fitOrthoSize
// (OrthoSizeFitter::FitCamera), fadeStarterShowNow and fadeStarterFade
// (SpriteFadeStarter::SetShownInstant and FadeTo), spriteFlickerDimAll and
// spriteFlickerLightUp (SpriteFlicker::DimAll and LightUp), and the particle
// effect manager's (ParticleEffectManager::Instance, SetVisible, PlayAll,
// SetIntensity and SetPosition on the instance); the others stay null until
// their components exist.
#pragma once

// Installs the visuals' table; it stays installed for the process.
void InstallGameVisualServices();
// The visuals' table, for callers that extend a copy of it (tests).
const struct GameVisualServices& GameVisualServiceTable();
