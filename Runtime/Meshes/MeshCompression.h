// Compressed meshes: every vertex attribute, the index buffer and the skin
// quantised to a few bits per value and packed into PackedBitVector records
// (the bit packing is shared with compressed rotation curves).
//
// A PackedBitVector lays its values end to end in a little-endian bit
// stream: bit k is bit (k mod 8) of byte k / 8, value i occupies bits
// i * m_BitSize .. i * m_BitSize + m_BitSize - 1, least significant first.
// The float form maps [m_Start, m_Start + m_Range] onto 0 .. 2^m_BitSize - 1.
//
// Stored records come from files: the unpacking routines and DecompressMesh
// check counts, bit sizes and data sizes before they read, and refuse what
// does not fit. Runs on the thread that reads or writes the mesh; scratch
// arrays use the temporary label.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Mesh;

struct PackedBitVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemGeometry);
    uint8_t m_BitSize = 0;

    // Bytes m_NumItems values of m_BitSize bits take.
    static uint64_t GetDataSizeFor(uint64_t itemCount, uint32_t bitSize) { return (itemCount * bitSize + 7) / 8; }
    // m_BitSize is at most 32 and m_Data holds every value.
    bool IsValid() const { return m_BitSize <= 32 && m_Data.size() >= GetDataSizeFor(m_NumItems, m_BitSize); }

    // Packs chunkCount x itemsPerChunk floats read chunk by chunk (a chunk
    // starts chunkStride bytes after the previous one). widen adds
    // ceil(log2(range)) bits; the result is clamped to 1..32 bits, and a
    // vector of equal values takes 0 bits. Expects an empty vector.
    void PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize, bool widen);
    // Writes floats the same way from packed value firstItem on; chunkCount
    // -1 means m_NumItems / itemsPerChunk. False (nothing written) when the
    // vector is not valid or the range leaves its values.
    bool UnpackFloats(float* data, int itemsPerChunk, int chunkStride, int firstItem, int chunkCount) const;

    // m_BitSize becomes the bit length of the largest value (0 when all are
    // 0). Expects an empty vector.
    void PackInts(const uint16_t* values, int count);
    void PackInts(const uint32_t* values, int count);
    // All m_NumItems values; false (nothing written) when the vector is not
    // valid.
    bool UnpackInts(uint16_t* values) const;
    bool UnpackInts(uint32_t* values) const;

    // Quaternions (x, y, z, w per value), 32 bits each: a 3-bit header (the
    // largest component's index, plus 4 when it is negative) and the other
    // three in 9, 10 and 10 bits. UnpackQuats is false (nothing written) when
    // the data does not hold m_NumItems quaternions.
    void PackQuats(const float* quaternions, int count);
    bool UnpackQuats(float* quaternions) const;

    // Float and integer forms of the stored record (both typed
    // "PackedBitVector", told apart only by their fields).
    template<class TransferFunction>
    void TransferFloatForm(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferIntForm(TransferFunction& transfer);
};

// Bit sizes per compression level: vertex, normal (and tangent), UV, colour.
struct MeshCompressionSettings
{
    int32_t vertexBits;
    int32_t normalBits;
    int32_t uvBits;
    int32_t colorBits;
};
// Levels 0 (off: all -1), 1 low, 2 medium, 3 high; a level above 3 answers
// level 3's record.
MeshCompressionSettings GetMeshCompressionSettings(int level);

struct CompressedMesh
{
    PackedBitVector m_Vertices;      // float: 3n
    PackedBitVector m_UV;            // float: present UV channels one after another
    PackedBitVector m_Normals;       // float: x, y per vertex
    PackedBitVector m_Tangents;      // float: x, y per vertex
    PackedBitVector m_Weights;       // int: quantised to 31
    PackedBitVector m_NormalSigns;   // int: n
    PackedBitVector m_TangentSigns;  // int: 2n
    PackedBitVector m_FloatColors;   // float: 4n
    PackedBitVector m_BoneIndices;   // int
    PackedBitVector m_Triangles;     // int: 16-bit indices
    // 4 bits per UV channel i at bit 4i: bit 2 present, bits 0-1 dimension -
    // 1. 0: the older convention (uv, and uv2 when m_UV holds 4n values).
    uint32_t m_UVInfo = 0;

    static const char* GetTypeString() { return "CompressedMesh"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The counts agree with the vertex count n = m_Vertices.m_NumItems / 3,
    // every vector's bit size is at most 32 and its data holds its values,
    // the UV channels hold n values each and the skin lists are consistent
    // (checked while decoding).
    bool IsConsistent() const;
};

// Fills an empty CompressedMesh from the mesh.
void CompressMesh(CompressedMesh& compressed, Mesh& mesh, const MeshCompressionSettings& settings);
// Rebuilds the mesh's vertex data, index buffer and skin. Logs "Corrupt
// compressed mesh" and changes nothing when the record is not consistent;
// false then.
bool DecompressMesh(const CompressedMesh& compressed, Mesh& mesh);
