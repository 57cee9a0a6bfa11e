#pragma once

// The change hashes of the real-time GI runtime and the small services it
// shares: the ambient colours, the environment hash, the lights that take
// part in GI and their hashes, and lookups of live objects by instance ID.
// Every hash is SpookyHash128 from zero seeds, fed in the order given; the
// value 0,0 means an environment that contributes nothing. Main thread.

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Utilities/Hash128.h"

class Light;
class Object;
class RenderSettings;

// The hash format version appended to every environment hash.
const uint32_t kGIEnvironmentHashVersion = 201507210;

// The colour times the ambient intensity, red, green and blue then sRGB to
// linear (alpha only multiplied).
ColorRGBAf GetAmbientSkyColorLinear(const RenderSettings& settings);
ColorRGBAf GetAmbientEquatorColorLinear(const RenderSettings& settings);
ColorRGBAf GetAmbientGroundColorLinear(const RenderSettings& settings);
// The colour times the ambient intensity, no conversion.
ColorRGBAf GetAmbientSkyColorScaled(const RenderSettings& settings);
ColorRGBAf GetAmbientEquatorColorScaled(const RenderSettings& settings);
ColorRGBAf GetAmbientGroundColorScaled(const RenderSettings& settings);

// The environment hash of the render settings given (the current ones when
// null; 0,0 without any). `linear` is the active colour space's flag.
Hash128 HashAmbientEnvironment(const RenderSettings* settings, bool linear);
Hash128 HashAmbientEnvironment();

// Appends the enabled lights of active scene game objects whose mode (2 for
// area lights, else m_Lightmapping) has every bit in the mask; returns how
// many were appended.
size_t GatherGILights(dynamic_array<Light*>& lights, int32_t modeMask);
Hash128 HashGILight(const Light& light);

Object* FindLiveObject(InstanceID id);
Object* FindLiveMeshRenderer(InstanceID id);
Light* FindLiveLight(InstanceID id);
// No class 218 is registered in this engine: always null.
Object* FindLiveClass218Object(InstanceID id);

// int(x * 1000 + 0.5) of each value (toward zero, saturated to 32 bits), hashed.
Hash128 HashMatrixRounded(const float values[16]);
Hash128 HashVector3Rounded(const float values[3]);
