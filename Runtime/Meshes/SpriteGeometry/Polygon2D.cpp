/*
 * Builds and edits lists of 2D paths, and reaches sprite outlines through one process-wide
 * interface pointer so that this code needs no sprite implementation. Generating from a sprite
 * clears the paths, lets the installed source fill them and then shifts the points. The regular
 * polygon and the default square are computed here instead. New paths are created with the same
 * memory label as the list that holds them.
 */
#include "Runtime/Meshes/SpriteGeometry/Polygon2D.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Borrowed, not owned: whoever installs an object keeps it alive while it can be called. The
// atomic covers swapping the pointer, not the object's lifetime.
std::atomic<SpritePhysicsOutlineInterface*> g_SpritePhysicsOutline{nullptr};

// An all-ones exponent: NaN or infinity.
bool HasInvalidExponent(float v)
{
    // Testing the bits does not depend on float comparisons, which fast-math modes may optimise on
    // the assumption that NaN never occurs. Infinity is 0x7F800000 and matches the mask; the
    // largest finite float, 0x7F7FFFFF, leaves 0x7F000000 and does not.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u;
}
}

SpritePhysicsOutlineInterface* SetSpritePhysicsOutlineInterface(SpritePhysicsOutlineInterface* source)
{
    return g_SpritePhysicsOutline.exchange(source);
}

SpritePhysicsOutlineInterface* GetSpritePhysicsOutlineInterface()
{
    return g_SpritePhysicsOutline.load();
}

Polygon2D::Polygon2D()
    : m_Paths(kMemPhysics2D)
{
    Reset();
}

void Polygon2D::Reset()
{
    // A single existing path is reused, and any other count is replaced by one new path.
    if (m_Paths.size() != 1)
    {
        ClearPaths();
        m_Paths.emplace_back(kMemPhysics2D);
    }
    TPath& path = m_Paths[0];
    path.clear_dealloc();
    path.reserve(4);
    path.push_back(Vector2f(-1.0f, -1.0f));
    path.push_back(Vector2f(-1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, -1.0f));
}

void Polygon2D::SetPath(int index, const TPath& points)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.emplace_back(kMemPhysics2D);
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
    {
        LogFormat(kLogModeError, 0, "Failed setting path. Index is out of bounds.");
        return;
    }
    TPath& path = m_Paths[index];
    // A caller may pass the reference that GetPath returned for this same index. Assigning an
    // array from its own elements could read storage that is being replaced.
    if (&path == &points)
        return;
    path.assign(points.begin(), points.end());
}

size_t Polygon2D::GetTotalPointCount() const
{
    size_t count = 0;
    for (const TPath& path : m_Paths)
        count += path.size();
    return count;
}

void Polygon2D::ClearPaths()
{
    while (!m_Paths.empty())
        m_Paths.pop_back();
}

void Polygon2D::SetPathCount(size_t count)
{
    // At most one of the two loops runs, and paths below the new count keep their points.
    while (m_Paths.size() > count)
        m_Paths.pop_back();
    while (m_Paths.size() < count)
        m_Paths.emplace_back(kMemPhysics2D);
}

void Polygon2D::GenerateFromSprite(Sprite& sprite, const Vector2f& offset, float alphaTolerance, bool holeDetection,
                                   float detail)
{
    // The source expects an empty list, and clearing first also means that nothing old remains
    // when no source is installed.
    ClearPaths();
    if (SpritePhysicsOutlineInterface* source = GetSpritePhysicsOutlineInterface())
        source->GetPhysicsOutline(sprite, alphaTolerance, holeDetection, m_Paths, 0, detail);
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (TPath& path : m_Paths)
    {
        for (Vector2f& point : path)
            point += offset;
    }
}

void Polygon2D::CreateRegularPolygon(int n, const Vector2f& scale, const Vector2f& centre)
{
    ClearPaths();
    m_Paths.emplace_back(kMemPhysics2D);
    // Leaves after the empty path was added, and before n is used as a divisor and an array size.
    if (n < 1)
        return;
    TPath& path = m_Paths[0];
    // The elements start without values, which is fine because the loop below writes each of them.
    path.resize_uninitialized(static_cast<size_t>(n));
    const float step = 6.2831855f / static_cast<float>(n);
    float angle = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Sine drives x and cosine y, so angle 0 points up. For n = 4, scale (1, 1) and centre (0,
        // 0) the points are about (0, 1), (1, 0), (0, -1) and (-1, 0).
        path[i] = Vector2f(centre.x + scale.x * std::sin(angle), centre.y + scale.y * std::cos(angle));
        angle += step;
    }
}

void Polygon2D::RemoveInvalidPoints()
{
    for (TPath& path : m_Paths)
    {
        for (Vector2f& point : path)
        {
            // One bad coordinate resets the whole point. It is replaced rather than erased, so
            // point counts and the order within the path stay the same.
            if (HasInvalidExponent(point.x) || HasInvalidExponent(point.y))
                point = Vector2f::zero;
        }
    }
}
