/*
 * Lets scripts build, fill and read meshes by wrapping a set of native internal calls in checked
 * accessors. Vertex data takes one route: a property or list method picks a channel number, format
 * and dimension, and the shared channel helpers test get_canAccess before they touch the native
 * mesh. Index data takes a second route, where the submesh index is tested as well. A refused read
 * gives an empty array and a refused write does nothing, each after an error call. The type
 * definitions at the end register the methods by name with the managed runtime, so a change to a
 * signature has to be made there too.
 */
#include "ScriptingAPI/ManagedMesh.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptDebug.h"

using namespace QuarnEngine;

namespace
{
// Signatures of the native functions, with self first for instance methods. The compiler checks a
// call against these types alone, so they have to agree with the signature text given to
// InternalCall. Several calls share one type: MeshIntCall serves both PrintErrorCantAccessMesh and
// set_subMeshCount.
typedef void MeshCreateCall(Mesh* mono);
typedef void MeshBoolCall(Mesh* self, Bool value);
typedef Bool MeshGetBoolCall(Mesh* self);
typedef void MeshIntCall(Mesh* self, int32_t value);
typedef void MeshVoidCall(Mesh* self);
typedef int32_t MeshGetIntCall(Mesh* self);
typedef void MeshSetChannelCall(Mesh* self, int32_t channel, int32_t format, int32_t dim, ManagedArray* values, int32_t size);
typedef ManagedArray* MeshGetChannelCall(Mesh* self, int32_t channel, int32_t format, int32_t dim);
typedef Bool MeshHasChannelCall(Mesh* self, int32_t channel);
// No self here: ExtractArrayFromList is static and works on the list alone.
typedef ManagedArray* ExtractListCall(ManagedObject* list);
typedef ManagedArrayOf<int32_t>* MeshIndicesCall(Mesh* self, int32_t submesh);
typedef void MeshSetTrianglesCall(Mesh* self, int32_t submesh, ManagedArray* triangles, int32_t size, Bool calculateBounds);
// A pointer, matching the by-reference "QuarnEngine.Bounds&" in the call's name.
typedef void MeshBoundsCall(Mesh* self, Bounds* value);
typedef Mesh* FilterGetMeshCall(MeshFilter* self);
typedef void FilterSetMeshCall(MeshFilter* self, Mesh* value);

// Channel and format numbers handed as they are to the native side, where the call names type them
// as InternalShaderChannel and InternalVertexChannelType. Renumbering them here alone would send
// data to the wrong channel.
enum : int32_t
{
    kChannelVertex = 0,
    kChannelNormal = 1,
    kChannelColor = 2,
    // First of four consecutive texture coordinate channels, 3 to 6. SetUVs relies on the run
    // having no gaps, because it adds its index to this value.
    kChannelTexCoord0 = 3,
    kChannelTexCoord1 = 4,
    kChannelTangent = 7,
    kFormatFloat = 0,
    kFormatColor32 = 2,
};

// The default dimension of a channel (the managed constant exception for an
// unknown one).
int32_t DefaultDimensionForChannel(int32_t channel)
{
    // Counts the floats in one element: 3 for Vector3, 2 for Vector2, 4 for Vector4 and Color. It
    // holds for kFormatFloat only; Color32 data passes its own dimension.
    if (channel == kChannelVertex || channel == kChannelNormal)
        return 3;
    // Channels 5 and 6 have no constant of their own but are valid, so the upper bound is written
    // as a number.
    if (channel >= kChannelTexCoord0 && channel <= 6)
        return 2;
    if (channel == kChannelColor || channel == kChannelTangent)
        return 4;
    // Reached for a negative channel or one above 7. No return follows, so the raise must not come
    // back.
    mr::RaiseNamed("System", "ArgumentException", "DefaultDimensionForChannel called for bad channel");
}

int32_t SafeLength(const ManagedArray* values)
{
    // A null array counts as zero elements, so assigning null still reaches the native call, with
    // a size of 0.
    return values != nullptr ? values->length : 0;
}

template<class T>
int32_t SafeLength(const System::Collections::Generic::List<T>* values)
{
    // Uses the list's own size and not the length of the array extracted from it, so spare room in
    // that array is not counted as data.
    return values != nullptr ? values->size : 0;
}

// An empty array of T.
template<class T>
ManagedArrayOf<T>* EmptyArray()
{
    // Allocates a new array on each call, so callers never share one.
    return static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(mr::ClassOf<T>(), 0));
}

