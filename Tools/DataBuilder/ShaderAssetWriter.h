// ShaderAssetWriter: writes shader assets (class 48) with their compiled
// program blob, which the engine's own Shader never writes. The stored
// object is the text asset part (m_Name, m_Script, m_PathName), then
// "decompressedSize", the LZ4-compressed blob "m_SubProgramBlob" (aligned),
// "m_Dependencies" (references to shaders) and "m_ShaderIsBaked" (aligned).
// The blob, decompressed, is an entry count N, N {offset, size} pairs and the
// entries (binary subprograms, BinarySubProgramWriter.h), all little-endian.
//
// Like BinarySubProgramWriter it knows nothing of the engine's shader types,
// so the engine's reader is checked against an independent writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SerializedFileBuilder;
class TypeTree;

struct ShaderAssetDesc
{
    struct Reference
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
    };

    std::string name;
    std::string script;
    std::string pathName;
    // Blob entries in index order; no entries: no blob.
    std::vector<std::vector<uint8_t>> entries;
    std::vector<Reference> dependencies;
    bool baked = true;
    // Fixtures of damaged assets: the stored size and bytes as given.
    std::optional<uint32_t> storedDecompressedSize;
    std::optional<std::vector<uint8_t>> storedBlob;
};

// The decompressed blob of the entries.
std::vector<uint8_t> PackSubProgramBlob(const std::vector<std::vector<uint8_t>>& entries);
// One LZ4 block of the bytes (empty for none).
std::vector<uint8_t> CompressLz4Block(const std::vector<uint8_t>& bytes);

// The stored object, little-endian; its type tree into outTree when given.
std::vector<uint8_t> WriteShaderAsset(const ShaderAssetDesc& desc, TypeTree* outTree = nullptr);
// Adds the shader to a file (with its type tree).
void AddShaderAsset(SerializedFileBuilder& builder, int64_t pathID, const ShaderAssetDesc& desc);
