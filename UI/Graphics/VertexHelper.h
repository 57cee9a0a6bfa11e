// The UI layer's mesh builder: seven parallel streams (positions, colours,
// two UV sets, normals, tangents and a triangle list) in lists borrowed from
// the list recyclers (RecyclingPool.h), so that building a mesh allocates
// nothing once the lists have grown. A graphic fills it in its
// OnPopulateMesh, the mesh modifiers on its object edit it, and WriteToMesh
// hands it to a mesh.
//
//   AppendVertex (six channels | position, colour, uv0 | UIVertex)
//                         the short form gives uv1 (0, 0), the normal
//                         (0, 0, -1) and the tangent (1, 0, 0, -1)
//   AppendTriangle, AppendQuad (four records: s..s+3, triangles (s, s+1,
//                         s+2) and (s+2, s+3, s); fewer than four raises
//                         IndexOutOfRangeException before any triangle)
//   ReadVertex, WriteVertex   one vertex as a record (an index outside the
//                         streams raises)
//   LoadStream (vertices, indices)   the vertices replaced by the list's, the
//                         indices appended as they are (not offset)
//   LoadTriangleList (vertices)      every three vertices one triangle
//   ExportTriangleList (vertices)    one record per index (an index at or
//                         beyond the vertex count raises ArgumentException)
//   WriteToMesh (mesh)    clears the mesh; 65,000 or more vertices raise
//                         ArgumentException and leave it empty; else the six
//                         channels, sub-mesh 0's triangles and the bounds
//   ReturnStreams         the lists back to their pools; the builder cannot
//                         be used afterwards (NullReferenceException)
//
// A null list given to the load and export operations leaves that part
// alone. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedText.h"

namespace QuarnEngine
{
struct Mesh;
}

namespace QuarnEngine::UI
{
struct VertexHelper : ManagedObject
{
    template<class T>
    using List = System::Collections::Generic::List<T>;

    List<Vector3>* positions;
    List<Color32>* colours;
    List<Vector2>* uv0s;
    List<Vector2>* uv1s;
    List<Vector3>* normals;
    List<Vector4>* tangents;
    List<int32_t>* indices;

    // The most vertices a mesh written by the builder may have, plus one.
    static constexpr int32_t kMaxVertices = 65000;

    static constexpr Vector3 DefaultNormal() { return Vector3(0.0f, 0.0f, -1.0f); }
    static constexpr Vector4 DefaultTangent() { return Vector4(1.0f, 0.0f, 0.0f, -1.0f); }

    // new VertexHelper() and new VertexHelper(mesh).
    static VertexHelper* New();
    static VertexHelper* NewFromMesh(Mesh* mesh);
    static void Construct(ManagedObject* self);
    void ConstructFromMesh(Mesh* mesh);

    void Reset();
    int32_t VertexCount();
    int32_t IndexCount();
    void ReadVertex(UIVertex& vertex, int32_t index);
    void WriteVertex(UIVertex vertex, int32_t index);
    void WriteToMesh(Mesh* mesh);
    void ReturnStreams();
    void AppendVertex(Vector3 position, Color32 colour, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AppendVertex(Vector3 position, Color32 colour, Vector2 uv0);
    void AppendVertex(UIVertex vertex);
    void AppendTriangle(int32_t i0, int32_t i1, int32_t i2);
    void AppendQuad(ManagedArrayOf<UIVertex>* quad);
    void LoadStream(List<UIVertex>* vertices, List<int32_t>* streamIndices);
    void LoadTriangleList(List<UIVertex>* vertices);
    void ExportTriangleList(List<UIVertex>* vertices);
};

// Grows the list's array (copying its elements) to hold at least `capacity`
// elements without reallocating.
template<class T>
void ReserveListCapacity(System::Collections::Generic::List<T>* list, int32_t capacity)
{
    if (list->get_Capacity() >= capacity)
        return;
    auto* larger = static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(mr::ClassOf<T>(), capacity));
    if (list->size > 0)
        memcpy(static_cast<void*>(larger->Data()), list->items->Data(), sizeof(T) * static_cast<size_t>(list->size));
    list->items = larger;
}
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::VertexHelper);

namespace QuarnEngine::UI
{
// Dispose: ReturnStreams.
const System::IDisposableVTable* VertexHelperDisposable();
void AddVertexHelperClasses(mr::AssemblyBuilder& assembly);
}
