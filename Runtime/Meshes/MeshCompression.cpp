/*
 * Packs mesh data into bit fields of limited width and unpacks it again. CompressMesh reads the
 * channels of a mesh into temporary arrays and packs them into the PackedBitVector members of a
 * CompressedMesh; DecompressMesh runs the other way, once IsConsistent has checked the counts
 * against each other. Floats are stored as steps between a start and the end of a range, integers
 * at the width of the largest value. Normals and tangents keep x, y and signs, and rely on unit
 * length for z. Both directions must agree on item order, the UV nibbles and bone weights that add
 * up to 31.
 */
#include "Runtime/Meshes/MeshCompression.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
const char kCorruptCompressedMesh[] = "Corrupt compressed mesh";

// A vector whose bit size is 0 holds no bytes for its values: this many items
// at most may come without data (a flat mesh, a run of equal indices), so
// that a stored count alone cannot make the reader allocate without bound.
constexpr uint32_t kMaxCompressedVertexCount = 1u << 20;
// IsConsistent applies both limits whatever the bit size is. At 2 bytes an index, this one caps
// the index buffer that DecompressMesh allocates at 32 MiB.
constexpr uint32_t kMaxCompressedIndexCount = 1u << 24;

// Writes the low bits of value, lowest first, across byte borders. The bits are ORed in, so the
// target must be zeroed beforehand, which is why the packers size m_Data with resize_initialized.
// Five bits at position 6 put two into the top of byte 0 and three into the bottom of byte 1.
inline void WriteBits(uint8_t* data, uint64_t bitPosition, uint32_t value, int bits)
{
    while (bits > 0)
    {
        const uint64_t byte = bitPosition >> 3;
        const int shift = static_cast<int>(bitPosition & 7);
        const int take = std::min(8 - shift, bits);
        data[byte] |= static_cast<uint8_t>((value & ((1u << take) - 1u)) << shift);
        value >>= take;
        bitPosition += static_cast<uint64_t>(take);
        bits -= take;
    }
}

// Mirror of WriteBits for widths up to 32; a width of 0 gives 0 without reading a byte. There is
// no bounds check here, so callers test the vector before the first read.
inline uint32_t ReadBits(const uint8_t* data, uint64_t bitPosition, int bits)
{
    uint32_t value = 0;
    int written = 0;
    while (written < bits)
    {
        const uint64_t byte = bitPosition >> 3;
        const int shift = static_cast<int>(bitPosition & 7);
        const int take = std::min(8 - shift, bits - written);
        // The piece read first is the lowest, so each later piece is shifted up by the number of
        // bits already collected.
        value |= static_cast<uint32_t>((data[byte] >> shift) & ((1u << take) - 1u)) << written;
        bitPosition += static_cast<uint64_t>(take);
        written += take;
    }
    return value;
}

// The largest step of a field, such as 255 for 8 bits. Width 32 needs a case of its own because
// shifting a 32-bit value by 32 is undefined.
inline uint32_t MaxValueForBits(uint32_t bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// Stores the values at the narrowest width that holds the largest of them: a maximum of 5 takes 3
// bits, so four items take 12 bits. When every value is 0 the width is 0 and only the count is
// kept. A negative count packs as an empty vector.
template<class T>
void PackIntValues(PackedBitVector& vector, const T* values, int count)
{
    vector.m_NumItems = count > 0 ? static_cast<uint32_t>(count) : 0;
    uint32_t maximum = 0;
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        maximum = std::max<uint32_t>(maximum, values[i]);
    uint32_t bits = 0;
    // The test for 32 comes first so that the shift never reaches the full width of the type.
    while (bits < 32 && (maximum >> bits) != 0)
        ++bits;
    vector.m_BitSize = static_cast<uint8_t>(bits);
    vector.m_Data.resize_initialized(PackedBitVector::GetDataSizeFor(vector.m_NumItems, bits), 0);
    if (bits == 0)
        return;
    uint64_t position = 0;
    for (uint32_t i = 0; i < vector.m_NumItems; ++i, position += bits)
        WriteBits(vector.m_Data.data(), position, values[i], static_cast<int>(bits));
}

// The caller provides room for m_NumItems values. On an invalid vector nothing is written. The
// cast to T drops high bits, so a field wider than 16 bits loses its top when read into uint16_t.
template<class T>
bool UnpackIntValues(const PackedBitVector& vector, T* values)
{
    if (!vector.IsValid())
        return false;
    const int bits = vector.m_BitSize;
    uint64_t position = 0;
    for (uint32_t i = 0; i < vector.m_NumItems; ++i, position += static_cast<uint64_t>(bits))
        values[i] = static_cast<T>(bits == 0 ? 0 : ReadBits(vector.m_Data.data(), position, bits));
    return true;
}
}  // namespace

// ---- PackedBitVector ----

