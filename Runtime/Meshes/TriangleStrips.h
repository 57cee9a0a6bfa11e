// Triangle strips of 16-bit indices turned into triangle lists, for the
// mesh's triangle queries, particles and mesh colliders. A strip position i
// (0 to count - 3) makes the triangle (i, i + 1, i + 2); a triangle with two
// equal indices is degenerate and dropped; a triangle at an odd position has
// its first two indices exchanged so that every triangle keeps the strip's
// winding.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

// Triangles of the strip whose three indices are pairwise different; 0 for
// fewer than 3 indices.
uint32_t CountTrianglesInStrip(const uint16_t* indices, uint32_t count);

// Writes the strip's triangles (3 indices each) and returns how many it
// wrote; the output holds 3 * CountTrianglesInStrip indices.
uint32_t StripToTriangles(const uint16_t* indices, uint32_t count, uint16_t* triangles);
uint32_t StripToTriangles(const uint16_t* indices, uint32_t count, uint32_t* triangles);

// Grows the list by the strip's triangles.
void AppendStripAsTriangles(const uint16_t* indices, uint32_t count, dynamic_array<uint32_t>& triangles);
