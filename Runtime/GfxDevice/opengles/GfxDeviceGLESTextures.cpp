// The OpenGL ES device's texture operations: a record per texture ID made on
// the first load (the GL texture generated once), the whole-texture loads and
// the region patch through the texture upload, freeing, external textures
// (adopted and forgotten without touching the GL object) and debug labels.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceOpsGLES.h"
#include "Runtime/GfxDevice/opengles/SparseTextureGLES.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"

#include <algorithm>

namespace
{
// The loads compare their colour-space argument with this for equality, so a value other than 1
// uploads as linear.
const int kColorSpaceSRGB = 1;
}  // namespace

// Gives the loads a common start: the record is found or created, and a GL name is generated while
// the record still holds 0. A second load of the same ID reuses the name and also the dimension
// stored the first time, whatever dimension it passes. A null result makes the callers skip the
// upload.
TextureRecordGLES* GfxDeviceGLES::PrepareTextureRecord(GfxTextureId texture, int dimension)
{
    TextureRecordGLES* record = FindOrCreateTextureRecordGLES(texture);
    if (record == nullptr)
        return nullptr;
    // An ID that AdoptExternalTexture gave a nonzero name skips this branch, so a later load
    // writes into the external GL texture instead of generating a second one.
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
    // The 0 after `size` is the byte size of one face or slice, which only the cube and array
    // loads fill in.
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

// Six 64x64 faces at 4 bytes per pixel with one mip are 98304 bytes, so each face starts 16384
// bytes after the one before. The division relies on each face carrying the same mip chain.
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
    // Volumes have no colour-space argument and load as linear.
    if (TextureRecordGLES* record = PrepareTextureRecord(texture, kGLTexDim3D))
        UploadTextureLevelsGLES(m_GL, *record, format, pixels, size, 0, width, height, depth, mipCount, false);
}

void GfxDeviceGLES::LoadTexture2DArray(GfxTextureId texture, const void* pixels, size_t sliceSize, int width,
                                       int height, int slices, int format, int mipCount, uint32_t uploadFlags,
                                       int colorSpace)
{
    // Checked before the cast to size_t, where a negative count would turn into a huge byte size,
    // and before a record is made. With 3 slices of 4096 bytes the upload is told 12288 bytes in
    // total.
    if (slices <= 0)
        return;
    // The data holds `slices` slices of sliceSize bytes.
    if (TextureRecordGLES* record = PrepareTextureRecord(texture, kGLTexDim2DArray))
        UploadTextureLevelsGLES(m_GL, *record, format, pixels, sliceSize * static_cast<size_t>(slices),
                                static_cast<int>(sliceSize), width, height, slices, mipCount,
                                colorSpace == kColorSpaceSRGB);
}

// The order matters: the unit records are compared with the record's GL name, so that happens
// while the record still exists, and the GL texture is deleted last. An ID without a record is
// ignored.
void GfxDeviceGLES::FreeTexture(GfxTextureId texture)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    ForgetSparseTextureGLES(texture);
    // Unit records that hold the texture forget it, so the next bind there
    // issues a GL call.
    const int units = std::min<int>(32, std::max<int>(m_State.unitsInUse, m_GL.GetCaps().maxTexUnits));
    // GL may hand out a deleted name again. A unit record that still held the old name would then
    // match the new texture, and its bind would be skipped.
    for (int unit = 0; unit < units; ++unit)
    {
        DeviceStateGLES::TextureUnit& record_ = m_State.units[unit];
        if (record_.texture == record->texture)
            record_ = DeviceStateGLES::TextureUnit{0xFFFFFFFFu, 4, 0};
    }
    // Copied out because the record is gone once the ID is unregistered.
    GLuint name = record->texture;
    UnregisterTextureGLES(texture);
    // The record does not say who generated the name, so this deletes an adopted texture as well;
    // ForgetExternalTexture is the call that leaves it alone.
    if (name != 0)
        m_GL.DeleteTexture(name);
}

