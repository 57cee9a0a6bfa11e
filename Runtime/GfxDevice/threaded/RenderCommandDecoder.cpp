/*
 * Decodes one command at a time: it reads the id, looks up the id's shape and walks the shape's
 * entries, copying the units it meets into the result. Sizes and counts found in earlier units are
 * captured into numbered slots, from which later entries take their lengths, conditions and repeat
 * counts. The first read or check that fails ends the command with false, leaving the units read
 * so far in the result.
 */
#include "Runtime/GfxDevice/threaded/RenderCommandDecoder.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/threaded/RenderCommands.h"

#include <cstring>

namespace
{
DisplayListPatchSizesFunction s_PatchSizes = nullptr;

struct DecodeState
{
    RenderCommandReader& reader;
    DecodedRenderCommand& out;
    uint64_t slots[8] = {};
    // The last plain unit read (captures read from it), by index: units
    // added later move the vector.
    int last = -1;
    const DecodedRenderUnit* Last() const { return last >= 0 ? &out.units[(size_t)last] : nullptr; }
    dynamic_array<uint8_t> scratch = dynamic_array<uint8_t>(kMemTempAlloc);
};

DecodedRenderUnit& AddUnit(DecodeState& state, uint32_t size, uint8_t alignment, uint8_t form, const void* data,
                           size_t dataSize)
{
    DecodedRenderUnit unit;
    unit.size = size;
    unit.alignment = alignment;
    unit.form = form;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    unit.bytes.assign(bytes, bytes + dataSize);
    state.out.units.push_back(std::move(unit));
    return state.out.units.back();
}

bool ReadPlain(DecodeState& state, uint32_t size, uint8_t alignment)
{
    const void* unit = state.reader.Unit((int32_t)size, alignment);
    if (unit == nullptr)
        return false;
    AddUnit(state, size, alignment, DecodedRenderUnit::kPlain, unit, size);
    // Units added by ReadBytes and ReadLarge do not become the last one, so a capture after data
    // of varying length still reads the fixed block before it.
    state.last = (int)state.out.units.size() - 1;
    return true;
}

bool ReadLarge(DecodeState& state)
{
    uint32_t chunks = 0;
    if (!state.reader.LargeInto(state.scratch, &chunks))
        return false;
    DecodedRenderUnit& unit = AddUnit(state, (uint32_t)state.scratch.size(), 4, DecodedRenderUnit::kLarge,
                                      state.scratch.data(), state.scratch.size());
    unit.chunks = chunks;
    return true;
}

// Has to choose the same form as the writer did; a wrong choice would read everything after it at
// the wrong place.
bool ReadBytes(DecodeState& state, uint64_t n, bool upload, bool noCopy)
{
    RenderCommandReader& reader = state.reader;
    if (upload && noCopy)
    {
        const void* unit = reader.Unit(8, 8);
        if (unit == nullptr)
            return false;
        AddUnit(state, 8, 8, DecodedRenderUnit::kNoCopy, unit, 8);
        reader.Release();
        return true;
    }
    // The limits themselves count as inline: with a half capacity of 32768, an upload of 32768
    // bytes is one unit and 32769 bytes are the large form. A queue that is not a ring has no
    // large form here.
    const bool large = upload ? n > (uint64_t)reader.GetHalfCapacity() : (int64_t)n > reader.GetInlineLimit();
    if (reader.IsRing() && large)
        return ReadLarge(state);
    if (n > (uint64_t)INT32_MAX)
        return false;
    // An upload can need half the ring, so the space of the units already copied is given back
    // first; otherwise the writer could be left waiting for it.
    if (upload)
        reader.Release();
    // Rounded up to a multiple of four: 5 bytes are read as 8, and the padding stays in the
    // decoded unit.
    const uint32_t padded = (uint32_t)((n + 3) & ~3ull);
    const void* unit = reader.Unit((int32_t)padded, 4);
    if (unit == nullptr)
        return false;
    AddUnit(state, padded, 4, DecodedRenderUnit::kPlain, unit, padded);
    return true;
}

bool Run(DecodeState& state, const RenderUnitShape* shape, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const RenderUnitShape& entry = shape[i];
        switch (entry.op)
        {
        case kRenderUnitFixed:
            if (!ReadPlain(state, entry.size, entry.alignment))
                return false;
            break;
        case kRenderUnitCapture:
        {
            uint64_t value = 0;
            const DecodedRenderUnit* last = state.Last();
            // In a capture, size is the byte offset and slot2 the width. value starts at 0, so a
            // 4-byte field fills the low half on a little-endian machine. count scales it: a field
            // of 3 with count 16 stores 48.
            if (last == nullptr || entry.size + (size_t)entry.slot2 > last->bytes.size())
                return false;
            std::memcpy(&value, last->bytes.data() + entry.size, (size_t)entry.slot2);
            state.slots[entry.slot] = value * entry.count;
            break;
        }
        case kRenderUnitMultiply:
            state.slots[entry.slot] *= state.slots[entry.slot2];
            break;
        case kRenderUnitArray:
        {
            const uint64_t bytes = state.slots[entry.slot] * entry.size;
            if (bytes > (uint64_t)INT32_MAX || !ReadPlain(state, (uint32_t)bytes, entry.alignment))
                return false;
            break;
        }
        case kRenderUnitBytes:
            if (!ReadBytes(state, state.slots[entry.slot], false, false))
                return false;
            break;
        case kRenderUnitLarge:
            if (!ReadLarge(state))
                return false;
            break;
        case kRenderUnitUpload:
        {
            const bool noCopy = entry.slot2 >= 0 && (state.slots[entry.slot2] & 1) != 0;
            if (!ReadBytes(state, state.slots[entry.slot], true, noCopy))
                return false;
            break;
        }
        case kRenderUnitIf:
            // The loop's own ++i steps over the last skipped entry: at i = 4 with count 2, i
            // becomes 6 and entry 7 is next.
            if (state.slots[entry.slot] == 0)
                i += entry.count;
            break;
        case kRenderUnitRepeat:
        {
            // Taken before the loop because the body shares the slots and may overwrite this one.
            const uint64_t times = state.slots[entry.slot];
            for (uint64_t r = 0; r < times; ++r)
            {
                if (!Run(state, shape + i + 1, entry.count))
                    return false;
            }
            i += entry.count;
            break;
        }
        case kRenderUnitStages:
        {
            // The program pointers are the block's first six words.
            uint64_t programs[6];
            const DecodedRenderUnit* block = state.Last();
            if (block == nullptr || block->bytes.size() < sizeof(programs))
                return false;
            // Copied out first: the reads below add units, which can move the vector and leave
            // block dangling.
            std::memcpy(programs, block->bytes.data(), sizeof(programs));
            for (int stage = 0; stage < 6; ++stage)
            {
                if (programs[stage] == 0)
                    continue;
                if (!ReadPlain(state, 4, 4))
                    return false;
                const uint32_t size = state.Last()->Word();
                if (!ReadBytes(state, size, false, false))
                    return false;
            }
            break;
        }
        case kRenderUnitPatches:
        {
            if (state.Last() == nullptr || s_PatchSizes == nullptr)
                return false;
            // The address is followed in this process, so the list has to be alive while its
            // command is decoded.
            const void* list = (const void*)(uintptr_t)state.Last()->Word64();
            uint32_t sizes[5] = {};
            s_PatchSizes(list, sizes);
            for (uint32_t size : sizes)
            {
                if (size != 0 && !ReadPlain(state, size, 4))
                    return false;
            }
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

int ShapeLength(const RenderUnitShape* shape)
{
    int length = 0;
    while (shape[length].op != kRenderUnitEnd)
        ++length;
    return length;
}
}  // namespace

// Returns 0 when the four bytes do not fit into the unit, which a caller cannot tell from a stored
// 0.
uint32_t DecodedRenderUnit::Word(size_t offset) const
{
    uint32_t value = 0;
    if (offset + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

uint64_t DecodedRenderUnit::Word64(size_t offset) const
{
    uint64_t value = 0;
    if (offset + 8 <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, 8);
    return value;
}

DisplayListPatchSizesOverride::DisplayListPatchSizesOverride(DisplayListPatchSizesFunction function)
    : m_Previous(s_PatchSizes)
{
    s_PatchSizes = function;
}

// Puts back what was installed before, so nested overrides have to end in reverse order.
DisplayListPatchSizesOverride::~DisplayListPatchSizesOverride()
{
    s_PatchSizes = m_Previous;
}

bool DecodeRenderCommand(RenderCommandReader& reader, DecodedRenderCommand& out)
{
    out.id = 0;
    out.units.clear();
    out.id = reader.U32();
    if (reader.HasFailed())
        return false;
    if (!IsHandledRenderCommand(out.id))
        return false;
    DecodeState state{reader, out};
    const RenderUnitShape* shape = GetRenderCommandShape(out.id);
    return Run(state, shape, ShapeLength(shape)) && !reader.HasFailed();
}
