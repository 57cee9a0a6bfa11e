// The OpenGL ES device's texture operations: a record per texture ID made on
// the first load (the GL texture generated once), the whole-texture loads and
// the region patch through the texture upload, and freeing.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/SparseTextureGLES.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"

#include <algorithm>

namespace
{
const int kColorSpaceSRGB = 1;

// The ID's record, made when missing (name 0, dimension 2, format row 3,
// sizes and mip count 1); null without a texture-ID map.
TextureRecordGLES* FindOrMakeLoadRecordGLES(GfxTextureId texture)
{
    if (TextureRecordGLES* record = FindTextureRecordGLES(texture))
        return record;
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || texture == 0)
        return nullptr;
    TextureRecordGLES* record = QUARN_NEW(TextureRecordGLES, kMemGfxDevice)();
    map->ReserveForInsert(1);
    if (!map->Insert(texture, record).second)
    {
        QUARN_DELETE(record, kMemGfxDevice);
        return nullptr;
    }
    return record;
}
}  // namespace

TextureRecordGLES* GfxDeviceGLES::PrepareTextureRecord(GfxTextureId texture, int dimension)
{
    TextureRecordGLES* record = FindOrMakeLoadRecordGLES(texture);
    if (record == nullptr)
        return nullptr;
    if (record->texture == 0)
    {
        record->texture = m_GL.GenTexture();
        record->dimension = dimension;
    }
    return record;
}

void GfxDeviceGLES::LoadTexture2D(GfxTextureId texture, int dimension, const void* pixels, size_t size, int width,
                                  int height, int format, int mipCount, uint32_t uploadFlags, int usageMode,
                                  int colorSpace)
{
    if (TextureRecordGLES* record = PrepareTextureRecord(texture, dimension))
        UploadTextureLevelsGLES(m_GL, *record, format, pixels, size, 0, width, height, 1, mipCount,
                                colorSpace == kColorSpaceSRGB);
}

void GfxDeviceGLES::PatchTexture2DRegion(GfxTextureId texture, const void* pixels, size_t size, int mipLevel, int x,
                                         int y, int width, int height, int format, int colorSpace)
{
    if (TextureRecordGLES* record = PrepareTextureRecord(texture, kGLTexDim2D))
        PatchTexture2DRegionGLES(m_GL, record->texture, format, pixels, size, x, y, mipLevel, width, height,
                                 colorSpace == kColorSpaceSRGB);
}

void GfxDeviceGLES::LoadTextureCube(GfxTextureId texture, const void* pixels, size_t size, int faceSize, int format,
                                    int mipCount, int colorSpace, uint32_t uploadFlags, int value)
{
    // `faceSize` is the edge in pixels; the data holds six faces of equal
    // size one after another.
    if (TextureRecordGLES* record = PrepareTextureRecord(texture, kGLTexDimCube))
        UploadTextureLevelsGLES(m_GL, *record, format, pixels, size, static_cast<int>(size / 6), faceSize, faceSize,
                                1, mipCount, colorSpace == kColorSpaceSRGB);
}

void GfxDeviceGLES::LoadTexture3D(GfxTextureId texture, const void* pixels, size_t size, int width, int height,
                                  int depth, int format, int mipCount, uint32_t uploadFlags)
{
    if (TextureRecordGLES* record = PrepareTextureRecord(texture, kGLTexDim3D))
        UploadTextureLevelsGLES(m_GL, *record, format, pixels, size, 0, width, height, depth, mipCount, false);
}

void GfxDeviceGLES::LoadTexture2DArray(GfxTextureId texture, const void* pixels, size_t sliceSize, int width,
                                       int height, int slices, int format, int mipCount, uint32_t uploadFlags,
                                       int colorSpace)
{
    if (slices <= 0)
        return;
    // The data holds `slices` slices of sliceSize bytes.
    if (TextureRecordGLES* record = PrepareTextureRecord(texture, kGLTexDim2DArray))
        UploadTextureLevelsGLES(m_GL, *record, format, pixels, sliceSize * static_cast<size_t>(slices),
                                static_cast<int>(sliceSize), width, height, slices, mipCount,
                                colorSpace == kColorSpaceSRGB);
}

void GfxDeviceGLES::FreeTexture(GfxTextureId texture)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    ForgetSparseTextureGLES(texture);
    // Unit records that hold the texture forget it, so the next bind there
    // issues a GL call.
    const int units = std::min<int>(32, std::max<int>(m_State.unitsInUse, m_GL.GetCaps().maxTexUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        DeviceStateGLES::TextureUnit& record_ = m_State.units[unit];
        if (record_.texture == record->texture)
            record_ = DeviceStateGLES::TextureUnit{0xFFFFFFFFu, 4, 0};
    }
    GLuint name = record->texture;
    UnregisterTextureGLES(texture);
    if (name != 0)
        m_GL.DeleteTexture(name);
}

GfxTileSize GfxDeviceGLES::NewSparseTexture(GfxTextureId texture, int width, int height, int format, int mipCount,
                                            int colorSpace)
{
    const FormatIndexGLES row = m_GL.GetTranslation().GetTextureFormatRow(format, colorSpace == kColorSpaceSRGB);
    return NewSparseTextureGLES(*this, texture, width, height, row, mipCount);
}

void GfxDeviceGLES::LoadSparseTextureTile(GfxTextureId texture, int tileX, int tileY, int mip, const void* pixels,
                                          size_t size, int value)
{
    LoadSparseTextureTileGLES(*this, texture, tileX, tileY, mip, pixels, size);
}
