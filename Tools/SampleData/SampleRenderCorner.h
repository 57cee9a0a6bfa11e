// SampleRenderCorner: the sample scene's corner of rendering features, far
// above the first picture (no camera of the picture sees it; the
// "-sample-render" run turns the on-screen camera to it), made in memory:
//   - the project's flat shader ("Sample/Flat": _Color, unlit, both sides)
//     with the materials "CornerRed" and "CornerBlue";
//   - the project's mirror shader ("Sample/ProbeMirror"): one ForwardBase
//     pass showing the object's first reflection probe (quarn_SpecCube0,
//     level 0) in the direction of its world normal, decoded with
//     quarn_SpecCube0_HDR; the material "CornerMirror";
//   - a UV sphere mesh "Sphere" (radius 0.5, 16 stacks of 24 slices) and the
//     lit scene's quad;
// and in the scene, about kSampleRenderCornerCentre:
//   - "CornerRedWall" 2 units to the left and "CornerBlueWall" 2 units to the
//     right: 6 x 6 flat quads facing the centre;
//   - "CornerSphere" at the centre on layer kSampleRenderCornerMirrorLayer:
//     the sphere with the mirror material (reflection probes blended);
//   - "RenderCorner" at the centre, holding "CornerProbe" (stored inactive:
//     the "-sample-render" run switches it on): a real-time ReflectionProbe
//     refreshed every frame without time slicing, 32 texels, box 10, near
//     0.1, far 10, a black background, its culling mask leaving out the
//     mirror's layer (the sphere does not reflect itself).
// The on-screen camera of the "-sample-render" run sees the sphere's left
// half lean red and its right half blue.
//
// Creation needs the engine's classes registered; no device is needed.
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

class GameObject;
class Material;
class Mesh;
class Shader;

const Vector3f kSampleRenderCornerCentre(0.0f, 100.0f, 0.0f);
const uint32_t kSampleRenderCornerMirrorLayer = 9;
// What the "-sample-render" view shows: the on-screen camera at the
// centre's x and y, 10 units in front, orthographic 1.5 units above and
// below.
const float kSampleRenderCornerHalfHeight = 1.5f;

// The halo shader the graphics settings name for lights' halos: the vertex
// colour times the halo falloff texture's alpha ("_HaloFalloff"), added.
extern const char* const kSampleHaloShaderName;    // "Hidden/Internal-Halo"
// The halo light, a child of "RenderCorner" (switched on with the probe):
// a point light of range 1 on the mirror's layer, kSampleHaloOffset from the
// centre, drawing its halo (radius 0.5 at the default halo strength).
const Vector3f kSampleHaloOffset(0.9f, 0.8f, -1.0f);
extern const char* const kSampleFlatShaderName;    // "Sample/Flat"
extern const char* const kSampleMirrorShaderName;  // "Sample/ProbeMirror"

struct RenderCornerAssets
{
    ShaderAssetDesc flatShaderAsset;
    Shader* flatShader = nullptr;
    ShaderAssetDesc mirrorShaderAsset;
    Shader* mirrorShader = nullptr;
    ShaderAssetDesc haloShaderAsset;
    Shader* haloShader = nullptr;
    Material* red = nullptr;
    Material* blue = nullptr;
    Material* mirror = nullptr;
    Mesh* sphere = nullptr;
};

struct RenderCorner
{
    std::vector<GameObject*> gameObjects;  // every object, parents first
};

ShaderAssetDesc MakeSampleFlatShaderAsset();
ShaderAssetDesc MakeSampleHaloShaderAsset();
ShaderAssetDesc MakeSampleMirrorShaderAsset();

// False (with an error logged, nothing kept) when an asset cannot be made.
bool CreateRenderCornerAssets(RenderCornerAssets& out);
// The walls use the quad given (the lit scene's).
bool CreateRenderCorner(const RenderCornerAssets& assets, Mesh* quad, RenderCorner& out);
void DestroyRenderCorner(RenderCornerAssets& assets, RenderCorner& corner);
