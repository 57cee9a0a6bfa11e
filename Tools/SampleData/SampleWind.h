// The sample scene's wind: "Drift", a particle system far to the right of
// every camera's view whose particles, born still at the emitter, feel a
// light upward force, the scene's wind zones through the external forces
// module, a speed limit and half the emitter's motion; and "Wind", a
// spherical wind zone beside it that pulls them toward its centre. The
// sample script reads the drift through its renderer's bounds.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

class ParticleSystem;
class WindZone;

extern const Vector3f kSampleDriftPosition;  // (40, 0, 0)
extern const Vector3f kSampleWindPosition;   // (43, 0, 0)

// The drift's settings on a reset particle system (world simulation, seed 0,
// a burst of five at the start of every 2 s loop).
void SetUpSampleDrift(ParticleSystem& system);
// The zone's settings on a reset wind zone: spherical, radius 10, main
// strength 20, no pulsing.
void SetUpSampleWind(WindZone& zone);
