#pragma once

// The four-value "_HDR" decode vector shaders receive for a texture, from its
// usage kind (the texture's m_LightmapFormat) and whether its colour is
// converted to linear space (the active colour space is linear and the
// texture's colour-space setting asks for conversion). Stateless.
//
//   usage kind   not linear            linear
//   1, 7         (2, 0.01, 0, 0)       (2^2.2, 0.01, 0, 0)
//   2, 5         (5, 1, 0, 0)          (5^2.2, 2.2, 0, 0)
//   4            (2, 0.01, -1, 0)      (2, 0.01, -1, 0)
//   others       (1, 0.01, 0, 0)       (1, 0.01, 0, 0)

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"

Vector4f GetTextureHDRDecodeValues(int usageKind, bool linear);
// The same scaled by an intensity s: kind 0 (s), kinds 1 and 7 (2s), kinds 2
// and 5 (5s, or 5^2.2 x L(s) when linear); kind 4 and the others unscaled.
Vector4f GetTextureHDRDecodeValuesScaled(int usageKind, bool linear, float intensity);

