/*
 * Carries script calls on a mesh or mesh filter wrapper through to the native object. Most calls
 * first turn the wrapper into its native object, which raises if there is none, then convert the
 * arguments, forward to the matching script operation and convert the answer back. Array writes
 * are checked against the managed array before its data pointer is passed on. Array reads fill a
 * temporary native buffer first and then copy it into a new managed array, because the length is
 * known only after the read. The error-printing calls tolerate a missing mesh so that the message
 * can still be logged.
 */
#include "Runtime/ScriptingAPI/MeshBindings.h"

#include <cstring>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshScriptBindings.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
// Raises instead of returning when the wrapper is null or has lost its mesh, so callers can use
// the reference without a check of their own.
Mesh& MeshOf(ManagedObject* self)
{
    return RequireNativeObject<Mesh>(self);
}

// Script formats: 0 floats, anything else 4-byte colours.
int32_t MeshTransferFormat(int32_t channel, int32_t format)
{
    // The format counts only for the colour channel: any non-zero value there becomes Color, while
    // a non-zero format on, say, the normal channel is dropped to 0.
    if (channel == kShaderChannelColor && format != 0)
        return static_cast<int32_t>(VertexChannelFormat::Color);
    return 0;
}

// Bytes one element of the channel transfer takes; 0 when the transfer
// reads nothing (an unknown channel, a texture-coordinate dimension other
// than 2-4).
int32_t MeshTransferElementSize(int32_t channel, int32_t format, int32_t dimension)
{
    // Sizes are in bytes of packed floats: 12 is three floats, 16 is four, and a texture
    // coordinate of dimension 2 takes 4 * 2 = 8. Only texture coordinates look at the dimension.
    switch (channel)
    {
        case kShaderChannelVertex:
        case kShaderChannelNormal:
            return 12;
        case kShaderChannelColor:
            return format != 0 ? 4 : 16;
        case kShaderChannelTangent:
            return 16;
        case kShaderChannelTexCoord0:
        case kShaderChannelTexCoord1:
        case kShaderChannelTexCoord2:
        case kShaderChannelTexCoord3:
            return dimension >= 2 && dimension <= 4 ? 4 * dimension : 0;
        default:
            return 0;
    }
}

// Refuses a count the array cannot back: the natives are reachable by name
// with any arguments, not only through the wrappers that pass valid ones.
void CheckArrayCount(const ManagedArray* values, int32_t count, int32_t elementSize)
{
    // A null array counts as length 0, so null with count 0 passes and null with count 4 raises.
    const int32_t length = values != nullptr ? ManagedArrayLength(values) : 0;
    if (count < 0 || count > length)
        RaiseArgumentException("count %d is out of range for an array of %d elements", count, length);
    // The element test is skipped for an empty transfer and for an element size of 0. It compares
    // single elements, not total bytes: 12 ints hold the 48 bytes of four 3-float vectors, yet are
    // refused because 4 < 12. Larger elements pass.
    if (values != nullptr && count > 0 && elementSize > 0 &&
        ManagedArrayClassElementSize(values->klass) < elementSize)
        RaiseArgumentException("the array's elements are smaller than the %d bytes one element needs", elementSize);
}

// The colour channel is settled before the dimension is looked at, so its dimension has no effect
// on the class chosen. A dimension other than 2 or 3 falls to the 4-float vector.
ManagedClass* ChannelElementClass(int32_t channel, int32_t format, int32_t dimension)
{
    const CoreManagedClasses& classes = GetCoreManagedClasses();
    if (channel == kShaderChannelColor)
        return format != 0 ? classes.color32 : classes.color;
    switch (dimension)
    {
        case 2: return classes.vector2;
        case 3: return classes.vector3;
        default: return classes.vector4;
    }
}

// Uses the optional lookup, which does not raise, so an error about a destroyed mesh still reaches
// the log.
InstanceID MeshContextID(ManagedObject* self)
{
    const Mesh* mesh = OptionalNativeObject<Mesh>(self);
    return mesh != nullptr ? mesh->GetInstanceID() : kInstanceIDNone;
}

