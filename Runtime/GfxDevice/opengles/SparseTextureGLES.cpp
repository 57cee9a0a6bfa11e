/*
 * Keeps a sorted table of sparse textures and turns tile coordinates into page commitments and
 * uploads clipped to the mip level. NewSparseTextureGLES drops the old entry, has the storage
 * created and only then inserts an entry with the reported tile size. LoadSparseTextureTileGLES
 * needs that entry and returns early without it. Both bind the texture at unit 0 first, because
 * the create and commit calls are given a target and no texture name.
 */
#include "Runtime/GfxDevice/opengles/SparseTextureGLES.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

#include <algorithm>
#include <cstdint>

namespace
{
struct SparseEntryGLES
{
    int32_t texture;
    SparseTextureInfoGLES info;
};

// Ordered by texture ID (compared as signed 32-bit).
dynamic_array<SparseEntryGLES>* g_SparseTextures = nullptr;

dynamic_array<SparseEntryGLES>& SparseTable()
{
    if (g_SparseTextures == nullptr)
        g_SparseTextures = QUARN_NEW(dynamic_array<SparseEntryGLES>, kMemGfxDevice)(kMemGfxDevice);
    return *g_SparseTextures;
}

// Nothing to set up: SparseTable makes the table on first use.
void InitSparseTexturesGLES(void*) {}

void CleanupSparseTexturesGLES(void*)
{
    // Empties the table but keeps the object, so a later SparseTable call still returns a valid
    // one.
    if (g_SparseTextures != nullptr)
        g_SparseTextures->clear_dealloc();
}

// The registration runs as this constant's initialiser; the value itself is not read, hence
// maybe_unused.
[[maybe_unused]] const bool g_SparseRegistered =
    RegisterRuntimeInitCleanupStatic(true, InitSparseTexturesGLES, CleanupSparseTexturesGLES, 0, nullptr);

SparseEntryGLES* LowerBound(int32_t texture)
{
    dynamic_array<SparseEntryGLES>& table = SparseTable();
    // Gives end() when every stored ID is smaller, so callers must test before dereferencing. An
    // insert or erase makes the pointer stale.
    return std::lower_bound(table.begin(), table.end(), texture,
                            [](const SparseEntryGLES& entry, int32_t id) { return entry.texture < id; });
}

SparseEntryGLES* Find(GfxTextureId texture)
{
    const int32_t id = static_cast<int32_t>(texture);
    SparseEntryGLES* at = LowerBound(id);
    // The lower bound may be the next larger ID: with entries 5 and 9, a search for 7 lands on 9
    // and must answer null.
    return at != SparseTable().end() && at->texture == id ? at : nullptr;
}

// The texture bound at unit 0 through the device's unit records, its record
// and GL name made when missing.
TextureRecordGLES* BindSparseTexture(GfxDeviceGLES& device, GfxTextureId texture)
{
    TextureRecordGLES* record = device.PrepareTextureRecord(texture, kGLTexDim2D);
    if (record != nullptr)
        device.BindTextureNameAtUnit(0, record->texture, kGLTexDim2D, 4);
    return record;
}
}  // namespace

const SparseTextureInfoGLES* FindSparseTextureGLES(GfxTextureId texture)
{
    // The result points into the table, so it must not be kept across an insert or erase.
    const SparseEntryGLES* entry = Find(texture);
    return entry != nullptr ? &entry->info : nullptr;
}

bool ForgetSparseTextureGLES(GfxTextureId texture)
{
    SparseEntryGLES* entry = Find(texture);
    if (entry == nullptr)
        return false;
    SparseTable().erase(entry);
    return true;
}