// The native answer as T[]; another array class raises InvalidCastException.
template<class T>
ManagedArrayOf<T>* AsArrayOf(ManagedArray* values)
{
    // Null passes through unchanged. The test has to come before the static_cast below, which
    // checks nothing and would let elements be read with the wrong type.
    if (values != nullptr && mr::IsInstance(values, mr::ArrayClassOf(mr::ClassOf<T>())) == nullptr)
        mr::RaiseInvalidCast();
    return static_cast<ManagedArrayOf<T>*>(values);
}

// Reads a whole channel. An unreadable mesh logs an error and gives an empty array, while a
// readable mesh without the channel gives an empty array silently, so a script can't tell the two
// apart by the result.
template<class T>
ManagedArrayOf<T>* GetChannel(Mesh* mesh, int32_t channel, int32_t format, int32_t dim)
{
    if (!mesh->get_canAccess().IsTrue())
    {
        mesh->PrintErrorCantAccessMesh(channel);
        return EmptyArray<T>();
    }
    // HasChannel is asked first, so the native copy is requested only for a channel the mesh
    // reports as present.
    if (mesh->HasChannel(channel).IsTrue())
        return AsArrayOf<T>(mesh->GetAllocArrayFromChannelImpl(channel, format, dim));
    return EmptyArray<T>();
}

// Short form for float channels. T must have as many floats as the channel's default dimension:
// channel 7 gives 4, hence Vector4 for tangents.
template<class T>
ManagedArrayOf<T>* GetChannel(Mesh* mesh, int32_t channel)
{
    return GetChannel<T>(mesh, channel, kFormatFloat, DefaultDimensionForChannel(channel));
}

// The one gate for vertex writes: array and list setters both end here, so the access test covers
// them all. The count is in elements, not floats or bytes.
void SetSizedChannel(Mesh* mesh, int32_t channel, int32_t format, int32_t dim, ManagedArray* values, int32_t count)
{
    if (mesh->get_canAccess().IsTrue())
        mesh->SetArrayForChannelImpl(channel, format, dim, values, count);
    else
        mesh->PrintErrorCantAccessMesh(channel);
}

void SetArrayChannel(Mesh* mesh, int32_t channel, ManagedArray* values)
{
    SetSizedChannel(mesh, channel, kFormatFloat, DefaultDimensionForChannel(channel), values, SafeLength(values));
}

// Format and dimension come from the caller, since the list's element type decides them. The array
// is extracted while the arguments are built, before SetSizedChannel tests access. A null list
// gives a count of 0.
template<class T>
void SetListChannel(Mesh* mesh, int32_t channel, int32_t format, int32_t dim, System::Collections::Generic::List<T>* values)
{
    SetSizedChannel(mesh, channel, format, dim, Mesh::ExtractArrayFromList(values), SafeLength(values));
}

// Gate for index data. Access is tested first and ends the check, so a failure logs one error, not
// two. With a submesh count of 2, indices 0 and 1 pass while -1 and 2 are refused. The flag
// changes only which message is printed.
bool CheckCanAccessSubmesh(Mesh* mesh, int32_t submesh, bool forTriangles)
{
    if (!mesh->get_canAccess().IsTrue())
    {
        mesh->PrintErrorCantAccessMeshForIndices();
        return false;
    }
    if (submesh < 0 || submesh >= mesh->get_subMeshCount())
    {
        if (forTriangles)
            mesh->PrintErrorBadSubmeshIndexTriangles();
        else
            mesh->PrintErrorBadSubmeshIndexIndices();
        return false;
    }
    return true;
}

