// SampleGINook: the sample scene's real-time GI room, far above the
// rendering corner (outside every other camera's view), lit by the player's
// GI runtime:
//   - the project's GI shader ("Sample/GILit": _Color): its ForwardBase pass
//     shows the colour times the renderer's real-time lightmap
//     ("quarn_DynamicLightmap" at the first UV set placed by
//     "quarn_DynamicLightmapST", RGBM decoded by "quarn_DynamicLightmap_HDR"),
//     which holds everything the GI solve gathers at a surface (the light,
//     the sky and the bounces); its META pass writes the colour in albedo
//     mode and black in emission mode, at the first UV set placed by the
//     renderer's scale and offset in its GI system;
//   - the GI bake tool's nook (Tools/GIBake/GIBake.h, MakeGISampleNook about
//     kSampleGINookCentre): "GINookFloor" (white 0.8), "GINookRedWall" on its
//     left and "GINookBlueWall" on its right (0.8 in their own channel, 0.1 in
//     the others), one mesh each, built from the bake's quads, on
//     kSampleGINookLayer; they stand in the scene active;
//   - waiting inactive under "RenderCorner" for the "-sample-render" run:
//     "GINookSun" (a white directional light, straight down but for a tilt
//     towards the floor's back, lighting the nook's layer only and reaching
//     neither wall), "GINookCamera" (orthographic, straight down on the
//     floor, which fills its view with the red wall at its left edge and the
//     blue one at its right), rendering the nook's layer into the 32 x 32
//     texture "GIView", and "GIInset", a GUI texture showing it
//     kSampleGIInsetSize pixels wide from kSampleGIInsetLeft, its top
//     kSampleGIInsetTop pixels below the screen's.
// MapSampleGINook gives the lightmap settings the baked nook as their one GI
// system (a 64 x 64 atlas at (0, 0), its probe set, real-time GI on) with the
// three renderers in its slice, and sets each renderer's real-time lightmap
// (atlas 0, its rectangle of the atlas).
//
// Creation needs the engine's classes registered; no device is needed.
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

class GameObject;
class LightmapSettings;
class Material;
class Mesh;
class MeshRenderer;
class RenderTexture;
class Shader;
struct GIBakeQuad;
struct GIBakeResult;
struct ColorRGBAf;
struct RenderCorner;

extern const char* const kSampleGIShaderName;  // "Sample/GILit"
const Vector3f kSampleGINookCentre(0.0f, 190.0f, 0.0f);
const uint32_t kSampleGINookLayer = 11;
const int kSampleGIViewSize = 32;
const float kSampleGIInsetSize = 20.0f;
const float kSampleGIInsetLeft = 2.0f;
const float kSampleGIInsetTop = 48.0f;

struct GINookAssets
{
    ShaderAssetDesc shaderAsset;
    Shader* shader = nullptr;
    Material* floor = nullptr;
    Material* red = nullptr;
    Material* blue = nullptr;
    // One mesh per quad of the bake's nook, in the quads' order (floor, red
    // wall, blue wall), about the quad's centre, its first UV set the quad's
    // own [0, 1] square.
    std::vector<Mesh*> meshes;
    RenderTexture* view = nullptr;
};

// The nook's renderers, in the bake's quad order.
struct GINook
{
    std::vector<MeshRenderer*> renderers;
};

// A material of the shader with its "_Color" set (null without a shader).
Material* MakeSampleColorMaterial(Shader* shader, const char* name, const ColorRGBAf& colour);
// A bake quad's centre, and its mesh about that centre: corners (u, v) =
// (0, 0), (1, 0), (1, 1), (0, 1), the quad's normal, its first UV set the
// quad's own [0, 1] square (null when the mesh cannot be made).
Vector3f SampleQuadCentre(const GIBakeQuad& quad);
Mesh* MakeSampleQuadMesh(const GIBakeQuad& quad, const char* name);

ShaderAssetDesc MakeSampleGIShaderAsset();

// False (with an error logged, nothing kept) when an asset cannot be made.
bool CreateGINookAssets(GINookAssets& out);
// The nook's objects, kept in the corner (the waiting ones under its holder).
bool CreateGINook(const GINookAssets& assets, RenderCorner& corner, GINook& out);
void DestroyGINookAssets(GINookAssets& assets);
// The assets a scene file must hold, in a fixed order.
std::vector<class Object*> GINookAssetObjects(const GINookAssets& assets);

// The renderer's scale and offsets of a quad's rectangle (x, y, width,
// height, in texels) of a system's output of the size given: within the
// system (the rectangle's edges) and within the atlas (the outermost texels'
// centres, so that filtering never reaches a neighbour's texels).
Vector4f GINookScaleOffsetInSystem(int x, int y, int width, int height, int outputWidth, int outputHeight);
Vector4f GINookScaleOffsetInAtlas(int x, int y, int width, int height, int atlasSize);

// False when the nook's renderers do not match the baked quads.
bool MapSampleGINook(LightmapSettings& settings, const GIBakeResult& room, const GINook& nook);