void PackedBitVector::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                 bool widen)
{
    // Either count being negative turns the call into the packing of no items, before the product
    // of the two is stored as m_NumItems.
    if (itemsPerChunk < 0 || chunkCount < 0)
        itemsPerChunk = chunkCount = 0;
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    const uint8_t* chunk = reinterpret_cast<const uint8_t*>(data);
    // chunkStride is in bytes, so the pointer steps as uint8_t. Three floats with a stride of 12
    // are tightly packed; a larger stride skips other fields between the chunks.
    for (int c = 0; c < chunkCount; ++c, chunk += chunkStride)
    {
        const float* values = reinterpret_cast<const float*>(chunk);
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            // The argument order matters: with the running value first, a NaN compares false and
            // leaves the minimum and maximum as they were, so one bad value cannot spoil the range
            // for all others.
            minimum = std::min(minimum, values[i]);
            maximum = std::max(maximum, values[i]);
        }
    }
    m_Range = maximum - minimum;
    m_Start = minimum;
    m_NumItems = static_cast<uint32_t>(itemsPerChunk) * static_cast<uint32_t>(chunkCount);

    int bits = bitSize;
    // Widening keeps the step size roughly constant as the range grows. With 8 bits, a range of 4
    // adds log2(4) = 2 and gives 10 bits, while a range of 0.25 takes 2 away and gives 6.
    if (widen && m_Range > 0.0f)
        bits += static_cast<int>(std::ceil(std::log2(m_Range)));
    // A tiny range widens by a negative amount: never below one bit.
    bits = std::clamp(bits, 1, 32);
    // When all values are equal no bits are stored per item, and UnpackFloats returns m_Start for
    // each of them.
    m_BitSize = maximum == minimum ? 0 : static_cast<uint8_t>(bits);
    m_Data.resize_initialized(GetDataSizeFor(m_NumItems, m_BitSize), 0);
    if (m_BitSize == 0)
        return;

    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    const uint32_t maxValue = MaxValueForBits(m_BitSize);
    const float maxFloat = static_cast<float>(maxValue);
    uint64_t position = 0;
    chunk = reinterpret_cast<const uint8_t*>(data);
    for (int c = 0; c < chunkCount; ++c, chunk += chunkStride)
    {
        const float* values = reinterpret_cast<const float*>(chunk);
        for (int i = 0; i < itemsPerChunk; ++i, position += m_BitSize)
        {
            // A value that is not a number (or an infinite one, whose range
            // scales it to one) packs as the start of the range.
            const float offset = (values[i] - m_Start) * scale;
            const float t = offset > 0.0f ? std::min(offset, 1.0f) : 0.0f;
            // Adding 0.5 makes the later cast round to the nearest step instead of down. For 8
            // bits and a range from 0 to 1, the value 0.5 gives 127.5 + 0.5 = 128.
            const float scaled = maxFloat * t + 0.5f;
            // Above 24 bits the float maximum rounds up past the field.
            const uint32_t q = scaled >= 4294967296.0f ? maxValue
                                                       : std::min(static_cast<uint32_t>(scaled), maxValue);
            WriteBits(m_Data.data(), position, q, m_BitSize);
        }
    }
}

// Reads chunkCount chunks of itemsPerChunk floats, starting at item firstItem, and places the
// chunks chunkStride bytes apart in data. Bytes between the chunks are not touched, so a channel
// can be written straight into interleaved vertices. A request that goes past the stored items is
// refused before anything is written.
bool PackedBitVector::UnpackFloats(float* data, int itemsPerChunk, int chunkStride, int firstItem,
                                   int chunkCount) const
{
    if (!IsValid() || itemsPerChunk < 0 || firstItem < 0)
        return false;
    // -1 stands for as many whole chunks as the vector holds, counted from item 0: 300 items in
    // chunks of 3 give 100. Combined with a firstItem above 0, that count fails the end check
    // below.
    if (chunkCount == -1)
        chunkCount = itemsPerChunk == 0 ? 0 : static_cast<int>(m_NumItems / static_cast<uint32_t>(itemsPerChunk));
    if (chunkCount < 0)
        return false;
    // Computed in 64 bits, because a 32-bit product could wrap round to a small number and pass
    // the comparison with m_NumItems.
    const uint64_t last = static_cast<uint64_t>(firstItem) +
                          static_cast<uint64_t>(itemsPerChunk) * static_cast<uint64_t>(chunkCount);
    if (last > m_NumItems)
        return false;

    // The size of one step, kept in double because a float cannot hold every 32-bit step number
    // exactly. Step 128 of 255 over a range of 1 from start 0 comes back as about 0.502, not
    // exactly the 0.5 that went in.
    double scale = static_cast<double>(m_Range);
    if (m_BitSize > 0)
        scale /= static_cast<double>(MaxValueForBits(m_BitSize));
    const double start = static_cast<double>(m_Start);
    uint64_t position = static_cast<uint64_t>(firstItem) * m_BitSize;
    uint8_t* chunk = reinterpret_cast<uint8_t*>(data);
    for (int c = 0; c < chunkCount; ++c, chunk += chunkStride)
    {
        float* values = reinterpret_cast<float*>(chunk);
        for (int i = 0; i < itemsPerChunk; ++i, position += m_BitSize)
        {
            // With a width of 0 there may be no data to read, so step 0 stands in and the result
            // is m_Start.
            const uint32_t q = m_BitSize == 0 ? 0 : ReadBits(m_Data.data(), position, m_BitSize);
            values[i] = static_cast<float>(scale * static_cast<double>(q) + start);
        }
    }
    return true;
}

