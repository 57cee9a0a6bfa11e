// SampleLitScene: the sample game's lit objects, beside the first picture,
// made in memory:
//   - the project's diffuse shader ("Sample/Diffuse") with the material
//     "LitCube" in kLitCubeColor, and a unit cube mesh "Cube" (24 vertices,
//     a normal per face);
//   - the project's broken shader ("Sample/Broken", its fragment program
//     does not compile on OpenGL ES) with the material "Broken", and a unit
//     quad mesh "Quad" facing -z;
// and in the scene:
//   - "LitCube" at kLitCubePosition, turned 45 degrees about the vertical
//     axis so that the on-screen camera sees two faces: the left one faces
//     the light (its normal at 45 degrees to it), the right one faces away;
//   - "SunLight": a directional light of intensity 1 in white, pointing along +x
//     (light comes from the left), with soft shadows in a map of 1024 texels
//     (its custom resolution);
//   - "BrokenQuad" at kBrokenQuadPosition with the broken material;
//   - "SampleCrate" at kSampleCratePosition, scaled to a half-unit cube and
//     turned like "LitCube": the cube mesh with the lit material, a
//     Rigidbody and a BoxCollider; "CrateGround" at kSampleCrateGroundPosition:
//     a static BoxCollider of kSampleCrateGroundSize drawing nothing. Both
//     wait kSampleCrateOffstage units to the right of the on-screen camera's
//     view (the crate falls onto its ground and rests there, unseen); the
//     sample script brings them into the view's lower band with
//     "-sample-physics";
//   - the render settings' ambient becomes flat kSampleAmbientColor.
// The on-screen camera of the first picture shows the cube in its upper-left
// quarter and the quad in its lower-right quarter; the off-screen camera sees
// neither.
//
// Creation needs the engine's classes registered; no device is needed.
// Main thread.
#pragma once

#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

class GameObject;
class Light;
class Material;
class Mesh;
class RenderSettings;
namespace Quarn
{
class MeshRenderer;
}
using Quarn::MeshRenderer;
class Shader;

// Gamma-space colours (the sample renders in gamma space).
const ColorRGBAf kLitCubeColor(0.8f, 0.4f, 0.2f, 1.0f);
const ColorRGBAf kSampleAmbientColor(0.5f, 0.5f, 0.5f, 1.0f);
const Vector3f kLitCubePosition(-2.0f, 0.0f, 0.0f);
const Vector3f kBrokenQuadPosition(0.0f, -2.0f, 0.0f);
// Where the sample moves the crate and its ground from: their places minus
// (kSampleCrateOffstage, 0, 0) lie in the lower band of the on-screen view.
const float kSampleCrateOffstage = 42.0f;
const Vector3f kSampleCratePosition(42.25f, 1.0f, 0.0f);
const Vector3f kSampleCrateGroundPosition(42.0f, -3.25f, 0.0f);
const Vector3f kSampleCrateGroundSize(4.0f, 0.5f, 2.0f);

struct LitSceneAssets
{
    ShaderAssetDesc diffuseShaderAsset;
    Shader* diffuseShader = nullptr;
    Material* litMaterial = nullptr;
    Mesh* cube = nullptr;
    ShaderAssetDesc brokenShaderAsset;
    Shader* brokenShader = nullptr;
    Material* brokenMaterial = nullptr;
    Mesh* quad = nullptr;
};

struct LitScene
{
    std::vector<GameObject*> gameObjects;  // roots
    MeshRenderer* cube = nullptr;
    Light* sun = nullptr;
    MeshRenderer* brokenQuad = nullptr;
    GameObject* crate = nullptr;
    GameObject* crateGround = nullptr;
};

bool CreateLitSceneAssets(LitSceneAssets& out);  // false with an error logged
// Also sets the render settings' ambient (when given).
bool CreateLitScene(const LitSceneAssets& assets, RenderSettings* renderSettings, LitScene& out);
void DestroyLitScene(LitSceneAssets& assets, LitScene& scene);

// What the sample's pixels show (0-255 per channel): the cube's face towards
// the light (its colour times cos 45 degrees, plus the ambient), its face
// away from the light (the ambient alone: the ambient colour in linear
// terms, as the spherical harmonics carry it), and the error shader's
// magenta.
void LitCubeLitFaceBytes(int out[3]);
void LitCubeShadedFaceBytes(int out[3]);