GfxTileSize NewSparseTextureGLES(GfxDeviceGLES& device, GfxTextureId texture, int width, int height,
                                 FormatIndexGLES formatRow, int mipCount)
{
    // 1.-3. A device without sparse textures answers as a refused size.
    ForgetSparseTextureGLES(texture);
    // The old entry is already gone, so each refusal from here on leaves the ID without one and
    // its tile loads do nothing.
    if (!device.GetInterface().GetCaps().hasSparseTextures)
        return GfxTileSize{1, 1};
    TextureRecordGLES* record = BindSparseTexture(device, texture);
    if (record == nullptr)
        return GfxTileSize{1, 1};
    record->formatRow = formatRow;
    record->width = width;
    record->height = height;
    record->depth = 1;
    record->mipCount = mipCount;
    // 4.
    int tileWidth = 0, tileHeight = 0, sparseLevels = 0;
    if (!device.GetInterface().CreateSparseTexture(kGLTexDim2D, formatRow, mipCount, width, height, tileWidth,
                                                   tileHeight, sparseLevels))
        return GfxTileSize{1, 1};
    // 5.
    const int32_t id = static_cast<int32_t>(texture);
    dynamic_array<SparseEntryGLES>& table = SparseTable();
    // Inserting at the lower bound keeps the order the binary search relies on; step 1 removed any
    // equal ID.
    const size_t at = static_cast<size_t>(LowerBound(id) - table.begin());
    table.insert(table.begin() + at, SparseEntryGLES{id, {width, height, tileWidth, tileHeight, sparseLevels, formatRow}});
    return GfxTileSize{tileWidth, tileHeight};
}

void LoadSparseTextureTileGLES(GfxDeviceGLES& device, GfxTextureId texture, int tileX, int tileY, int mip,
                               const void* data, size_t dataSize)
{
    // 1.
    const SparseEntryGLES* entry = Find(texture);
    // Shifting a 32-bit int by more than 31 is undefined, and negative tiles would start before
    // the level.
    if (entry == nullptr || mip < 0 || mip > 31 || tileX < 0 || tileY < 0)
        return;
    // A copy, so the values do not depend on the table staying unchanged during the calls below.
    const SparseTextureInfoGLES info = entry->info;
    // The tile's place in its level; a tile outside the level is skipped.
    const int levelWidth = std::max(1, info.width >> mip);
    // Sizes halve per level but stop at 1: a height of 128 is 32 at mip 2, and 128 >> 8 = 0
    // becomes 1.
    const int levelHeight = std::max(1, info.height >> mip);
    // Widened before multiplying, so a large tile index cannot overflow and slip past the range
    // test.
    const int64_t x = static_cast<int64_t>(tileX) * info.tileWidth;
    const int64_t y = static_cast<int64_t>(tileY) * info.tileHeight;
    if (x >= levelWidth || y >= levelHeight)
        return;
    // Trims tiles that cross the level's edge: a 64-texel tile in a level 32 high uploads 32 rows.
    // The test above leaves at least one texel each way.
    const int width = static_cast<int>(std::min<int64_t>(info.tileWidth, levelWidth - x));
    const int height = static_cast<int>(std::min<int64_t>(info.tileHeight, levelHeight - y));
    // 2.
    TextureRecordGLES* record = BindSparseTexture(device, texture);
    if (record == nullptr)
        return;
    // The commitment in step 3 covers the whole page, even for a clipped tile, and precedes the
    // upload because texels written to an uncommitted page are lost.
    GLInterfaceGLES& gl = device.GetInterface();
    const FormatDescGLES& desc = gl.GetTranslation().GetFormatDesc(info.formatRow);
    const bool compressed = (desc.flags & kGLFormatCompressed) != 0;
    // Compressed formats count whole 4 x 4 blocks, rounded up: 6 x 4 texels take 2 x 1 blocks.
    // Otherwise blockBytes is per texel: 64 x 32 at 4 bytes is 8192.
    const int64_t bytes = compressed ? int64_t((width + 3) / 4) * ((height + 3) / 4) * desc.blockBytes
                                     : int64_t(width) * height * desc.blockBytes;
    // Tested before the commit, so refused data leaves the page as it was. Null data is no error;
    // it asks for a decommit.
    if (data != nullptr && dataSize < static_cast<size_t>(bytes))
    {
        LogFormat(kLogModeError, 0, "Sparse texture tile refused: %d x %d needs %lld bytes, %zu given", width, height,
                  static_cast<long long>(bytes), dataSize);
        return;
    }
    // 3.
    if (mip < info.sparseLevels)
        gl.CommitSparsePage(kGLTexDim2D, mip, static_cast<int>(x), static_cast<int>(y), 0, info.tileWidth,
                            info.tileHeight, 1, data != nullptr);
    // 4.
    if (data != nullptr)
        gl.UploadTextureRegion(record->texture, kGLTexDim2D, info.formatRow, mip, static_cast<int>(x),
                               static_cast<int>(y), 0, width, height, 1, static_cast<int>(bytes), data);
}