void PackedBitVector::PackInts(const uint16_t* values, int count)
{
    PackIntValues(*this, values, count);
}

void PackedBitVector::PackInts(const uint32_t* values, int count)
{
    PackIntValues(*this, values, count);
}

bool PackedBitVector::UnpackInts(uint16_t* values) const
{
    return UnpackIntValues(*this, values);
}

bool PackedBitVector::UnpackInts(uint32_t* values) const
{
    return UnpackIntValues(*this, values);
}

// Packs each quaternion into 32 bits: a 3-bit header, one component of 9 bits and two of 10. The
// component with the largest magnitude is left out, since unit length lets UnpackQuats work it out
// from the other three. The input must therefore be normalised, with four floats per quaternion.
void PackedBitVector::PackQuats(const float* quaternions, int count)
{
    m_NumItems = count > 0 ? static_cast<uint32_t>(count) : 0;
    m_Data.resize_initialized(static_cast<size_t>(m_NumItems) * 4, 0);
    uint64_t position = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const float* q = quaternions + i * 4;
        const float ax = std::fabs(q[0]), ay = std::fabs(q[1]), az = std::fabs(q[2]), aw = std::fabs(q[3]);
        int largest;
        if (aw > std::max(ax, std::max(ay, az)))
            largest = 3;
        else if (az > std::max(ax, ay))
            largest = 2;
        else if (ay > ax)
            largest = 1;
        else
            largest = 0;
        // The low two bits name the omitted component and bit 2 holds its sign, which the square
        // root cannot recover. An omitted w with a negative value gives 3 + 4 = 7.
        const uint32_t header = static_cast<uint32_t>(largest) + (q[largest] < 0.0f ? 4u : 0u);
        WriteBits(m_Data.data(), position, header, 3);
        position += 3;
        for (int component = 0; component < 4; ++component)
        {
            if (component == largest)
                continue;
            // The component that follows the omitted one, wrapping from w to x, gets the 9-bit
            // field. UnpackQuats repeats this choice, and a difference between the two would shift
            // every bit that follows.
            const int bits = component == (largest + 1) % 4 ? 9 : 10;
            const float maxValue = static_cast<float>((1u << bits) - 1u);
            // A component that is not a number packs as -1, never through an
            // undefined conversion.
            const float half = (q[component] + 1.0f) * 0.5f;
            const float t = half > 0.0f ? std::min(half, 1.0f) : 0.0f;
            // The cast rounds down here, unlike in PackFloats. A component of 0 maps to 0.5 * 1023
            // = 511.5, is stored as 511 and reads back as about -0.001.
            WriteBits(m_Data.data(), position, static_cast<uint32_t>(maxValue * t), bits);
            position += static_cast<uint64_t>(bits);
        }
    }
}

// Needs room for four floats per item. The size test relies on the fixed 4 bytes per quaternion
// and does not use m_BitSize, which PackQuats leaves alone.
bool PackedBitVector::UnpackQuats(float* quaternions) const
{
    if (m_Data.size() < static_cast<uint64_t>(m_NumItems) * 4)
        return false;
    uint64_t position = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        float* q = quaternions + i * 4;
        const uint32_t header = ReadBits(m_Data.data(), position, 3);
        position += 3;
        const int largest = static_cast<int>(header & 3u);
        double sum = 0.0;
        for (int component = 0; component < 4; ++component)
        {
            if (component == largest)
                continue;
            const int bits = component == (largest + 1) % 4 ? 9 : 10;
            const uint32_t stored = ReadBits(m_Data.data(), position, bits);
            position += static_cast<uint64_t>(bits);
            // Maps a step back to the range from -1 to 1. For 10 bits the divisor is 511.5, so 0
            // gives -1 and 1023 gives 1.
            q[component] = static_cast<float>(stored / (((1u << bits) - 1u) * 0.5) - 1.0);
            sum += static_cast<double>(q[component]) * static_cast<double>(q[component]);
        }
        // Three stored components may square to more than 1: no NaN.
        float value = static_cast<float>(std::sqrt(std::max(0.0, 1.0 - sum)));
        q[largest] = (header & 4u) != 0 ? -value : value;
    }
    return true;
}

// The order of the calls is the stored layout, so moving a line changes the format. The stream is
// aligned after the byte array and after the one-byte bit size, as neither has to end on an
// aligned position.
template<class TransferFunction>
void PackedBitVector::TransferFloatForm(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

// The integer form leaves out m_Range and m_Start, since integers are stored without scaling.
// Reading an integer vector through the float form would take its data for those two fields.
template<class TransferFunction>
void PackedBitVector::TransferIntForm(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

namespace
{
// The two stored forms of a PackedBitVector as fields of their own.
struct PackedFloatVectorField
{
    // Both wrappers report the same type name although their fields differ, so the choice of
    // wrapper alone decides which form is transferred.
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        vector->TransferFloatForm(transfer);
    }
    // Not owned. The wrapper lives only for the one Transfer call and passes reads and writes
    // through to this vector.
    PackedBitVector* vector;
};

struct PackedIntVectorField
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        vector->TransferIntForm(transfer);
    }
    PackedBitVector* vector;
};

