// QuarnEngine.Mesh and QuarnEngine.MeshFilter as scripts see them. The
// managed side does the checks that give friendly errors (readability,
// submesh range) and hands lists over without copying: a list's backing
// array and its count, only the first count elements being used. The native
// side moves raw element arrays in and out of the engine mesh.
//
// Channels: 0 "vertices", 1 "normals", 2 "colors", 3-6 "uv" to "uv4", 7
// "tangents"; a read of a mesh scripts may not access logs "Not allowed to
// access <channel> on mesh '<name>'" and gives an empty array, a read of a
// channel the mesh lacks gives an empty array. `colors` and `colors32`
// share channel 2 (16-byte and 4-byte colours). Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Mesh : Object
{
    template<class T>
    using List = System::Collections::Generic::List<T>;

    // new Mesh().
    void Construct();
    // Keeps the vertex layout.
    void Clear();

    ManagedArrayOf<Vector3>* get_vertices();
    void set_vertices(ManagedArrayOf<Vector3>* value);
    ManagedArrayOf<Vector3>* get_normals();
    void set_normals(ManagedArrayOf<Vector3>* value);
    ManagedArrayOf<Vector4>* get_tangents();
    void set_tangents(ManagedArrayOf<Vector4>* value);
    ManagedArrayOf<Vector2>* get_uv();
    void set_uv(ManagedArrayOf<Vector2>* value);
    ManagedArrayOf<Vector2>* get_uv2();
    ManagedArrayOf<Color>* get_colors();
    void set_colors(ManagedArrayOf<Color>* value);
    ManagedArrayOf<Color32>* get_colors32();
    void set_colors32(ManagedArrayOf<Color32>* value);
    void SetVertices(List<Vector3>* inVertices);
    void SetNormals(List<Vector3>* inNormals);
    void SetTangents(List<Vector4>* inTangents);
    void SetColors(List<Color32>* inColors);
    // Sets 0-3; any other logs an error and writes nothing.
    void SetUVs(int32_t channel, List<Vector2>* uvs);

    void set_triangles(ManagedArrayOf<int32_t>* value);
    void SetTriangles(ManagedArrayOf<int32_t>* triangles, int32_t submesh);
    void SetTriangles(ManagedArrayOf<int32_t>* triangles, int32_t submesh, Bool calculateBounds);
    void SetTriangles(List<int32_t>* triangles, int32_t submesh);
    void SetTriangles(List<int32_t>* triangles, int32_t submesh, Bool calculateBounds);
    ManagedArrayOf<int32_t>* GetIndices(int32_t submesh);
    void set_bounds(Bounds value);

    // Internal calls.
    static void Internal_Create(Mesh* mono);
    void Clear(Bool keepVertexLayout);
    Bool get_canAccess();
    void PrintErrorCantAccessMesh(int32_t channel);
    void PrintErrorCantAccessMeshForIndices();
    void PrintErrorBadSubmeshIndexTriangles();
    void PrintErrorBadSubmeshIndexIndices();
    void SetArrayForChannelImpl(int32_t channel, int32_t format, int32_t dim, ManagedArray* values, int32_t arraySize);
    ManagedArray* GetAllocArrayFromChannelImpl(int32_t channel, int32_t format, int32_t dim);
    Bool HasChannel(int32_t channel);
    static ManagedArray* ExtractArrayFromList(ManagedObject* list);
    ManagedArrayOf<int32_t>* GetIndicesImpl(int32_t submesh);
    void SetTrianglesImpl(int32_t submesh, ManagedArray* triangles, int32_t arraySize, Bool calculateBounds);
    void INTERNAL_set_bounds(Bounds& value);
    void RecalculateBounds();
    void RecalculateNormals();
    int32_t get_subMeshCount();
    void set_subMeshCount(int32_t value);
    void MarkDynamic();
};

struct MeshFilter : Component
{
    // Internal calls.
    Mesh* get_sharedMesh();
    void set_sharedMesh(Mesh* value);
    // The filter's own copy of its mesh, made on the first read.
    Mesh* get_mesh();
    void set_mesh(Mesh* value);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Mesh);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::MeshFilter);

namespace quarnapi
{
// new Mesh(), as scripts write it.
QuarnEngine::Mesh* NewMesh();
void AddMeshClasses(mr::AssemblyBuilder& assembly);
}
