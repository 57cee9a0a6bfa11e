#pragma once

// Direct mesh draws and procedural draws through the global graphics device,
// once the caller has made a shader pass current: the pass's channel
// bindings (the vertex channels its programs read) travel with every mesh
// draw. One submesh, all submeshes with a temporary model matrix, and draws
// of vertices without a mesh (the device's procedural draws, with their
// capability checks and statistics). Main thread.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Matrix4x4f;
class Mesh;
struct MeshDrawBuffers;
struct ShaderChannelBindings;

// Draws one submesh (its index clamped to the last one, 0 without any) from
// filled draw buffers; tessellated when a hull or domain stage is bound. A
// range with nothing to draw, or whose indices leave the uploaded index
// data, is skipped. 1 when a range was drawn, else 0.
int DrawMeshBuffers(const MeshDrawBuffers& buffers, const Mesh& mesh, const ShaderChannelBindings& bindings,
                    int subMesh);
// The draw buffers for the bindings' channels (with the additional mesh's
// streams, or null), then DrawMeshBuffers; 0 when the mesh has nothing
// uploaded.
int DrawMesh(const ShaderChannelBindings& bindings, Mesh& mesh, int subMesh, Mesh* additionalMesh = nullptr);
// Submesh 0 without an additional mesh (text meshes, the immediate GUI).
int DrawMeshImmediate(const ShaderChannelBindings& bindings, Mesh& mesh);
// Draws with a temporary model matrix (and its transform type: bit 2 mirrors
// the winding): every submesh in order for -1, else the one submesh; the
// device's model matrix is set back afterwards. Without a transform type the
// type is 1.
void DrawMeshWithMatrix(const ShaderChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int subMesh,
                        uint32_t transformType);
void DrawMeshWithMatrix(const ShaderChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int subMesh);

// Vertices without a mesh: more than one instance needs instancing support
// ("Can't do instanced Graphics.DrawProcedural", nothing drawn). Counts one
// call and one range, and vertices x instances primitives (both totals) and
// vertices.
void DrawProcedural(int topology, int vertexCount, int instanceCount);
// The arguments come from a compute buffer at a byte offset: needs
// instancing and indirect-draw support ("Can't do indirect
// Graphics.DrawProcedural") and a buffer ("Graphics.DrawProcedural with
// invalid buffer"). Counts 1 on each draw counter and the vertex counter.
void DrawProceduralIndirect(int topology, ComputeBufferID argumentBuffer, uint32_t argumentOffset);