// Wraps the vector for the length of the call, so that it is transferred as a named nested field
// in the float form. TransferIntVector does the same for the integer form.
template<class TransferFunction>
void TransferFloatVector(TransferFunction& transfer, PackedBitVector& vector, const char* name)
{
    PackedFloatVectorField field{&vector};
    transfer.Transfer(field, name);
}

template<class TransferFunction>
void TransferIntVector(TransferFunction& transfer, PackedBitVector& vector, const char* name)
{
    PackedIntVectorField field{&vector};
    transfer.Transfer(field, name);
}
}  // namespace

template<class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    // Each vector must keep its place and its form. Positions, UVs, normals, tangents and colours
    // are floats; weights, signs, bone indices and triangles are integers.
    TransferFloatVector(transfer, m_Vertices, "m_Vertices");
    TransferFloatVector(transfer, m_UV, "m_UV");
    TransferFloatVector(transfer, m_Normals, "m_Normals");
    TransferFloatVector(transfer, m_Tangents, "m_Tangents");
    TransferIntVector(transfer, m_Weights, "m_Weights");
    TransferIntVector(transfer, m_NormalSigns, "m_NormalSigns");
    TransferIntVector(transfer, m_TangentSigns, "m_TangentSigns");
    TransferFloatVector(transfer, m_FloatColors, "m_FloatColors");
    TransferIntVector(transfer, m_BoneIndices, "m_BoneIndices");
    TransferIntVector(transfer, m_Triangles, "m_Triangles");
    transfer.Transfer(m_UVInfo, "m_UVInfo");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(CompressedMesh)

// ---- Settings ----

MeshCompressionSettings GetMeshCompressionSettings(int level)
{
    static const MeshCompressionSettings kSettings[4] = {
        {-1, -1, -1, -1},
        {20, 8, 16, 8},
        {16, 8, 10, 6},
        {10, 6, 8, 4},
    };
    // Levels outside the table use the nearest end: 7 gives the row of level 3 and -2 the row of
    // level 0.
    return kSettings[std::clamp(level, 0, 3)];
}

// ---- Mesh compression ----

namespace
{
// For each UV set, whether it is stored and with how many floats per vertex. totalItems is the
// number of floats that all sets together need, in 64 bits so that the sum cannot wrap.
struct UVChannelLayout
{
    bool present[4];
    int dimension[4];
    uint64_t totalItems;
};

// The UV channels the record describes for n vertices.
UVChannelLayout GetCompressedUVLayout(const CompressedMesh& compressed, uint32_t n)
{
    UVChannelLayout layout = {};
    // Without channel info the layout is inferred from the item count: any items mean a
    // two-component set 0, and exactly 4 * n mean a second such set. For 100 vertices, 200 items
    // are one set and 400 are two.
    if (compressed.m_UVInfo == 0)
    {
        if (compressed.m_UV.m_NumItems != 0)
        {
            layout.present[0] = true;
            layout.dimension[0] = 2;
            if (static_cast<uint64_t>(compressed.m_UV.m_NumItems) == 4ull * n)
            {
                layout.present[1] = true;
                layout.dimension[1] = 2;
            }
        }
    }
    else
    {
        for (int i = 0; i < 4; ++i)
        {
            // Each set has a nibble: bit 2 marks it as present and the low two bits hold the
            // dimension minus 1. The value 0x65 means set 0 with 2 components (5 = 4 + 1) and set
            // 1 with 3 (6 = 4 + 2).
            const uint32_t info = (compressed.m_UVInfo >> (4 * i)) & 0xFu;
            if ((info & 4u) == 0)
                continue;
            layout.present[i] = true;
            layout.dimension[i] = static_cast<int>(info & 3u) + 1;
        }
    }
    for (int i = 0; i < 4; ++i)
        if (layout.present[i])
            layout.totalItems += static_cast<uint64_t>(layout.dimension[i]) * n;
    return layout;
}

// Walks the decoded skin lists for n vertices: false when the bone list runs
// out. Writes the influences when skin is not null.
bool WalkCompressedSkin(const uint32_t* weights, uint32_t weightCount, const uint32_t* bones, uint32_t boneCount,
                        uint32_t n, BoneInfluence* skin)
{
    // State of the current vertex: the next free slot and the sum of its weights so far, in units
    // of 1/31. There are no stored vertex borders; a vertex ends when its sum reaches 31 or when
    // three weights have been read.
    uint32_t vertex = 0;
    int slot = 0;
    uint32_t sum = 0;
    uint32_t boneRead = 0;
    for (uint32_t w = 0; w < weightCount && vertex < n; ++w)
    {
        if (boneRead >= boneCount)
            return false;
        if (skin != nullptr)
        {
            skin[vertex].weight[slot] = static_cast<float>(weights[w] / 31.0);
            skin[vertex].boneIndex[slot] = static_cast<int32_t>(bones[boneRead]);
        }
        ++boneRead;
        sum += weights[w];
        ++slot;
        // Three weights below 31 imply a fourth influence. Its weight is not stored but is the
        // remainder, and only its bone index is read. Weights 12, 9 and 6 leave 31 - 27 = 4, so
        // the fourth bone gets 4/31.
        if (sum < 31 && slot == 3)
        {
            if (boneRead >= boneCount)
                return false;
            if (skin != nullptr)
            {
                skin[vertex].weight[3] = static_cast<float>((31 - sum) / 31.0);
                skin[vertex].boneIndex[3] = static_cast<int32_t>(bones[boneRead]);
            }
            ++boneRead;
            ++vertex;
            slot = 0;
            sum = 0;
        }
        else if (sum >= 31)
        {
            if (skin != nullptr)
            {
                // The sum was reached early, so the unused slots are cleared. Weights 15 and 16
                // end the vertex after two slots and clear slots 2 and 3.
                for (int s = slot; s < 4; ++s)
                {
                    skin[vertex].weight[s] = 0.0f;
                    skin[vertex].boneIndex[s] = 0;
                }
            }
            ++vertex;
            slot = 0;
            sum = 0;
        }
    }
    return true;
}
}  // namespace

