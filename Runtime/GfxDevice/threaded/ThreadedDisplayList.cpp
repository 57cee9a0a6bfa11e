/*
 * Keeps a finished recording as a list that can be called again and works out the shader values
 * each call has to refresh. The constructor copies the bytes and patches out of the recording
 * context. Replay then either sends fresh values in a call command through WriteCall, or writes
 * them straight into m_Bytes and plays at once. ReadPatchValues is the receiving end of WriteCall
 * and copies the sent values over the same bytes. These two and GetPatchUnitSizes must agree on
 * the order of kinds and patches and on every size, so a change to one has to be made in all
 * three.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/RenderCommandDecoder.h"
#include "Runtime/GfxDevice/threaded/RenderCommandStream.h"
#include "Runtime/GfxDevice/threaded/RenderCommands.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TexturePropertySource.h"

#include <algorithm>
#include <cstring>

// Indexed by ParamPatchKind. The texture entry must equal sizeof(GfxTextureBinding), because
// WriteBinding copies the whole struct while the walks over the patches advance by this size.
const uint32_t kParamPatchValueSize[kParamPatchKindCount] = {4, 16, 64, 12, 4};

namespace
{
const ShaderPropertyType kSectionOfKind[kParamPatchKindCount] = {kShaderPropFloat, kShaderPropVector,
                                                                  kShaderPropMatrix, kShaderPropTexture,
                                                                  kShaderPropBuffer};

// A tagged built-in name: its top two bits are not both 0 and it is not -1.
bool IsBuiltinName(int32_t nameID)
{
    // -1 has all its bits set, so the mask test alone would take it for a built-in.
    return nameID != -1 && ((uint32_t)nameID & FastPropertyName::kKindMask) != 0;
}

int32_t BuiltinIndexOf(int32_t nameID)
{
    // For example, 0x40000000 | 3 gives index 3. The result means something only for a name that
    // passed IsBuiltinName.
    return (int32_t)((uint32_t)nameID & FastPropertyName::kIndexMask);
}

// The absolute index of the patch's property in its section: at its
// position, or found by name when the position is negative; -1 when absent.
int FindPatchProperty(const ShaderPropertySheet* sheet, ShaderPropertyType type, const ParamPatch& patch)
{
    // A null sheet counts as "not found", so callers fall through to their default values.
    if (sheet == nullptr)
        return -1;
    const int begin = sheet->GetSectionBegin(type);
    const int end = sheet->GetSectionEnd(type);
    if (patch.sourceIndex >= 0)
    {
        // With a section spanning 4 to 6, position 1 gives index 5, while position 2 gives 6,
        // which is the end and so absent. The name is not compared on this path.
        const int index = begin + patch.sourceIndex;
        return index < end ? index : -1;
    }
    const FastPropertyName* names = sheet->GetNames();
    for (int i = begin; i < end; ++i)
    {
        if (names[i].index == patch.nameID)
            return i;
    }
    return -1;
}

void FillMissing(ParamPatchKind kind, uint8_t* destination, uint32_t from, uint32_t count)
{
    // Fills values `from` to `count - 1` and writes nothing when the two are equal. With one
    // matrix copied out of three, identities go to byte offsets 64 and 128.
    const uint32_t size = kParamPatchValueSize[kind];
    if (kind != kParamPatchMatrix)
    {
        std::memset(destination + (size_t)from * size, 0, (size_t)(count - from) * size);
        return;
    }
    for (uint32_t i = from; i < count; ++i)
        std::memcpy(destination + (size_t)i * size, &Matrix4x4f::identity, size);
}

void WriteBinding(uint8_t* destination, const ParamPatch& patch, GfxTextureId textureId, int32_t dimension)
{
    GfxTextureBinding binding;
    binding.unit = (int16_t)patch.value0;
    // The double cast sign-extends the 16 bits: 0xFFFF becomes -1 and is stored as 0xFFFFFFFF.
    binding.flags = (uint32_t)(int32_t)(int16_t)patch.value1;
    binding.textureId = textureId != 0 ? textureId : GetDefaultTextureIdForDimension(dimension);
    std::memcpy(destination, &binding, sizeof(binding));
}
}  // namespace

void ComputeParamPatchValues(ParamPatchKind kind, const ParamPatch& patch, const ShaderPropertySheet* sheet,
                             const BuiltinShaderParamValues& builtins, uint8_t* destination)
{
    // Buffer names are excluded, so a buffer is looked up in the sheet even if its name carries
    // tag bits.
    const bool builtin = kind != kParamPatchBuffer && IsBuiltinName(patch.nameID);
    const int32_t builtinIndex = BuiltinIndexOf(patch.nameID);
    switch (kind)
    {
    case kParamPatchScalar:
    case kParamPatchVector:
    case kParamPatchMatrix:
    {
        // Every path of this case writes all `count` values, copied or filled in, so nothing from
        // an earlier call is left in the destination.
        const uint32_t count = patch.count;
        const uint32_t size = kParamPatchValueSize[kind];
        uint32_t copied = 0;
        if (builtin)
        {
            if (kind == kParamPatchScalar)
            {
                // With a count of 0 the destination has no room for even one float.
                if (builtinIndex < kShaderVecCount && count > 0)
                {
                    std::memcpy(destination, &builtins.GetVectors()[builtinIndex].x, 4);
                    copied = 1;
                }
            }
            else
            {
                const int32_t available = kind == kParamPatchVector ? (int32_t)kShaderVecCount : (int32_t)kShaderMatCount;
                const void* first = kind == kParamPatchVector ? (const void*)builtins.GetVectors()
                                                              : (const void*)builtins.GetMatrices();
                // The range test comes first because a negative difference cast to unsigned would
                // become a huge count. With 10 values available, index 8 and a count of 4, two are
                // copied and FillMissing supplies the other two.
                copied =
                    builtinIndex < available ? std::min<uint32_t>(count, (uint32_t)(available - builtinIndex)) : 0u;
                if (copied > 0)
                    std::memcpy(destination, (const uint8_t*)first + (size_t)builtinIndex * size, (size_t)copied * size);
            }
            // The float of a built-in is its vector's x alone.
            FillMissing(kind, destination, copied, count);
            return;
        }
        const int index = FindPatchProperty(sheet, kSectionOfKind[kind], patch);
        if (index >= 0)
        {
            const uint32_t descriptor = sheet->GetDescriptors()[index];
            const int arrayCount = ShaderPropertySheet::GetArrayCount(descriptor);
            const size_t offset = (size_t)ShaderPropertySheet::GetOffset(descriptor);
            // An array count of 0 marks a single value that is not an array. An array of 3 read
            // with a count of 4 copies 3, and the last value is filled in.
            copied = std::min<uint32_t>(count, arrayCount == 0 ? 1u : (uint32_t)arrayCount);
            // Never past the sheet's values.
            const size_t valueSize = sheet->GetValueSize();
            // Drops whole values until the rest fits. At offset 40 with 16-byte values and 64
            // bytes in the sheet, two would end at 72, so one is copied and ends at 56.
            while (copied > 0 && offset + (size_t)copied * size > valueSize)
                --copied;
            if (copied > 0)
                std::memcpy(destination, sheet->GetValueData() + offset, (size_t)copied * size);
        }
        FillMissing(kind, destination, copied, count);
        return;
    }
    case kParamPatchTexture:
    {
        if (builtin)
        {
            // A built-in index out of range falls through to the all-zero binding below.
            if (builtinIndex < kShaderTexCount)
            {
                const BuiltinTextureSlot& slot = builtins.GetTextures()[builtinIndex];
                WriteBinding(destination, patch, slot.textureId, slot.dimension);
                return;
            }
        }
        else if (patch.sourceIndex >= 0 && sheet != nullptr)
        {
            if (const ShaderTextureEntry* entry = sheet->GetTextureEntryAt(patch.sourceIndex))
            {
                WriteBinding(destination, patch, entry->textureId, entry->dimension);
                return;
            }
        }
        // This bypasses WriteBinding, so the patch's own two values and the default texture are
        // left out as well.
        std::memset(destination, 0, sizeof(GfxTextureBinding));
        return;
    }
    case kParamPatchBuffer:
    default:
    {
        uint32_t value = 0;
        const int index = FindPatchProperty(sheet, kShaderPropBuffer, patch);
        if (index >= 0)
        {
            const size_t offset = (size_t)ShaderPropertySheet::GetOffset(sheet->GetDescriptors()[index]);
            // A property whose 4 bytes would pass the end of the sheet's values reads as 0, like
            // an absent one.
            if (offset + 4 <= sheet->GetValueSize())
                std::memcpy(&value, sheet->GetValueData() + offset, 4);
        }
        std::memcpy(destination, &value, 4);
        return;
    }
    }
}

namespace
{
// The number of values of a kind's unit: the element total for the first
// three kinds, one per patch for textures and buffers.
uint32_t UnitValueCount(const ParamPatchList& list, int kind)
{
    // Relies on scalar, vector and matrix being the first kinds of the enum. For these,
    // elementCount must equal the sum of the patch counts, since WriteCall sizes the unit by the
    // one and fills it by the other.
    return kind <= kParamPatchMatrix ? list.elementCount : (uint32_t)list.patches.size();
}

uint32_t PatchValueCount(const ParamPatch& patch, int kind)
{
    return kind <= kParamPatchMatrix ? patch.count : 1u;
}

// The decoder reads a call's patch units by the list's own sizes.
void ListPatchUnitSizes(const void* list, uint32_t outSizes[5])
{
    // The cast is valid because WriteCall sends the address as a PlayableDisplayList pointer, not
    // as a ThreadedDisplayList one.
    static_cast<const PlayableDisplayList*>(list)->GetPatchUnitSizes(outSizes);
}

[[maybe_unused]] const DisplayListPatchSizesOverride s_DecoderPatchSizes(&ListPatchUnitSizes);
}  // namespace

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, int32_t size,
                                         RecordingContext& context)
    : m_Client(client)
{
    if (size > 0)
    {
        m_Bytes.resize_uninitialized((size_t)size);
        std::memcpy(m_Bytes.data(), bytes, (size_t)size);
    }
    for (int kind = 0; kind < kParamPatchKindCount; ++kind)
    {
        const ParamPatchList& source = context.patches.lists[kind];
        ParamPatchList& list = m_Patches.lists[kind];
        list.patches.assign(source.patches.begin(), source.patches.end());
        list.elementCount = source.elementCount;
    }
    // The pointers move without an AddRef. Emptying the context's array next leaves each reference
    // with one owner, so it is not given back twice.
    m_CalledLists.assign(context.calledLists.begin(), context.calledLists.end());
    context.calledLists.resize_uninitialized(0);
    m_ShadersSet = context.shadersSet;
    std::memcpy(m_StageFlags, context.stageFlags, sizeof(m_StageFlags));
    m_ExtraStencilRefBits = context.extraStencilRefBits;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    // Replay adds one entry and one reference per recorded call, so a list called twice appears
    // here twice and is released twice.
    for (ThreadedDisplayList* list : m_CalledLists)
        list->Release(kMemGfxDevice);
}

void ThreadedDisplayList::GetPatchUnitSizes(uint32_t outSizes[kParamPatchKindCount]) const
{
    for (int kind = 0; kind < kParamPatchKindCount; ++kind)
    {
        const ParamPatchList& list = m_Patches.lists[kind];
        // Two vector patches with counts 1 and 2 give (1 + 2) * 16 = 48 bytes.
        outSizes[kind] = list.patches.empty() ? 0u : UnitValueCount(list, kind) * kParamPatchValueSize[kind];
    }
}

void ThreadedDisplayList::WriteCall(RenderCommandWriter& writer, const ShaderPropertySheet* sheet,
                                    RecordingContext* recording)
{
    const BuiltinShaderParamValues& builtins = m_Client.GetBuiltinParamValues();
    writer.BeginCommand(kRenderCmd_CallDisplayList);
    writer.Pointer(static_cast<const PlayableDisplayList*>(this));
    for (int kind = 0; kind < kParamPatchKindCount; ++kind)
    {
        const ParamPatchList& list = m_Patches.lists[kind];
        // No unit is written for a kind without patches; ReadPatchValues skips on the same test,
        // which keeps the two in step.
        if (list.patches.empty())
            continue;
        const uint32_t valueSize = kParamPatchValueSize[kind];
        const int32_t unitSize = (int32_t)(UnitValueCount(list, kind) * valueSize);
        ThreadedByteQueue* queue = writer.GetQueue();
        uint8_t* unit = static_cast<uint8_t*>(writer.Unit(unitSize, 4));
        if (unit == nullptr)
            continue;
        // A recording stream is growable: the unit ends at the write
        // position, so its offset is known.
        const uint64_t unitOffset = recording != nullptr ? (uint64_t)(queue->GetWriterPosition() - unitSize) : 0;
        size_t at = 0;
        for (const ParamPatch& patch : list.patches)
        {
            ComputeParamPatchValues((ParamPatchKind)kind, patch, sheet, builtins, unit + at);
            if (recording != nullptr)
            {
                // The copy keeps the source position and name, so a later call of the outer list
                // looks the value up again in the sheet given to that call.
                ParamPatch outer = patch;
                // Points at the value inside the call command just recorded. If an 80-byte unit
                // ends at position 200, its first patch gets offset 120, and a second one after a
                // 16-byte value gets 136.
                outer.offset = unitOffset + at;
                ParamPatchList& outerList = recording->patches.lists[kind];
                outerList.patches.push_back(outer);
                // For textures and buffers UnitValueCount goes by the number of patches, so this
                // total matters only for the first three kinds.
                outerList.elementCount += patch.count;
            }
            at += (size_t)PatchValueCount(patch, kind) * valueSize;
        }
    }
    writer.EndCommand(kRenderCmd_CallDisplayList);
}

void ThreadedDisplayList::Replay(const ShaderPropertySheet* sheet)
{
    GfxDeviceClient& client = m_Client;
    if (client.IsSerializing())
    {
        // The call's reference: it travels with a call into the main
        // stream; a list being recorded keeps it for as long as it lives.
        AddRef();
        RecordingContext* recording = nullptr;
        if (client.IsRecording())
        {
            recording = &client.GetCurrentContext();
            // The outer list takes this entry over in its constructor and releases it in its
            // destructor.
            recording->calledLists.push_back(this);
        }
        WriteCall(client.GetWriter(), sheet, recording);
    }
    else
    {
        const BuiltinShaderParamValues& builtins = client.GetBuiltinParamValues();
        for (int kind = 0; kind < kParamPatchKindCount; ++kind)
        {
            const uint32_t valueSize = kParamPatchValueSize[kind];
            for (const ParamPatch& patch : m_Patches.lists[kind].patches)
            {
                const size_t bytes = (size_t)PatchValueCount(patch, kind) * valueSize;
                // A patch that would reach past the recorded bytes is skipped, and the bytes stay
                // as they are.
                if (patch.offset + bytes > m_Bytes.size())
                    continue;
                ComputeParamPatchValues((ParamPatchKind)kind, patch, sheet, builtins, m_Bytes.data() + patch.offset);
            }
        }
        if (client.GetWorker() != nullptr)
            client.GetWorker()->ReplayDisplayListNow(*this);
    }
    // A list that set no shaders leaves the caller's stage flags alone, whereas the stencil bits
    // below are applied after every call.
    if (m_ShadersSet)
        std::memcpy(client.GetCurrentContext().stageFlags, m_StageFlags, sizeof(m_StageFlags));
    client.SetExtraStencilRefBits(m_ExtraStencilRefBits);
}

bool ThreadedDisplayList::ReadPatchValues(RenderCommandReader& reader)
{
    for (int kind = 0; kind < kParamPatchKindCount; ++kind)
    {
        const ParamPatchList& list = m_Patches.lists[kind];
        if (list.patches.empty())
            continue;
        const uint32_t valueSize = kParamPatchValueSize[kind];
        const int32_t unitSize = (int32_t)(UnitValueCount(list, kind) * valueSize);
        const uint8_t* unit = static_cast<const uint8_t*>(reader.Unit(unitSize, 4));
        // Kinds handled before a failed read have already been written into the bytes.
        if (unit == nullptr)
            return false;
        size_t at = 0;
        for (const ParamPatch& patch : list.patches)
        {
            const size_t bytes = (size_t)PatchValueCount(patch, kind) * valueSize;
            if (patch.offset + bytes <= m_Bytes.size() && at + bytes <= (size_t)unitSize)
                std::memcpy(m_Bytes.data() + patch.offset, unit + at, bytes);
            // Advances even when the copy was skipped, so the patches after it still read their
            // own values.
            at += bytes;
        }
    }
    return true;
}
