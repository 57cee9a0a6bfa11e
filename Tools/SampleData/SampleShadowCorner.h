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
// The point light's cube shadow, on layer kPointShadowLayer (which the
// scene's sun leaves out):
//   - the project's shader "Sample/PointReceiver": a ForwardBase pass of
//     its colour's fifth, and a ForwardAdd pass adding 0.6 x its colour
//     times the pixel light's colour, with a SHADOWS_CUBE variant that adds
//     it only where the light's cube map holds no nearer caster in the
//     direction from the light; the material "CornerPointReceiver"
//     (kPointReceiverColour);
//   - "CornerPointScreen": the lit quad with that material, 0.56 x 0.28
//     units, at kPointScreenOffset, facing the camera;
//   - "CornerPointCaster": the lit cube (0.1 units) kPointCasterGap in front
//     of the screen and kPointCasterShift to the left of the screen's
//     centre;
//   - under the corner's holder (waiting for the "-sample-render" run)
//     "CornerPointLight": a white point light with hard shadows lighting
//     that layer only, kPointCasterGap in front of the cube and
//     kPointLightShift to its left (range 2, important, a 256-texel cube).
// The cube's shadow falls on the screen twice as wide as the cube, 0.25
// units to its right: in the "-sample-render" view the screen takes columns
// 81 to 104 and rows 93 to 105 (under the skinned strip's bend, above the
// second strip), the cube columns 84 to 88, its shadow columns 93 to 101.
// Creation needs the engine's classes registered; no device is needed.
// Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

class GameObject;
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
extern const char* const kSamplePointReceiverShaderName;  // "Sample/PointReceiver"
const uint32_t kPointShadowLayer = 14;
const Vector3f kPointScreenOffset(0.68f, -0.83f, 0.5f);
const float kPointCasterGap = 0.5f;
const float kPointCasterShift = 0.16f;
const float kPointLightShift = 0.25f;
const ColorRGBAf kPointReceiverColour(1.0f, 0.85f, 0.6f, 1.0f);

struct ShadowCornerAssets
{
    ShaderAssetDesc receiverShaderAsset;
    Shader* receiverShader = nullptr;
    Material* receiver = nullptr;
    ShaderAssetDesc sunReceiverShaderAsset;
    Shader* sunReceiverShader = nullptr;
    Material* sunReceiver = nullptr;
    ShaderAssetDesc pointReceiverShaderAsset;
    Shader* pointReceiverShader = nullptr;
    Material* pointReceiver = nullptr;
};

struct GlslShaderSource;
// The receiving shader's source (its two passes) and its asset.
GlslShaderSource SampleShadowReceiverSource();
ShaderAssetDesc MakeSampleShadowReceiverShaderAsset();
// The sun's receiving shader's source and asset.
GlslShaderSource SampleSunReceiverSource();
ShaderAssetDesc MakeSampleSunReceiverShaderAsset();
// The point light's receiving shader's source and asset.
GlslShaderSource SamplePointReceiverSource();
ShaderAssetDesc MakeSamplePointReceiverShaderAsset();
// False (with an error logged, nothing kept) when an asset cannot be made.
bool CreateShadowCornerAssets(ShadowCornerAssets& out);
// Adds the screen, the caster (the cube mesh with the lit material) and the
// spot light to the corner, and the sun's screen and caster.
bool CreateShadowCorner(const ShadowCornerAssets& assets, Mesh* quad, Mesh* cube, Material* lit, RenderCorner& corner);
// Adds the point light's screen, cube and light to the corner; the scene's
// sun (`sun`, with a Light) stops lighting their layer.
bool CreatePointShadowCorner(const ShadowCornerAssets& assets, Mesh* quad, Mesh* cube, Material* lit, GameObject& sun,
                             RenderCorner& corner);
// The objects go with the corner; this deletes the assets.
void DestroyShadowCornerAssets(ShadowCornerAssets& assets);
