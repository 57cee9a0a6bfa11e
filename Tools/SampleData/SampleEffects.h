// The sample's particle effects for the game's effect manager and splash
// emitter (Game/Visuals): the two ambient systems of the manager's prefab
// and the splash prefab's burst.
//
// The manager stands at the level's origin (the sample level has no size
// record), so its systems' local positions are world positions: "Motes"
// (pale cyan) and "Glints" (pale green) hang at the left end of the level,
// above its water and left of its waterfall, where the on-screen camera of
// the -sample-water run (centred on (-30, 0), 6 units above and below,
// 10.67 pixels a unit) shows them in its top rows, away from the water, the
// waterfall and the flock; the first picture never shows them. Both loop,
// prewarmed and with a fixed seed, do not play on awake (the level's entry
// plays them through the manager) and keep their particles where they are
// born: a flat box, no speed, 2 s lives, dots of the sparks' material.
//
// "Splash": one burst of 6 white-blue dots thrown up from a narrow cone,
// half a second, not looping, not playing on awake (the splash emitter
// replays its clones).
#pragma once

#include "Runtime/Core/Math/Vector3.h"

class ParticleSystem;

extern const Vector3f kSampleMotesPosition;   // (-34, 5, 0)
extern const Vector3f kSampleGlintsPosition;  // (-31, 5, 0)
// The rectangles of the -sample-water frame the two stay in: columns, then
// rows from the top (inclusive).
extern const int kSampleMotesRegion[4];   // 4, 2, 40, 18
extern const int kSampleGlintsRegion[4];  // 40, 2, 66, 18

void SetUpSampleMotes(ParticleSystem& system);
void SetUpSampleGlints(ParticleSystem& system);
void SetUpSampleSplash(ParticleSystem& system);
