/*
 * Collects the geometry of a UI mesh in six parallel vertex lists and one index list, all borrowed
 * from the list recyclers. Construction takes the lists, the append and load methods fill them,
 * and WriteToMesh or ExportTriangleList passes the content on while the builder keeps its lists.
 * One index addresses the same vertex in all six vertex lists, so their lengths have to agree.
 * ReturnStreams ends the cycle by giving the lists back, and the methods that use them afterwards
 * raise a null reference through Live.
 */
#include "UI/Graphics/VertexHelper.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "UI/Graphics/RecyclingPool.h"

namespace QuarnEngine::UI
{
namespace
{
// A null array counts as empty and leaves the list as it is.
template<class T>
void AppendArray(System::Collections::Generic::List<T>* list, ManagedArrayOf<T>* values)
{
    if (values == nullptr)
        return;
    for (int32_t i = 0; i < values->Length(); ++i)
        list->Add(values->Data()[i]);
}

// The builder's lists; a builder whose lists went back raises.
VertexHelper& Live(VertexHelper* self)
{
    // One pointer stands for all seven: Construct sets them together and ReturnStreams clears them
    // together.
    if (self->positions == nullptr)
        mr::RaiseNullReference();
    return *self;
}
}  // namespace

// Runs the same Construct that is registered below as the managed parameterless constructor, so
// native and managed callers get the same state.
VertexHelper* VertexHelper::New()
{
    VertexHelper* helper = mr::New<VertexHelper>();
    Construct(helper);
    return helper;
}

// Does not go through New, because ConstructFromMesh takes the lists itself; a second Construct
// would overwrite the first set without returning it.
VertexHelper* VertexHelper::NewFromMesh(Mesh* mesh)
{
    VertexHelper* helper = mr::New<VertexHelper>();
    helper->ConstructFromMesh(mesh);
    return helper;
}

void VertexHelper::Construct(ManagedObject* self)
{
    VertexHelper* helper = static_cast<VertexHelper*>(self);
    helper->positions = ListRecycler<Vector3>::Take();
    helper->colours = ListRecycler<Color32>::Take();
    helper->uv0s = ListRecycler<Vector2>::Take();
    helper->uv1s = ListRecycler<Vector2>::Take();
    helper->normals = ListRecycler<Vector3>::Take();
    helper->tangents = ListRecycler<Vector4>::Take();
    helper->indices = ListRecycler<int32_t>::Take();
}

// Takes the lists first, then copies the mesh's arrays into them. The six vertex lists end up
// equally long only if the mesh supplies every attribute for every vertex. GetIndices(0) is the
// counterpart of SetTriangles(indices, 0) in WriteToMesh.
void VertexHelper::ConstructFromMesh(Mesh* mesh)
{
    Construct(this);
    mr::CheckNull(mesh);
    AppendArray(positions, mesh->get_vertices());
    AppendArray(colours, mesh->get_colors32());
    AppendArray(uv0s, mesh->get_uv());
    AppendArray(uv1s, mesh->get_uv2());
    AppendArray(normals, mesh->get_normals());
    AppendArray(tangents, mesh->get_tangents());
    AppendArray(indices, mesh->GetIndices(0));
}

// Empties the lists but keeps them, so the builder can be filled again at once, unlike after
// ReturnStreams.
void VertexHelper::Reset()
{
    Live(this);
    positions->Clear();
    colours->Clear();
    uv0s->Clear();
    uv1s->Clear();
    normals->Clear();
    tangents->Clear();
    indices->Clear();
}

// Also the index that the next appended vertex will get, which is how AppendQuad uses it.
int32_t VertexHelper::VertexCount()
{
    return Live(this).positions->size;
}

// Counts single indices, not triangles: one quad adds 4 vertices and 6 indices.
int32_t VertexHelper::IndexCount()
{
    return Live(this).indices->size;
}

// The index has to lie within all six lists, not just positions.
void VertexHelper::ReadVertex(UIVertex& vertex, int32_t index)
{
    Live(this);
    vertex.position = positions->get_Item(index);
    vertex.color = colours->get_Item(index);
    vertex.uv0 = uv0s->get_Item(index);
    vertex.uv1 = uv1s->get_Item(index);
    vertex.normal = normals->get_Item(index);
    vertex.tangent = tangents->get_Item(index);
}

// Replaces an existing vertex and never grows the lists; a new one goes through AppendVertex.
void VertexHelper::WriteVertex(UIVertex vertex, int32_t index)
{
    Live(this);
    positions->set_Item(index, vertex.position);
    colours->set_Item(index, vertex.color);
    uv0s->set_Item(index, vertex.uv0);
    uv1s->set_Item(index, vertex.uv1);
    normals->set_Item(index, vertex.normal);
    tangents->set_Item(index, vertex.tangent);
}

// The mesh is cleared before the size check, so a builder that is too full raises and leaves the
// mesh empty. A count equal to kMaxVertices is already refused. Vertices go in before the
// triangles, whose indices refer to them, and the bounds are computed last from the finished mesh.
void VertexHelper::WriteToMesh(Mesh* mesh)
{
    Live(this);
    mr::CheckNull(mesh)->Clear();
    if (positions->size >= kMaxVertices)
        mr::RaiseNamedFormat("System", "ArgumentException",
                             "Mesh can not have more than 65000 vertices (the builder holds %d).",
                             static_cast<int>(positions->size));
    mesh->SetVertices(positions);
    mesh->SetColors(colours);
    mesh->SetUVs(0, uv0s);
    mesh->SetUVs(1, uv1s);
    mesh->SetNormals(normals);
    mesh->SetTangents(tangents);
    mesh->SetTriangles(indices, 0);
    mesh->RecalculateBounds();
}

// May run once per builder; a second call raises in Live. The pointers are cleared because the
// recycler can hand the same lists to another user, whose data a kept pointer would change.
void VertexHelper::ReturnStreams()
{
    Live(this);
    ListRecycler<Vector3>::Give(positions);
    ListRecycler<Color32>::Give(colours);
    ListRecycler<Vector2>::Give(uv0s);
    ListRecycler<Vector2>::Give(uv1s);
    ListRecycler<Vector3>::Give(normals);
    ListRecycler<Vector4>::Give(tangents);
    ListRecycler<int32_t>::Give(indices);
    positions = nullptr;
    colours = nullptr;
    uv0s = nullptr;
    uv1s = nullptr;
    normals = nullptr;
    tangents = nullptr;
    indices = nullptr;
}

// The other two overloads end here. It adds exactly one element to each vertex list, which keeps
// them equally long.
void VertexHelper::AppendVertex(Vector3 position, Color32 colour, Vector2 uv0, Vector2 uv1, Vector3 normal,
                                Vector4 tangent)
{
    Live(this);
    positions->Add(position);
    colours->Add(colour);
    uv0s->Add(uv0);
    uv1s->Add(uv1);
    normals->Add(normal);
    tangents->Add(tangent);
}

void VertexHelper::AppendVertex(Vector3 position, Color32 colour, Vector2 uv0)
{
    AppendVertex(position, colour, uv0, Vector2::Zero(), DefaultNormal(), DefaultTangent());
}

void VertexHelper::AppendVertex(UIVertex vertex)
{
    AppendVertex(vertex.position, vertex.color, vertex.uv0, vertex.uv1, vertex.normal, vertex.tangent);
}

// The indices are not compared with the vertex count, so they may name vertices that are appended
// later.
void VertexHelper::AppendTriangle(int32_t i0, int32_t i1, int32_t i2)
{
    Live(this);
    indices->Add(i0);
    indices->Add(i1);
    indices->Add(i2);
}

// The start index is read before the corners are added. With 8 vertices present the corners become
// 8 to 11 and the triangles 8, 9, 10 and 10, 11, 8, which share the edge from 8 to 10. Array
// elements after the fourth are ignored, and a null array raises before anything is added.
void VertexHelper::AppendQuad(ManagedArrayOf<UIVertex>* quad)
{
    const int32_t start = VertexCount();
    for (int32_t i = 0; i < 4; ++i)
        AppendVertex(mr::CheckNull(quad)->Get(i));
    AppendTriangle(start, start + 1, start + 2);
    AppendTriangle(start + 2, start + 3, start);
}

// Either argument may be null and is then skipped. The indices are copied without an offset, so 0
// means the first vertex in the builder, even if it held vertices before the call.
void VertexHelper::LoadStream(List<UIVertex>* vertices, List<int32_t>* streamIndices)
{
    Live(this);
    if (vertices != nullptr)
        CanvasRenderer::AddUIVertexStream(vertices, positions, colours, uv0s, uv1s, normals, tangents);
    if (streamIndices != nullptr)
    {
        // Reads the backing array directly and stops at size, since a list's array can be longer
        // than its content.
        for (int32_t i = 0; i < streamIndices->size; ++i)
            indices->Add(streamIndices->items->Data()[i]);
    }
}

// Unlike LoadStream it takes no index list; the builder's own is passed to the split along with
// the vertex lists. A null stream changes nothing.
void VertexHelper::LoadTriangleList(List<UIVertex>* vertices)
{
    Live(this);
    if (vertices == nullptr)
        return;
    CanvasRenderer::SplitUIVertexStreams(vertices, positions, colours, uv0s, uv1s, normals, tangents, indices);
}

// The opposite direction of LoadTriangleList: the builder's lists, indices included, are the
// source and the caller's list receives the result.
void VertexHelper::ExportTriangleList(List<UIVertex>* vertices)
{
    Live(this);
    if (vertices == nullptr)
        return;
    CanvasRenderer::CreateUIVertexStream(vertices, positions, colours, uv0s, uv1s, normals, tangents, indices);
}

namespace
{
// Adapts the interface's plain function signature to the member, so disposing through IDisposable
// has the same once-only rule as ReturnStreams.
void DisposeHelper(ManagedObject* self)
{
    static_cast<VertexHelper*>(self)->ReturnStreams();
}
const System::IDisposableVTable kVertexHelperDisposable = {&DisposeHelper};
}  // namespace

// The table has static storage, so the pointer given to the class description stays valid while
// the program runs.
const System::IDisposableVTable* VertexHelperDisposable()
{
    return &kVertexHelperDisposable;
}

void AddVertexHelperClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<VertexHelper>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::VertexHelper)
{
    typedef QuarnEngine::UI::VertexHelper H;
    typedef QuarnEngine::Vector2 V2;
    typedef QuarnEngine::Vector3 V3;
    typedef QuarnEngine::Vector4 V4;
    typedef QuarnEngine::Color32 C;
    const uint32_t kPublic = kMethodAttrPublic;
    builder.Name("QuarnEngine.UI", "VertexHelper").Attributes(kTypeAttrPublic);
    builder.Implements<System::IDisposable>(QuarnEngine::UI::VertexHelperDisposable());
    builder.Constructor(&H::Construct);
    builder.Field("positions", &H::positions).Field("colours", &H::colours).Field("uv0s", &H::uv0s);
    builder.Field("uv1s", &H::uv1s).Field("normals", &H::normals).Field("tangents", &H::tangents);
    builder.Field("indices", &H::indices);
    // The second constructor, which takes a mesh, is registered as a method with the special name
    // .ctor.
    builder.Method(".ctor", &H::ConstructFromMesh, kPublic | kMethodAttrSpecialName);
    builder.Method("Reset", &H::Reset, kPublic);
    builder.Method("VertexCount", &H::VertexCount, kPublic).Method("IndexCount", &H::IndexCount, kPublic);
    builder.Method("ReadVertex", &H::ReadVertex, kPublic).Method("WriteVertex", &H::WriteVertex, kPublic);
    builder.Method("WriteToMesh", &H::WriteToMesh, kPublic).Method("ReturnStreams", &H::ReturnStreams, kPublic);
    // Dispose and ReturnStreams are two managed names for one function.
    builder.Method("Dispose", &H::ReturnStreams, kPublic);
    // The casts select one overload each; the bare member name would be ambiguous.
    builder.Method("AppendVertex", static_cast<void (H::*)(V3, C, V2, V2, V3, V4)>(&H::AppendVertex), kPublic);
    builder.Method("AppendVertex", static_cast<void (H::*)(V3, C, V2)>(&H::AppendVertex), kPublic);
    builder.Method("AppendVertex", static_cast<void (H::*)(QuarnEngine::UIVertex)>(&H::AppendVertex), kPublic);
    builder.Method("AppendTriangle", &H::AppendTriangle, kPublic).Method("AppendQuad", &H::AppendQuad, kPublic);
    builder.Method("LoadStream", &H::LoadStream, kPublic);
    builder.Method("LoadTriangleList", &H::LoadTriangleList, kPublic);
    builder.Method("ExportTriangleList", &H::ExportTriangleList, kPublic);
}
