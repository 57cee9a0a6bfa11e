// Test support for render textures: a fixture over TextureTest whose device
// capabilities take render textures (2048 maximum, every format, 1 to 8
// samples, explicit resolves, sampleable depth), with camera hooks that
// record what cameras are told. Included by tests only.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

namespace rendertexturetest
{
// Bits 1, 2, 4 and 8: one to eight samples.
const uint32_t kAllSampleCounts = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);

inline void SetRenderTextureCaps(GfxDeviceCaps& caps)
{
    caps.hasRenderTextures = true;
    caps.maxRenderTextureSize = 2048;
    caps.npotRenderTextureSupport = 2;
    caps.hasCubeRenderTextures = true;
    caps.has3DTextures = true;
    caps.has3DRenderTextures = true;
    caps.has2DArrayTextures = true;
    caps.hasDepthTextures = true;
    caps.hasMipMappedRenderTextures = true;
    caps.hasMultisampleRenderTargets = true;
    caps.hasMultisampledRenderToTexture = false;
    for (int i = 0; i < kGfxRenderTextureFormatCount; ++i)
    {
        caps.supportsRenderTextureFormat[i] = true;
        caps.supportsRandomWriteFormat[i] = true;
        caps.renderTextureSampleMasks[i] = kAllSampleCounts;
        caps.renderTextureSampleMasksSRGB[i] = kAllSampleCounts;
    }
    for (uint32_t& mask : caps.depthFormatSampleMasks)
        mask = kAllSampleCounts;
}

// Makes GetActiveColorSpace answer `colorSpace` for the scope.
using ScopedRenderTextureColorSpace = shadertest::ScopedColorSpace;

class RecordingCameraHooks : public RenderTextureCameraHooks
{
public:
    RecordingCameraHooks() : m_Previous(SetRenderTextureCameraHooks(this)) {}
    ~RecordingCameraHooks() override { SetRenderTextureCameraHooks(m_Previous); }
    RecordingCameraHooks(const RecordingCameraHooks&) = delete;
    RecordingCameraHooks& operator=(const RecordingCameraHooks&) = delete;

    bool GetRenderingCameraViewport(RectInt& outRect) override
    {
        if (!cameraRendering)
            return false;
        outRect = cameraViewport;
        return true;
    }
    void OnRenderBufferReleased(GfxRenderSurface* surface, InstanceID renderTexture) override
    {
        releasedSurfaces.push_back(surface);
    }
    void OnRenderTextureReleased(InstanceID renderTexture) override { releasedTextures.push_back(renderTexture); }

    bool cameraRendering = false;
    RectInt cameraViewport;
    std::vector<GfxRenderSurface*> releasedSurfaces;
    std::vector<InstanceID> releasedTextures;

private:
    RenderTextureCameraHooks* m_Previous;
};

class RenderTextureTest : public texturetest::TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        SetRenderTextureCaps(Caps());
    }

    void TearDown() override
    {
        // Targets made by a test are destroyed (and released) first.
        TextureTest::TearDown();
        RenderTexture::ClearSurfaceOwners();
    }

    RenderTexture* MakeTarget(int width, int height)
    {
        RenderTexture* texture = Make<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        return texture;
    }

    // Every BindRenderTargets setup, bound on the device as usual.
    std::vector<RenderTargetSetup> CaptureBinds()
    {
        return m_Binds;
    }
    void StartCapturingBinds()
    {
        m_Device.scripts.BindRenderTargets = [this](const RenderTargetSetup& setup) {
            m_Binds.push_back(setup);
            m_Device.NullGfxDevice::BindRenderTargets(setup);
        };
    }

    RecordingCameraHooks m_Cameras;
    std::vector<RenderTargetSetup> m_Binds;
};
}  // namespace rendertexturetest