GfxTileSize GfxDeviceGLES::NewSparseTexture(GfxTextureId texture, int width, int height, int format, int mipCount,
                                            int colorSpace)
{
    // The colour space is settled here through the format row, which is why loading a tile takes
    // no such argument.
    const FormatIndexGLES row = m_GL.GetTranslation().GetTextureFormatRow(format, colorSpace == kColorSpaceSRGB);
    return NewSparseTextureGLES(*this, texture, width, height, row, mipCount);
}

void GfxDeviceGLES::LoadSparseTextureTile(GfxTextureId texture, int tileX, int tileY, int mip, const void* pixels,
                                          size_t size, int value)
{
    LoadSparseTextureTileGLES(*this, texture, tileX, tileY, mip, pixels, size);
}

// --- External textures, surfaces that share a texture, labels ---

void GfxDeviceGLES::OnSurfaceTextureIdChanged(GfxRenderSurface* surface, GfxTextureId previousTextureID)
{
    if (surface != nullptr)
        ShareSurfaceTextureGLES(*this, *static_cast<GfxRenderSurfaceGLES*>(surface), previousTextureID);
}

void GfxDeviceGLES::AdoptExternalTexture(GfxTextureId texture, void* nativeRecord, uint32_t value)
{
    // The native record is the GL texture name; the value its dimension.
    TextureRecordGLES* record = FindOrCreateTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    // The pointer is not followed; its value is the name, so name 7 arrives as a pointer of value
    // 7, and GetNativeTexture returns names in the same form.
    record->texture = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nativeRecord));
    // A dimension outside the known range falls back to 2D.
    record->dimension = value >= kGLTexDim2D && value <= kGLTexDim2DArray ? static_cast<int32_t>(value) : kGLTexDim2D;
}

bool GfxDeviceGLES::ForgetExternalTexture(GfxTextureId texture)
{
    // The record goes with the ID (the base would only erase the ID and leak
    // the record); the GL texture stays its owner's.
    if (FindTextureRecordGLES(texture) == nullptr)
        return false;
    UnregisterTextureGLES(texture);
    return true;
}

void* GfxDeviceGLES::GetNativeTexture(GfxTextureId texture)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(GetTextureNameGLES(texture)));
}

void GfxDeviceGLES::LabelTexture(GfxTextureId texture, const char* name)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record != nullptr && record->texture != 0 && name != nullptr)
        m_GL.LabelObject(kGLObjectTexture, record->texture, name);
}

void GfxDeviceGLES::LabelSurface(GfxRenderSurface* surface, const char* name)
{
    // The placeholder test comes before the cast and the field reads below, so a placeholder is
    // not treated as a real surface.
    if (surface == nullptr || name == nullptr || !m_GL.GetCaps().gles.hasDebugLabel ||
        IsPlaceholderSurfaceGLES(surface))
        return;
    const GfxRenderSurfaceGLES* gles = static_cast<const GfxRenderSurfaceGLES*>(surface);
    // A texture ID of 0 means the surface has no texture, and the label goes to its renderbuffer
    // if there is one.
    if (gles->textureID == 0)
    {
        if (gles->renderbuffer != 0)
            m_GL.LabelObject(kGLObjectRenderbuffer, gles->renderbuffer, name);
        return;
    }
    const uint32_t texture = GetTextureNameGLES(gles->textureID);
    if (texture != 0)
        m_GL.LabelObject(kGLObjectTexture, texture, name);
}

void GfxDeviceGLES::LabelBuffer(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr || name == nullptr)
        return;
    const GLuint glName = DrawBufferStorageOf(buffer).GetName();
    if (glName != 0)
        m_GL.LabelObject(kGLObjectBuffer, glName, name);
}

void GfxDeviceGLES::LabelProgram(GpuProgram* program, const char* name)
{
    // The kind is checked first because the downcast below holds only for OpenGL ES programs.
    if (program == nullptr || name == nullptr || !program->IsSupported() ||
        program->GetImplementationKind() != kGpuProgramKindOpenGLES)
        return;
    const GLuint glName = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram();
    if (glName != 0)
        m_GL.LabelObject(kGLObjectProgram, glName, name);
}
