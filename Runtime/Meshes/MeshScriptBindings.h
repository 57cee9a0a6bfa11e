// The native side of the QuarnEngine.Mesh internal calls: what the scripting
// layer checks before it calls the mesh (readability, submesh indices and
// counts) and how each call maps onto the mesh's operations. Managed arrays
// arrive unwrapped as a pointer and an element count; arrays handed back are
// filled into caller-owned buffers that the binding copies into new managed
// arrays. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Mesh;
struct AABB;

namespace MeshBindings
{
// QuarnEngine.Mesh::Internal_Create: a new mesh under BaseObject,
// registered, reset and awoken as a clone (mode 4).
Mesh* InternalCreate();

// QuarnEngine.Mesh::Clear.
void Clear(Mesh& self, bool keepVertexLayout);
// QuarnEngine.Mesh::get_canAccess.
bool GetCanAccess(const Mesh& self);
// QuarnEngine.Mesh::get_vertexCount.
int32_t GetVertexCount(const Mesh& self);

// QuarnEngine.Mesh::SetArrayForChannelImpl: channel 0 positions, 1 normals,
// 2 colours (bytes when the format is VertexChannelFormat::Color, else
// floats), 3-6 uv sets with dimension 2, 3 or 4 (others do nothing), 7
// tangents. A mesh that is not readable logs "Not allowed to access %s on
// mesh '%s'" and keeps its data.
void SetArrayForChannelImpl(Mesh& self, int32_t channel, int32_t format, int32_t dimension, const void* values,
                            int32_t count);
// QuarnEngine.Mesh::GetAllocArrayFromChannelImpl: false for "null" (a
// dimension other than 2-4 for a non-colour channel); otherwise true with
// vertex-count elements in out: 4-byte colours when the format is
// VertexChannelFormat::Color, 16-byte colours otherwise, and 2-4 floats for
// the other channels. An absent channel gives zeroed elements; a mesh that
// is not readable logs as for setting and gives an empty array.
bool GetAllocArrayFromChannelImpl(const Mesh& self, int32_t channel, int32_t format, int32_t dimension,
                                  dynamic_array<uint8_t>& out);
// QuarnEngine.Mesh::HasChannel: the channel is not -1 and has a dimension.
bool HasChannel(const Mesh& self, int32_t channel);

// QuarnEngine.Mesh::GetIndicesImpl and the triangles getters (submesh -1:
// the triangles of every submesh). An index outside the submesh count logs
// "Failed getting indices. Submesh index is out of bounds." (or the
// triangles text) and gives an empty array; so does a mesh that is not
// readable, after "Not allowed to access triangles/indices on mesh '%s'".
void GetIndicesImpl(const Mesh& self, int32_t submesh, dynamic_array<uint32_t>& out);
void GetTrianglesImpl(const Mesh& self, int32_t submesh, dynamic_array<uint32_t>& out);
// QuarnEngine.Mesh::SetTrianglesImpl: submesh -1 first makes the mesh one
// submesh (with bounds) and sets submesh 0. Refused for a mesh that is not
// readable, as for getting.
void SetTrianglesImpl(Mesh& self, int32_t submesh, const int32_t* values, int32_t count, bool calculateBounds);

// QuarnEngine.Mesh::INTERNAL_set_bounds.
void SetBounds(Mesh& self, const AABB& bounds);
// QuarnEngine.Mesh::RecalculateBounds and RecalculateNormals: only for a
// readable mesh, else "Not allowed to call RecalculateBounds() on mesh
// '%s'" or the RecalculateNormals() text.
void RecalculateBounds(Mesh& self);
void RecalculateNormals(Mesh& self);

// QuarnEngine.Mesh::get_subMeshCount and set_subMeshCount (with bounds; a
// negative count logs "subMeshCount can't be set to negative value").
int32_t GetSubMeshCount(const Mesh& self);
void SetSubMeshCount(Mesh& self, int32_t count);

// QuarnEngine.Mesh::MarkDynamic: only for a readable mesh.
void MarkDynamic(Mesh& self);
}  // namespace MeshBindings
