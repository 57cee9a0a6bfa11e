#pragma once

// The material and environment inputs the GI runtime computes itself: a
// renderer's dynamic emission colour and the six-face environment cube the
// kit lights every system and probe set with. Main thread.

#include <cstdint>

#include "Runtime/Core/Math/Color.h"

class Material;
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

// The sky drawing the environment capture needs; it sits in the render
// loops above the GI layer, and the player installs it. Each draw uses the
// device's current matrices and answers whether anything was drawn.
struct GISkyDrawing
{
    // True when the material's active subshader has the six passes that
    // draw the sky cube face by face.
    bool (*drawsFaces)(const Material& material);
    // The neutral sky lighting: the scene's sun as the main light's
    // direction, its colour black.
    void (*setupLighting)();
    // Face `pass` of the sky cube with that pass.
    bool (*drawFace)(Material& material, int pass);
    // The sky sphere with the material's eligible passes.
    bool (*drawSphere)(Material& material);
};
void SetGISkyDrawing(const GISkyDrawing* drawing);
const GISkyDrawing* GetGISkyDrawing();

// The six faces' views (rows of the rotation: right, up, back; the camera
// at the origin looks along -back) and the six-pass skybox's pass of each.
extern const float kGIEnvironmentFaceViews[6][3][3];
extern const int kGIEnvironmentFacePasses[6];

// Renders the environment the render settings describe into the buffer
// (6 faces of r x r float RGBA texels): a skybox material (ambient mode 0)
// captured face by face through the sky drawing into an r x r target (8-bit
// ARGB: the device reads back bytes only), each face read back, turned to
// image order and made linear with the ambient intensity; trilight as its
// three colours; a flat or custom ambient (or a skybox mode without a skybox
// material) as the linear sky colour everywhere. False for a null buffer,
// no render settings, and a skybox without the sky drawing, a graphics
// device in a valid state, a render-target format or a target.
bool RenderEnvironmentCube(int resolution, float* buffer);