// Checks the stored counts against each other, so that DecompressMesh can size its buffers from
// them and ignore the results of the integer unpack calls. The lengths of the two skin lists are
// only bounded here; whether they fit together takes WalkCompressedSkin.
bool CompressedMesh::IsConsistent() const
{
    const PackedBitVector* all[] = {&m_Vertices, &m_UV,          &m_Normals,     &m_Tangents,    &m_Weights,
                                    &m_NormalSigns, &m_TangentSigns, &m_FloatColors, &m_BoneIndices, &m_Triangles};
    for (const PackedBitVector* vector : all)
        if (!vector->IsValid())
            return false;
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint32_t n = m_Vertices.m_NumItems / 3;
    if (n > kMaxCompressedVertexCount || m_Triangles.m_NumItems > kMaxCompressedIndexCount)
        return false;
    // 64-bit products keep the comparisons exact. An empty vector means that the channel is
    // absent; otherwise normals need two values and one sign per vertex, tangents two values and
    // two signs.
    const uint64_t n2 = 2ull * n;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != n2 || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != n2 || m_TangentSigns.m_NumItems != n2))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4ull * n)
        return false;
    const UVChannelLayout uv = GetCompressedUVLayout(*this, n);
    // Surplus UV items are accepted, while too few would make a later read run past the stored
    // values.
    if (uv.totalItems > m_UV.m_NumItems)
        return false;
    // Every vertex takes at least one weight and at most four bone indices.
    if (m_Weights.m_NumItems != 0 &&
        (m_Weights.m_NumItems > 3ull * n || m_BoneIndices.m_NumItems > 4ull * n || m_BoneIndices.m_NumItems == 0))
        return false;
    return true;
}

