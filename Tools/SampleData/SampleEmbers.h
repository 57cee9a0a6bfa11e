// The sample scene's embers: "Embers", a prewarmed looping particle system
// far to the left of every camera's view that simulates in its own space
// with velocity and force curves: it can be reconstructed in closed form, so
// it starts with a full cycle's particles (rebuilt from its emissions rather
// than stepped), its bounds are computed from its settings, and it leaves the
// update whenever no camera sees it. The sample script reads its bounds.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

class ParticleSystem;

extern const Vector3f kSampleEmbersPosition;  // (-40, 0, 0)
// How far the embers rise along their emitter's z axis at most: lifetime 1.5
// s times start speed 2.
extern const float kSampleEmbersTravel;

// The embers' settings on a reset particle system (local simulation, seed 0,
// prewarm, 30 a second over a 2 s loop, a cone, a sideways velocity ramp and
// a light force).
void SetUpSampleEmbers(ParticleSystem& system);