// Adapts Construct to the plain function form that the type builder's Constructor takes. The cast
// is unchecked, so the object must already be a Mesh.
void MeshConstructEntry(ManagedObject* self)
{
    static_cast<Mesh*>(self)->Construct();
}
}  // namespace

// The base construction runs first, then Internal_Create receives the object.
void Mesh::Construct()
{
    quarnapi::ComponentConstruct(this);
    Internal_Create(this);
}

void Mesh::Clear()
{
    Clear(Bool::From(true));
}

ManagedArrayOf<Vector3>* Mesh::get_vertices()
{
    return GetChannel<Vector3>(this, kChannelVertex);
}

void Mesh::set_vertices(ManagedArrayOf<Vector3>* value)
{
    SetArrayChannel(this, kChannelVertex, value);
}

ManagedArrayOf<Vector3>* Mesh::get_normals()
{
    return GetChannel<Vector3>(this, kChannelNormal);
}

void Mesh::set_normals(ManagedArrayOf<Vector3>* value)
{
    SetArrayChannel(this, kChannelNormal, value);
}

ManagedArrayOf<Vector4>* Mesh::get_tangents()
{
    return GetChannel<Vector4>(this, kChannelTangent);
}

void Mesh::set_tangents(ManagedArrayOf<Vector4>* value)
{
    SetArrayChannel(this, kChannelTangent, value);
}

ManagedArrayOf<Vector2>* Mesh::get_uv()
{
    return GetChannel<Vector2>(this, kChannelTexCoord0);
}

void Mesh::set_uv(ManagedArrayOf<Vector2>* value)
{
    SetArrayChannel(this, kChannelTexCoord0, value);
}

// Reads channel 4. There is no matching setter; scripts fill this channel with SetUVs(1, list), as
// 3 + 1 = 4.
ManagedArrayOf<Vector2>* Mesh::get_uv2()
{
    return GetChannel<Vector2>(this, kChannelTexCoord1);
}

ManagedArrayOf<Color>* Mesh::get_colors()
{
    return GetChannel<Color>(this, kChannelColor);
}

void Mesh::set_colors(ManagedArrayOf<Color>* value)
{
    SetArrayChannel(this, kChannelColor, value);
}

// Reads the same channel as get_colors but as Color32, with a dimension of 1 because the whole
// packed colour counts as one unit. The short GetChannel would ask for 4 floats instead.
ManagedArrayOf<Color32>* Mesh::get_colors32()
{
    return GetChannel<Color32>(this, kChannelColor, kFormatColor32, 1);
}

// Must use the same format and dimension pair as get_colors32. SetArrayChannel won't do here,
// since it assumes floats.
void Mesh::set_colors32(ManagedArrayOf<Color32>* value)
{
    SetSizedChannel(this, kChannelColor, kFormatColor32, 1, value, SafeLength(value));
}

void Mesh::SetVertices(List<Vector3>* inVertices)
{
    SetListChannel(this, kChannelVertex, kFormatFloat, 3, inVertices);
}

void Mesh::SetNormals(List<Vector3>* inNormals)
{
    SetListChannel(this, kChannelNormal, kFormatFloat, 3, inNormals);
}

void Mesh::SetTangents(List<Vector4>* inTangents)
{
    SetListChannel(this, kChannelTangent, kFormatFloat, 4, inTangents);
}

// Takes Color32 elements, unlike set_colors, so it sends the packed format and a dimension of 1.
void Mesh::SetColors(List<Color32>* inColors)
{
    SetListChannel(this, kChannelColor, kFormatColor32, 1, inColors);
}

