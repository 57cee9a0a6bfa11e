/*
 * Ties an updater's lifetime to its handle: Create takes the updater over on success, and Release
 * ends both.
 */
#include "Runtime/GI/Enlighten/QuarnGPUTexture.h"

#include <new>

QuarnGPUTexture* QuarnGPUTexture::Create(QuarnGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* block = Geo::AlignedMalloc(sizeof(QuarnGPUTexture), 8, "QuarnGPUTexture");
    if (block == nullptr)
        return nullptr;
    QuarnGPUTexture* texture = new (block) QuarnGPUTexture();
    texture->m_Updater = updater;
    return texture;
}

void QuarnGPUTexture::Release()
{
    if (m_Updater != nullptr)
    {
        m_Updater->Release();
        m_Updater = nullptr;
    }
    // Destroyed by hand because Create used placement new; nothing may touch the object after the
    // free.
    this->~QuarnGPUTexture();
    Geo::AlignedFree(this, "QuarnGPUTexture");
}
