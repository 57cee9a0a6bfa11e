/*
 * Forwards script calls to the native canvas renderer and converts between a list of 60-byte UI
 * vertices and separate per-channel lists. The renderer functions resolve their target and make
 * one call on it. The conversions treat each managed list as raw bytes: ListOf checks its count,
 * CheckElementSize its element width, PrepareTarget makes room, and FinishTarget publishes the new
 * count. All checks on the lists passed in come before the first write, so rejected arguments
 * leave the targets as they were.
 */
#include "Runtime/ScriptingAPI/CanvasRendererBindings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ManagedExceptionRaise.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
// The UI vertex as the managed record lays it out (60 bytes).
struct StreamVertex
{
    // Fields start at bytes 0, 12, 24, 28, 36 and 44, and the last ends at 60, so there is no
    // padding. The conversions copy by these offsets, so the order must match the managed record.
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(StreamVertex) == 60, "the managed UI vertex is 60 bytes");

// Every List`1 keeps its array, count and version in the same places.
typedef System::Collections::Generic::List<int32_t> AnyList;

// The list, whose count must lie within its array: a count the array cannot
// hold would make every read run past it.
AnyList& ListOf(ManagedObject* list, const char* what)
{
    // Has to come before the cast below, whose result is read at once.
    if (list == nullptr)
        RaiseArgumentNullException(what);
    // The cast ignores the real element type. It serves to reach the array, count and version;
    // element widths must come from ElementClassOf, not from the int32_t of this type.
    AnyList& any = *static_cast<AnyList*>(list);
    const int32_t capacity = any.items != nullptr ? ManagedArrayLength(any.items) : 0;
    // A count equal to the array length is fine: 4 of 4 passes, 5 of 4 raises. Without an array
    // the capacity is 0, so just an empty list passes.
    if (any.size < 0 || any.size > capacity)
        RaiseArgumentException("The %s list counts %d elements but holds %d", what, static_cast<int>(any.size),
                               static_cast<int>(capacity));
    return any;
}

// The list's element class: its type argument, else its array's.
ManagedClass* ElementClassOf(const AnyList& list)
{
    // The type argument is tried first because it is there even when the list has no array yet,
    // which PrepareTarget needs to allocate one.
    const ManagedClass* klass = list.klass;
    if (klass->genericArgumentCount == 1 && klass->genericArguments != nullptr)
        return klass->genericArguments[0];
    return list.items != nullptr ? list.items->klass->elementClass : nullptr;
}

// Compares widths, not types: a list of any 12-byte element is accepted for positions or normals.
// An element class that cannot be found raises the same error.
void CheckElementSize(const AnyList& list, size_t size, const char* what)
{
    ManagedClass* element = ElementClassOf(list);
    if (element == nullptr || ManagedClassElementSize(element) != static_cast<int32_t>(size))
        RaiseArgumentException("The %s list does not hold elements of %zu bytes", what, size);
}

// The first element of the list's array, after making room for n of them.
uint8_t* PrepareTarget(AnyList& list, int32_t count)
{
    // A replaced array does not carry over its old elements, so the caller must write all `count`
    // of them. With count 6, an array of 4 gives way to one of exactly 6, while an array of 8
    // stays and keeps its old bytes past the sixth. A missing array is created even for count 0,
    // so Data() below has an object to work on.
    if (list.items == nullptr || ManagedArrayLength(list.items) < count)
        list.items = static_cast<ManagedArrayOf<int32_t>*>(ManagedArrayNew(ElementClassOf(list), count));
    return reinterpret_cast<uint8_t*>(list.items->Data());
}

// Called after the elements are written. The version goes up even if the count is unchanged, since
// a List enumerator uses it to notice that the list was modified under it.
void FinishTarget(AnyList& list, int32_t count)
{
    list.size = count;
    ++list.version;
}

// Copies `count` elements of Size bytes from a stride of `from` bytes to
// one of `to` bytes; the fixed size lets each copy be a plain move.
template<size_t Size>
void CopyElements(uint8_t* out, size_t to, const uint8_t* in, size_t from, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(out + to * static_cast<size_t>(i), in + from * static_cast<size_t>(i), Size);
}