void Mesh::SetUVs(int32_t channel, List<Vector2>* uvs)
{
    // The unsigned cast tests both ends at once: -1 becomes 4294967295 and fails. Index 3 maps to
    // channel 6, the last one before the tangents at 7; a higher index would overwrite another
    // channel.
    if (static_cast<uint32_t>(channel) < 4u)
    {
        SetListChannel(this, kChannelTexCoord0 + channel, kFormatFloat, 2, uvs);
        return;
    }
    // A bad index is reported and the mesh is left as it was; this code raises no exception for
    // it.
    ScriptDebug::ReportError(mr::StringFromUtf8("The uv index is invalid (must be in [0..3])"));
}

// Passes -1 in place of a submesh index. CheckCanAccessSubmesh would refuse that value, so only
// access is tested here.
void Mesh::set_triangles(ManagedArrayOf<int32_t>* value)
{
    if (get_canAccess().IsTrue())
        SetTrianglesImpl(-1, value, SafeLength(value), Bool::From(true));
    else
        PrintErrorCantAccessMeshForIndices();
}

void Mesh::SetTriangles(ManagedArrayOf<int32_t>* triangles, int32_t submesh)
{
    SetTriangles(triangles, submesh, Bool::From(true));
}

// The array may be null, which sends a size of 0. A refused submesh leaves the mesh untouched.
void Mesh::SetTriangles(ManagedArrayOf<int32_t>* triangles, int32_t submesh, Bool calculateBounds)
{
    if (CheckCanAccessSubmesh(this, submesh, true))
        SetTrianglesImpl(submesh, triangles, SafeLength(triangles), calculateBounds);
}

void Mesh::SetTriangles(List<int32_t>* triangles, int32_t submesh)
{
    SetTriangles(triangles, submesh, Bool::From(true));
}

void Mesh::SetTriangles(List<int32_t>* triangles, int32_t submesh, Bool calculateBounds)
{
    // Here the list is extracted only after the check has passed, unlike the vertex list setters.
    // The size again comes from the list.
    if (CheckCanAccessSubmesh(this, submesh, true))
        SetTrianglesImpl(submesh, ExtractArrayFromList(triangles), SafeLength(triangles), calculateBounds);
}

// A refused request gives an empty array, not null, so callers can loop over it without a test.
// The false flag selects the message for indices.
ManagedArrayOf<int32_t>* Mesh::GetIndices(int32_t submesh)
{
    return CheckCanAccessSubmesh(this, submesh, false) ? GetIndicesImpl(submesh) : EmptyArray<int32_t>();
}

// The internal call takes its Bounds by reference while the property takes it by value; the helper
// joins the two forms.
void Mesh::set_bounds(Bounds value)
{
    quarnapi::SetThroughCopy(this, &Mesh::INTERNAL_set_bounds, value);
}

// --- Internal calls ---

void Mesh::Internal_Create(Mesh* mono)
{
    // The text is the full managed signature, parameter types included. Overloads differ only
    // there, so it has to change together with the method's parameters.
    quarnapi::InternalCall<"QuarnEngine.Mesh::Internal_Create(QuarnEngine.Mesh)", MeshCreateCall>()(mono);
}

void Mesh::Clear(Bool keepVertexLayout)
{
    quarnapi::InternalCall<"QuarnEngine.Mesh::Clear(System.Boolean)", MeshBoolCall>()(this, keepVertexLayout);
}

Bool Mesh::get_canAccess()
{
    return quarnapi::InternalCall<"QuarnEngine.Mesh::get_canAccess()", MeshGetBoolCall>()(this);
}

void Mesh::PrintErrorCantAccessMesh(int32_t channel)
{
    // The slash marks a type nested in Mesh. The enum travels as a plain int32_t.
    quarnapi::InternalCall<"QuarnEngine.Mesh::PrintErrorCantAccessMesh(QuarnEngine.Mesh/InternalShaderChannel)", MeshIntCall>()(this,
                                                                                                                               channel);
}

