/*
 * Builds and frees the record in a block of the kit's allocator, storing the arguments as given
 * without checking them.
 */
#include "Runtime/GI/Enlighten/QuarnGPUTextureUpdater.h"

#include <new>

QuarnGPUTextureUpdater* QuarnGPUTextureUpdater::Create(Geo::s32 format, Geo::s32 rowPitch, void* texels, Geo::s32 width,
                                                       Geo::s32 height, Geo::s32 colorSpace, Geo::s32 kind,
                                                       Geo::s32 outputIndex)
{
    void* block = Geo::AlignedMalloc(sizeof(QuarnGPUTextureUpdater), 8, "QuarnGPUTextureUpdater");
    if (block == nullptr)
        return nullptr;
    QuarnGPUTextureUpdater* updater = new (block) QuarnGPUTextureUpdater();
    updater->m_Format = format;
    updater->m_RowPitch = rowPitch;
    // Only the address is kept, so the texels must outlive this record.
    updater->m_Texels = texels;
    updater->m_Width = width;
    updater->m_Height = height;
    updater->m_ColorSpace = colorSpace;
    updater->m_Kind = kind;
    updater->m_OutputIndex = outputIndex;
    return updater;
}

void QuarnGPUTextureUpdater::Release()
{
    // Placement new in Create is matched by an explicit destructor call before the free; the
    // texels are left alone.
    this->~QuarnGPUTextureUpdater();
    Geo::AlignedFree(this, "QuarnGPUTextureUpdater");
}
