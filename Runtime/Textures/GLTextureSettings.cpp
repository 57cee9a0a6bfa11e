/*
 * Turns a texture's stored sampler settings into the values handed to the graphics device. The
 * validate methods lower the filter in the record itself, so they must run before Apply for the
 * change to reach the device. Apply leaves the record alone and works out wrap and anisotropy
 * afresh from the device capabilities and the two shared limits.
 */
#include "Runtime/Textures/GLTextureSettings.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// The limits of anisotropic mode 1, the mode in effect at start.
int32_t gUserMinAniso = 1;
int32_t gUserMaxAniso = 16;
}  // namespace

template<class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(GLTextureSettings)

int GLTextureSettings::EffectiveAnisotropy() const
{
    // This exit comes before the limits, so a raised minimum does not switch anisotropy on for
    // these textures.
    if (m_FilterMode == kTexFilterNearest || m_Aniso == 0)
        return 1;
    // With limits 4 and 16, a stored 2 becomes 4, 8 stays 8 and 32 becomes 16.
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    return m_Aniso < gUserMaxAniso ? m_Aniso : gUserMaxAniso;
}

void GLTextureSettings::Apply(GfxTextureId texture, int dimension, bool hasMipMap, int colorSpace,
                              int shadowSamplingMode, bool nonPowerOfTwo) const
{
    if (!HasGfxDevice())
        return;
    // The override goes into a local, so the stored wrap mode survives.
    int wrap = m_WrapMode;
    if (nonPowerOfTwo && dimension == kTexDim2D && GetGraphicsCapabilities().npotSupport < 2)
        wrap = kTexWrapClamp;
    GetGfxDevice().ApplyTextureSampling(texture, dimension, m_FilterMode, wrap, EffectiveAnisotropy(), m_MipBias,
                                        hasMipMap, shadowSamplingMode, colorSpace);
}

void GLTextureSettings::ValidateFilterForFormat(TextureFormat format)
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    // The filter is only ever lowered here; a later change to a filterable format does not bring
    // the old one back.
    if ((IsHalfFormat(format) && !caps.hasHalfFloatFiltering) || (IsFloatFormat(format) && !caps.hasFloatFiltering))
        m_FilterMode = kTexFilterNearest;
}

void GLTextureSettings::ValidateFilterForRenderFormat(int renderTextureFormat)
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    bool filterable = true;
    if (RenderTextureFormatNeedsHalfFiltering(renderTextureFormat) && !caps.hasHalfFloatFiltering)
        filterable = false;
    if (IsFloatRenderTextureFormat(renderTextureFormat) && !caps.hasFloatFiltering)
        filterable = false;
    if (renderTextureFormat == 1 && !caps.hasDepthFiltering)
        filterable = false;
    if (!filterable)
        m_FilterMode = kTexFilterNearest;
}

// No device call is made here, so new limits reach a texture at its next Apply.
void SetAnisoLimits(int minimum, int maximum)
{
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (minimum <= 0)
        LogFormat(kLogModeError, 0, "gUserMinAniso < 1");
    if (maximum > 16)
        LogFormat(kLogModeError, 0, "gUserMaxAniso > 16");
}

void GetAnisoLimits(int& outMinimum, int& outMaximum)
{
    outMinimum = gUserMinAniso;
    outMaximum = gUserMaxAniso;
}
