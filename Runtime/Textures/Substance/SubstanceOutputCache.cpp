/*
 * Keeps generated outputs of procedural materials on disk as LZ4 blocks and brings them back in
 * place of a computation. LoadOutputsFromCache finds the material's folder, reads its outputs
 * through ReadCachedOutput and hands the pixels to the host. StoreOutputsInCache claims the folder
 * and writes the outputs that the load did not supply, which it knows from the set of cached
 * texture UIDs. Both use a SubstanceCacheStore for paths, file lists and times, and both drop the
 * file and the list entry of an output that fails.
 */
#include "Runtime/Textures/Substance/SubstanceOutputCache.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>

#include "Kits/Substance/Substance.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Textures/MipChain.h"

namespace
{
const char kHashFileName[] = "hash";
// Path flags of a written cache file: excluded from backups.
const uint32_t kExcludeFromBackupMask = 10;
const uint32_t kExcludeFromBackupValues = 10;

// Holds no state. The calls that need the current cache ask the caching manager for it each time,
// so a switch to another cache takes effect with the next call.
class BundleCacheStore : public SubstanceCacheStore
{
public:
    std::string GetFolderPath(const std::string& name) override
    {
        return GetCachingManager().GetCurrentCache().GetPath(name, true);
    }
    bool ReadFolderInfo(const std::string& folder, std::vector<std::string>& outFiles) override
    {
        return ReadBundleInfoFile(folder, nullptr, &outFiles);
    }
    void WriteFolderInfo(const std::string& folder, const std::vector<std::string>& files, uint64_t time) override
    {
        WriteBundleInfoFile(folder, files, time);
    }
    void AddCachedFolder(const std::string& folder, uint64_t bytes) override
    {
        GetCachingManager().GetCurrentCache().AddEntry(folder, bytes);
    }
    void TouchFolder(const std::string& folder, uint64_t time) override
    {
        GetCachingManager().GetCurrentCache().TouchEntry(folder, time);
    }
    bool MakeRoom(uint64_t bytes) override { return GetCachingManager().GetCurrentCache().MakeRoom(bytes); }
    uint64_t Now() override { return GetBundleCacheNow(); }
};

// Written byte by byte so that the file is little-endian on any processor: 0x0102 is stored as 02
// 01.
void PutLe16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}
void PutLe32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}
uint16_t Le16(const uint8_t* at)
{
    return uint16_t(at[0] | (at[1] << 8));
}
uint32_t Le32(const uint8_t* at)
{
    // Each byte is widened before its shift, because a promoted int would push a high byte such as
    // 0xF0 into the sign bit at << 24.
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

// The gate shared by load and store; materials with other behaviours never touch the disk here.
bool HasCachedBehavior(const ProceduralMaterialData& data)
{
    return data.m_LoadingBehavior == kLoadingCached || data.m_LoadingBehavior == kLoadingNoneCached;
}

// The folder of the material: its decimal name, keeping the material's
// hash in its "hash" file. False when the folder belongs to another hash
// (or cannot be had); with claim, such a folder is emptied and taken.
bool MaterialFolder(const ProceduralMaterialData& data, SubstanceCacheStore& store, bool claim, std::string& outFolder)
{
    outFolder = store.GetFolderPath(GetOutputCacheFolderName(data.m_Hash));
    if (outFolder.empty())
        return false;
    const std::string hashPath = outFolder + "/" + kHashFileName;
    uint8_t stored[16];
    // The length is tested first, so a truncated or longer hash file counts as another material's
    // and stored is compared only after a full read.
    const bool same = GetFileLength(hashPath.c_str()) == 16 && ReadFromFile(hashPath.c_str(), stored, 0, 16) &&
                      std::memcmp(stored, data.m_Hash.bytes, 16) == 0;
    if (same)
        return true;
    if (!claim)
        return false;
    // The old files go first, since they belong to another hash. The second GetFolderPath creates
    // the folder again under the same name, which is why hashPath can still be used. If the hash
    // cannot be written, the result is false and the caller stores nothing.
    DeleteFileOrDirectory(outFolder.c_str(), true);
    outFolder = store.GetFolderPath(GetOutputCacheFolderName(data.m_Hash));
    return !outFolder.empty() && WriteBytesToFile(data.m_Hash.bytes, 16, hashPath.c_str());
}

void RemoveListed(std::vector<std::string>& files, const std::string& path)
{
    // Erases every entry equal to the path and does nothing when there is none, so callers need
    // not look first.
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
}

// The size the engine gives an output of the data's "$outputsize" (the
// kit's default without one).
void ExpectedSize(const ProceduralMaterialData& data, int& width, int& height)
{
    // Sizes are held as base-2 logarithms, so the default of 8 gives 256 by 256 pixels.
    int logW = 8, logH = 8;
    for (const SubstanceInput& input : data.m_Inputs)
    {
        if (input.name == "$outputsize")
        {
            // The input carries the two logarithms as floats: 9 and 10 give 512 by 1024.
            logW = static_cast<int>(input.value.scalar[0]);
            logH = static_cast<int>(input.value.scalar[1]);
        }
    }
    // The clamp has to come before the shifts, because shifting by a negative or too large count
    // is undefined.
    logW = std::max(0, std::min(logW, static_cast<int>(substance::kMaxSizeLog2)));
    logH = std::max(0, std::min(logH, static_cast<int>(substance::kMaxSizeLog2)));
    width = 1 << logW;
    height = 1 << logH;
}
}  // namespace

