#pragma once

// The texture handle the GI kit writes a system's output through. It owns its
// updater: the kit's Release of the handle releases the updater too.

#include "Runtime/GI/Enlighten/QuarnGPUTextureUpdater.h"

class QuarnGPUTexture : public Enlighten::IGpuTexture
{
public:
    // Null for a null updater (or out of memory, when the updater stays the
    // caller's); otherwise from the kit's allocation hook (alignment 8).
    static QuarnGPUTexture* Create(QuarnGPUTextureUpdater* updater);

    void Release() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    QuarnGPUTexture() {}
    ~QuarnGPUTexture() override {}

    QuarnGPUTextureUpdater* m_Updater = nullptr;
};
