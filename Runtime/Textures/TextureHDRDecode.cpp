/*
 * Chooses a texture's decode vector by a switch on its usage kind, once with fixed values and once
 * with an intensity worked into the first component. Neither function keeps state, and unknown
 * kinds fall to a neutral scale of 1.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/TextureHDRDecode.h"

#include <cmath>

namespace
{
// 2^2.2 and 5^2.2 in single precision.
const float kTwoPow22 = 4.5947938f;
const float kFivePow22 = 34.493244f;
}  // namespace

Vector4f GetTextureHDRDecodeValues(int usageKind, bool linear)
{
    switch (usageKind)
    {
        case 1:
        case 7: return linear ? Vector4f(kTwoPow22, 0.01f, 0.0f, 0.0f) : Vector4f(2.0f, 0.01f, 0.0f, 0.0f);
        case 2:
        case 5: return linear ? Vector4f(kFivePow22, 2.2f, 0.0f, 0.0f) : Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
        case 4: return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
        default: return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}

Vector4f GetTextureHDRDecodeValuesScaled(int usageKind, bool linear, float intensity)
{
    switch (usageKind)
    {
        case 0:
            return Vector4f(linear ? GammaToLinearSpace(intensity) : intensity, 0.01f, 0.0f, 0.0f);
        case 1:
        case 7:
        {
            // The intensity is multiplied in before the conversion, so the curve acts on the
            // product: 1.5 gives L(3), which is 3^2.2.
            const float scaled = 2.0f * intensity;
            return Vector4f(linear ? GammaToLinearSpace(scaled) : scaled, 0.01f, 0.0f, 0.0f);
        }
        case 2:
        case 5:
            // Here the curve acts on the intensity alone and 5^2.2 stays a constant factor: 0.5
            // gives 34.493244 x 0.21404, about 7.38.
            return linear ? Vector4f(kFivePow22 * GammaToLinearSpace(intensity), 2.2f, 0.0f, 0.0f)
                          : Vector4f(5.0f * intensity, 1.0f, 0.0f, 0.0f);
        case 4: return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
        default: return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}