// Turns a run-time size into one of the fixed-size copies above. The six channels use 4, 8, 12 and
// 16 bytes; another size still copies correctly through the general loop.
void CopyElements(uint8_t* out, size_t to, const uint8_t* in, size_t from, int32_t count, size_t size)
{
    switch (size)
    {
        case 4: CopyElements<4>(out, to, in, from, count); break;
        case 8: CopyElements<8>(out, to, in, from, count); break;
        case 12: CopyElements<12>(out, to, in, from, count); break;
        case 16: CopyElements<16>(out, to, in, from, count); break;
        default:
            for (int32_t i = 0; i < count; ++i)
                std::memcpy(out + to * static_cast<size_t>(i), in + from * static_cast<size_t>(i), size);
    }
}

// Fills the target with one channel of each vertex: `size` bytes at
// `offset`.
void FillChannel(AnyList& target, const StreamVertex* vertices, int32_t count, size_t offset, size_t size)
{
    // For colours (offset 24, size 4), vertex 2 is read from byte 2 * 60 + 24 = 144 and written to
    // byte 2 * 4 = 8.
    uint8_t* out = PrepareTarget(target, count);
    // An empty source may have no array, so `vertices` can be null here and must not be offset.
    if (count > 0)
        CopyElements(out, size, reinterpret_cast<const uint8_t*>(vertices) + offset, sizeof(StreamVertex), count, size);
    FinishTarget(target, count);
}

// Gathers one channel into the records: record j takes element picks[j].
template<size_t Size>
void GatherChannel(StreamVertex* built, size_t offset, const uint8_t* source, const int32_t* picks, int32_t count)
{
    // With picks {2, 0}, record 0 takes element 2 and record 1 takes element 0. Nothing is
    // bounds-checked here; the caller must have checked every pick against this source.
    for (int32_t j = 0; j < count; ++j)
        std::memcpy(reinterpret_cast<uint8_t*>(&built[j]) + offset, source + Size * static_cast<size_t>(picks[j]), Size);
}

// Null for a list without an array. ListOf allows such a list just with count 0, so callers may
// use the pointer only under a count or index they have checked.
const uint8_t* ElementsOf(const AnyList& list)
{
    return list.items != nullptr ? reinterpret_cast<const uint8_t*>(list.items->Data()) : nullptr;
}

// One channel of the vertex: `size` is both the element width its list must have and the number of
// bytes copied at `offset`. `name` appears in the error messages.
struct StreamChannel
{
    const char* name;
    size_t offset;
    size_t size;
};
// In the order the split fills them.
const StreamChannel kPositions = {"positions", offsetof(StreamVertex, position), 12};
const StreamChannel kNormals = {"normals", offsetof(StreamVertex, normal), 12};
const StreamChannel kColors = {"colors", offsetof(StreamVertex, color), 4};
const StreamChannel kUV0 = {"uv0", offsetof(StreamVertex, uv0), 8};
const StreamChannel kUV1 = {"uv1", offsetof(StreamVertex, uv1), 8};
const StreamChannel kTangents = {"tangents", offsetof(StreamVertex, tangent), 16};

UI::CanvasRenderer& CanvasRendererSelf(ManagedObject* self)
{
    return RequireNativeObject<UI::CanvasRenderer>(self);
}
}  // namespace

void CanvasRendererSetColor(ManagedObject* self, const ColorRGBAf* colour)
{
    CanvasRendererSelf(self).SetColor(*colour);
}

void CanvasRendererGetColor(ManagedObject* self, ColorRGBAf* out)
{
    *out = CanvasRendererSelf(self).GetColor();
}

void CanvasRendererEnableRectClipping(ManagedObject* self, const Rectf* rect)
{
    CanvasRendererSelf(self).EnableRectClipping(*rect);
}

void CanvasRendererDisableRectClipping(ManagedObject* self)
{
    CanvasRendererSelf(self).DisableRectClipping();
}

void CanvasRendererSetHasPopInstruction(ManagedObject* self, Bool hasPopInstruction)
{
    CanvasRendererSelf(self).SetHasPopInstruction(BoolArgument(hasPopInstruction));
}