// Expects a record with m_UVInfo at 0 and empty vectors. Channels the mesh lacks are skipped
// without clearing their vectors, and the UV nibbles are ORed in, so leftovers from an earlier
// mesh would be taken for this one's data.
void CompressMesh(CompressedMesh& compressed, Mesh& mesh, const MeshCompressionSettings& settings)
{
    const uint32_t n = mesh.GetVertexCount();
    const int vertexCount = static_cast<int>(n);

    // 1. Positions (all components share one range).
    {
        dynamic_array<float> positions(kMemTempAlloc);
        positions.resize_initialized(static_cast<size_t>(n) * 3, 0.0f);
        if (n > 0)
            mesh.ExtractChannelFloats(kShaderChannelVertex, positions.data(), 3);
        // Three floats per chunk with a stride of 12 bytes. A single range covers x, y and z, so
        // the longest axis sets the step size for all three.
        compressed.m_Vertices.PackFloats(positions.data(), 3, 12, vertexCount, settings.vertexBits, false);
    }

    // 2. Indices.
    {
        const dynamic_array<uint8_t>& indexBuffer = mesh.GetIndexBuffer();
        // The index buffer is raw bytes holding 16-bit indices, hence the division by 2. The copy
        // gives PackInts a properly typed and aligned array.
        const size_t count = indexBuffer.size() / 2;
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        indices.resize_uninitialized(count);
        if (count > 0)
            std::memcpy(indices.data(), indexBuffer.data(), count * 2);
        compressed.m_Triangles.PackInts(indices.data(), static_cast<int>(count));
    }

    // 3. UV channels, one after another.
    {
        dynamic_array<float> uvs(kMemTempAlloc);
        for (int set = 0; set < 4; ++set)
        {
            const ChannelInfo& channel = mesh.GetVertexData().GetChannel(
                static_cast<ShaderChannel>(kShaderChannelTexCoord0 + set));
            const int dimension = channel.IsValid() ? channel.dimension : 0;
            if (dimension <= 0 || dimension > 4)
                continue;
            // Dimension minus 1 fits in two bits, and bit 2 marks the set as present even when the
            // dimension is 1. GetCompressedUVLayout reads this back.
            compressed.m_UVInfo |= ((static_cast<uint32_t>(dimension) - 1u) | 4u) << (4 * set);
            const size_t offset = uvs.size();
            uvs.resize_initialized(offset + static_cast<size_t>(n) * static_cast<size_t>(dimension), 0.0f);
            if (n > 0)
                mesh.ExtractUVArray(set, uvs.data() + offset, dimension);
        }
        // All sets are packed as one run with a shared range, so one set with large coordinates
        // coarsens the others. The widening for large ranges softens this.
        if (!uvs.empty())
            compressed.m_UV.PackFloats(uvs.data(), static_cast<int>(uvs.size()), 4, 1, settings.uvBits, true);
    }

    // 4. Normals: x, y and the sign of z.
    if (mesh.HasChannel(kShaderChannelNormal))
    {
        dynamic_array<float> normals(kMemTempAlloc);
        normals.resize_initialized(static_cast<size_t>(n) * 3, 0.0f);
        mesh.ExtractChannelFloats(kShaderChannelNormal, normals.data(), 3);
        dynamic_array<float> xy(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        xy.resize_uninitialized(static_cast<size_t>(n) * 2);
        signs.resize_uninitialized(n);
        for (uint32_t v = 0; v < n; ++v)
        {
            xy[v * 2] = normals[v * 3];
            xy[v * 2 + 1] = normals[v * 3 + 1];
            // A z of exactly 0 counts as not positive. The length is not stored, so a normal that
            // is not of unit length comes back as a different vector.
            signs[v] = normals[v * 3 + 2] > 0.0f ? 1u : 0u;
        }
        compressed.m_Normals.PackFloats(xy.data(), 2, 8, vertexCount, settings.normalBits, false);
        compressed.m_NormalSigns.PackInts(signs.data(), vertexCount);
    }

    // 5. Tangents: x, y and the signs of z and w.
    if (mesh.HasChannel(kShaderChannelTangent))
    {
        dynamic_array<float> tangents(kMemTempAlloc);
        tangents.resize_initialized(static_cast<size_t>(n) * 4, 0.0f);
        mesh.ExtractChannelFloats(kShaderChannelTangent, tangents.data(), 4);
        dynamic_array<float> xy(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        xy.resize_uninitialized(static_cast<size_t>(n) * 2);
        signs.resize_uninitialized(static_cast<size_t>(n) * 2);
        for (uint32_t v = 0; v < n; ++v)
        {
            xy[v * 2] = tangents[v * 4];
            xy[v * 2 + 1] = tangents[v * 4 + 1];
            signs[v * 2] = tangents[v * 4 + 2] > 0.0f ? 1u : 0u;
            // Two signs per vertex, z first and then w. Only the sign of w survives:
            // DecompressMesh returns 1 or -1, and a w of 0 becomes -1.
            signs[v * 2 + 1] = tangents[v * 4 + 3] > 0.0f ? 1u : 0u;
        }
        compressed.m_Tangents.PackFloats(xy.data(), 2, 8, vertexCount, settings.normalBits, false);
        compressed.m_TangentSigns.PackInts(signs.data(), vertexCount * 2);
    }

    // 6. Colours as floats.
    if (mesh.HasChannel(kShaderChannelColor))
    {
        dynamic_array<ColorRGBAf> colors(kMemTempAlloc);
        colors.resize_initialized(n, ColorRGBAf());
        mesh.ExtractColorArray(colors.data());
        // One range serves all four components. The stride of 16 requires ColorRGBAf to be four
        // floats without padding.
        compressed.m_FloatColors.PackFloats(colors.data()->GetPtr(), 4, 16, vertexCount, settings.colorBits, false);
    }

    // 7. Skin: weights quantised to 31 that add up to 31 per vertex.
    const dynamic_array<BoneInfluence>& skin = mesh.GetSkin();
    if (!skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc);
        dynamic_array<uint32_t> bones(kMemTempAlloc);
        for (const BoneInfluence& influence : skin)
        {
            // Finds the last slot with a weight, so that trailing zero influences are not stored.
            // It stays 0 when all weights are 0, and the vertex then puts its full weight on its
            // first bone.
            int last = 0;
            for (int s = 3; s >= 1; --s)
            {
                if (influence.weight[s] != 0.0f)
                {
                    last = s;
                    break;
                }
            }
            uint32_t total = 0;
            // Stops as soon as 31 is reached, because the reader ends the vertex at that point and
            // would take any further weight for the next one. The fourth weight is never written.
            for (int l = 0; l < 3 && l <= last && total <= 30; ++l)
            {
                const uint32_t quantised = static_cast<uint32_t>(static_cast<int>(influence.weight[l] * 31.0f));
                weights.push_back(quantised);
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[l]));
                total += quantised;
            }
            // Rounding down can leave the sum short. With up to three influences the last one
            // takes the rest: 0.5 and 0.5 become 15 and 15, then 15 and 16. With four, only the
            // fourth bone index is added and the reader computes its weight. The loop runs at
            // least once, so back() has an element.
            if (last < 3 && total < 31)
                weights.back() += 31 - total;
            else if (last == 3 && total < 31)
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[3]));
        }
        compressed.m_Weights.PackInts(weights.data(), static_cast<int>(weights.size()));
        compressed.m_BoneIndices.PackInts(bones.data(), static_cast<int>(bones.size()));
    }
}