void Mesh::PrintErrorCantAccessMeshForIndices()
{
    quarnapi::InternalCall<"QuarnEngine.Mesh::PrintErrorCantAccessMeshForIndices()", MeshVoidCall>()(this);
}

void Mesh::PrintErrorBadSubmeshIndexTriangles()
{
    quarnapi::InternalCall<"QuarnEngine.Mesh::PrintErrorBadSubmeshIndexTriangles()", MeshVoidCall>()(this);
}

void Mesh::PrintErrorBadSubmeshIndexIndices()
{
    quarnapi::InternalCall<"QuarnEngine.Mesh::PrintErrorBadSubmeshIndexIndices()", MeshVoidCall>()(this);
}

void Mesh::SetArrayForChannelImpl(int32_t channel, int32_t format, int32_t dim, ManagedArray* values, int32_t arraySize)
{
    // The adjacent literals join into one name, so no space or line break may slip in where they
    // meet.
    quarnapi::InternalCall<"QuarnEngine.Mesh::SetArrayForChannelImpl(QuarnEngine.Mesh/InternalShaderChannel,QuarnEngine.Mesh/"
                           "InternalVertexChannelType,System.Int32,System.Array,System.Int32)",
                           MeshSetChannelCall>()(this, channel, format, dim, values, arraySize);
}

ManagedArray* Mesh::GetAllocArrayFromChannelImpl(int32_t channel, int32_t format, int32_t dim)
{
    return quarnapi::InternalCall<"QuarnEngine.Mesh::GetAllocArrayFromChannelImpl(QuarnEngine.Mesh/InternalShaderChannel,"
                                  "QuarnEngine.Mesh/InternalVertexChannelType,System.Int32)",
                                  MeshGetChannelCall>()(this, channel, format, dim);
}

Bool Mesh::HasChannel(int32_t channel)
{
    return quarnapi::InternalCall<"QuarnEngine.Mesh::HasChannel(QuarnEngine.Mesh/InternalShaderChannel)", MeshHasChannelCall>()(this,
                                                                                                                                channel);
}

ManagedArray* Mesh::ExtractArrayFromList(ManagedObject* list)
{
    return quarnapi::InternalCall<"QuarnEngine.Mesh::ExtractArrayFromList(System.Object)", ExtractListCall>()(list);
}

ManagedArrayOf<int32_t>* Mesh::GetIndicesImpl(int32_t submesh)
{
    return quarnapi::InternalCall<"QuarnEngine.Mesh::GetIndicesImpl(System.Int32)", MeshIndicesCall>()(this, submesh);
}

void Mesh::SetTrianglesImpl(int32_t submesh, ManagedArray* triangles, int32_t arraySize, Bool calculateBounds)
{
    quarnapi::InternalCall<"QuarnEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)",
                           MeshSetTrianglesCall>()(this, submesh, triangles, arraySize, calculateBounds);
}

void Mesh::INTERNAL_set_bounds(Bounds& value)
{
    quarnapi::InternalCall<"QuarnEngine.Mesh::INTERNAL_set_bounds(QuarnEngine.Bounds&)", MeshBoundsCall>()(this, &value);
}

void Mesh::RecalculateBounds()
{
    quarnapi::InternalCall<"QuarnEngine.Mesh::RecalculateBounds()", MeshVoidCall>()(this);
}

void Mesh::RecalculateNormals()
{
    quarnapi::InternalCall<"QuarnEngine.Mesh::RecalculateNormals()", MeshVoidCall>()(this);
}

// CheckCanAccessSubmesh calls this on every check and keeps no copy, so a changed count applies to
// the next call.
int32_t Mesh::get_subMeshCount()
{
    return quarnapi::InternalCall<"QuarnEngine.Mesh::get_subMeshCount()", MeshGetIntCall>()(this);
}

