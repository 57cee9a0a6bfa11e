// Test support of the sprite geometry: alpha bitmaps drawn as text, and
// area and coverage measures of outlines and triangle lists.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Meshes/SpriteGeometry/SpriteOutline.h"

namespace SpriteOutlineTesting
{
// One string per row, first row first: '#' is alpha 255, '+' alpha 128,
// '.' alpha 0 (colours vary so that only alpha can matter).
struct AlphaBitmap
{
    int width = 0;
    int height = 0;
    std::vector<ColorRGBA32> pixels;
};

inline AlphaBitmap DrawAlphaBitmap(const std::vector<std::string>& rows)
{
    AlphaBitmap bitmap;
    bitmap.height = static_cast<int>(rows.size());
    bitmap.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    for (int y = 0; y < bitmap.height; ++y)
    {
        for (int x = 0; x < bitmap.width; ++x)
        {
            const char c = rows[y][x];
            const uint8_t alpha = c == '#' ? 255 : c == '+' ? 128 : 0;
            bitmap.pixels.push_back(ColorRGBA32(static_cast<uint8_t>(x * 31), static_cast<uint8_t>(y * 17), 200, alpha));
        }
    }
    return bitmap;
}

// A width x height bitmap, opaque where inside(x, y) holds for the pixel.
template<class Inside>
AlphaBitmap DrawAlphaBitmapWhere(int width, int height, Inside inside)
{
    AlphaBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.pixels.push_back(ColorRGBA32(0, 0, 0, inside(x, y) ? 255 : 0));
    return bitmap;
}

inline double ShoelaceArea(const std::vector<Vector2f>& points)
{
    double sum = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Vector2f& a = points[i];
        const Vector2f& b = points[(i + 1) % points.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    }
    return sum / 2.0;
}

inline std::vector<Vector2f> PathPositions(const OutlinePath& path)
{
    std::vector<Vector2f> points;
    for (const OutlineVertex& v : path.vertices)
        points.push_back(v.position);
    return points;
}

inline OutlinePath MakeOutlinePath(const std::vector<Vector2f>& points, int kind = kOutlineOuter, int imageWidth = 1000,
                                   int imageHeight = 1000)
{
    OutlinePath path;
    path.kind = kind;
    for (const Vector2f& p : points)
    {
        OutlineVertex v;
        v.position = p;
        path.vertices.push_back(v);
    }
    path.SetSize(imageWidth, imageHeight);
    path.savedVertices = path.vertices;
    return path;
}

inline double TriangleListArea(const dynamic_array<Vector2f>& positions, const dynamic_array<uint16_t>& indices)
{
    double sum = 0.0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const Vector2f& a = positions[indices[i]];
        const Vector2f& b = positions[indices[i + 1]];
        const Vector2f& c = positions[indices[i + 2]];
        sum += std::fabs((static_cast<double>(b.x) - a.x) * (c.y - a.y) - (static_cast<double>(b.y) - a.y) * (c.x - a.x)) / 2.0;
    }
    return sum;
}

// How many triangles of the list hold the point strictly inside. The probe
// is first nudged by (0.013, 0.029) so that probes on a lattice never fall
// on a triangle's edge.
inline int TrianglesCovering(const dynamic_array<Vector2f>& positions, const dynamic_array<uint16_t>& indices, Vector2f p)
{
    p += Vector2f(0.013f, 0.029f);
    int covering = 0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const Vector2f& a = positions[indices[i]];
        const Vector2f& b = positions[indices[i + 1]];
        const Vector2f& c = positions[indices[i + 2]];
        const float d1 = Cross(b - a, p - a), d2 = Cross(c - b, p - b), d3 = Cross(a - c, p - c);
        if ((d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0))
            ++covering;
    }
    return covering;
}
}
