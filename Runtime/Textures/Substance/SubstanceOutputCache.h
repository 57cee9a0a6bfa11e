// The output cache of procedural materials with loading behaviour 4 or 5:
// one folder per material in the current asset-bundle cache, named by the
// decimal digits of its m_Hash bytes, holding one "%u.cache" file per output
// (texture UID) and a 16-byte file "hash" with the material's hash (decimal
// names collide: bytes 1, 22 and 2, 12 give the same digits, and a folder
// whose hash differs is a miss). The folder's file list lives in the cache's
// information file of the folder.
//
// A cache file, little-endian: the magic 01 0D 00 F0; the header (width,
// height as uint16, the two format bytes, the mip count, one reserved byte);
// the compressed size c; the uncompressed size u; c bytes, one LZ4 block. It
// is valid when its length is c + 20, its header matches the output it is
// read for (size, formats, mips) and u is the pixel size that header gives;
// anything else is deleted and regenerated.
//
// Processing thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Textures/Substance/SubstanceProcessing.h"

// Where the folders live and how the caching manager keeps them; the system
// uses the current bundle cache (GetBundleCacheStore), tests a store of
// their own.
class SubstanceCacheStore
{
public:
    virtual ~SubstanceCacheStore() {}
    // The folder's path, created when missing; empty on failure.
    virtual std::string GetFolderPath(const std::string& name) = 0;
    // The folder's file list; false when it has none.
    virtual bool ReadFolderInfo(const std::string& folder, std::vector<std::string>& outFiles) = 0;
    virtual void WriteFolderInfo(const std::string& folder, const std::vector<std::string>& files, uint64_t time) = 0;
    virtual void AddCachedFolder(const std::string& folder, uint64_t bytes) = 0;
    virtual void TouchFolder(const std::string& folder, uint64_t time) = 0;
    virtual bool MakeRoom(uint64_t bytes) = 0;
    virtual uint64_t Now() = 0;
};
// The store over the caching manager's current cache.
SubstanceCacheStore& GetBundleCacheStore();

enum : uint32_t
{
    kSubstanceCacheMagic = 0xF0000D01,
    kSubstanceCacheHeaderSize = 20,
};

// The 16 bytes of the hash as unsigned decimal numbers, concatenated.
std::string GetOutputCacheFolderName(const Hash128& hash);
std::string CachedOutputFileName(const SubstanceOutputInfo& info);

// The pixel bytes of an output record: every mip level of its size in the
// texture format of its engine format byte; 0 when it has none.
uint64_t SubstanceOutputPixelSize(const SubstanceOutputRecord& record);

bool ReadCachedOutput(ProceduralMaterialData& data, std::string& outPath, SubstanceOutputMap& loaded,
                      const std::string& folder, const SubstanceOutputInfo& info, SubstanceProcessingHost& host,
                      bool checkOnly);
bool WriteCachedOutput(ProceduralMaterialData& data, std::string& outPath, const std::string& folder,
                       const SubstanceOutputInfo& info, const SubstanceOutputRecord& record, SubstanceCacheStore& store);
// True when every output with a texture was read from the cache (the loaded
// outputs go to the host); the cached set gets their texture UIDs.
bool LoadOutputsFromCache(ProceduralMaterialData& data, std::set<uint32_t>& cached, SubstanceProcessingHost& host);
void StoreOutputsInCache(ProceduralMaterialData& data, const SubstanceOutputMap& generated,
                         const std::set<uint32_t>& cached, SubstanceProcessingHost& host);
