// SampleProcedural: the sample's procedural material, made in memory:
//   - the texture "SampleChecker": a ProceduralTexture (raw output format)
//     with 16 x 16 baked RGBA32 pixels, a checker of 4 x 4 texel squares in
//     kSampleCheckerColorA (the lower-left square) and kSampleCheckerColorB,
//     point filtered and clamped;
//   - the material "SampleProcedural": a ProceduralMaterial with loading
//     behaviour 2 (its textures hold baked data, nothing is generated) over
//     the given textured shader, its "_MainTex" the checker texture;
//   - the mesh "ProceduralQuad": a unit quad facing -z with UVs;
// and in the scene "ProceduralQuad" at kSampleProceduralQuadPosition, scaled
// to half a unit: the mesh with the material. In the first picture's
// on-screen camera (32 pixels a unit) it covers the lower-right 16 x 16
// pixels, one texel a pixel.
//
// Creation needs the engine's classes registered (the player registers the
// procedural classes); no device is needed. Main thread.
#pragma once

#include <vector>

#include "Runtime/Core/Math/Vector3.h"

class GameObject;
class Mesh;
class ProceduralMaterial;
class ProceduralTexture;
class Shader;

const Vector3f kSampleProceduralQuadPosition(0.75f, -2.75f, 0.0f);
// Bytes R, G, B of the two squares.
const int kSampleCheckerColorA[3] = {240, 140, 20};
const int kSampleCheckerColorB[3] = {20, 90, 200};
constexpr int kSampleCheckerSize = 16;
constexpr int kSampleCheckerSquare = 4;

struct SampleProceduralAssets
{
    ProceduralTexture* checker = nullptr;
    ProceduralMaterial* material = nullptr;
    Mesh* quad = nullptr;
    GameObject* quadObject = nullptr;
};

// The checker's colour at a texel (rows from the bottom): 0 A, 1 B.
int SampleCheckerSquareAt(int x, int y);

bool CreateSampleProcedural(Shader* texturedShader, SampleProceduralAssets& out);  // false with an error logged
void DestroySampleProcedural(SampleProceduralAssets& assets);
