// SampleProcedural: the sample's procedural materials, made in memory:
//   - the package "SampleTiles" (a SubstanceArchive written with the package
//     builder): one graph "SampleTiles" with "$outputsize" (16 x 16) and
//     "$randomseed" (kSampleProceduralSeed), a checker of 4 x 4 texel
//     squares in kSampleCheckerColorA (the lower-left square) and
//     kSampleCheckerColorB as output kSampleCheckerUID, and a grey value
//     noise of 4 cells as output kSampleNoiseUID;
//   - the textures "SampleChecker" and "SampleNoise": ProceduralTextures of
//     those outputs (raw format, one mip level, point filtered, clamped);
//   - the material "SampleProcedural" (loading behaviour 1: generated when
//     loaded) with the checker and "SampleProceduralCached" (behaviour 4:
//     generated once, then read from the output cache) with the noise, both
//     over the given textured shader, their "_MainTex" their texture;
//   - the mesh "ProceduralQuad": a unit quad facing -z with UVs;
// and in the scene "ProceduralQuad" at kSampleProceduralQuadPosition and
// "ProceduralCachedQuad" at kSampleProceduralCachedQuadPosition, each
// scaled to half a unit. In the first picture's on-screen camera (32 pixels
// a unit) they cover the lower-right and the lower-left 16 x 16 pixels, one
// texel a pixel; the first picture's GUI texture inset draws over the
// lower-left one (the scene's other views leave it free).
// The rendering corner shows them too: "CornerProceduralQuad" (the checker)
// at kSampleCornerProceduralQuadPosition and "CornerProceduralCachedQuad"
// (the noise) at kSampleCornerProceduralCachedQuadPosition, scaled to 0.375
// units on the corner's mirror layer (its probe does not see them): in the
// "-sample-render" view (42.7 pixels a unit) each covers 16 x 16 pixels at
// the right edge, one texel a pixel, the checker over the noise.
// The corner also shows "CornerProceduralBakedQuad" at
// kSampleCornerProceduralBakedQuadPosition (the same size and layer, image
// columns 20 to 35 and rows 0 to 15 of that view): the material
// "SampleProceduralBaked" (behaviour 2: its baked texture kept, nothing
// generated) over the package's graph, whose texture "SampleBakedChecker"
// stores a 16 x 16 baked checker of 4 x 4 texel squares in
// kSampleBakedColorA (the lower-left square) and kSampleBakedColorB.
//
// Creation needs the engine's classes registered (the player registers the
// procedural classes); no device is needed. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"

class GameObject;
class Mesh;
class ProceduralMaterial;
class ProceduralTexture;
class SubstanceArchive;
class Shader;

const Vector3f kSampleProceduralQuadPosition(0.75f, -2.75f, 0.0f);
const Vector3f kSampleProceduralCachedQuadPosition(-2.75f, -2.75f, 0.0f);
// Image columns 112 to 127, rows 72 to 87 and 88 to 103 of the
// "-sample-render" view (origin top-left).
const Vector3f kSampleCornerProceduralQuadPosition(1.3125f, 99.625f, 0.0f);
const Vector3f kSampleCornerProceduralCachedQuadPosition(1.3125f, 99.25f, 0.0f);
constexpr float kSampleCornerProceduralQuadScale = 0.375f;
const Vector3f kSampleCornerProceduralBakedQuadPosition(-0.84375f, 101.3125f, 0.0f);
const int kSampleBakedColorA[3] = {230, 220, 40};
const int kSampleBakedColorB[3] = {110, 40, 150};
constexpr uint32_t kSampleCheckerUID = 200;
constexpr uint32_t kSampleNoiseUID = 201;
constexpr int kSampleProceduralSeed = 11;
// Bytes R, G, B of the two squares.
const int kSampleCheckerColorA[3] = {240, 140, 20};
const int kSampleCheckerColorB[3] = {20, 90, 200};
constexpr int kSampleCheckerSize = 16;
constexpr int kSampleCheckerSquare = 4;

struct SampleProceduralAssets
{
    SubstanceArchive* package = nullptr;
    ProceduralTexture* checker = nullptr;
    ProceduralTexture* noise = nullptr;
    ProceduralMaterial* material = nullptr;
    ProceduralMaterial* cachedMaterial = nullptr;
    ProceduralTexture* bakedChecker = nullptr;
    ProceduralMaterial* bakedMaterial = nullptr;
    Mesh* quad = nullptr;
    GameObject* quadObject = nullptr;
    GameObject* cachedQuadObject = nullptr;
    GameObject* cornerQuadObject = nullptr;
    GameObject* cornerCachedQuadObject = nullptr;
    GameObject* cornerBakedQuadObject = nullptr;
};

// The package's bytes.
std::vector<uint8_t> SampleProceduralPackage();

// The checker's colour at a texel (rows from the bottom): 0 A, 1 B.
int SampleCheckerSquareAt(int x, int y);

bool CreateSampleProcedural(Shader* texturedShader, SampleProceduralAssets& out);  // false with an error logged
void DestroySampleProcedural(SampleProceduralAssets& assets);
