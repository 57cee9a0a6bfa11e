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
//   - the project's sky shader ("Sample/Sky": _Color, drawn on the sky
//     sphere) with the material "CornerSky", which the first scene's render
//     settings name as their skybox material (their default reflection,
//     in skybox mode with nothing baked, is made from it at run time);
//   - "CornerSkyMirror" at kSampleSkyMirrorOffset on the mirror's layer: a
//     small square of the mirror material facing the camera, in front of
//     the probe's box, so that it shows the default reflection: the sky's
//     colour.
// The on-screen camera of the "-sample-render" run sees the sphere's left
// half lean red and its right half blue.
//
// Creation needs the engine's classes registered; no device is needed.
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

class Flare;
class GameObject;
class Material;
class Texture2D;
class Mesh;
class RenderTexture;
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
// The lens-flare shader the graphics settings name for flares: the vertex
// colour times "_FlareTexture", added, over everything.
extern const char* const kSampleFlareShaderName;   // "Hidden/Internal-Flare"
// The halo light's flare "CornerFlare": three square elements of a white
// texture on the line from the light through the screen centre, mirrored
// beyond the centre (line positions 1.55, 1.75 and 1.95), of size 0.8 (3
// pixels half-size in the "-sample-render" view), tinted with
// the light colour, not faded with brightness: the first two (0.5, 0.5, 0.5),
// the last (0.25, 0.25, 1). The on-screen camera carries a FlareLayer.
const float kSampleFlareLinePositions[3] = {1.55f, 1.75f, 1.95f};
// The projector's screen: a flat grey quad "CornerScreen" (0.6 units) at
// kSampleScreenOffset from the centre, facing the camera, and above it the
// projector "CornerProjector" (waiting with the probe), orthographic over
// exactly the screen, ignoring the mirror's layer, casting "CornerChecker"
// ("Sample/Projected": its 2 x 2 checker texture, green at the lower left
// and upper right, magenta at the others, point filtered, replacing the
// colour) in the queue after the opaque geometry.
extern const char* const kSampleProjectedShaderName;  // "Sample/Projected"
const Vector3f kSampleScreenOffset(-0.9f, 0.75f, 0.0f);
extern const char* const kSampleFlatShaderName;    // "Sample/Flat"
extern const char* const kSampleSkyShaderName;     // "Sample/Sky"
const ColorRGBAf kSampleSkyColour(0.2f, 0.6f, 1.0f, 1.0f);
// 6 units in front of the corner's centre (outside the probe's box), 0.2
// units square.
const Vector3f kSampleSkyMirrorOffset(-1.3f, -0.45f, -6.0f);
const float kSampleSkyMirrorSize = 0.2f;
extern const char* const kSampleMirrorShaderName;  // "Sample/ProbeMirror"

// The deferred nook, far above the corner (outside the probe's and every
// other camera's view): "DeferredNookGround" (the lit quad turned to face
// up, 6 x 6, grey) and "DeferredNookCube" (the lit cube, blue) on
// kSampleDeferredNookLayer, lit by "DeferredNookSun" (a directional light
// from the upper right and behind, with hard shadows at the highest
// resolution level: the cube's shadow falls to its front left) and
// "DeferredNookLamp" (a warm point
// light of range 2.5 at the cube's front right), both lighting that layer
// only; "DeferredCamera" sees that layer only and renders it with deferred
// shading (path 3) into the 64 x 64 texture "DeferredView", which
// "DeferredInset", a GUI texture, shows at the screen's right edge,
// kSampleDeferredInsetSize pixels wide from kSampleDeferredInsetLeft with its
// top kSampleDeferredInsetTop pixels below the screen's (clear of the
// corner's halo, strips, flare, projector and shadow screens).
// "LegacyDeferredCamera", at the same place, renders the same layer with
// legacy deferred lighting (path 2) into the 64 x 64 "LegacyDeferredView",
// which "LegacyDeferredInset" shows as wide from kSampleLegacyDeferredInsetLeft
// with its top kSampleLegacyDeferredInsetTop pixels below the screen's
// (between the GI nook's inset and the mirror sphere, below the projector's
// screen, above the flare and the GI debug display). "DeferredNookTile" (the
// lit quad, 1.6 x 1.2, near black with a specular colour, casting no shadow)
// hangs at the back right at kSampleDeferredTileOffset from the nook's
// centre, facing the cameras, inside the box of "DeferredNookProbe", a
// real-time probe that sees nothing of the scene (culling mask 0) and so
// holds its background, kSampleDeferredProbeColour, all round: the deferred
// camera's reflections show it on the tile. Like the probe they wait
// inactive under "RenderCorner" for the "-sample-render" run.
const Vector3f kSampleDeferredNookCentre(0.0f, 130.0f, 0.0f);
const uint32_t kSampleDeferredNookLayer = 10;
const int kSampleDeferredViewSize = 64;
const float kSampleDeferredInsetSize = 18.0f;
const float kSampleDeferredInsetLeft = 108.0f;
const float kSampleDeferredInsetTop = 52.0f;
const ColorRGBAf kSampleDeferredNookBackground(0.1f, 0.1f, 0.3f, 1.0f);
const Vector3f kSampleDeferredTileOffset(2.4f, 2.0f, 2.0f);
const ColorRGBAf kSampleDeferredProbeColour(0.9f, 0.2f, 0.7f, 1.0f);
const float kSampleLegacyDeferredInsetLeft = 23.0f;
const float kSampleLegacyDeferredInsetTop = 47.0f;