// Raise the count before filling a further submesh: SetTriangles with index 1 is refused while the
// count is 1, because the index must be below it.
void Mesh::set_subMeshCount(int32_t value)
{
    quarnapi::InternalCall<"QuarnEngine.Mesh::set_subMeshCount(System.Int32)", MeshIntCall>()(this, value);
}

void Mesh::MarkDynamic()
{
    quarnapi::InternalCall<"QuarnEngine.Mesh::MarkDynamic()", MeshVoidCall>()(this);
}

// --- MeshFilter ---

Mesh* MeshFilter::get_sharedMesh()
{
    // The mesh and sharedMesh pairs use the same call types, so only the name text tells them
    // apart. Mixing them up would still compile.
    return quarnapi::InternalCall<"QuarnEngine.MeshFilter::get_sharedMesh()", FilterGetMeshCall>()(this);
}

void MeshFilter::set_sharedMesh(Mesh* value)
{
    quarnapi::InternalCall<"QuarnEngine.MeshFilter::set_sharedMesh(QuarnEngine.Mesh)", FilterSetMeshCall>()(this, value);
}

Mesh* MeshFilter::get_mesh()
{
    return quarnapi::InternalCall<"QuarnEngine.MeshFilter::get_mesh()", FilterGetMeshCall>()(this);
}

void MeshFilter::set_mesh(Mesh* value)
{
    quarnapi::InternalCall<"QuarnEngine.MeshFilter::set_mesh(QuarnEngine.Mesh)", FilterSetMeshCall>()(this, value);
}

namespace quarnapi
{
// Allocation and construction are separate steps. Without Construct, Internal_Create would not be
// called for the new object.
Mesh* NewMesh()
{
    Mesh* mesh = mr::New<Mesh>();
    mesh->Construct();
    return mesh;
}
}

