// The sample level's water, far to the left of every camera of the first
// picture (the "-sample-water" run turns the on-screen camera to it): the
// shader "Sample/Water", a waterfall's material over a texture of white and
// light blue rows that repeats along its curve, and the water line's
// material, whose colour the line sets (blue) as it starts.
//
// Where the level file puts them (world units, beside and clear of the
// level's items at x -0.75 to 0.75 and its props at x 20 and 22):
//   the water line's root at (-30, -3): 20 nodes from x -40 to -21, its
//   surface at y -3, its depth 5 (down to y -8); the waterfall's root at
//   (-34, -3): its curve from (-30, -3) in the water up to its lip at
//   (-34, 3), 1.2 wide; the flock's root at (-26, 4), its template bird at
//   the root.
// The sample script's "-sample-water" view (Game/Sample/SampleWater.cpp)
// looks at (-30, 0) and shows 6 units above and below: 128 / 12 pixels a
// unit.
#pragma once

#include "Tools/DataBuilder/ShaderAssetWriter.h"

class Material;
class Shader;
class Texture2D;

struct SampleWaterAssets
{
    ShaderAssetDesc shaderAsset;     // what the data builder writes for "Sample/Water"
    Shader* shader = nullptr;        // the same, loaded
    Texture2D* fallTexture = nullptr;
    Material* fallMaterial = nullptr;
    Material* lineMaterial = nullptr;
};

// The rows of the waterfall's texture (4 x 8 texels, point sampled,
// repeating): pairs of white and light blue rows, from white at row 0.
extern const unsigned char kSampleFallLightBlue[3];  // 96, 160, 255

// False (and nothing kept) when an asset cannot be made.
bool CreateSampleWaterAssets(SampleWaterAssets& out);