struct RenderCornerAssets
{
    ShaderAssetDesc flatShaderAsset;
    Shader* flatShader = nullptr;
    ShaderAssetDesc mirrorShaderAsset;
    Shader* mirrorShader = nullptr;
    ShaderAssetDesc haloShaderAsset;
    Shader* haloShader = nullptr;
    ShaderAssetDesc flareShaderAsset;
    Shader* flareShader = nullptr;
    ShaderAssetDesc projectedShaderAsset;
    Shader* projectedShader = nullptr;
    ShaderAssetDesc skyShaderAsset;
    Shader* skyShader = nullptr;
    Material* sky = nullptr;
    Texture2D* flareTexture = nullptr;
    Flare* flare = nullptr;
    Texture2D* checkerTexture = nullptr;
    Material* checker = nullptr;
    Material* grey = nullptr;
    Material* red = nullptr;
    Material* blue = nullptr;
    Material* mirror = nullptr;
    Mesh* sphere = nullptr;
    // The deferred nook's materials and target.
    Material* nookGround = nullptr;
    Material* nookCube = nullptr;
    Material* nookTile = nullptr;
    RenderTexture* deferredView = nullptr;
    RenderTexture* legacyDeferredView = nullptr;
};

struct RenderCorner
{
    std::vector<GameObject*> gameObjects;  // every object, parents first
};

ShaderAssetDesc MakeSampleFlatShaderAsset();
ShaderAssetDesc MakeSampleHaloShaderAsset();
ShaderAssetDesc MakeSampleFlareShaderAsset();
ShaderAssetDesc MakeSampleProjectedShaderAsset();
ShaderAssetDesc MakeSampleMirrorShaderAsset();
ShaderAssetDesc MakeSampleSkyShaderAsset();

// False (with an error logged, nothing kept) when an asset cannot be made.
bool CreateRenderCornerAssets(RenderCornerAssets& out);
// The walls use the quad given (the lit scene's).
bool CreateRenderCorner(const RenderCornerAssets& assets, Mesh* quad, RenderCorner& out);
// The nook's materials (over the lit scene's diffuse shader) and target; false
// (with an error logged) when one cannot be made.
bool CreateDeferredNookAssets(RenderCornerAssets& assets, Shader* diffuseShader);
// The nook's objects under the corner's holder, kept in the corner.
bool CreateDeferredNook(const RenderCornerAssets& assets, Mesh* cube, Mesh* quad, RenderCorner& corner);
void DestroyRenderCorner(RenderCornerAssets& assets, RenderCorner& corner);
// Gives the camera's game object the FlareLayer that lets it draw flares.
bool AddCornerFlareLayer(GameObject& camera);

// What the corner's nooks share. The corner's holder "RenderCorner", or null.
GameObject* FindRenderCornerHolder(const RenderCorner& corner);
// A new object with the components named (b may be null) under the holder at
// a world position, on the layer given, waiting inactive for the
// "-sample-render" run; kept in the corner. Null when it cannot be made.
GameObject* MakeWaitingCornerObject(RenderCorner& corner, GameObject& holder, const char* name, const Vector3f& position,
                                    uint32_t layer, const char* a, const char* b);
// A square render texture of the size given with a 24-bit depth buffer,
// point filtered; null when it cannot be made.
RenderTexture* MakeCornerViewTexture(const char* name, int size);
