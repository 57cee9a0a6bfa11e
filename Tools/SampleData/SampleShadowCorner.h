// SampleShadowCorner: the rendering corner's shadowed spot light, made in
// memory.
//   - the project's receiving shader ("Sample/ShadowReceiver"): a ForwardBase
//     pass of its colour's fifth, and a ForwardAdd pass adding the pixel
//     light's colour where the light's shadow map (quarn_WorldToShadow0,
//     _ShadowMapTexture) sees the fragment, nothing where a caster lies in
//     front of it; the material "CornerReceiver" (white);
// and in the scene, about the corner's centre:
//   - "CornerShadowScreen": the lit scene's quad with the receiving material,
//     0.8 units, at kShadowScreenOffset, facing the camera;
//   - "CornerShadowCaster": the lit scene's cube with its diffuse material
//     (which casts shadows), 0.2 units, kShadowCasterGap in front of the
//     screen's centre;
//   - under the corner's holder (stored inactive, switched on by the
//     "-sample-render" run) "CornerSpotLight": a white spot light with hard
//     shadows, 3 units in front of the screen and kShadowSpotShift to its
//     left, aimed at the screen's centre (range 10, 40 degrees).
// The cube's shadow falls on the screen to the right of the cube.
// The sun's shadow, through the camera's screen-space mask:
//   - the project's shader "Sample/SunReceiver": a ForwardBase pass of its
//     colour times 0.4 + 0.6 x the main light's colour, with a
//     SHADOWS_SCREEN variant that multiplies the light by the mask's shadow
//     term at the fragment's screen position, and a caster pass (its depth,
//     for the camera's depth texture); the material "CornerSunReceiver"
//     (kSunReceiverColour);
//   - "CornerSunScreen": the lit quad with that material, 0.9 x 0.26 units,
//     at kSunScreenOffset, turned 45 degrees about y to face both the camera
//     and the sun (which shines along +x), casting no shadow itself;
//   - "CornerSunCaster": the lit cube (0.2 units) kSunCasterShift to the
//     screen's left: its shadow falls on the screen's centre.
// In the "-sample-render" view they take the band of rows 115 to 127 and
// columns 30 to 62 (below the skinned strip, left of the second strip).
// Creation needs the engine's classes registered; no device is needed.
// Main thread.
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

class Material;
class Mesh;
class Shader;
struct RenderCorner;

extern const char* const kSampleShadowReceiverShaderName;  // "Sample/ShadowReceiver"
const Vector3f kShadowScreenOffset(-0.1f, 1.0f, 1.0f);
const float kShadowCasterGap = 1.0f;
const float kShadowSpotShift = 0.3f;
extern const char* const kSampleSunReceiverShaderName;  // "Sample/SunReceiver"
const Vector3f kSunScreenOffset(-0.36f, -1.35f, 0.0f);
const float kSunCasterShift = 0.6f;
const ColorRGBAf kSunReceiverColour(0.4f, 0.8f, 1.0f, 1.0f);

struct ShadowCornerAssets
{
    ShaderAssetDesc receiverShaderAsset;
    Shader* receiverShader = nullptr;
    Material* receiver = nullptr;
    ShaderAssetDesc sunReceiverShaderAsset;
    Shader* sunReceiverShader = nullptr;
    Material* sunReceiver = nullptr;
};

struct GlslShaderSource;
// The receiving shader's source (its two passes) and its asset.
GlslShaderSource SampleShadowReceiverSource();
ShaderAssetDesc MakeSampleShadowReceiverShaderAsset();
// The sun's receiving shader's source and asset.
GlslShaderSource SampleSunReceiverSource();
ShaderAssetDesc MakeSampleSunReceiverShaderAsset();
// False (with an error logged, nothing kept) when an asset cannot be made.
bool CreateShadowCornerAssets(ShadowCornerAssets& out);
// Adds the screen, the caster (the cube mesh with the lit material) and the
// spot light to the corner, and the sun's screen and caster.
bool CreateShadowCorner(const ShadowCornerAssets& assets, Mesh* quad, Mesh* cube, Material* lit, RenderCorner& corner);
// The objects go with the corner; this deletes the assets.
void DestroyShadowCornerAssets(ShadowCornerAssets& assets);
