// Test support for code that draws through the graphics device: a scope that
// installs a device as the global one (and the texture-ID map it uses), and
// small value builders.
#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

// Installs `device` as the global device for the scope, with a fresh
// texture-ID map and default capabilities; restores what was there.
class ScopedGlobalGfxDevice
{
public:
    explicit ScopedGlobalGfxDevice(GfxDevice& device)
        : m_Previous(SetGfxDevice(&device)), m_Caps(GetGraphicsCapabilities()), m_HadMap(GetTextureIdMap() != nullptr)
    {
        if (!m_HadMap)
            CreateTextureIdMap();
        GetGraphicsCapabilities().Reset();
    }
    ~ScopedGlobalGfxDevice()
    {
        if (!m_HadMap)
            DestroyTextureIdMap();
        GetGraphicsCapabilities() = m_Caps;
        SetGfxDevice(m_Previous);
    }

    ScopedGlobalGfxDevice(const ScopedGlobalGfxDevice&) = delete;
    ScopedGlobalGfxDevice& operator=(const ScopedGlobalGfxDevice&) = delete;

private:
    GfxDevice* m_Previous;
    GfxDeviceCaps m_Caps;
    bool m_HadMap;
};

// A matrix whose elements are base, base + 1, ..., base + 15 (column-major):
// every element distinct, so a moved or negated element shows.
inline Matrix4x4f MakeCountingMatrix(float base)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = base + (float)i;
    return m;
}

inline bool SameMatrixBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (a.m_Data[i] != b.m_Data[i])
            return false;
    }
    return true;
}
