/*
 * Turns a ShaderAssetDesc into the bytes of a stored shader object and, on request, the type tree
 * that describes them. MakeStored copies the description into a StoredShader, packing and
 * compressing the entries on the way. The one StoredShader::Transfer routine then runs once over a
 * binary writer and once over a tree builder, so bytes and tree share their field order.
 * AddShaderAsset passes both results to a SerializedFileBuilder as a raw object.
 */
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <cstring>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/Compression.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{

// Plain integers in the shape of a reference: the IDs are written as the description gives them
// and take no part in the builder's instance-ID mapping.
struct StoredShaderReference
{
    int32_t m_FileID = 0;
    int64_t m_PathID = 0;

    static const char* GetTypeString() { return "PPtr<Shader>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FileID, "m_FileID", kHideInEditorMask);
        transfer.Transfer(m_PathID, "m_PathID", kHideInEditorMask);
    }
};

struct StoredShader
{
    std::string m_Name;
    std::string m_Script;
    std::string m_PathName;
    uint32_t decompressedSize = 0;
    std::vector<uint8_t> m_SubProgramBlob;
    std::vector<StoredShaderReference> m_Dependencies;
    bool m_ShaderIsBaked = true;

    static const char* GetTypeString() { return "Shader"; }
    // The order of the calls is the stored layout, and the tree is built from the same calls, so
    // moving one changes both.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The text asset part, as the engine's TextAsset stores it.
        transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
        transfer.Transfer(m_Script, "m_Script", 0x4000001);
        transfer.Transfer(m_PathName, "m_PathName", 0x1);
        transfer.SetVersion(2);
        transfer.Transfer(decompressedSize, "decompressedSize");
        transfer.Transfer(m_SubProgramBlob, "m_SubProgramBlob");
        // The blob can have any byte length, so the padding puts the dependency list back on an
        // aligned offset.
        transfer.Align();
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        transfer.Align();
    }
};

// Shifts make the result independent of the host's byte order: 0x00000102 is stored as 02 01 00
// 00. The caller must have sized the vector to at least at + 4.
void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = (uint8_t)value;
    out[at + 1] = (uint8_t)(value >> 8);
    out[at + 2] = (uint8_t)(value >> 16);
    out[at + 3] = (uint8_t)(value >> 24);
}

StoredShader MakeStored(const ShaderAssetDesc& desc)
{
    StoredShader stored;
    stored.m_Name = desc.name;
    stored.m_Script = desc.script;
    stored.m_PathName = desc.pathName;
    // Without entries the size stays 0 and the blob empty; a packed blob would still hold its
    // four-byte count.
    if (!desc.entries.empty())
    {
        const std::vector<uint8_t> blob = PackSubProgramBlob(desc.entries);
        stored.decompressedSize = (uint32_t)blob.size();
        stored.m_SubProgramBlob = CompressLz4Block(blob);
    }
    // The overrides come after packing and act separately: setting only the size leaves the real
    // compressed blob beside a size that may not match it.
    if (desc.storedDecompressedSize)
        stored.decompressedSize = *desc.storedDecompressedSize;
    if (desc.storedBlob)
        stored.m_SubProgramBlob = *desc.storedBlob;
    for (const ShaderAssetDesc::Reference& reference : desc.dependencies)
    {
        StoredShaderReference stored_reference;
        stored_reference.m_FileID = reference.fileID;
        stored_reference.m_PathID = reference.pathID;
        stored.m_Dependencies.push_back(stored_reference);
    }
    stored.m_ShaderIsBaked = desc.baked;
    return stored;
}
}  // namespace

// Offsets count from the start of the blob and entries follow each other without padding. Two
// entries of 3 and 5 bytes give 4 + 16 + 8 = 28 bytes, with the table rows (20, 3) and (23, 5).
std::vector<uint8_t> PackSubProgramBlob(const std::vector<std::vector<uint8_t>>& entries)
{
    size_t size = 4 + 8 * entries.size();
    for (const std::vector<uint8_t>& entry : entries)
        size += entry.size();
    std::vector<uint8_t> blob(size, 0);
    PutLe32(blob, 0, (uint32_t)entries.size());
    size_t offset = 4 + 8 * entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        PutLe32(blob, 4 + 8 * i, (uint32_t)offset);
        PutLe32(blob, 8 + 8 * i, (uint32_t)entries[i].size());
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes. The entry still has its table row, with size 0.
        if (!entries[i].empty())
            std::memcpy(blob.data() + offset, entries[i].data(), entries[i].size());
        offset += entries[i].size();
    }
    return blob;
}

std::vector<uint8_t> CompressLz4Block(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return {};
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    std::vector<uint8_t> out(compressor->GetMaxCompressedSize((uint32_t)bytes.size()));
    uint32_t outSize = (uint32_t)out.size();
    // outSize goes in as the buffer's capacity and comes back as the bytes used, to which the
    // buffer is then cut. A failed compression yields an empty vector, as empty input does.
    const bool ok = compressor->Compress(bytes.data(), (uint32_t)bytes.size(), out.data(), outSize, 0);
    QUARN_DELETE(compressor, kMemTempAlloc);
    out.resize(ok ? outSize : 0);
    return out;
}

std::vector<uint8_t> WriteShaderAsset(const ShaderAssetDesc& desc, TypeTree* outTree)
{
    StoredShader stored = MakeStored(desc);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(&sink);
    stored.Transfer(transfer);
    // Writing has to be completed before bytes is copied out at the end.
    transfer.GetCachedWriter().CompleteWriting();

    if (outTree != nullptr)
    {
        outTree->Reset();
        TypeTreeBuildTransfer build(*outTree, kNoTransferOptions, &stored, (int32_t)sizeof(stored));
        // Transfer describes only the fields, so the root node around them is opened and closed by
        // hand.
        build.BeginTransfer("Base", StoredShader::GetTypeString(), &stored, kNoTransferFlags);
        stored.Transfer(build);
        build.EndTransfer();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The builder copies the tree, so the local one may go out of scope. The bytes are little-endian
// and a raw object is stored unchanged, so the builder should be set to little-endian.
void AddShaderAsset(SerializedFileBuilder& builder, int64_t pathID, const ShaderAssetDesc& desc)
{
    TypeTree tree;
    const std::vector<uint8_t> bytes = WriteShaderAsset(desc, &tree);
    builder.AddRawObject(pathID, CLASS_Shader, bytes.data(), bytes.size(), &tree);
}
