#pragma once

// GIBake: bakes the precomputed real-time GI data of a scene made of quads
// (parallelograms) into the GI kit's files. Each quad is sampled by a grid of
// points, one per output texel; its rectangle of the system's output (and of
// its albedo texture, laid out the same) is a shelf packing of the quads in
// order. Form factors between the points come from cosine-weighted rays
// (Monte Carlo, a fixed seed: the same scene bakes to the same bytes on any
// x86-64 machine); rays that leave the room see the sky and make up the
// points' sky transfer. Probes gather from the points and the sky with
// uniform rays on the sphere.
//
// One scene gives one GI system (all its quads) and any number of probe sets.
// The system's files are named by its radiosity hash; the headers carry its
// input-system hash as the system's identifier.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/Hash128.h"

struct GIBakeQuad
{
    Vector3f origin;
    Vector3f edgeU;  // the quad spans origin + a edgeU + b edgeV, a and b in [0, 1]
    Vector3f edgeV;  // its front faces along edgeU x edgeV
    ColorRGBAf albedo = ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f);  // linear
    int pointsU = 4;
    int pointsV = 4;
};

struct GIBakeProbeSet
{
    std::vector<Vector3f> positions;
    int raysPerProbe = 256;
};

struct GIBakeScene
{
    std::vector<GIBakeQuad> quads;
    std::vector<GIBakeProbeSet> probeSets;
    int raysPerPoint = 256;
    uint64_t seed = 0x5eed0f91ba4e0001ull;
    // Rows of the output are at least this wide (quads are shelved into it).
    int outputWidth = 0;  // 0: wide enough for the widest quad row
    // Each point covers this many texels a side of the output (and of the
    // albedo texture): a texel takes its point, a point averages its texels.
    int texelsPerPoint = 1;
};

// Where one quad's points lie in the output.
struct GIBakeQuadRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct GIBakeProbeSetResult
{
    Hash128 hash;
    std::vector<uint8_t> rpc;  // the probe-set core file
    std::vector<uint8_t> pos;  // the positions file
};

struct GIBakeResult
{
    Hash128 inputSystemHash;      // the system's identifier
    Hash128 radiositySystemHash;  // names its files
    int outputWidth = 0;
    int outputHeight = 0;
    std::vector<GIBakeQuadRect> quadRects;
    // The six files' bytes.
    std::vector<uint8_t> iws, vis, caw, rsc, rgb, ecm;
    std::vector<GIBakeProbeSetResult> probeSets;
};

// False (with the reason) for a scene that cannot be baked: no quads, a
// degenerate quad, a grid of no points, more than 4,096 texels a side.
bool BakeGIScene(const GIBakeScene& scene, GIBakeResult& result, std::string& error);

// Writes every file under folder as "xx/<32 hex>.<kind>" (the folders made
// as needed); false when one cannot be written.
bool WriteGIBakeFiles(const GIBakeResult& result, const std::string& folder);

// The sample room: a floor with a red wall on its left and a green wall at its
// back, one GI system, and one probe set of four probes inside the room and
// one far above it under open sky (1,000 units up). Its output is 40 x 16:
// the floor's 16 x 16 points, then each wall's 12 x 16.
GIBakeScene MakeGISampleRoom();
// The sample's GI nook about centre: a white 4 x 4 floor facing up, a red
// wall 3 high on its left (x - 2) facing +x and a blue one on its right
// (x + 2) facing -x, one GI system, and one probe set of one probe above the
// floor's middle. Its output is 40 x 16: the floor's 16 x 16 points at
// (0, 0), then the red wall's 12 x 16 at (16, 0) and the blue wall's at
// (28, 0). A quad's points run along edgeU with the output's x and along
// edgeV with its y.
GIBakeScene MakeGISampleNook(const Vector3f& centre);
// Where the sample bundle keeps the room's files, relative to its Data
// folder: the GI data folder of its first scene, "Assets/Scenes/Sample.scene".
const char* const kSampleGIDataFolder = "Assets/Scenes/GI/Sample";
// The edge of the real-time GI atlas the sample scene maps the room into.
const int kSampleGIAtlasSize = 64;
