// libFuzzer target for sprite outlines: the input picks an alpha bitmap of up
// to 64 x 64 pixels (its first bytes: width, height, alpha tolerance, extrude,
// detail, hole detection; the rest are the alpha bytes, repeated to fill the
// bitmap) and runs generation, simplification and triangulation over it,
// then simplifies every path again with another detail. Every outer vertex
// must lie inside the image, every index inside the positions, and no two
// positions may be one corner (within 1e-5).
//
// Built and run by run-fuzz.sh.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/SpriteGeometry/SpriteOutline.h"
#include "Runtime/Meshes/SpriteGeometry/SpriteOutlineTriangulation.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
// One seed: the six header bytes, then one alpha byte per pixel.
template<class AlphaOf>
int WriteOutlineSeed(const char* folder, const char* name, std::initializer_list<uint8_t> header, int width,
                     int height, AlphaOf alphaOf)
{
    std::vector<uint8_t> seed(header);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            seed.push_back(alphaOf(x, y));
    return WriteSeedFile(std::string(folder) + "/" + name, seed) ? 1 : 0;
}

// A 16 x 16 disc-like blob with hole detection, a 64 x 64 checker with
// automatic detail, and a 9 x 9 ring.
int WriteSeeds(const char* folder)
{
    int written = 0;
    written += WriteOutlineSeed(folder, "blob", {15, 15, 0, 1, 60, 1}, 16, 16, [](int x, int y) {
        return static_cast<uint8_t>((x - 8) * (x - 8) + (y - 8) * (y - 8) < 40 ? 255 : 0);
    });
    written += WriteOutlineSeed(folder, "checker", {63, 63, 100, 2, 250, 3}, 64, 64, [](int x, int y) {
        return static_cast<uint8_t>((x / 4 + y / 4) % 2 ? 255 : 0);
    });
    written += WriteOutlineSeed(folder, "ring", {8, 8, 0, 0, 0, 255}, 9, 9, [](int x, int y) {
        return static_cast<uint8_t>(2 <= x && x <= 6 && 2 <= y && y <= 6 ? 0 : 200);
    });
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(nullptr, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    const int width = 1 + data[0] % 64;
    const int height = 1 + data[1] % 64;
    const uint8_t tolerance = data[2];
    const int extrude = data[3] % 34;  // 0 and 33: outside what the sprite code passes
    const float detail = data[4] >= 240 ? -1.0f : static_cast<float>(data[4]) / 239.0f;
    const bool holes = (data[5] & 1) != 0;
    const float again = static_cast<float>(data[5] >> 1) / 127.0f;
    const uint8_t* alpha = data + 6;
    const size_t alphaCount = size - 6;

    std::vector<ColorRGBA32> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i].a = alpha[i % alphaCount];

    OutlineGenerator generator;
    generator.Generate(pixels.data(), width, height, tolerance, holes, extrude, 1, detail);
    for (const OutlinePath& path : generator.GetPaths())
    {
        if (path.kind != kOutlineOuter && path.kind != kOutlineHole)
            Fail("a path of unknown kind");
        if (path.kind == kOutlineHole && !holes)
            Fail("a hole without hole detection");
        for (const OutlineVertex& v : path.vertices)
        {
            if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y))
                Fail("a vertex that is not finite");
            if (path.kind == kOutlineOuter
                && (v.position.x < 0 || v.position.y < 0 || v.position.x > width || v.position.y > height))
                Fail("an outer vertex outside the image");
        }
    }

    dynamic_array<Vector2f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    // Without snapping, which may round two welded positions onto one.
    TriangulateOutlinePaths(generator.GetPaths(), positions, indices, false);
    if (indices.size() % 3 != 0)
        Fail("a partial triangle");
    for (uint16_t index : indices)
    {
        if (index >= positions.size())
            Fail("an index past the positions");
    }
    for (size_t i = 0; i < positions.size(); ++i)
    {
        for (size_t j = i + 1; j < positions.size(); ++j)
        {
            if (std::fabs(positions[i].x - positions[j].x) <= 1e-5f && std::fabs(positions[i].y - positions[j].y) <= 1e-5f)
                Fail("two positions of one corner");
        }
    }

    // Simplifying again starts from the saved vertices.
    for (OutlinePath& path : generator.GetPaths())
    {
        OutlinePath first = path;
        path.Simplify(1, again);
        first.Simplify(1, again);
        if (path.vertices.size() != first.vertices.size())
            Fail("simplifying again differs from a first run");
    }
    return 0;
}