// Publishes Mesh to the runtime. Names are plain text that the compiler can't compare with the
// method pointers, so each pair has to be kept in step by hand.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Mesh)
{
    typedef QuarnEngine::Mesh M;
    typedef System::Collections::Generic::List<int32_t> IntList;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Mesh").Base<Object>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // The constructor is registered twice: as the entry function that takes a ManagedObject, and
    // below as the method ".ctor".
    builder.Constructor(&MeshConstructEntry);
    builder.Method(".ctor", &M::Construct, kAccessor);
    // The cast picks one overload, since the bare name Clear is ambiguous. The Bool form is
    // registered further down as an internal call.
    builder.Method("Clear", static_cast<void (M::*)()>(&M::Clear), kPublic);
    builder.Method("get_vertices", &M::get_vertices, kAccessor).Method("set_vertices", &M::set_vertices, kAccessor);
    builder.Method("get_normals", &M::get_normals, kAccessor).Method("set_normals", &M::set_normals, kAccessor);
    builder.Method("get_tangents", &M::get_tangents, kAccessor).Method("set_tangents", &M::set_tangents, kAccessor);
    builder.Method("get_uv", &M::get_uv, kAccessor).Method("set_uv", &M::set_uv, kAccessor);
    builder.Method("get_uv2", &M::get_uv2, kAccessor);
    builder.Method("get_colors", &M::get_colors, kAccessor).Method("set_colors", &M::set_colors, kAccessor);
    builder.Method("get_colors32", &M::get_colors32, kAccessor).Method("set_colors32", &M::set_colors32, kAccessor);
    builder.Method("SetVertices", &M::SetVertices, kPublic).Method("SetNormals", &M::SetNormals, kPublic);
    builder.Method("SetTangents", &M::SetTangents, kPublic).Method("SetColors", &M::SetColors, kPublic);
    builder.Method("SetUVs", &M::SetUVs, kPublic);
    builder.Method("set_triangles", &M::set_triangles, kAccessor);
    // Four overloads share this name, array or list, with or without the bounds flag. Each needs
    // its own cast and its own line.
    builder.Method("SetTriangles", static_cast<void (M::*)(ManagedArrayOf<int32_t>*, int32_t)>(&M::SetTriangles), kPublic);
    builder.Method("SetTriangles", static_cast<void (M::*)(ManagedArrayOf<int32_t>*, int32_t, Bool)>(&M::SetTriangles), kPublic);
    builder.Method("SetTriangles", static_cast<void (M::*)(IntList*, int32_t)>(&M::SetTriangles), kPublic);
    builder.Method("SetTriangles", static_cast<void (M::*)(IntList*, int32_t, Bool)>(&M::SetTriangles), kPublic);
    builder.Method("GetIndices", &M::GetIndices, kPublic);
    builder.Method("set_bounds", &M::set_bounds, kAccessor);
    // From here on the methods are internal calls. The helpers behind the checked accessors are
    // marked private, and those that scripts call directly are public.
    QUARN_INTERNAL_CALL_METHOD("Internal_Create", &M::Internal_Create, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Clear", static_cast<void (M::*)(Bool)>(&M::Clear), kPublic);
    QUARN_INTERNAL_CALL_METHOD("get_canAccess", &M::get_canAccess, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("PrintErrorCantAccessMesh", &M::PrintErrorCantAccessMesh, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("PrintErrorCantAccessMeshForIndices", &M::PrintErrorCantAccessMeshForIndices, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("PrintErrorBadSubmeshIndexTriangles", &M::PrintErrorBadSubmeshIndexTriangles, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("PrintErrorBadSubmeshIndexIndices", &M::PrintErrorBadSubmeshIndexIndices, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("SetArrayForChannelImpl", &M::SetArrayForChannelImpl, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetAllocArrayFromChannelImpl", &M::GetAllocArrayFromChannelImpl, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("HasChannel", &M::HasChannel, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("ExtractArrayFromList", &M::ExtractArrayFromList, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetIndicesImpl", &M::GetIndicesImpl, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("SetTrianglesImpl", &M::SetTrianglesImpl, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_bounds", &M::INTERNAL_set_bounds, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("RecalculateBounds", &M::RecalculateBounds, kPublic);
    QUARN_INTERNAL_CALL_METHOD("RecalculateNormals", &M::RecalculateNormals, kPublic);
    QUARN_INTERNAL_CALL_METHOD("get_subMeshCount", &M::get_subMeshCount, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_subMeshCount", &M::set_subMeshCount, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("MarkDynamic", &M::MarkDynamic, kPublic);
}

// All four accessors go straight to internal calls, with no checks on this side.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::MeshFilter)
{
    typedef QuarnEngine::MeshFilter F;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "MeshFilter").Base<Component>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    QUARN_INTERNAL_CALL_METHOD("get_sharedMesh", &F::get_sharedMesh, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_sharedMesh", &F::set_sharedMesh, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_mesh", &F::get_mesh, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_mesh", &F::set_mesh, kAccessor);
}

namespace quarnapi
{
// Registers both classes and then one list type for each element type used by a list method.
void AddMeshClasses(mr::AssemblyBuilder& assembly)
{
    using System::Collections::Generic::List;
    assembly.Add<QuarnEngine::Mesh>();
    assembly.Add<QuarnEngine::MeshFilter>();
    // The lists the mesh's list forms take.
    assembly.Add<List<QuarnEngine::Vector2>>();
    // Vector3 serves both SetVertices and SetNormals. Vector4 is for SetTangents, Color32 for
    // SetColors, int32_t for SetTriangles, and Vector2 above for SetUVs. A list method with a new
    // element type belongs here too.
    assembly.Add<List<QuarnEngine::Vector3>>();
    assembly.Add<List<QuarnEngine::Vector4>>();
    assembly.Add<List<QuarnEngine::Color32>>();
    assembly.Add<List<int32_t>>();
}
}
