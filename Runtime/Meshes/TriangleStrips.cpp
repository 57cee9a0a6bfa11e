/*
 * Turns strips into triangle lists by sliding a window of three indices along the strip. Counting
 * and writing use the same window and the same degenerate test, so their results agree;
 * AppendStripAsTriangles relies on that to size the list before filling it.
 */
#include "Runtime/Meshes/TriangleStrips.h"

namespace
{
inline bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || b == c || a == c;
}

template<class Index>
uint32_t WriteStripTriangles(const uint16_t* indices, uint32_t count, Index* triangles)
{
    uint32_t written = 0;
    // Written as i + 2 < count because count - 2 would wrap around for 0 or 1 indices.
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        const uint16_t a = indices[i];
        const uint16_t b = indices[i + 1];
        const uint16_t c = indices[i + 2];
        if (IsDegenerate(a, b, c))
            continue;
        Index* out = triangles + 3 * written;
        // Parity follows the strip position, not the number written, so dropped triangles still
        // count towards the winding.
        if ((i & 1u) == 0)
        {
            out[0] = a;
            out[1] = b;
        }
        else
        {
            out[0] = b;
            out[1] = a;
        }
        out[2] = c;
        ++written;
    }
    return written;
}
}  // namespace

uint32_t CountTrianglesInStrip(const uint16_t* indices, uint32_t count)
{
    uint32_t triangles = 0;
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        if (!IsDegenerate(indices[i], indices[i + 1], indices[i + 2]))
            ++triangles;
    }
    return triangles;
}

uint32_t StripToTriangles(const uint16_t* indices, uint32_t count, uint16_t* triangles)
{
    return WriteStripTriangles(indices, count, triangles);
}

uint32_t StripToTriangles(const uint16_t* indices, uint32_t count, uint32_t* triangles)
{
    return WriteStripTriangles(indices, count, triangles);
}

void AppendStripAsTriangles(const uint16_t* indices, uint32_t count, dynamic_array<uint32_t>& triangles)
{
    const uint32_t added = CountTrianglesInStrip(indices, count);
    if (added == 0)
        return;
    const size_t start = triangles.size();
    triangles.resize_uninitialized(start + static_cast<size_t>(added) * 3);
    // If the list did not reach the requested size, nothing is written, since the triangles would
    // land past its end.
    if (triangles.size() != start + static_cast<size_t>(added) * 3)
        return;
    StripToTriangles(indices, count, triangles.data() + start);
}
