// SerializedFileBuilder: writes serialized asset files, the format the
// engine only reads. Objects are written by their own transfer routines
// through the engine's BinaryWriteTransfer, and their type trees are built
// with TypeTreeBuildTransfer, so a file made here is what the running code
// would expect to read.
//
// Supported: format versions 5 to 17 (the metadata tail below version 9,
// 32-bit path IDs below 14, the three type-table forms, per-type or
// per-object class IDs), either byte order, with or without type trees, the
// script type table, external references and the ".resG"/".res"/".resS" side
// files.
//
// Big-endian object data is written little-endian first and then
// byte-reversed field by field, guided by the object's type tree. Byte
// arrays that hold wider values are reversed by what they hold: a mesh's
// index buffer as 16-bit indices, a VertexData block by its channels'
// formats (as the engine's swapping reader expects them).
//
// References: a PPtr field is written in file form. An object added to the
// builder is known under its instance ID as (0, its path ID); MapReference
// adds others (for example objects of external files). While Write runs the
// builder installs its own reference mapper as the process's persistent
// manager and puts the previous one back afterwards, so it must not run
// while another thread loads objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Process/GUID.h"
#include "Runtime/Serialize/SerializedFileFormat.h"

class Object;
class TypeTree;

class SerializedFileBuilder
{
public:
    explicit SerializedFileBuilder(int32_t version = kSerializedFileVersionCurrent, bool bigEndian = false);
    ~SerializedFileBuilder();

    SerializedFileBuilder(const SerializedFileBuilder&) = delete;
    SerializedFileBuilder& operator=(const SerializedFileBuilder&) = delete;

    void SetVersion(int32_t version) { m_Version = version; }
    void SetBigEndian(bool bigEndian) { m_BigEndian = bigEndian; }
    void SetWriteTypeTrees(bool write) { m_WriteTypeTrees = write; }
    // Defaults to the engine's own version string.
    void SetEngineVersion(const std::string& version) { m_EngineVersion = version; }
    // Defaults to the one platform the player reads (9).
    void SetTargetPlatform(int32_t platform) { m_TargetPlatform = platform; }
    // Object starts are aligned to this many bytes (at least 4, a power of
    // two; 8 by default).
    void SetObjectAlignment(uint32_t alignment) { m_ObjectAlignment = alignment; }

    int32_t GetVersion() const { return m_Version; }
    bool IsBigEndian() const { return m_BigEndian; }

    // Script components' stored trees name their fields (at any depth) by
    // the second name of a pair in place of the first: data as an older
    // layout of the script classes wrote it, which readers find through the
    // fields' former names. Only with type trees.
    void SetScriptFieldNames(const std::vector<std::pair<std::string, std::string>>& currentToStored)
    {
        m_ScriptFieldNames = currentToStored;
    }

    // An object written by its transfer routine when the file is written
    // (so its fields may still change until then). Objects go into the file
    // in ascending path-ID order. scriptTypeIndex names the script type of a
    // script component (version 11 and later; -1 none).
    void AddObject(int64_t pathID, Object& object, int16_t scriptTypeIndex = -1);
    // An object given as its stored bytes, written as they are (in the file's
    // byte order), with its class, an optional stored tree (copied) and
    // script type index.
    void AddRawObject(int64_t pathID, int32_t classID, const void* data, size_t size,
                      const TypeTree* tree = nullptr, int16_t scriptTypeIndex = -1);
    // Returns the file ID PPtrs use for the reference (1 for the first).
    int32_t AddExternalReference(const std::string& path, const GUID& guid = GUID(), int32_t type = 0);
    // Returns the script type index (version 11 and later).
    int16_t AddScriptType(int32_t fileID, int64_t pathID);
    // How a PPtr to the instance ID is written.
    void MapReference(InstanceID id, int32_t fileID, int64_t pathID);
    // Side file of slot 0 ".resG", 1 ".res", 2 ".resS", written next to the
    // file by WriteToFile.
    void SetResourceImage(int slot, const void* data, size_t size);

    // The whole file; false (with an error) when an object cannot be
    // written in the requested form.
    bool Write(std::vector<uint8_t>& out);
    // Writes the file and its side files.
    bool WriteToFile(const std::string& path);

    // Where things landed in the last Write (absolute offsets in the file),
    // for fixtures that damage files on purpose.
    struct ObjectPlacement
    {
        int64_t pathID;
        uint32_t start;
        uint32_t size;
    };
    const std::vector<ObjectPlacement>& GetPlacements() const { return m_Placements; }
    uint32_t GetMetadataOffset() const { return m_MetadataOffset; }
    uint32_t GetMetadataSize() const { return m_MetadataSize; }

    // Byte-reverses little-endian object data in place, field by field, as
    // the tree describes it. False when the data does not match the tree.
    static bool SwapObjectData(const TypeTree& tree, std::vector<uint8_t>& data);
    // The stored forms of a tree: the node array (versions 10 and 12 and
    // above) and the recursive form (up to 9 and 11).
    static void WriteTypeTree(const TypeTree& tree, int32_t version, bool bigEndian, std::vector<uint8_t>& out);

private:
    struct PendingObject
    {
        int64_t pathID = 0;
        int32_t classID = 0;
        int16_t scriptTypeIndex = -1;
        Object* object = nullptr;
        std::vector<uint8_t> raw;
        std::shared_ptr<TypeTree> tree;
    };
    struct TypeRecord
    {
        int32_t key = 0;
        int32_t classID = 0;
        int16_t scriptTypeIndex = -1;
        std::shared_ptr<TypeTree> tree;
    };

    bool ProduceObjectData(PendingObject& pending, std::vector<uint8_t>& out);
    int32_t TypeKeyOf(const PendingObject& pending) const;
    void CollectTypes(std::vector<TypeRecord>& types, std::vector<int32_t>& objectTypeKeys);
    std::vector<uint8_t> WriteMetadata(const std::vector<TypeRecord>& types, const std::vector<int32_t>& objectTypeKeys,
                                       const std::vector<uint32_t>& byteStarts,
                                       const std::vector<uint32_t>& byteSizes);

    int32_t m_Version;
    bool m_BigEndian;
    bool m_WriteTypeTrees;
    std::string m_EngineVersion;
    int32_t m_TargetPlatform;
    uint32_t m_ObjectAlignment;
    std::map<int64_t, PendingObject> m_Objects;
    std::vector<ExternalFileReference> m_ExternalReferences;
    std::vector<ScriptTypeEntry> m_ScriptTypes;
    std::map<InstanceID, std::pair<int32_t, int64_t>> m_References;
    std::vector<uint8_t> m_ResourceImages[3];
    bool m_HasResourceImage[3];

    std::vector<std::pair<std::string, std::string>> m_ScriptFieldNames;
    std::vector<ObjectPlacement> m_Placements;
    uint32_t m_MetadataOffset;
    uint32_t m_MetadataSize;
};
