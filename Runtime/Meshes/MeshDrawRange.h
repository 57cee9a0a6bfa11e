#pragma once

// The device draw range of one submesh. A quad submesh draws the triangle
// list its upload appended (ExpandStripAndQuadIndices) unless a hull or
// domain stage is bound (then its own 4-index patches); a strip submesh
// draws its appended triangle list only while tessellating (else the strip
// itself). Other submeshes draw their stored range.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct SubMesh;

GfxDrawRange GetSubMeshDrawRange(const SubMesh& subMesh, bool tessellating);
// The submesh index a draw uses: the last submesh for an index past it (and
// for negative ones), 0 when there are none.
int ClampSubMeshIndex(int index, int subMeshCount);
// Whether a range's indices lie inside an uploaded index buffer of that many
// bytes (2 bytes per index); a draw outside it is skipped.
bool IsDrawRangeInsideIndexData(const GfxDrawRange& range, uint64_t indexBytes);