const char* MeshNameOf(ManagedObject* self)
{
    const Mesh* mesh = OptionalNativeObject<Mesh>(self);
    return mesh != nullptr ? mesh->GetName() : "";
}
}  // namespace

// The wrapper is checked before the mesh is made, so a null one cannot leave a new mesh with
// nothing to bind it to. If no mesh comes back, the wrapper stays unbound.
void MeshInternalCreate(ManagedObject* self)
{
    ThrowIfNullPointer(self);
    if (Mesh* mesh = MeshBindings::InternalCreate())
        BindManagedWrapper(self, mesh);
}

void MeshClear(ManagedObject* self, Bool keepVertexLayout)
{
    MeshBindings::Clear(MeshOf(self), BoolArgument(keepVertexLayout));
}

Bool MeshGetCanAccess(ManagedObject* self)
{
    return BoolResult(MeshBindings::GetCanAccess(MeshOf(self)));
}

void MeshPrintErrorCantAccessMesh(ManagedObject* self, int32_t channel)
{
    // The channel comes straight from script, so its range is checked before the cast; an unknown
    // one logs an empty name.
    const char* channelName =
        channel >= 0 && channel < kShaderChannelCount ? GetShaderChannelName(static_cast<ShaderChannel>(channel)) : "";
    LogFormat(kLogModeError, MeshContextID(self), "Not allowed to access %s on mesh '%s'", channelName, MeshNameOf(self));
}

void MeshPrintErrorCantAccessMeshForIndices(ManagedObject* self)
{
    LogFormat(kLogModeError, MeshContextID(self), "Not allowed to access triangles/indices on mesh '%s'", MeshNameOf(self));
}

void MeshPrintErrorBadSubmeshIndexTriangles(ManagedObject* self)
{
    LogFormat(kLogModeError, MeshContextID(self), "Failed getting triangles. Submesh index is out of bounds.");
}

void MeshPrintErrorBadSubmeshIndexIndices(ManagedObject* self)
{
    LogFormat(kLogModeError, MeshContextID(self), "Failed getting indices. Submesh index is out of bounds.");
}

void MeshSetArrayForChannelImpl(ManagedObject* self, int32_t channel, int32_t format, int32_t dimension,
                                ManagedArray* values, int32_t count)
{
    Mesh& mesh = MeshOf(self);
    // The format is normalised before the size is worked out, so the check and the transfer agree
    // on the layout.
    const int32_t transferFormat = MeshTransferFormat(channel, format);
    CheckArrayCount(values, count, MeshTransferElementSize(channel, transferFormat, dimension));
    const void* data = values != nullptr ? values->Data() : nullptr;
    // For a null array the check has already forced count to 0, so the mesh receives a null
    // pointer together with a zero count.
    MeshBindings::SetArrayForChannelImpl(mesh, channel, transferFormat, dimension, data, values != nullptr ? count : 0);
}

ManagedArray* MeshGetAllocArrayFromChannelImpl(ManagedObject* self, int32_t channel, int32_t format, int32_t dimension)
{
    Mesh& mesh = MeshOf(self);
    const int32_t transferFormat = MeshTransferFormat(channel, format);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!MeshBindings::GetAllocArrayFromChannelImpl(mesh, channel, transferFormat, dimension, bytes))
        return nullptr;
    ManagedClass* element = ChannelElementClass(channel, transferFormat, dimension);
    const int32_t elementSize = MeshTransferElementSize(channel, transferFormat, channel == kShaderChannelColor ? 4 : dimension);
    if (element == nullptr || elementSize <= 0)
        return nullptr;
    // The element count follows from the bytes: four vertices of 2-float coordinates give 32 / 8 =
    // 4. No bytes give an empty array rather than null.
    const int32_t count = static_cast<int32_t>(bytes.size() / static_cast<size_t>(elementSize));
    ManagedArray* array = ManagedArrayNew(element, count);
    if (count > 0)
        std::memcpy(array->Data(), bytes.data(), static_cast<size_t>(count) * static_cast<size_t>(elementSize));
    return array;
}

