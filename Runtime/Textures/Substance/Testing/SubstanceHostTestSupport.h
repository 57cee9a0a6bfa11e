// Test support for linking, the output cache and computation requests: a
// processing host that keeps what it is told (errors, the active linked
// data, cached outputs) and whose engine context puts every output into the
// generated-outputs map by texture; a cache store over a temporary folder
// with the file lists in memory; and material data built over a package of
// the procedural kit. Included by tests only.
#pragma once


#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Kits/Substance/Testing/SubstanceKitTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Textures/Substance/SubstanceOutputCache.h"
#include "Runtime/Textures/Substance/SubstanceProcessing.h"

namespace substancehosttest
{
// The folders are real ones on disk, while file lists, sizes and times are kept in public maps
// that a test can inspect or fill in beforehand.
class MemoryCacheStore : public SubstanceCacheStore
{
public:
    MemoryCacheStore()
    {
        // The cache's files go through the engine's file system.
        m_CreatedFileSystem = GetFileSystemPointer() == nullptr;
        // Created only when no file system exists yet, and remembered, so that the destructor
        // doesn't destroy one that belongs to somebody else.
        if (m_CreatedFileSystem)
            CreateFileSystem();
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X
        // characters in place. If it fails, root stays empty and the destructor removes nothing.
        char pattern[] = "/tmp/quarn-substance-cache-XXXXXX";
        root = mkdtemp(pattern) != nullptr ? pattern : "";
    }
    ~MemoryCacheStore() override
    {
        // Passing an error code selects the overload that reports failure without throwing, which
        // matters inside a destructor.
        std::error_code error;
        if (!root.empty())
            std::filesystem::remove_all(root, error);
        if (m_CreatedFileSystem)
            DestroyFileSystem();
    }
    std::string GetFolderPath(const std::string& name) override
    {
        ++calls;
        const std::string path = root + "/" + name;
        CreateDirectoryIfMissing(path.c_str());
        return path;
    }
    bool ReadFolderInfo(const std::string& folder, std::vector<std::string>& outFiles) override
    {
        ++calls;
        // An unknown folder answers false and leaves outFiles as it was. The key is the exact path
        // string that WriteFolderInfo was given.
        auto found = lists.find(folder);
        if (found == lists.end())
            return false;
        outFiles = found->second;
        return true;
    }
    void WriteFolderInfo(const std::string& folder, const std::vector<std::string>& files, uint64_t time) override
    {
        ++calls;
        // Replaces the folder's whole list and time; nothing is merged with an earlier write.
        lists[folder] = files;
        infoTimes[folder] = time;
    }
    void AddCachedFolder(const std::string& folder, uint64_t bytes) override { sizes[folder] = bytes; }
    void TouchFolder(const std::string& folder, uint64_t time) override { touched[folder] = time; }
    // The size asked for is ignored: the answer is whatever the test has put into room, so a full
    // cache is simulated by setting it to false.
    bool MakeRoom(uint64_t bytes) override { return room; }
    uint64_t Now() override { return now; }

    std::string root;
    // Counts GetFolderPath, ReadFolderInfo and WriteFolderInfo only; the other methods don't raise
    // it.
    int calls = 0;
    bool room = true;
    uint64_t now = 1000;
    std::map<std::string, std::vector<std::string>> lists;
    std::map<std::string, uint64_t> infoTimes, sizes, touched;

private:
    bool m_CreatedFileSystem = false;
};

// The engine context is given this object's address as its user pointer, so a host must stay where
// it was constructed for as long as the context lives.
class RecordingHost : public SubstanceProcessingHost
{
public:
    RecordingHost()
    {
        substance::EngineCallbacks callbacks;
        callbacks.allocate = [](size_t size, size_t alignment) -> void* {
            // Running out of memory gives the engine a null pointer. The label is the one
            // QUARN_FREE uses below, and the two have to match.
            return MallocLabeled(size, alignment, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                 __LINE__);
        };
        callbacks.free = [](void* block) { QUARN_FREE(kMemSubstance, block); };
        callbacks.output = [](substance::EngineHandle*, uint32_t uid, const substance::OutputRecord& record, void* user) {
            RecordingHost& host = *static_cast<RecordingHost*>(user);
            auto info = host.infoMap.find(uid);
            // The callback owns record.pixels from the moment it is called. An output that infoMap
            // doesn't list, or one that arrives while no map is set, has to be freed here or it
            // would leak.
            if (info == host.infoMap.end() || host.generated == nullptr)
            {
                QUARN_FREE(kMemSubstance, record.pixels);
                return;
            }
            // The engine reports by output UID, while the map is keyed by texture, so infoMap
            // translates. The entry is created on first use; when a texture is computed again, its
            // earlier pixels are freed before the new ones replace them.
            SubstanceOutputRecord& into = (*host.generated)[info->second.textureID];
            if (into.pixels != nullptr)
                QUARN_FREE(kMemSubstance, into.pixels);
            into.pixels = record.pixels;
            into.width = record.width;
            into.height = record.height;
            into.format = record.format;
            into.formatExtra = record.formatExtra;
            into.mipCount = record.mipCount;
        };
        callbacks.user = this;
        context = substance::EngineContextCreate(callbacks);
    }
    ~RecordingHost() override
    {
        // Only the host's own map is freed. A test that points generated at another map has to
        // call Free on that one itself.
        Free(ownGenerated);
        substance::EngineContextRelease(context);
    }
    static void Free(SubstanceOutputMap& outputs)
    {
        for (auto& entry : outputs)
            if (entry.second.pixels != nullptr)
                QUARN_FREE(kMemSubstance, entry.second.pixels);
        // Emptied as well, so no freed pointer stays behind and a second call finds nothing to
        // free.
        outputs.clear();
    }

