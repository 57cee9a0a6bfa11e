#pragma once

// The material and environment inputs the GI runtime computes itself: a
// renderer's dynamic emission colour and the six-face environment cube the
// kit lights every system and probe set with. Main thread.

#include <cstdint>

#include "Runtime/Core/Math/Color.h"

struct EnlightenRendererInformation;
struct RadiosityData;

// Linear to sRGB: at most 0 gives 0, at most 0.0031308 12.92 c, below 1
// 1.055 c^(1/2.4) - 0.055, 1 stays 1, above 1 c^0.45454547.
float GILinearToSRGB(float c);

// The emission image's texels hold RGBM with this maximum.
const float kGIEmissionMaximum = 97.0f;

// Sets the emission of the renderer's part of its system (its rectangle of
// the system's emission image, from its scale and offset in the system) to
// the colour (sRGB, red, green and blue made linear by GIGammaToLinear) and rebuilds the
// system's emissive buffer from the image. False without the system's
// emission image, material workspace, emissive buffer or material data.
bool SetSystemEmissionColor(const EnlightenRendererInformation& renderer, RadiosityData* data, const ColorRGBAf& color);

// Image formats CopyFaceToEnvironment takes: 8-bit ARGB and 32-bit float
// ARGB (alpha first).
enum
{
    kGIFaceImageARGB32 = 5,
    kGIFaceImageARGBFloat = 6,
};

// Face `face` (+X, -X, +Y, -Y, +Z, -Z) of the environment: texel (x, y) of
// the r x r image goes to texel y r + x of the face, made linear with the
// intensity k; alpha 1. Other formats are ignored.
void CopyFaceToEnvironment(float* environment, float intensity, const void* image, int format, int resolution, int face);

// Renders the environment the render settings describe into the buffer
// (6 faces of r x r float RGBA texels): trilight as its three colours, a
// flat or custom ambient (or a skybox mode without a skybox material) as the
// linear sky colour everywhere. A skybox material needs the skybox capture,
// which this engine does not do: false, as for a null buffer or no render
// settings.
bool RenderEnvironmentCube(int resolution, float* buffer);