int32_t CanvasRendererGetMaterialCount(ManagedObject* self)
{
    return CanvasRendererSelf(self).GetMaterialCount();
}

void CanvasRendererSetMaterialCount(ManagedObject* self, int32_t count)
{
    CanvasRendererSelf(self).SetMaterialCount(count);
}

void CanvasRendererSetMaterial(ManagedObject* self, ManagedObject* material, int32_t index)
{
    // Resolving the renderer in its own statement fixes the order: a null or destroyed target
    // raises before the material is looked at. The other setters with an optional object do the
    // same.
    UI::CanvasRenderer& renderer = CanvasRendererSelf(self);
    renderer.SetMaterial(OptionalNativeObject<Material>(material), index);
}

void CanvasRendererSetPopMaterialCount(ManagedObject* self, int32_t count)
{
    CanvasRendererSelf(self).SetPopMaterialCount(count);
}

void CanvasRendererSetPopMaterial(ManagedObject* self, ManagedObject* material, int32_t index)
{
    UI::CanvasRenderer& renderer = CanvasRendererSelf(self);
    renderer.SetPopMaterial(OptionalNativeObject<Material>(material), index);
}

void CanvasRendererSetTexture(ManagedObject* self, ManagedObject* texture)
{
    UI::CanvasRenderer& renderer = CanvasRendererSelf(self);
    renderer.SetTexture(OptionalNativeObject<Texture>(texture));
}

void CanvasRendererSetAlphaTexture(ManagedObject* self, ManagedObject* texture)
{
    UI::CanvasRenderer& renderer = CanvasRendererSelf(self);
    renderer.SetAlphaTexture(OptionalNativeObject<Texture>(texture));
}

void CanvasRendererSetMesh(ManagedObject* self, ManagedObject* mesh)
{
    UI::CanvasRenderer& renderer = CanvasRendererSelf(self);
    renderer.SetMesh(OptionalNativeObject<Mesh>(mesh));
}

void CanvasRendererClear(ManagedObject* self)
{
    CanvasRendererSelf(self).Clear();
}

Bool CanvasRendererGetCull(ManagedObject* self)
{
    return BoolResult(CanvasRendererSelf(self).GetCull());
}

void CanvasRendererSetCull(ManagedObject* self, Bool cull)
{
    CanvasRendererSelf(self).SetCull(BoolArgument(cull));
}

int32_t CanvasRendererGetAbsoluteDepth(ManagedObject* self)
{
    return CanvasRendererSelf(self).GetAbsoluteDepth();
}

Bool CanvasRendererGetHasMoved(ManagedObject* self)
{
    return BoolResult(CanvasRendererSelf(self).GetHasMoved());
}

void CanvasRendererSplitUIVertexStreamsInternal(ManagedObject* vertices, ManagedObject* positions, ManagedObject* colors,
                                                ManagedObject* uv0, ManagedObject* uv1, ManagedObject* normals,
                                                ManagedObject* tangents)
{
    AnyList& source = ListOf(vertices, "vertex");
    CheckElementSize(source, sizeof(StreamVertex), "vertex");
    struct Target
    {
        AnyList* list;
        StreamChannel channel;
    };
    // Pairs each list with its channel. The order differs from the parameters, with normals
    // second, so take care when adding or moving an entry. Initialisers run left to right, so if
    // several lists are bad, the first in this order is the one reported.
    const Target targets[] = {{&ListOf(positions, "positions"), kPositions}, {&ListOf(normals, "normals"), kNormals},
                              {&ListOf(colors, "colors"), kColors},          {&ListOf(uv0, "uv0"), kUV0},
                              {&ListOf(uv1, "uv1"), kUV1},                   {&ListOf(tangents, "tangents"), kTangents}};
    // A loop of its own, so that all six lists have passed before the first one is filled.
    for (const Target& target : targets)
        CheckElementSize(*target.list, target.channel.size, target.channel.name);
    const int32_t count = source.size;
    const StreamVertex* read = reinterpret_cast<const StreamVertex*>(ElementsOf(source));
    // If one list is passed for both positions and normals, it ends up with the normals, as the
    // later fill overwrites the earlier.
    for (const Target& target : targets)
        FillChannel(*target.list, read, count, target.channel.offset, target.channel.size);
}

