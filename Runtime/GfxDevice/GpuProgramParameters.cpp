/*
 * Collects a program's shader parameters and turns them into a flat byte stream of prepared values
 * that a device can apply. The Add functions fill the lists, MakeReady then sorts them and
 * computes counts and a size bound, and the stream writers walk the sorted lists, asking a
 * ShaderPropertyLookup for each value. The stream holds the loose values, one list per constant
 * buffer, the texture section and the buffer entries, in that order. Optional patch records keep
 * the stream offsets of entries from certain sources, such as globals. Adding a parameter after
 * MakeReady leaves the order and the size stale.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <cstring>

namespace
{
ShaderPropertyNameFunction s_NameFunction = nullptr;
SheetValueWriter s_SheetValueWriter = nullptr;

// Ends each value list. A record header carries a count of at least 1 in its upper 16 bits, so it
// is at least 0x10000 and cannot equal this word.
const uint32_t kListTerminator = 0xFFFFu;
const uint32_t kStreamEnd = 0xFFFFFFFFu;
const uint32_t kBuiltinTextureTag = 0xC0000000u;
// A prepared-value header holds the element count and the index in 16 bits.
const int32_t kMaxHeaderField = 0xFFFF;

// Built-in names carry a tag in the top two bits (0x40000000, 0x80000000 or 0xC0000000), so a name
// below 0x40000000 is untagged. The last two tags make the signed value negative, which the range
// test rejects; -1 is let through separately.
bool IsOwnOrUnsetName(int32_t nameID)
{
    return nameID == -1 || (nameID >= 0 && (uint32_t)nameID < 0x40000000u);
}

void NoteName(int32_t nameID, dynamic_array<int32_t>* nameList)
{
    if (nameList != nullptr && IsOwnOrUnsetName(nameID))
        nameList->push_back(nameID);
}

const char* SafeName(const char* name)
{
    return name != nullptr ? name : "";
}

// The list a value goes to, or null (logged) when the constant buffer does
// not exist or the list cannot take another record.
dynamic_array<ValueParameter>* ValueListFor(GpuProgramParameters& params, const char* name, int constantBufferIndex)
{
    dynamic_array<ValueParameter>* list = nullptr;
    if (constantBufferIndex == -1)
        list = &params.values;
    else if (constantBufferIndex >= 0 && (size_t)constantBufferIndex < params.constantBuffers.size())
        list = &params.constantBuffers[constantBufferIndex].values;
    if (list == nullptr)
    {
        LogFormat(kLogModeError, 0, "Shader parameter '%s' refers to constant buffer %d, which does not exist",
                  SafeName(name), constantBufferIndex);
        return nullptr;
    }
    // Holding the list to 65535 records keeps the highest index at 65534, which fits the 16 index
    // bits of a header.
    if (list->size() >= (size_t)kMaxHeaderField)
    {
        LogFormat(kLogModeError, 0, "Shader parameter '%s' cannot be added: its parameter list is full",
                  SafeName(name));
        return nullptr;
    }
    return list;
}

bool IsValidArraySize(const char* name, int32_t arraySize)
{
    if (arraySize >= 0 && arraySize <= kMaxHeaderField)
        return true;
    LogFormat(kLogModeError, 0, "Shader parameter '%s' has an unsupported array size (%d)", SafeName(name), arraySize);
    return false;
}

uint32_t ElementCount(int32_t arraySize)
{
    return arraySize > 1 ? (uint32_t)arraySize : 1u;
}

// Needs a list sorted by SortValueList, because each class is counted as one run. Records of 1x1,
// 1x4 and a flagged 4x4 give 1 scalar, 1 vector and 1 matrix; an empty list gives three zeros.
void CountValueClasses(const dynamic_array<ValueParameter>& list, int32_t& scalars, int32_t& vectors,
                       int32_t& matrices)
{
    size_t i = 0;
    while (i < list.size() && list[i].columns == 1)
        ++i;
    scalars = (int32_t)i;
    while (i < list.size() && (list[i].flags & kValueParameterMatrix) == 0)
        ++i;
    vectors = (int32_t)i - scalars;
    matrices = (int32_t)(list.size() - i);
}

// Rows decide first, then columns, then the matrix flag, which places 1x1 before 1x4 before 4x4.
// Being stable, the sort keeps equal shapes in the order they were added. Record indices written
// to the stream refer to this final order.
void SortValueList(dynamic_array<ValueParameter>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const ValueParameter& a, const ValueParameter& b) {
        if (a.rows != b.rows)
            return a.rows < b.rows;
        if (a.columns != b.columns)
            return a.columns < b.columns;
        return (a.flags & kValueParameterMatrix) < (b.flags & kValueParameterMatrix);
    });
}

// Each record costs a 4-byte header plus its padded elements. A list with one vector of array size
// 3 gives 4 + 4 + 16 * 3 = 56 bytes.
int64_t EstimateListSize(const dynamic_array<ValueParameter>& list, int32_t scalars, int32_t vectors)
{
    int64_t size = 4;  // terminator
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int64_t elementSize = (int32_t)i < scalars ? 4 : (int32_t)i < scalars + vectors ? 16 : 64;
        size += 4 + elementSize * ElementCount(list[i].arraySize);
    }
    return size;
}

// Appends within the reserved capacity (the size estimate is an upper bound
// of what the writers append).
uint8_t* Append(dynamic_array<uint8_t>& out, size_t bytes)
{
    // The returned pointer is good only until an append makes the array grow, and the new bytes
    // hold no defined content until the caller writes them.
    const size_t at = out.size();
    out.resize_uninitialized(at + bytes);
    return out.data() + at;
}

void AppendWord(dynamic_array<uint8_t>& out, uint32_t word)
{
    std::memcpy(Append(out, 4), &word, 4);
}

enum ValueClass
{
    kClassScalar = 0,
    kClassVector = 1,
    kClassMatrix = 2,
};

// Vectors of fewer than four components still take four floats in the stream, and matrices sixteen
// whatever their shape, so a lookup must supply its data in that width.
const uint32_t kFloatsPerElement[3] = {1, 4, 16};

const float* FindValue(const ShaderPropertyLookup& lookup, ValueClass valueClass, int32_t nameID, int32_t& outCount,
                       uint64_t& outSource)
{
    switch (valueClass)
    {
        case kClassScalar: return lookup.FindFloat(nameID, outCount, outSource);
        case kClassVector: return lookup.FindVector(nameID, outCount, outSource);
        default: return lookup.FindMatrix(nameID, outCount, outSource);
    }
}

uint32_t SourceKind(uint64_t source)
{
    return (uint32_t)(source >> 32);
}

bool IsPatchedSource(uint32_t kind)
{
    return kind == kPropertySourceGlobal || kind == kPropertySourceBuiltin || kind == kPropertySourceDefault;
}

// The offset counts from the start of the output array, not of this stream, and so includes bytes
// already there. Element counts fit 16 bits because the Add functions limit array sizes to 65535.
// A default source has no index and gets -1. elementCount sums the elements over the list's
// patches.
void AddPatch(ParamPatchLists* patchLists, ParamPatchKind kind, uint64_t source, int32_t nameID, size_t offset,
              uint32_t count, uint16_t value0, uint16_t value1)
{
    const uint32_t sourceKind = SourceKind(source);
    ParamPatch patch;
    patch.sourceIndex = sourceKind == kPropertySourceDefault ? -1 : (int32_t)(uint32_t)source;
    patch.nameID = nameID;
    patch.offset = offset;
    patch.count = (uint16_t)count;
    patch.value0 = value0;
    patch.value1 = value1;
    ParamPatchList& list = patchLists->lists[kind];
    list.patches.push_back(patch);
    list.elementCount += count;
}

// One value list: found values copied (zero-filled to the element count);
// with sheetOnly, values the lookup does not hold are left out and the
// count is the smaller of the array size and the stored count.
void WriteValueList(const dynamic_array<ValueParameter>& list, const ShaderPropertyLookup& lookup, bool sheetOnly,
                    dynamic_array<uint8_t>& out, ParamPatchLists* patchLists)
{
    int32_t scalars, vectors, matrices;
    CountValueClasses(list, scalars, vectors, matrices);
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ValueParameter& parameter = list[i];
        const ValueClass valueClass =
            (int32_t)i < scalars ? kClassScalar : (int32_t)i < scalars + vectors ? kClassVector : kClassMatrix;
        int32_t foundCount = 0;
        // Starting from the default kind means that a lookup which leaves the source alone counts
        // as default, and the entry is then patchable.
        uint64_t source = MakePropertySourceWord(kPropertySourceDefault, 0);
        const float* found = FindValue(lookup, valueClass, parameter.nameID, foundCount, source);
        if (found == nullptr || foundCount < 0)
            foundCount = 0;

        uint32_t count = ElementCount(parameter.arraySize);
        if (sheetOnly)
        {
            if (foundCount == 0)
                continue;
            count = std::min(count, (uint32_t)foundCount);
        }
        // For a vector with array size 4 and 2 stored elements, full mode writes count 4, copies
        // 32 bytes and zeroes 32; sheet mode has already lowered the count to 2 and zeroes
        // nothing.
        const uint32_t copied = std::min(count, (uint32_t)foundCount);
        const size_t elementBytes = kFloatsPerElement[valueClass] * sizeof(float);

        // Count 3 at index 2 gives 0x00030002. The index is the position in the sorted list, so a
        // reader can find the record even when sheet mode left out earlier ones.
        AppendWord(out, (count << 16) | (uint32_t)i);
        const size_t dataOffset = out.size();
        uint8_t* data = Append(out, elementBytes * count);
        if (copied > 0)
            std::memcpy(data, found, elementBytes * copied);
        if (copied < count)
            std::memset(data + elementBytes * copied, 0, elementBytes * (count - copied));

        if (patchLists != nullptr && IsPatchedSource(SourceKind(source)))
            AddPatch(patchLists, (ParamPatchKind)valueClass, source, parameter.nameID, dataOffset, count, 0, 0);
    }
    AppendWord(out, kListTerminator);
}

// Returns the offset of the texture section, from which the address for ApplyTextureBindings can
// be formed. params should have been through MakeReady, whose size bound lets the single reserve
// below cover the whole stream.
size_t WriteStream(const GpuProgramParameters& params, const ShaderPropertyLookup& lookup, bool sheetOnly,
                   dynamic_array<uint8_t>& out, ParamPatchLists* patchLists, bool& outNeedsPerDrawTextures)
{
    outNeedsPerDrawTextures = false;
    out.reserve(out.size() + (size_t)std::max(params.preparedValuesSize, 0));

    WriteValueList(params.values, lookup, sheetOnly, out, patchLists);
    for (const ConstantBufferParameters& buffer : params.constantBuffers)
    {
        // A skipped buffer still gets its terminator, which keeps the lists in step with the
        // constant buffers' positions.
        if (buffer.skip)
            AppendWord(out, kListTerminator);
        else
            WriteValueList(buffer.values, lookup, sheetOnly, out, patchLists);
    }

    // The count is not known until the loop has left out missing entries, so a zero is written
    // here and overwritten afterwards.
    const size_t textureSection = out.size();
    AppendWord(out, 0);
    uint32_t textureCount = 0;
    for (const TextureParameter& texture : params.textures)
    {
        GfxTextureBinding binding{texture.location, (uint32_t)texture.samplerLocation, 0};
        uint64_t source = MakePropertySourceWord(kPropertySourceDefault, 0);
        const bool found = lookup.FindTexture(texture.nameID, texture.dimension, texture.location,
                                              texture.samplerLocation, binding, source);
        if (sheetOnly && !found)
            continue;
        const size_t bindingOffset = out.size();
        std::memcpy(Append(out, sizeof(binding)), &binding, sizeof(binding));
        ++textureCount;

        if (patchLists == nullptr)
            continue;
        const uint32_t kind = SourceKind(source);
        if (kind == kPropertySourceDefault)
            outNeedsPerDrawTextures = true;
        else if (kind == kPropertySourceGlobal || kind == kPropertySourceBuiltin)
        {
            // Built-in index 3 becomes 0xC0000003, the same tagged form GetShaderPropertyNameID
            // gives for built-in textures.
            const int32_t nameWord =
                kind == kPropertySourceBuiltin ? (int32_t)((uint32_t)source | kBuiltinTextureTag) : texture.nameID;
            AddPatch(patchLists, kParamPatchTexture, source, nameWord, bindingOffset, 1, (uint16_t)texture.location,
                     (uint16_t)texture.samplerLocation);
        }
    }
    // The address is taken afresh from the offset, since appends may have moved the array.
    std::memcpy(out.data() + textureSection, &textureCount, 4);

    for (size_t i = 0; i < params.buffers.size(); ++i)
    {
        uint32_t value = 0;
        uint64_t source = MakePropertySourceWord(kPropertySourceDefault, 0);
        const bool found = lookup.FindBuffer(params.buffers[i].nameID, value, source);
        if (sheetOnly && !found)
            continue;
        if (!found)
            value = 0;
        AppendWord(out, (uint32_t)i);
        const size_t valueOffset = out.size();
        AppendWord(out, value);
        if (patchLists != nullptr && IsPatchedSource(SourceKind(source)))
            AddPatch(patchLists, kParamPatchBuffer, source, params.buffers[i].nameID, valueOffset, 1, 0, 0);
    }
    AppendWord(out, kStreamEnd);
    return textureSection;
}
}  // namespace

GpuProgramParameters::GpuProgramParameters()
    : scalarCount(0),
      vectorCount(0),
      matrixCount(0),
      preparedValuesSize(0),
      values(kMemDefault),
      textures(kMemDefault),
      buffers(kMemDefault),
      constantBuffers(kMemDefault)
{
}

ShaderPropertyNameFunction SetShaderPropertyNameFunction(ShaderPropertyNameFunction function)
{
    ShaderPropertyNameFunction previous = s_NameFunction;
    s_NameFunction = function;
    return previous;
}

ShaderPropertyNameFunction GetShaderPropertyNameFunction()
{
    return s_NameFunction;
}

// An installed function decides alone; the built-in tables are searched only without one. Then
// vector index 5 gives 0x40000005, and a name in none of the tables gives -1.
int32_t GetShaderPropertyNameID(const char* name)
{
    if (name == nullptr)
        return -1;
    if (s_NameFunction != nullptr)
        return s_NameFunction(name);
    int index = 0;
    if (FindBuiltinVector(name, &index))
        return (int32_t)((uint32_t)index | 0x40000000u);
    if (FindBuiltinMatrix(name, &index))
        return (int32_t)((uint32_t)index | 0x80000000u);
    if (FindBuiltinTexture(name, &index))
        return (int32_t)((uint32_t)index | kBuiltinTextureTag);
    return -1;
}

// The returned index is what the Add functions take as constantBufferIndex. It stays correct after
// MakeReady, which sorts within the buffers and not the buffers themselves.
int AddConstantBuffer(GpuProgramParameters& params, const char* name, int32_t sizeBytes, int32_t bindIndex)
{
    ConstantBufferParameters& buffer = params.constantBuffers.emplace_back();
    buffer.nameID = GetShaderPropertyNameID(name);
    buffer.sizeBytes = sizeBytes;
    buffer.bindIndex = bindIndex;
    return (int)params.constantBuffers.size() - 1;
}

// Stores a vector as one row with dimension columns, so dimension 1 is counted as a scalar.
void AddVectorParameter(GpuProgramParameters& params, const char* name, int32_t location, int32_t arraySize,
                        int32_t type, int32_t dimension, int constantBufferIndex, dynamic_array<int32_t>* nameList)
{
    if (!IsValidArraySize(name, arraySize))
        return;
    dynamic_array<ValueParameter>* list = ValueListFor(params, name, constantBufferIndex);
    if (list == nullptr)
        return;
    const int32_t nameID = GetShaderPropertyNameID(name);
    list->push_back(ValueParameter{nameID, location, arraySize, type, 1, (uint8_t)dimension, 0});
    NoteName(nameID, nameList);
}

void AddValueParameter(GpuProgramParameters& params, const char* name, int32_t location, int32_t arraySize,
                       int32_t type, int32_t rows, int32_t columns, int constantBufferIndex, uint32_t flags,
                       dynamic_array<int32_t>* nameList)
{
    if (!IsValidArraySize(name, arraySize))
        return;
    dynamic_array<ValueParameter>* list = ValueListFor(params, name, constantBufferIndex);
    if (list == nullptr)
        return;

    // Per-object matrices go into their fixed slot in place of a list, so they appear in neither
    // the prepared stream nor the name list. A second one for the same slot overwrites the first.
    int perObject = -1;
    if (name != nullptr && FindPerObjectMatrix(name, &perObject) && perObject >= 0 &&
        perObject < kPerObjectMatrixCount)
    {
        BuiltinMatrixBinding& binding = params.builtinMatrices[perObject];
        binding.location = location;
        binding.rows = (uint16_t)rows;
        binding.columns = (uint16_t)columns;
        if (constantBufferIndex >= 0)
        {
            const ConstantBufferParameters& buffer = params.constantBuffers[constantBufferIndex];
            binding.constantBufferWord = (uint32_t)buffer.nameID | ((uint32_t)buffer.sizeBytes << 16);
        }
        else
            binding.constantBufferWord = 0;
        binding.flag = (flags & 2) != 0 ? 1 : 0;
        return;
    }

    const int32_t nameID = GetShaderPropertyNameID(name);
    list->push_back(ValueParameter{nameID, location, arraySize, type, (uint8_t)rows, (uint8_t)columns, (uint8_t)flags});
    NoteName(nameID, nameList);
}

void AddMatrixParameter(GpuProgramParameters& params, const char* name, int32_t location, int32_t arraySize,
                        int32_t type, int32_t rows, int32_t columns, int constantBufferIndex,
                        dynamic_array<int32_t>* nameList)
{
    AddValueParameter(params, name, location, arraySize, type, rows, columns, constantBufferIndex,
                      kValueParameterMatrix, nameList);
}

void AddTextureParameter(GpuProgramParameters& params, const char* name, int32_t location, int32_t samplerLocation,
                         int32_t dimension, dynamic_array<int32_t>* nameList)
{
    const int32_t nameID = GetShaderPropertyNameID(name);
    params.textures.push_back(TextureParameter{nameID, location, samplerLocation, dimension});
    NoteName(nameID, nameList);
}

void AddBufferParameter(GpuProgramParameters& params, const char* name, int32_t location,
                        dynamic_array<int32_t>* nameList, int32_t value1, int32_t value2)
{
    const int32_t nameID = GetShaderPropertyNameID(name);
    params.buffers.push_back(BufferParameter{nameID, location, value1, value2});
    NoteName(nameID, nameList);
}

void MakeReady(GpuProgramParameters& params)
{
    SortValueList(params.values);
    CountValueClasses(params.values, params.scalarCount, params.vectorCount, params.matrixCount);
    int64_t size = EstimateListSize(params.values, params.scalarCount, params.vectorCount);
    for (ConstantBufferParameters& buffer : params.constantBuffers)
    {
        SortValueList(buffer.values);
        CountValueClasses(buffer.values, buffer.scalarCount, buffer.vectorCount, buffer.matrixCount);
        size += EstimateListSize(buffer.values, buffer.scalarCount, buffer.vectorCount);
    }
    // Twelve bytes go to each texture binding, and the last 8 are the texture count word and the
    // end word. A buffer entry is written as 8 bytes, so 20 leaves room to spare.
    size += 12 * (int64_t)params.textures.size() + 20 * (int64_t)params.buffers.size() + 8;
    params.preparedValuesSize = (int32_t)std::min<int64_t>(size, INT32_MAX);
}

// Assigns offsets in units of values, without padding, to the loose values and then to each
// constant buffer in turn. A 1x1, a 1x4 of array size 3 and a 4x4 get 0, 1 and 13, for 29 in
// total. Offsets match records by position, so MakeReady has to come first.
void ComputeValueLocations(const GpuProgramParameters& params, GpuProgramValueCache& out)
{
    size_t total = 0;
    size_t count = params.values.size();
    for (const ConstantBufferParameters& buffer : params.constantBuffers)
        count += buffer.values.size();
    out.offsets.clear();
    out.offsets.reserve(count);
    auto assign = [&](const dynamic_array<ValueParameter>& list) {
        for (const ValueParameter& parameter : list)
        {
            out.offsets.push_back((uint32_t)total);
            total += (size_t)parameter.rows * parameter.columns * ElementCount(parameter.arraySize);
        }
    };
    assign(params.values);
    for (const ConstantBufferParameters& buffer : params.constantBuffers)
        assign(buffer.values);
    out.values.resize_initialized(total, 0x7FC00000u);
    // Resizing may leave kept elements as they were, so the fill resets a reused cache as well.
    std::fill(out.values.begin(), out.values.end(), 0x7FC00000u);
}

size_t WritePreparedValues(const GpuProgramParameters& params, const ShaderPropertyLookup& lookup,
                           dynamic_array<uint8_t>& out, ParamPatchLists* patchLists, bool& outNeedsPerDrawTextures)
{
    return WriteStream(params, lookup, false, out, patchLists, outNeedsPerDrawTextures);
}

size_t WriteValuesFromSheet(const GpuProgramParameters& params, const ShaderPropertyLookup& sheetEntries,
                            dynamic_array<uint8_t>& out)
{
    bool needsPerDrawTextures = false;
    return WriteStream(params, sheetEntries, true, out, nullptr, needsPerDrawTextures);
}

// textureSection points at the count word, at the offset the stream writers return; the bindings
// follow straight after it. A count of zero makes no device call.
void ApplyTextureBindings(const uint8_t* textureSection, GfxDevice& device, ShaderStage stage)
{
    if (textureSection == nullptr)
        return;
    uint32_t count;
    std::memcpy(&count, textureSection, 4);
    if (count != 0)
        device.BindTextureUnits(stage, (int)count, reinterpret_cast<const GfxTextureBinding*>(textureSection + 4));
}

SheetValueWriter SetSheetValueWriter(SheetValueWriter writer)
{
    SheetValueWriter previous = s_SheetValueWriter;
    s_SheetValueWriter = writer;
    return previous;
}

SheetValueWriter GetSheetValueWriter()
{
    return s_SheetValueWriter;
}

bool WriteSheetValuesForDevice(const GpuProgramParameters& params, const ShaderPropertySheet& sheet,
                               dynamic_array<uint8_t>& out)
{
    return s_SheetValueWriter != nullptr && s_SheetValueWriter(params, sheet, out);
}

namespace
{
// One pointer per thread, so a scope on one thread does not affect lookups on another.
thread_local const ShaderPropertyLookup* t_PassPropertyLookup = nullptr;
}  // namespace

// Scopes nest by remembering the pointer they replace, so they must end in reverse order. A null
// lookup hides the outer one until the scope ends. The lookup is not owned and must outlive the
// scope.
PassPropertyLookupScope::PassPropertyLookupScope(const ShaderPropertyLookup* lookup)
    : m_Previous(t_PassPropertyLookup)
{
    t_PassPropertyLookup = lookup;
}

PassPropertyLookupScope::~PassPropertyLookupScope()
{
    t_PassPropertyLookup = m_Previous;
}

const ShaderPropertyLookup* GetPassPropertyLookup()
{
    return t_PassPropertyLookup;
}