SubstanceCacheStore& GetBundleCacheStore()
{
    static BundleCacheStore store;
    return store;
}

std::string GetOutputCacheFolderName(const Hash128& hash)
{
    std::string name;
    // The numbers are not padded: bytes 1, 0, 255 give "10255". The name therefore has 16 to 48
    // digits and cannot be split back into bytes, so MaterialFolder also compares the hash file.
    for (uint8_t byte : hash.bytes)
        name += std::to_string(static_cast<unsigned>(byte));
    return name;
}

std::string CachedOutputFileName(const SubstanceOutputInfo& info)
{
    // Uses the same UID that the cached set holds, so a file and its entry in that set always mean
    // the same output.
    return std::to_string(info.TextureUID()) + ".cache";
}

uint64_t SubstanceOutputPixelSize(const SubstanceOutputRecord& record)
{
    bool known = false;
    const TextureFormat format = ProceduralTexture::FormatOfEngineOutput(record.format, &known);
    // The result 0 stands for an unknown format or an empty size. Since ReadCachedOutput requires
    // known, it cannot accept a header through a 0 that matches by chance of format.
    if (!known || record.width == 0 || record.height == 0)
        return 0;
    // A mip count of 0 means the full chain. A 4 by 4 image with four bytes per pixel then has
    // three levels of 64, 16 and 4 bytes, 84 in all.
    const int mips = record.mipCount == 0 ? CalculateMipMapCount(record.width, record.height, 1) : record.mipCount;
    const int size = CalculateMipMapsSize(record.width, record.height, format, mips);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// Judges the header before it allocates anything, then decompresses into a block from the host,
// which belongs to the loaded map on success. outPath is set before the first return, so the
// caller can delete the file after any failure. With checkOnly the verdict on the header is the
// whole result and loaded stays untouched.
bool ReadCachedOutput(ProceduralMaterialData& data, std::string& outPath, SubstanceOutputMap& loaded,
                      const std::string& folder, const SubstanceOutputInfo& info, SubstanceProcessingHost& host,
                      bool checkOnly)
{
    outPath = folder + "/" + CachedOutputFileName(info);
    FileHandle file;
    if (!file.Open(outPath.c_str(), kReadPermission))
        return false;
    uint8_t head[kSubstanceCacheHeaderSize];
    const uint64_t length = file.Size();
    // The stored size is widened to 64 bits before the header size is added. In 32 bits 0xFFFFFFF0
    // + 20 would wrap to 4 and could match a tiny file.
    bool valid = file.ReadAt(0, head, sizeof(head)) == sizeof(head) && Le32(head) == kSubstanceCacheMagic &&
                 length == static_cast<uint64_t>(Le32(head + 12)) + kSubstanceCacheHeaderSize;
    SubstanceOutputRecord record;
    if (valid)
    {
        record.width = Le16(head + 4);
        record.height = Le16(head + 6);
        record.format = head[8];
        record.formatExtra = head[9];
        record.mipCount = head[10];
        // The header must be the output's: its size, format and mips.
        int width = 0, height = 0;
        ExpectedSize(data, width, height);
        bool known = false;
        const TextureFormat format = ProceduralTexture::FormatOfEngineOutput(record.format, &known);
        const int fullChain = CalculateMipMapCount(record.width, record.height, 1);
        // A count of 0 is resolved to the full chain on both sides before the comparison, so for
        // 256 by 256 a header with 0 matches an output that asks for 9.
        const int mips = record.mipCount == 0 ? fullChain : record.mipCount;
        const int expectedMips = info.mipmaps == 0 ? fullChain : info.mipmaps;
        valid = known && record.width == width && record.height == height && mips == expectedMips &&
                format == info.textureFormat && Le32(head + 12) != 0 &&
                Le32(head + 16) == SubstanceOutputPixelSize(record);
    }
    if (checkOnly || !valid)
    {
        file.Close();
        return valid;
    }
    const uint32_t compressed = Le32(head + 12);
    const uint32_t uncompressed = Le32(head + 16);
    bool read = false;
    // Null on exhausted memory is an ordinary miss here: read stays false and the output is
    // generated instead.
    uint8_t* block = static_cast<uint8_t*>(MallocLabeled(compressed, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                                                        __FILE__, __LINE__));
    uint8_t* pixels = nullptr;
    if (block != nullptr && file.ReadAt(kSubstanceCacheHeaderSize, block, compressed) == compressed)
    {
        pixels = static_cast<uint8_t*>(host.AllocateOutputPixels(uncompressed, 16));
        if (pixels != nullptr)
        {
            const int result = LZ4_decompress_safe(reinterpret_cast<const char*>(block), reinterpret_cast<char*>(pixels),
                                                   static_cast<int>(compressed), static_cast<int>(uncompressed));
            // LZ4 returns the number of bytes it produced, or a negative value for a malformed
            // block. A shorter result is refused too, because the rest of the pixels would be
            // uninitialised.
            read = result > 0 && static_cast<uint32_t>(result) == uncompressed;
        }
    }
    if (block != nullptr)
        QUARN_FREE(kMemTempAlloc, block);
    file.Close();
    if (!read)
    {
        if (pixels != nullptr)
            host.FreeOutputPixels(pixels);
        return false;
    }
    record.pixels = pixels;
    // Two output infos may name the same texture. The later one wins, and the earlier block is
    // freed since the map was its only owner.
    auto previous = loaded.find(info.textureID);
    if (previous != loaded.end() && previous->second.pixels != nullptr)
        host.FreeOutputPixels(previous->second.pixels);
    loaded[info.textureID] = record;
    return true;
}

// Compresses one output into its file. As in ReadCachedOutput, outPath is set before any return;
// on false a partial file may remain, which StoreOutputsInCache deletes.
bool WriteCachedOutput(ProceduralMaterialData& data, std::string& outPath, const std::string& folder,
                       const SubstanceOutputInfo& info, const SubstanceOutputRecord& record, SubstanceCacheStore& store)
{
    outPath = folder + "/" + CachedOutputFileName(info);
    // In these two states an existing file is kept and reported as success without a look at its
    // contents.
    if (IsExistingFile(outPath.c_str()) && (info.dataState == 3 || info.dataState == 4))
        return true;
    // The copy resolves a mip count of 0 only to compute u. The header keeps the record's own
    // count, which the reader resolves in the same way.
    SubstanceOutputRecord sized = record;
    if (sized.mipCount == 0)
        sized.mipCount = static_cast<uint8_t>(CalculateMipMapCount(record.width, record.height, 1));
    const int u = CalculateMipMapsSize(record.width, record.height, static_cast<TextureFormat>(info.textureFormat),
                                       sized.mipCount);
    FileHandle file;
    if (!file.Open(outPath.c_str(), kWritePermission))
        return false;
    bool result = false;
    // LZ4_compressBound returns 0 for input beyond LZ4's limit, which ends in the allocation error
    // below. For u = 0 it is still positive, so that case is caught by c <= 0 instead.
    const int bound = LZ4_compressBound(std::max(u, 0));
    char* block = bound > 0 ? static_cast<char*>(MallocLabeled(static_cast<size_t>(bound), 16, kMemTempAlloc,
                                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__))
                            : nullptr;
    if (block == nullptr)
        LogFormat(kLogModeError, 0, "Could not allocate %d bytes for cache data compression", bound);
    else
    {
        const int c = u > 0 && record.pixels != nullptr
                          ? LZ4_compress_default(reinterpret_cast<const char*>(record.pixels), block, u, bound)
                          : 0;
        if (c <= 0)
            LogFormat(kLogModeError, 0, "LZ4 compression failure during cache data compression");
        else if (store.MakeRoom(static_cast<uint64_t>(c) + kSubstanceCacheHeaderSize))
        {
            // Room was requested for the compressed size plus the header, 1020 bytes for c = 1000,
            // before the first byte is written. A refusal leaves result false without a message.
            uint8_t head[kSubstanceCacheHeaderSize] = {};
            PutLe32(head, kSubstanceCacheMagic);
            PutLe16(head + 4, record.width);
            PutLe16(head + 6, record.height);
            head[8] = record.format;
            head[9] = record.formatExtra;
            head[10] = record.mipCount;
            head[11] = 0;
            PutLe32(head + 12, static_cast<uint32_t>(c));
            PutLe32(head + 16, static_cast<uint32_t>(u));
            result = file.Write(head, sizeof(head)) && file.Write(block, static_cast<uint64_t>(c));
            if (!result)
                LogFormat(kLogModeError, 0, "Error while writing compressed cache data");
        }
        QUARN_FREE(kMemTempAlloc, block);
    }
    // Closed before the flags are set and before the caller measures or deletes the file.
    file.Close();
    SetFileFlags(outPath.c_str(), kExcludeFromBackupMask, kExcludeFromBackupValues);
    return result;
}

bool LoadOutputsFromCache(ProceduralMaterialData& data, std::set<uint32_t>& cached, SubstanceProcessingHost& host)
{
    SubstanceCacheStore* store = host.GetCacheStore();
    // Once inputs have changed since the load, files stored under this hash no longer describe the
    // material's outputs.
    if (store == nullptr || !HasCachedBehavior(data) || (data.m_Flags & kProceduralInputsChangedSinceLoad) != 0)
        return false;
    std::string folder;
    if (!MaterialFolder(data, *store, false, folder))
        return false;
    std::vector<std::string> files;
    if (!store->ReadFolderInfo(folder, files) || files.empty())
        return false;
    bool all = true;
    SubstanceOutputMap loaded;
    for (const SubstanceOutputInfo& info : data.outputInfos)
    {
        // An output without a texture is neither read nor counted as missing, so it does not spoil
        // the result.
        if (info.textureID == 0)
            continue;
        std::string path;
        if (ReadCachedOutput(data, path, loaded, folder, info, host, false))
            cached.insert(info.TextureUID());
        else
        {
            DeleteFileOrDirectory(path.c_str(), false);
            RemoveListed(files, path);
            all = false;
        }
    }
    // Handed over even when some outputs missed. The host owns the pixel blocks from here on, so
    // loaded goes out of scope without freeing them.
    host.TakeCachedOutputs(loaded);
    if (files.empty())
    {
        DeleteFileOrDirectory(folder.c_str(), true);
        return false;
    }
    const uint64_t now = store->Now();
    // Rewriting the list removes the entries of files deleted above.
    store->WriteFolderInfo(folder, files, now);
    store->TouchFolder(folder, now);
    return all;
}

void StoreOutputsInCache(ProceduralMaterialData& data, const SubstanceOutputMap& generated,
                         const std::set<uint32_t>& cached, SubstanceProcessingHost& host)
{
    SubstanceCacheStore* store = host.GetCacheStore();
    // The written flag makes later calls for the same data return here.
    if (store == nullptr || !HasCachedBehavior(data) ||
        (data.m_Flags & (kProceduralWrittenToCache | kProceduralInputsChangedSinceLoad)) != 0)
        return;
    std::string folder;
    if (!MaterialFolder(data, *store, true, folder))
        return;
    std::vector<std::string> files;
    // The result is ignored because a newly claimed folder has no list yet; files then starts
    // empty.
    store->ReadFolderInfo(folder, files);
    for (const auto& entry : generated)
    {
        const SubstanceOutputInfo* info = nullptr;
        for (const SubstanceOutputInfo& candidate : data.outputInfos)
        {
            if (candidate.textureID == entry.first)
            {
                info = &candidate;
                break;
            }
        }
        // Outputs that came from the cache in this run are already on disk and need no second
        // write.
        if (info == nullptr || cached.count(info->TextureUID()) != 0)
            continue;
        std::string path;
        if (WriteCachedOutput(data, path, folder, *info, entry.second, *store))
        {
            // A path listed twice would have its length counted twice in bytes below.
            if (std::find(files.begin(), files.end(), path) == files.end())
                files.push_back(path);
        }
        else
        {
            DeleteFileOrDirectory(path.c_str(), false);
            RemoveListed(files, path);
        }
    }
    if (files.empty())
    {
        DeleteFileOrDirectory(folder.c_str(), true);
        return;
    }
    // Sums the listed files, old and new; the hash file is not part of the list.
    uint64_t bytes = 0;
    for (const std::string& path : files)
        bytes += GetFileLength(path.c_str());
    store->AddCachedFolder(folder, bytes);
    store->WriteFolderInfo(folder, files, store->Now());
    // Set last, so a store that returned early can be tried again by a later call.
    data.m_Flags |= kProceduralWrittenToCache;
}
