// libFuzzer target for the shapes of 2D polygon colliders: the input gives a
// collider-to-body matrix (its first byte picks a scale, a turn and whether
// a shear is added) and then paths (a count byte, then per path a count byte
// and its points). Each point costs a selector byte: raw float pairs (any
// bits: NaN, infinities, huge values), a repeat of the previous point, a
// point a hair's breadth from it, or a point on a small grid. The paths go
// through preparation, tessellation, the merge into convex pieces and the
// convex-polygon test into Box2D polygons (whose own checks abort on a
// shape they refuse). Every piece must have 3 to 8 finite vertices and a
// mass the library computes without complaint (its check of the area).
//
// Built and run by run-fuzz.sh.
#include <box2d/b2_polygon_shape.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Physics2D/ColliderConvexPolygons.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size), m_At(0) {}
    bool Empty() const { return m_At >= m_Size; }
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    float Float()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<uint32_t>(Byte()) << (8 * i);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At;
};

void AppendPoint(std::vector<uint8_t>& seed, float x, float y)
{
    seed.push_back(0);  // raw pair
    for (float v : {x, y})
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        for (int i = 0; i < 4; ++i)
            seed.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
}

// A square, an L with a hole, and a bow-tie with repeated points.
int WriteSeeds(const char* folder)
{
    int written = 0;
    std::vector<uint8_t> square = {0, 1, 4};
    AppendPoint(square, 0, 0);
    AppendPoint(square, 1, 0);
    AppendPoint(square, 1, 1);
    AppendPoint(square, 0, 1);
    written += WriteSeedFile(std::string(folder) + "/square", square) ? 1 : 0;

    std::vector<uint8_t> lWithHole = {9, 2, 6};
    const float l[][2] = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
    for (const auto& p : l)
        AppendPoint(lWithHole, p[0], p[1]);
    lWithHole.push_back(4);
    const float hole[][2] = {{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}};
    for (const auto& p : hole)
        AppendPoint(lWithHole, p[0], p[1]);
    written += WriteSeedFile(std::string(folder) + "/l-with-hole", lWithHole) ? 1 : 0;

    std::vector<uint8_t> bowTie = {0, 1, 6};
    AppendPoint(bowTie, 0, 0);
    bowTie.push_back(1);  // repeat
    AppendPoint(bowTie, 2, 2);
    AppendPoint(bowTie, 2, 0);
    bowTie.push_back(2);  // a hair away
    AppendPoint(bowTie, 0, 2);
    written += WriteSeedFile(std::string(folder) + "/bow-tie", bowTie) ? 1 : 0;
    return written;
}

Matrix4x4f MatrixFrom(uint8_t code)
{
    static const float kScales[] = {1.0f, 2.0f, 0.001f, 1e5f, 0.0f, -1.0f, 1e-7f, 3.5f};
    Matrix4x4f m;
    const float sx = kScales[code & 7];
    const float sy = kScales[(code >> 3) & 7];
    const float angle = static_cast<float>((code >> 6) & 1) * 0.7f;
    m.SetTRS(Vector3f(0.5f, -0.25f, 0.0f), Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)),
             Vector3f(sx, sy, 1.0f));
    if ((code & 0x80) != 0)
        m.Get(0, 1) += 0.3f;  // a shear
    return m;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(nullptr, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    ByteReader reader(data, size);
    const Matrix4x4f matrix = MatrixFrom(reader.Byte());
    const int pathCount = reader.Byte() % 6;
    ColliderPaths paths(kMemTempAlloc);
    for (int p = 0; p < pathCount && !reader.Empty(); ++p)
    {
        ColliderPath& path = paths.emplace_back(kMemTempAlloc);
        const int pointCount = reader.Byte() % 64;
        for (int i = 0; i < pointCount && !reader.Empty(); ++i)
        {
            const uint8_t selector = reader.Byte();
            const Vector2f previous = path.empty() ? Vector2f(0.0f, 0.0f) : path.back();
            switch (selector % 4)
            {
            case 0: path.push_back(Vector2f(reader.Float(), reader.Float())); break;
            case 1: path.push_back(previous); break;
            case 2: path.push_back(Vector2f(previous.x + 1e-3f, previous.y - 1e-3f)); break;
            default:
                path.push_back(Vector2f(static_cast<float>((selector >> 2) & 7), static_cast<float>(selector >> 5)));
                break;
            }
        }
    }
    dynamic_array<b2PolygonShape> shapes(kMemTempAlloc);
    BuildPolygonColliderShapes(paths, Vector2f(0.0f, 0.0f), matrix, 0.01f, shapes);
    for (const b2PolygonShape& shape : shapes)
    {
        if (shape.m_count < 3 || shape.m_count > 8)
            std::abort();
        for (int32 i = 0; i < shape.m_count; ++i)
        {
            if (!std::isfinite(shape.m_vertices[i].x) || !std::isfinite(shape.m_vertices[i].y))
                std::abort();
        }
        b2MassData mass;
        shape.ComputeMass(&mass, 1.0f);
        if (!(mass.mass > 0.0f))
            std::abort();
    }
    return 0;
}