void CanvasRendererSplitIndiciesStreamsInternal(ManagedObject* vertices, ManagedObject* indices)
{
    // Just the count of the vertex list matters, so its element size is not checked.
    const int32_t count = ListOf(vertices, "vertex").size;
    AnyList& target = ListOf(indices, "indices");
    CheckElementSize(target, sizeof(int32_t), "indices");
    int32_t* out = reinterpret_cast<int32_t*>(PrepareTarget(target, count));
    for (int32_t i = 0; i < count; ++i)
        out[i] = i;
    FinishTarget(target, count);
}

void CanvasRendererCreateUIVertexStreamInternal(ManagedObject* vertices, ManagedObject* positions, ManagedObject* colors,
                                                ManagedObject* uv0, ManagedObject* uv1, ManagedObject* normals,
                                                ManagedObject* tangents, ManagedObject* indices)
{
    AnyList& target = ListOf(vertices, "vertex");
    CheckElementSize(target, sizeof(StreamVertex), "vertex");
    const AnyList& order = ListOf(indices, "indices");
    CheckElementSize(order, sizeof(int32_t), "indices");
    struct Source
    {
        const AnyList* list;
        StreamChannel channel;
    };
    const Source sources[] = {{&ListOf(positions, "positions"), kPositions}, {&ListOf(normals, "normals"), kNormals},
                              {&ListOf(colors, "colors"), kColors},          {&ListOf(uv0, "uv0"), kUV0},
                              {&ListOf(uv1, "uv1"), kUV1},                   {&ListOf(tangents, "tangents"), kTangents}};
    for (const Source& source : sources)
        CheckElementSize(*source.list, source.channel.size, source.channel.name);
    // The index list sets the length of the result; the source lists may be longer or shorter and
    // may differ from each other.
    const int32_t count = order.size;
    const int32_t* picks = reinterpret_cast<const int32_t*>(ElementsOf(order));
    // Every index is checked before anything is written.
    for (int32_t j = 0; j < count; ++j)
    {
        // Each index is tested against all six lists because their lengths can differ. Index 3
        // with 4 positions but 3 uv0 elements raises and names uv0.
        for (const Source& source : sources)
        {
            if (picks[j] < 0 || picks[j] >= source.list->size)
                RaiseArgumentException("Index %d of the index list is outside the %s list of %d elements",
                                       static_cast<int>(picks[j]), source.channel.name, static_cast<int>(source.list->size));
        }
    }
    // Built channel by channel in temporary memory, then copied into the
    // target's array.
    dynamic_array<StreamVertex> built(kMemTempAlloc);
    // Leaving the memory uninitialised is fine because the six channels together write all 60
    // bytes of each record. A channel dropped from `sources` would leave stray bytes in the
    // vertices.
    built.resize_uninitialized(static_cast<size_t>(count));
    for (const Source& source : sources)
    {
        // May be null, but then the list is empty and any index would have raised above, so the
        // gather loops run zero times.
        const uint8_t* elements = ElementsOf(*source.list);
        switch (source.channel.size)
        {
            case 4: GatherChannel<4>(built.data(), source.channel.offset, elements, picks, count); break;
            case 8: GatherChannel<8>(built.data(), source.channel.offset, elements, picks, count); break;
            case 12: GatherChannel<12>(built.data(), source.channel.offset, elements, picks, count); break;
            // Takes the 16-byte tangents. A channel of a new width needs its own case, or it would
            // be copied as 16 bytes.
            default: GatherChannel<16>(built.data(), source.channel.offset, elements, picks, count); break;
        }
    }
    // The target is touched from here on, after the records are complete. A longer array is kept,
    // so building 3 vertices into an array of 8 just lowers the count to 3.
    uint8_t* out = PrepareTarget(target, count);
    if (count > 0)
        std::memcpy(out, built.data(), sizeof(StreamVertex) * built.size());
    FinishTarget(target, count);
}
