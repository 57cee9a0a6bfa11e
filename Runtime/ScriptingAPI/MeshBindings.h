// Native bodies of the internal calls of QuarnEngine.Mesh and
// QuarnEngine.MeshFilter, over the mesh's script operations
// (Runtime/Meshes/MeshScriptBindings.h) and the engine's MeshFilter:
//
//   Mesh "Internal_Create"        a new empty mesh bound to the new wrapper
//   "Clear", "get_canAccess", "HasChannel", "get_subMeshCount",
//   "set_subMeshCount", "RecalculateBounds", "RecalculateNormals",
//   "MarkDynamic", "INTERNAL_set_bounds"
//                                 the mesh's own (refusals are logged)
//   "PrintErrorCantAccessMesh", "PrintErrorCantAccessMeshForIndices",
//   "PrintErrorBadSubmeshIndexTriangles", "PrintErrorBadSubmeshIndexIndices"
//                                 the friendly errors the managed checks log
//                                 (context: the mesh's instance ID, 0 when
//                                 the mesh is gone)
//   "SetArrayForChannelImpl", "SetTrianglesImpl"
//                                 the first count elements of the array; a
//                                 count below 0 or above the array's length
//                                 (null has none), or an array whose elements
//                                 are smaller than the channel's, raises
//                                 ArgumentException before anything is read
//   "GetAllocArrayFromChannelImpl" a new array of Color32, Color or 2-, 3-,
//                                 4-float vectors, one per vertex (null for
//                                 other dimensions)
//   "ExtractArrayFromList"        a list's backing array (null for null)
//   "GetIndicesImpl"              the submesh's indices as a new int array
//   MeshFilter "get_sharedMesh", "set_sharedMesh", "get_mesh", "set_mesh"
//                                 the stored mesh; "get_mesh" gives the
//                                 filter's own copy (" Instance") first
//
// A null or destroyed receiver raises NullReferenceException with an empty
// message.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/ScriptingAPI/RendererBindings.h"

void MeshInternalCreate(ManagedObject* self);
void MeshClear(ManagedObject* self, Bool keepVertexLayout);
Bool MeshGetCanAccess(ManagedObject* self);
void MeshPrintErrorCantAccessMesh(ManagedObject* self, int32_t channel);
void MeshPrintErrorCantAccessMeshForIndices(ManagedObject* self);
void MeshPrintErrorBadSubmeshIndexTriangles(ManagedObject* self);
void MeshPrintErrorBadSubmeshIndexIndices(ManagedObject* self);
void MeshSetArrayForChannelImpl(ManagedObject* self, int32_t channel, int32_t format, int32_t dimension,
                                ManagedArray* values, int32_t count);
ManagedArray* MeshGetAllocArrayFromChannelImpl(ManagedObject* self, int32_t channel, int32_t format, int32_t dimension);
Bool MeshHasChannel(ManagedObject* self, int32_t channel);
ManagedArray* MeshExtractArrayFromList(ManagedObject* list);
ManagedArray* MeshGetIndicesImpl(ManagedObject* self, int32_t submesh);
void MeshSetTrianglesImpl(ManagedObject* self, int32_t submesh, ManagedArray* triangles, int32_t count,
                          Bool calculateBounds);
void MeshSetBounds(ManagedObject* self, ScriptBounds* bounds);
void MeshRecalculateBounds(ManagedObject* self);
void MeshRecalculateNormals(ManagedObject* self);
int32_t MeshGetSubMeshCount(ManagedObject* self);
void MeshSetSubMeshCount(ManagedObject* self, int32_t count);
void MeshMarkDynamic(ManagedObject* self);

ManagedObject* MeshFilterGetSharedMesh(ManagedObject* self);
void MeshFilterSetSharedMesh(ManagedObject* self, ManagedObject* mesh);
ManagedObject* MeshFilterGetMesh(ManagedObject* self);
