/*
 * Stores typed shader values in three parallel arrays and turns them into hashes and one flat
 * block. The setters look a name up in its type's section, let AddProperty append it when it is
 * absent, and then write the bytes at the returned offset. Any change to borrowed arrays first
 * passes through MakeStorageOwned, so a block adopted by ReadFlat is not modified. Setters leave
 * the stored hashes alone, so ComputeHash has to run after the last change and before GetHash or
 * WriteFlat is relied on. Colour-marked floats and vectors are converted on the way in and back on
 * the way out, depending on the colour space active at that moment.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"

#include <cmath>
#include <cstring>

namespace
{
// Starts the hash chain in ComputeHash. ReadFlat adopts stored hashes without recomputing them, so
// blocks written under another seed would not compare equal to fresh sheets.
const uint32_t kSheetHashSeed = 0x9747B28Cu;
// The six 32-bit section boundaries, the same size as m_Begin. Adding a property type changes this
// size.
const size_t kFlatHeaderSize = 24;
// Two 32-bit hashes, placed after the values at the very end of the block.
const size_t kFlatHashSize = 8;

// Bytes of one element, indexed by ShaderPropertyType. ReadFlat uses it to check that values fit,
// so the order must follow the enum.
const size_t kValueSizeOfType[kShaderPropTypeCount] = {4, 16, 64, sizeof(ShaderTextureEntry), 4};

inline bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}
}

// Negative input comes back as 0, so a negative linear value does not survive a round trip. In the
// middle range, 0.5 gives about 0.735.
float LinearToGammaChannel(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    // Values above 1 are not clamped but follow a plain power: 2.0 gives about 1.37.
    return std::pow(value, 0.45454547f);
}

// All boundaries at 0 make each section empty, and hashes of 0 match what ComputeHash gives an
// empty sheet.
ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label)
    : m_Begin{0, 0, 0, 0, 0, 0}, m_Names(label), m_Descriptors(label), m_Values(label), m_Hash(0), m_LayoutHash(0),
      m_Label(label), m_CommandBufferFlag(1)
{
}

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& source)
    : ShaderPropertySheet(label)
{
    CopyFrom(source);
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

bool ShaderPropertySheet::HasDynamicData(const void*) const
{
    return false;
}

// Descriptors hold offsets rather than pointers, so copying the arrays verbatim keeps every index
// and offset valid. The hashes are copied as last computed, even if the source has changed since.
void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    // Without this test, a sheet with borrowed arrays would drop its own data below before copying
    // it.
    if (&source == this)
        return;
    // Never write into a borrowed block.
    if (!m_Names.owns_data())
        m_Names.clear_dealloc();
    if (!m_Descriptors.owns_data())
        m_Descriptors.clear_dealloc();
    if (!m_Values.owns_data())
        m_Values.clear_dealloc();
    std::memcpy(m_Begin, source.m_Begin, sizeof(m_Begin));
    m_Names.assign(source.m_Names.begin(), source.m_Names.end());
    m_Descriptors.assign(source.m_Descriptors.begin(), source.m_Descriptors.end());
    m_Values.assign(source.m_Values.begin(), source.m_Values.end());
    m_Hash = source.m_Hash;
    m_LayoutHash = source.m_LayoutHash;
    m_CommandBufferFlag = source.m_CommandBufferFlag;
}

// The label and the command buffer flag survive a clear.
void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_Begin, 0, sizeof(m_Begin));
    m_Hash = 0;
    m_LayoutHash = 0;
    // One borrowed array is enough to drop all three, because clearing in place would leave the
    // sheet attached to the block.
    if (keepMemory && OwnsStorage())
    {
        m_Names.clear();
        m_Descriptors.clear();
        m_Values.clear();
        return;
    }
    // Borrowed arrays are only dropped (clear_dealloc never frees them).
    m_Names.clear_dealloc();
    m_Descriptors.clear_dealloc();
    m_Values.clear_dealloc();
}

// Value bytes are not reserved, since a property count says nothing about their sizes.
void ShaderPropertySheet::Reserve(size_t n)
{
    m_Names.reserve(n);
    m_Descriptors.reserve(n);
}

// Indices and offsets stay the same, but pointers into the arrays do not. Writers therefore call
// this before ValueAt, not after.
void ShaderPropertySheet::MakeStorageOwned()
{
    // A sheet made from a flat block works on copies once it is written to.
    if (!m_Names.owns_data())
    {
        dynamic_array<FastPropertyName> copy(m_Label);
        copy.assign(m_Names.begin(), m_Names.end());
        m_Names = std::move(copy);
    }
    if (!m_Descriptors.owns_data())
    {
        dynamic_array<uint32_t> copy(m_Label);
        copy.assign(m_Descriptors.begin(), m_Descriptors.end());
        m_Descriptors = std::move(copy);
    }
    if (!m_Values.owns_data())
    {
        dynamic_array<uint8_t> copy(m_Label);
        copy.assign(m_Values.begin(), m_Values.end());
        m_Values = std::move(copy);
    }
}

// --- Lookup ---

int ShaderPropertySheet::FindPropertyIndex(FastPropertyName name, ShaderPropertyType type) const
{
    // Type 5 would read m_Begin[6], which is past the last boundary.
    if (type < 0 || type >= kShaderPropTypeCount)
        return -1;
    const FastPropertyName* names = m_Names.data();
    // With boundaries {0, 2, 5, 5, 6, 6}, a vector lookup scans indices 2 to 4. The same name in
    // another section is not seen.
    for (int i = m_Begin[type], end = m_Begin[type + 1]; i < end; ++i)
    {
        if (names[i] == name)
            return i;
    }
    return -1;
}

// The offset can be kept across later additions; a pointer made from it cannot, since the value
// array may reallocate.
int ShaderPropertySheet::FindValueOffset(FastPropertyName name, ShaderPropertyType type) const
{
    const int index = FindPropertyIndex(name, type);
    return index < 0 ? -1 : GetOffset(m_Descriptors[index]);
}

// Searches across all sections, so a match says nothing about the property's type.
bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    const FastPropertyName* names = m_Names.data();
    for (int i = 0, end = GetPropertyCount(); i < end; ++i)
    {
        if (names[i] == name)
            return true;
    }
    return false;
}

float ShaderPropertySheet::GetFloatAt(int index) const
{
    if (index < m_Begin[kShaderPropFloat] || index >= m_Begin[kShaderPropFloat + 1])
        return 0.0f;
    const uint32_t descriptor = m_Descriptors[index];
    float value;
    std::memcpy(&value, m_Values.data() + GetOffset(descriptor), sizeof(value));
    // Nothing records which colour space was active when the value was stored, so set and get must
    // run under the same one to round-trip.
    if ((descriptor & kPropertyColorMark) != 0 && IsLinearColorSpace())
        value = LinearToGammaChannel(value);
    return value;
}

Vector4f ShaderPropertySheet::GetVectorAt(int index) const
{
    if (index < m_Begin[kShaderPropVector] || index >= m_Begin[kShaderPropVector + 1])
        return Vector4f();
    const uint32_t descriptor = m_Descriptors[index];
    Vector4f value;
    std::memcpy(&value, m_Values.data() + GetOffset(descriptor), sizeof(value));
    // w is left alone, as SetVector stores it unconverted too.
    if ((descriptor & kPropertyColorMark) != 0 && IsLinearColorSpace())
    {
        value.x = LinearToGammaChannel(value.x);
        value.y = LinearToGammaChannel(value.y);
        value.z = LinearToGammaChannel(value.z);
    }
    return value;
}

// Takes a value offset, not a property index, and does not check that a texture entry starts
// there. A -1 from FindValueOffset gives null. The pointer lasts only until the value array is
// reallocated or dropped.
const ShaderTextureEntry* ShaderPropertySheet::GetTextureEntryAt(int offset) const
{
    if (offset < 0 || static_cast<size_t>(offset) + sizeof(ShaderTextureEntry) > m_Values.size())
        return nullptr;
    return reinterpret_cast<const ShaderTextureEntry*>(m_Values.data() + offset);
}

// --- Growing ---

int ShaderPropertySheet::AddProperty(FastPropertyName name, ShaderPropertyType type, size_t size, int arrayCount,
                                     uint32_t flagBits, int* outOffset)
{
    *outOffset = -1;
    const size_t offset = m_Values.size();
    // Only the start is limited, because the descriptor stores nothing about the end. A matrix may
    // start at 1048572 and run past 1048576; the next addition is then refused.
    if (offset >= kPropertyValueLimit)
    {
        LogFormat(kLogModeError, 0,
                  "Property (%s) cannot be added: the property sheet's values would start beyond the %u-byte limit.",
                  name.GetName(), static_cast<unsigned>(kPropertyValueLimit));
        return -1;
    }
    // Comes after the limit check, so a refused addition leaves borrowed arrays borrowed.
    MakeStorageOwned();

    // The end of the section is the insertion point and must be read before the boundaries move.
    // Adding a vector to {0, 2, 5, 5, 6, 6} gives index 5 and boundaries {0, 2, 6, 6, 7, 7}.
    const int index = m_Begin[type + 1];
    for (int t = type + 1; t <= kShaderPropTypeCount; ++t)
        ++m_Begin[t];

    const size_t count = m_Names.size();
    if (count + 1 > m_Names.capacity())
    {
        // Doubling keeps repeated additions cheap. From a capacity of 0 doubling gives nothing, so
        // count + 1 is used instead.
        const size_t doubled = m_Names.capacity() * 2;
        Reserve(doubled > count + 1 ? doubled : count + 1);
    }
    m_Names.resize_uninitialized(count + 1);
    m_Descriptors.resize_uninitialized(count + 1);
    // Opens a gap by moving the later sections up one place. The ranges overlap, hence memmove,
    // and `count` is still the size before the resize.
    std::memmove(m_Names.data() + index + 1, m_Names.data() + index, (count - index) * sizeof(FastPropertyName));
    std::memmove(m_Descriptors.data() + index + 1, m_Descriptors.data() + index, (count - index) * sizeof(uint32_t));
    m_Names[index] = name;
    // Three elements at offset 64 give 0x300040. An arrayCount above 1023 would spill into the
    // mark bits, so callers must cap it first.
    m_Descriptors[index] = (static_cast<uint32_t>(arrayCount) << kPropertyArrayCountShift) |
                           static_cast<uint32_t>(offset) | flagBits;

    // The value buffer is sized exactly: a sheet rebuilt into kept memory
    // stops allocating.
    if (m_Values.capacity() < offset + size)
        m_Values.reserve(offset + size);
    // New bytes go at the end whatever the section, which is why existing offsets never move.
    m_Values.resize_uninitialized(offset + size);

    *outOffset = static_cast<int>(offset);
    return index;
}

// Returns an offset the caller can write to, or -1 when the sheet is full. `size` matters only for
// a new property; an existing one keeps its space.
int ShaderPropertySheet::FindOrAddValue(FastPropertyName name, ShaderPropertyType type, size_t size, uint32_t flags,
                                        int* outIndex)
{
    int index = -1;
    // If the caller is wrong about the absence, a second entry with the same name is appended, and
    // lookups keep finding the first.
    if ((flags & kPropertySetKnownAbsent) == 0)
        index = FindPropertyIndex(name, type);
    int offset;
    if (index >= 0)
    {
        MakeStorageOwned();
        // The mark is set before returning, because the setters decide on conversion from the
        // descriptor and not from their flags.
        if ((flags & kPropertySetColor) != 0)
            m_Descriptors[index] |= kPropertyColorMark;
        offset = GetOffset(m_Descriptors[index]);
    }
    else
    {
        index = AddProperty(name, type, size, 0, (flags & kPropertySetColor) != 0 ? uint32_t(kPropertyColorMark) : 0u, &offset);
    }
    *outIndex = index;
    return offset;
}

// --- Setting values ---

void ShaderPropertySheet::SetFloat(FastPropertyName name, float value, uint32_t flags)
{
    int index;
    const int offset = FindOrAddValue(name, kShaderPropFloat, sizeof(float), flags, &index);
    if (offset < 0)
        return;
    if ((m_Descriptors[index] & kPropertyColorMark) != 0 && IsLinearColorSpace())
        value = GammaToLinearSpace(value);
    std::memcpy(ValueAt(offset), &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags)
{
    int index;
    // For an array property this offset is that of the first element, so only that element is
    // overwritten.
    const int offset = FindOrAddValue(name, kShaderPropVector, sizeof(Vector4f), flags, &index);
    if (offset < 0)
        return;
    Vector4f stored = value;
    if ((m_Descriptors[index] & kPropertyColorMark) != 0 && IsLinearColorSpace())
    {
        stored.x = GammaToLinearSpace(value.x);
        stored.y = GammaToLinearSpace(value.y);
        stored.z = GammaToLinearSpace(value.z);
    }
    std::memcpy(ValueAt(offset), &stored, sizeof(stored));
}

void ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int component, const Vector4f& defaultValue,
                                             uint32_t flags, float value)
{
    // Keeps the four-byte write below inside the 16-byte vector.
    if (component < 0 || component > 3)
        return;
    int index = (flags & kPropertySetKnownAbsent) == 0 ? FindPropertyIndex(name, kShaderPropVector) : -1;
    if (index < 0)
    {
        SetVector(name, defaultValue, flags);
        // SetVector reports no index, so the property is looked up again. It is still missing if
        // the sheet was full.
        index = FindPropertyIndex(name, kShaderPropVector);
        if (index < 0)
            return;
    }
    else
    {
        MakeStorageOwned();
        if ((flags & kPropertySetColor) != 0)
            m_Descriptors[index] |= kPropertyColorMark;
    }
    if ((m_Descriptors[index] & kPropertyColorMark) != 0 && IsLinearColorSpace())
        value = GammaToLinearSpace(value);
    // Component 2 of a vector at offset 32 is written to bytes 40 to 43; the other components stay
    // as stored.
    std::memcpy(ValueAt(GetOffset(m_Descriptors[index])) + component * sizeof(float), &value, sizeof(value));
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags)
{
    int index;
    // Masking the flags keeps a colour request from marking the matrix descriptor.
    const int offset = FindOrAddValue(name, kShaderPropMatrix, sizeof(Matrix4x4f), flags & kPropertySetKnownAbsent,
                                      &index);
    if (offset < 0)
        return;
    std::memcpy(ValueAt(offset), value.m_Data, sizeof(Matrix4x4f));
}

int ShaderPropertySheet::SetArray(FastPropertyName name, ShaderPropertyType type, const void* source,
                                  size_t elementSize, int count)
{
    if (count <= 0 || type < kShaderPropFloat || type > kShaderPropMatrix)
        return -1;
    int index = FindPropertyIndex(name, type);
    int offset;
    if (index < 0)
    {
        // The count field has ten bits: 1024 shifted by 20 would be 0x40000000, the colour mark
        // itself.
        if (count > kMaxPropertyArraySize)
        {
            LogFormat(kLogModeWarning, 0, "Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                      name.GetName(), count, kMaxPropertyArraySize);
            count = kMaxPropertyArraySize;
        }
        index = AddProperty(name, type, elementSize * count, count, 0, &offset);
        if (index < 0)
            return -1;
    }
    else
    {
        MakeStorageOwned();
        const int previous = GetArrayCount(m_Descriptors[index]);
        // With 8 elements stored, a set of 10 writes 8, and a set of 4 writes the first 4 and
        // leaves the rest and the stored count alone. A plain property has count 0, so nothing is
        // written, yet its index is returned.
        if (previous < count)
        {
            LogFormat(kLogModeWarning, 0, "Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                      name.GetName(), count, previous);
            count = previous;
        }
        offset = GetOffset(m_Descriptors[index]);
    }
    // The descriptor records the count but not the element size, so later sets must pass the same
    // elementSize as the first. Elements are copied raw, without colour conversion.
    const size_t bytes = elementSize * static_cast<size_t>(count);
    if (source != nullptr)
        std::memcpy(ValueAt(offset), source, bytes);
    else
        std::memset(ValueAt(offset), 0, bytes);
    return index;
}

void ShaderPropertySheet::CopyVectorFrom(const ShaderPropertySheet& source, int sourceIndex)
{
    if (sourceIndex < source.m_Begin[kShaderPropVector] || sourceIndex >= source.m_Begin[kShaderPropVector + 1])
        return;
    const FastPropertyName name = source.m_Names[sourceIndex];
    const uint32_t sourceDescriptor = source.m_Descriptors[sourceIndex];
    Vector4f value;
    // Reads the stored bytes directly, not through GetVectorAt, so no conversion to gamma happens
    // here.
    std::memcpy(&value, source.m_Values.data() + GetOffset(sourceDescriptor), sizeof(value));
    SetVector(name, value, kPropertySetNone);
    const int index = FindPropertyIndex(name, kShaderPropVector);
    // Adding the marks after SetVector lets a property that is new here take the stored bytes
    // unconverted.
    if (index >= 0)
        m_Descriptors[index] |= sourceDescriptor & (kPropertyColorMark | kPropertyAuxiliaryMark);
}

// --- Hash and flat form ---

uint32_t ShaderPropertySheet::ComputeHash()
{
    const size_t count = m_Names.size();
    if (count == 0)
    {
        m_Hash = 0;
        m_LayoutHash = 0;
        return 0;
    }
    // Each hash seeds the next, so sheets that differ only in value bytes share m_LayoutHash but
    // not the chain's final input. Adding the same properties in another order changes names or
    // offsets, and so normally the hashes.
    const uint32_t namesHash = MurmurHash2A(m_Names.data(), count * sizeof(FastPropertyName), kSheetHashSeed);
    m_LayoutHash = MurmurHash2A(m_Descriptors.data(), count * sizeof(uint32_t), namesHash);
    m_Hash = MurmurHash2A(m_Values.data(), m_Values.size(), m_LayoutHash);
    return m_Hash;
}

// A sheet with one float and one vector takes 24 + 8 + 8 + 8 + 20 = 68 bytes.
size_t ShaderPropertySheet::GetFlatSize() const
{
    return kFlatHeaderSize + kFlatHashSize + m_Names.size() * sizeof(FastPropertyName) +
           m_Descriptors.size() * sizeof(uint32_t) + m_Values.size();
}

// The size of the values is not written; ReadFlat derives it from the block size, so the exact
// GetFlatSize must travel with the block. The command buffer flag is not part of the block.
void ShaderPropertySheet::WriteFlat(void* destination) const
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    std::memcpy(out, m_Begin, kFlatHeaderSize);
    out += kFlatHeaderSize;
    const size_t namesSize = m_Names.size() * sizeof(FastPropertyName);
    std::memcpy(out, m_Names.data(), namesSize);
    out += namesSize;
    const size_t descriptorsSize = m_Descriptors.size() * sizeof(uint32_t);
    std::memcpy(out, m_Descriptors.data(), descriptorsSize);
    out += descriptorsSize;
    std::memcpy(out, m_Values.data(), m_Values.size());
    out += m_Values.size();
    std::memcpy(out, &m_Hash, sizeof(m_Hash));
    std::memcpy(out + sizeof(m_Hash), &m_LayoutHash, sizeof(m_LayoutHash));
}

bool ShaderPropertySheet::ReadFlat(const void* block, size_t size)
{
    // Clearing first means each early return below leaves an empty sheet.
    Clear(false);
    // Names and descriptors are read in place as 32-bit words, so the block must be 4-byte
    // aligned.
    if (block == nullptr || size < kFlatHeaderSize + kFlatHashSize || reinterpret_cast<uintptr_t>(block) % 4 != 0)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    int32_t begin[kShaderPropTypeCount + 1];
    std::memcpy(begin, bytes, kFlatHeaderSize);
    if (begin[0] != 0)
        return false;
    for (int t = 0; t < kShaderPropTypeCount; ++t)
    {
        // Boundaries that start at 0 and never fall are also never negative, which makes the cast
        // of the count below valid.
        if (begin[t + 1] < begin[t])
            return false;
    }
    const size_t count = static_cast<size_t>(begin[kShaderPropTypeCount]);
    // Dividing the space avoids an overflow from multiplying a huge count. The 8 is one name plus
    // one descriptor.
    if (count > (size - kFlatHeaderSize - kFlatHashSize) / 8)
        return false;
    // A 68-byte block with two properties leaves 68 - 24 - 8 - 16 = 20 value bytes.
    const size_t valueSize = size - kFlatHeaderSize - kFlatHashSize - 8 * count;

    FastPropertyName* names = reinterpret_cast<FastPropertyName*>(const_cast<uint8_t*>(bytes + kFlatHeaderSize));
    uint32_t* descriptors = reinterpret_cast<uint32_t*>(names + count);
    uint8_t* values = reinterpret_cast<uint8_t*>(descriptors + count);
    // Every value must lie inside the block: a lookup reads it in place.
    for (int t = 0; t < kShaderPropTypeCount; ++t)
    {
        for (int i = begin[t]; i < begin[t + 1]; ++i)
        {
            const int elements = GetArrayCount(descriptors[i]);
            // A count of 0 means a plain property, which still needs one element. An array of 3
            // vectors at offset 4 needs 48 bytes, so at least 52 value bytes.
            const size_t bytesNeeded = kValueSizeOfType[t] * static_cast<size_t>(elements == 0 ? 1 : elements);
            if (static_cast<size_t>(GetOffset(descriptors[i])) + bytesNeeded > valueSize)
                return false;
        }
    }

    // The sheet's members are filled only once all checks have passed.
    std::memcpy(m_Begin, begin, sizeof(m_Begin));
    // The sheet only reads the block unless it is written to, which copies
    // first (MakeStorageOwned).
    m_Names.assign_external(names, names + count);
    m_Descriptors.assign_external(descriptors, descriptors + count);
    m_Values.assign_external(values, values + valueSize);
    // The hashes are taken as written, not recomputed from the contents.
    std::memcpy(&m_Hash, values + valueSize, sizeof(m_Hash));
    std::memcpy(&m_LayoutHash, values + valueSize + sizeof(m_Hash), sizeof(m_LayoutHash));
    return true;
}