Bool MeshHasChannel(ManagedObject* self, int32_t channel)
{
    return BoolResult(MeshBindings::HasChannel(MeshOf(self), channel));
}

// Returns the list's own array, not a copy. It can be longer than the list, so callers must pass
// the list's size as the count.
ManagedArray* MeshExtractArrayFromList(ManagedObject* list)
{
    if (list == nullptr)
        return nullptr;
    // Every List`1 keeps its backing array in the same place, whatever T is.
    return static_cast<System::Collections::Generic::List<int32_t>*>(list)->items;
}

ManagedArray* MeshGetIndicesImpl(ManagedObject* self, int32_t submesh)
{
    Mesh& mesh = MeshOf(self);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    MeshBindings::GetIndicesImpl(mesh, submesh, indices);
    const int32_t count = static_cast<int32_t>(indices.size());
    // Indices are copied bit for bit from unsigned to signed 4-byte integers. If none were
    // produced the result is an empty array, not null.
    ManagedArray* array = ManagedArrayNew(mr::ClassOf<int32_t>(), count);
    if (count > 0)
        std::memcpy(array->Data(), indices.data(), indices.size() * sizeof(uint32_t));
    return array;
}

void MeshSetTrianglesImpl(ManagedObject* self, int32_t submesh, ManagedArray* triangles, int32_t count,
                          Bool calculateBounds)
{
    Mesh& mesh = MeshOf(self);
    // Each index takes 4 bytes, so an array of smaller elements raises before the mesh is touched.
    CheckArrayCount(triangles, count, 4);
    const int32_t* data = triangles != nullptr ? static_cast<const int32_t*>(triangles->Data()) : nullptr;
    MeshBindings::SetTrianglesImpl(mesh, submesh, data, triangles != nullptr ? count : 0, BoolArgument(calculateBounds));
}

void MeshSetBounds(ManagedObject* self, ScriptBounds* bounds)
{
    Mesh& mesh = MeshOf(self);
    // Extents are half sizes, measured from the centre.
    const AABB box(Vector3f(bounds->center[0], bounds->center[1], bounds->center[2]),
                   Vector3f(bounds->extents[0], bounds->extents[1], bounds->extents[2]));
    MeshBindings::SetBounds(mesh, box);
}

void MeshRecalculateBounds(ManagedObject* self)
{
    MeshBindings::RecalculateBounds(MeshOf(self));
}

void MeshRecalculateNormals(ManagedObject* self)
{
    MeshBindings::RecalculateNormals(MeshOf(self));
}

int32_t MeshGetSubMeshCount(ManagedObject* self)
{
    return MeshBindings::GetSubMeshCount(MeshOf(self));
}

// The count is passed on as given; a negative one is refused with a log message and the old count
// stays.
void MeshSetSubMeshCount(ManagedObject* self, int32_t count)
{
    MeshBindings::SetSubMeshCount(MeshOf(self), count);
}

void MeshMarkDynamic(ManagedObject* self)
{
    MeshBindings::MarkDynamic(MeshOf(self));
}

// --- MeshFilter ---

ManagedObject* MeshFilterGetSharedMesh(ManagedObject* self)
{
    // The filter holds an instance ID, not a pointer, so the wrapper is looked up on each call;
    // with no mesh stored the result is null.
    return GetManagedWrapperForInstanceID(RequireNativeObject<MeshFilter>(self).GetSharedMesh());
}

void MeshFilterSetSharedMesh(ManagedObject* self, ManagedObject* mesh)
{
    MeshFilter& filter = RequireNativeObject<MeshFilter>(self);
    // A null mesh is stored as kInstanceIDNone, which clears the filter.
    filter.SetSharedMesh(GetInstanceIDFromManagedObject(mesh));
}

ManagedObject* MeshFilterGetMesh(ManagedObject* self)
{
    // This getter can change the filter: after a copy is made, the shared mesh is that copy too.
    return ObjectResult(RequireNativeObject<MeshFilter>(self).GetMesh());
}