    substance::EngineContext* GetEngineContext() override { return context; }
    void SetActiveLinkedData(SubstanceLinkedData* linked) override { active.push_back(linked); }
    void ReportError(const char* message, int32_t materialID, uint32_t code) override
    {
        errors.push_back(std::string(message) + " " + std::to_string(materialID) + " " + std::to_string(code));
    }
    void TakeCachedOutputs(const SubstanceOutputMap& outputs) override
    {
        if (generated == nullptr)
            return;
        // The old pixels are freed first. The copy then takes over the pixel pointers and not the
        // pixels, so from here on they belong to this map and the caller must not free them.
        Free(*generated);
        *generated = outputs;
    }
    std::map<uint32_t, SubstanceOutputInfo>& OutputInfoMap() override { return infoMap; }
    void* AllocateOutputPixels(size_t size, size_t alignment) override
    {
        return MallocLabeled(size, alignment, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    }
    void FreeOutputPixels(void* block) override { QUARN_FREE(kMemSubstance, block); }
    SubstanceCacheStore* GetCacheStore() override { return store; }

    substance::EngineContext* context = nullptr;
    std::vector<SubstanceLinkedData*> active;
    std::vector<std::string> errors;
    std::map<uint32_t, SubstanceOutputInfo> infoMap;
    SubstanceOutputMap ownGenerated;
    // May be pointed at another map, or set to null to have computed outputs discarded.
    SubstanceOutputMap* generated = &ownGenerated;
    SubstanceCacheStore* store = nullptr;
};

// Material data over a package: the package data, the inputs of its first
// graph (identifiers and indices as the package has them), and one output
// info per listed output UID (raw RGBA32, one mip, texture IDs from 1000).
inline ProceduralMaterialData MakeData(SubstancePackageData* package, const std::string& prototype,
                                       const std::vector<uint32_t>& outputs, int32_t materialID = 7)
{
    ProceduralMaterialData data;
    data.materialID = materialID;
    data.SetPackageData(package);
    data.m_PrototypeName = prototype;
    std::vector<substance::PackageFormat::Graph> graphs;
    substance::PackageFormat::ReadPackage(package->GetAssembly(), package->GetAssemblySize(), graphs);
    // The graph is matched by name. If none has the prototype's name, the data comes back without
    // inputs but still with its output infos.
    for (const substance::PackageFormat::Graph& graph : graphs)
    {
        if (graph.name != prototype)
            continue;
        for (size_t i = 0; i < graph.inputs.size(); ++i)
        {
            SubstanceInput input;
            input.name = graph.inputs[i].name;
            input.internalType = static_cast<int32_t>(graph.inputs[i].type);
            input.internalIdentifier = graph.inputs[i].uid;
            input.internalIndex = static_cast<uint32_t>(i);
            for (int c = 0; c < 4; ++c)
                input.value.scalar[c] = graph.inputs[i].defaults[c];
            input.flags = kInputDirty;
            data.m_Inputs.push_back(input);
        }
    }
    int32_t texture = 1000;
    for (uint32_t uid : outputs)
    {
        SubstanceOutputInfo info;
        info.textureID = texture++;
        // The UID goes into the upper 32 bits, as in ProceduralTest::MakeTexture: 5 becomes
        // 0x500000000. Texture IDs count up in list order, so the second listed output gets 1001.
        info.substanceTextureUID = static_cast<uint64_t>(uid) << 32;
        info.format = 1;
        info.textureFormat = kTexFormatRGBA32;
        info.mipmaps = 1;
        data.outputInfos.push_back(info);
    }
    return data;
}

// Allocated under the kMemSubstance label and returned as a raw pointer; nothing in this helper
// keeps track of it.
inline SubstancePackageData* NewPackage(const std::vector<uint8_t>& bytes)
{
    return QUARN_NEW(SubstancePackageData, kMemSubstance)(bytes.data(), bytes.size());
}
}  // namespace substancehosttest