// Every size below comes from the record's counts, so the consistency check has to come first. A
// refused record is logged and gives false.
bool DecompressMesh(const CompressedMesh& compressed, Mesh& mesh)
{
    if (!compressed.IsConsistent())
    {
        LogFormat(kLogModeError, mesh.GetInstanceID(), "%s", kCorruptCompressedMesh);
        return false;
    }
    const uint32_t n = compressed.m_Vertices.m_NumItems / 3;

    // The skin lists first: a walk that runs out of bone indices refuses the
    // record before the mesh changes.
    dynamic_array<uint32_t> weights(kMemTempAlloc);
    dynamic_array<uint32_t> bones(kMemTempAlloc);
    if (compressed.m_Weights.m_NumItems != 0)
    {
        weights.resize_uninitialized(compressed.m_Weights.m_NumItems);
        bones.resize_uninitialized(compressed.m_BoneIndices.m_NumItems);
        compressed.m_Weights.UnpackInts(weights.data());
        compressed.m_BoneIndices.UnpackInts(bones.data());
        // A dry run with a null skin. The same walk over the same lists at the end then cannot
        // fail, so its result is not checked there.
        if (!WalkCompressedSkin(weights.data(), static_cast<uint32_t>(weights.size()), bones.data(),
                                static_cast<uint32_t>(bones.size()), n, nullptr))
        {
            LogFormat(kLogModeError, mesh.GetInstanceID(), "%s", kCorruptCompressedMesh);
            return false;
        }
    }
    // The payload may be shared with a job that still reads it, so a private one is needed before
    // the first write. If that fails, the mesh is left as it is.
    if (!mesh.UnshareMeshData())
        return false;

    // 2. Indices.
    dynamic_array<uint8_t>& indexBuffer = mesh.GetIndexBufferForWriting();
    indexBuffer.resize_initialized(static_cast<size_t>(compressed.m_Triangles.m_NumItems) * 2, 0);
    // The target holds exactly 2 bytes per stored index, which matches the uint16_t overload; the
    // uint32_t one would write twice as much.
    compressed.m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(indexBuffer.data()));

    // 3. Channels and formats.
    ChannelFormat formats[kShaderChannelCount];
    // Starts from the default formats and changes only what the record decides: the UV dimensions
    // and, for some colours, the component format.
    std::memcpy(formats, DefaultVertexChannelFormats, sizeof(formats));
    uint32_t mask = 0;
    if (compressed.m_Vertices.m_NumItems != 0)
        mask |= ShaderChannelMask(kShaderChannelVertex);
    if (compressed.m_Normals.m_NumItems != 0)
        mask |= ShaderChannelMask(kShaderChannelNormal);
    const UVChannelLayout uv = GetCompressedUVLayout(compressed, n);
    for (int set = 0; set < 4; ++set)
    {
        if (!uv.present[set])
            continue;
        const ShaderChannel channel = static_cast<ShaderChannel>(kShaderChannelTexCoord0 + set);
        mask |= ShaderChannelMask(channel);
        formats[channel].dimension = static_cast<uint8_t>(uv.dimension[set]);
    }
    if (compressed.m_Tangents.m_NumItems != 0)
        mask |= ShaderChannelMask(kShaderChannelTangent);
    const PackedBitVector& colors = compressed.m_FloatColors;
    // Packed colours can hold only 0 to 1, so a wider stored range keeps floats. A start of 0 with
    // a range of 2 ends at 2 and selects the float format.
    const bool floatColors = colors.m_Start < 0.0f || colors.m_Start + colors.m_Range > 1.0f;
    if (colors.m_NumItems != 0)
    {
        mask |= ShaderChannelMask(kShaderChannelColor);
        if (floatColors)
            formats[kShaderChannelColor].format = static_cast<uint8_t>(VertexChannelFormat::Float);
    }

    // 4. The vertex data.
    uint32_t streams[kMaxVertexStreams];
    mesh.GetStreamsLayout(streams);
    mesh.ResizeVertices(n, mask, mask, formats, streams);
    mesh.ClearColorByteOrder();
    // ResizeVertices is judged by its outcome: the writes below rely on n vertices and on every
    // channel in the mask being there.
    if (mesh.GetVertexCount() != n || mesh.GetChannelsMask() != mask)
    {
        LogFormat(kLogModeError, mesh.GetInstanceID(), "%s", kCorruptCompressedMesh);
        return false;
    }
    VertexData& vertexData = mesh.GetVertexDataForWriting();
    // Bytes from one vertex to the next within a channel. Using it for every write keeps the code
    // below independent of how the channels are arranged in streams.
    auto channelStride = [&](ShaderChannel channel) {
        return static_cast<int>(vertexData.GetChannelStride(channel));
    };

    // 5. Positions.
    if ((mask & ShaderChannelMask(kShaderChannelVertex)) != 0)
        compressed.m_Vertices.UnpackFloats(reinterpret_cast<float*>(vertexData.GetChannelPointer(kShaderChannelVertex)),
                                           3, channelStride(kShaderChannelVertex), 0, -1);

    // 6. UV channels.
    int offset = 0;
    for (int set = 0; set < 4; ++set)
    {
        if (!uv.present[set] || n == 0)
            continue;
        const ShaderChannel channel = static_cast<ShaderChannel>(kShaderChannelTexCoord0 + set);
        compressed.m_UV.UnpackFloats(reinterpret_cast<float*>(vertexData.GetChannelPointer(channel)), uv.dimension[set],
                                     channelStride(channel), offset, static_cast<int>(n));
        // Counts floats, not bytes, and follows the order in which CompressMesh appended the sets.
        // With 100 vertices and two components in set 0, the next stored set starts at item 200.
        offset += uv.dimension[set] * static_cast<int>(n);
    }

    // 7. Normals.
    if ((mask & ShaderChannelMask(kShaderChannelNormal)) != 0 && n > 0)
    {
        dynamic_array<float> xy(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        xy.resize_uninitialized(static_cast<size_t>(n) * 2);
        signs.resize_uninitialized(n);
        compressed.m_Normals.UnpackFloats(xy.data(), 2, 8, 0, -1);
        compressed.m_NormalSigns.UnpackInts(signs.data());
        uint8_t* out = vertexData.GetChannelPointer(kShaderChannelNormal);
        const int stride = channelStride(kShaderChannelNormal);
        for (uint32_t v = 0; v < n; ++v, out += stride)
        {
            Vector3f normal(xy[v * 2], xy[v * 2 + 1], 0.0f);
            // Rebuilds z from x² + y² + z² = 1. Quantising can push x and y outside the unit
            // circle: 0.8 and 0.7 give 1 - 0.64 - 0.49 = -0.13. Such a normal keeps z at 0 and is
            // scaled back to unit length, which avoids the root of a negative number.
            const float zz = 1.0f - normal.x * normal.x - normal.y * normal.y;
            if (zz >= 0.0f)
                normal.z = std::sqrt(zz);
            else
                normal = Normalize(normal);
            // The root is never negative, so the stored sign decides the side, with 0 meaning a z
            // that was not positive.
            if (signs[v] == 0)
                normal.z = -normal.z;
            std::memcpy(out, &normal, sizeof(float) * 3);
        }
    }

    // 8. Tangents.
    if ((mask & ShaderChannelMask(kShaderChannelTangent)) != 0 && n > 0)
    {
        dynamic_array<float> xy(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        xy.resize_uninitialized(static_cast<size_t>(n) * 2);
        signs.resize_uninitialized(static_cast<size_t>(n) * 2);
        compressed.m_Tangents.UnpackFloats(xy.data(), 2, 8, 0, -1);
        compressed.m_TangentSigns.UnpackInts(signs.data());
        uint8_t* out = vertexData.GetChannelPointer(kShaderChannelTangent);
        const int stride = channelStride(kShaderChannelTangent);
        for (uint32_t v = 0; v < n; ++v, out += stride)
        {
            Vector3f tangent(xy[v * 2], xy[v * 2 + 1], 0.0f);
            const float zz = 1.0f - tangent.x * tangent.x - tangent.y * tangent.y;
            if (zz >= 0.0f)
                tangent.z = std::sqrt(zz);
            else
                tangent = Normalize(tangent);
            if (signs[v * 2] == 0)
                tangent.z = -tangent.z;
            // The tangent has four components, with w taken from the second sign of the pair.
            const float value[4] = {tangent.x, tangent.y, tangent.z, signs[v * 2 + 1] != 0 ? 1.0f : -1.0f};
            std::memcpy(out, value, sizeof(value));
        }
    }

    // 9. Colours.
    if (colors.m_NumItems != 0 && n > 0)
    {
        dynamic_array<ColorRGBAf> values(kMemTempAlloc);
        values.resize_uninitialized(n);
        colors.UnpackFloats(values.data()->GetPtr(), 4, 16, 0, static_cast<int>(n));
        uint8_t* out = vertexData.GetChannelPointer(kShaderChannelColor);
        const int stride = channelStride(kShaderChannelColor);
        for (uint32_t v = 0; v < n; ++v, out += stride)
        {
            // Must follow the same floatColors choice as the format set above, because the two
            // forms take different numbers of bytes per vertex.
            if (floatColors)
                std::memcpy(out, &values[v], sizeof(ColorRGBAf));
            else
                ColorToPackedColor(values[v], out);
        }
        // Runs after all packed colours are written; float colours have no packed byte order to
        // bring in line.
        if (!floatColors)
            mesh.SyncColorByteOrder();
    }

    // 10. Skin.
    if (!weights.empty())
    {
        dynamic_array<BoneInfluence>& skin = mesh.GetSkinForWriting();
        BoneInfluence zero;
        std::memset(&zero, 0, sizeof(zero));
        // Zeroed first because the walk stops when the weights run out, which may be before the
        // last vertex. The vertices it does not reach then hold zero weights instead of leftover
        // memory.
        skin.resize_initialized(n, zero);
        WalkCompressedSkin(weights.data(), static_cast<uint32_t>(weights.size()), bones.data(),
                           static_cast<uint32_t>(bones.size()), n, skin.data());
    }
    return true;
}
