#pragma once

// Engine lights as the GI kit receives them, and the light falloff the engine
// gives the kit.

#include <cstdint>

#include "Kits/GI/EnlightenUpdateManager.h"
#include "Runtime/Core/Utilities/Hash128.h"

class Light;

// A light the GI runtime sent: its hash (the kit's GUID for it) and its
// instance ID.
struct GILightRecord
{
    Hash128 hash;
    int32_t instanceID = 0;
};

// Gamma to linear for one channel: at most 0.04045 gives v / 12.92, below 1
// ((v + 0.055) / 1.055)^2.4, exactly 1 stays 1, above 1 v^2.2.
float GIGammaToLinear(float value);

// The kit's falloff table with entries 0 and 1 at 0 and entries 2 to 14 the
// engine's LightAttenuation at the kit's sample distances squared.
void FillLightFalloffTable(Enlighten::LightFalloffTable& table);

// The kit's record of a light: false (nothing made) for an area light or a
// bounce intensity of 0. Colour = intensity x channel x bounce intensity,
// gamma to linear; alpha not converted. A spot's inner angle is
// 2 atan(0.71875 tan(outer / 2)).
bool MakeGILightRecord(const GILightRecord& record, const Light& light, const Enlighten::LightFalloffTable* falloff,
                       Enlighten::LightRecord& out);

// Sends the light's command to the manager (queued when its worker runs on a
// thread, at once otherwise); false when nothing is sent.
bool UpdateGILight(const GILightRecord& record, const Light& light, Enlighten::BaseUpdateManager* manager,
                   const Enlighten::LightFalloffTable* falloff);
