#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Kits/GI/EnlightenUpdateManager.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/GI/Enlighten/GIChangeHashes.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"

float GILinearToSRGB(float c)
{
    if (c <= 0.0f)
        return 0.0f;
    if (c <= 0.0031308f)
        return 12.92f * c;
    if (c < 1.0f)
        return 1.055f * static_cast<float>(PortablePow(c, 1.0 / 2.4)) - 0.055f;
    if (c == 1.0f)
        return 1.0f;
    return static_cast<float>(PortablePow(c, 0.45454547f));
}

namespace
{
// RGBM bytes of a linear colour for the emission image's maximum.
void EncodeEmission(const float rgb[3], uint8_t out[4])
{
    const float largest = std::max(std::max(rgb[0], rgb[1]), std::max(rgb[2], 0.0f));
    const float scaled = std::min(largest / kGIEmissionMaximum, 1.0f);
    int m = static_cast<int>(std::ceil(scaled * 255.0f));
    m = std::clamp(m, 1, 255);
    const float range = static_cast<float>(m) / 255.0f * kGIEmissionMaximum;
    for (int c = 0; c < 3; ++c)
    {
        const float v = std::clamp(rgb[c] / range, 0.0f, 1.0f);
        out[c] = static_cast<uint8_t>(std::lround(v * 255.0f));
    }
    out[3] = static_cast<uint8_t>(m);
}
}  // namespace

bool SetSystemEmissionColor(const EnlightenRendererInformation& renderer, RadiosityData* data, const ColorRGBAf& color)
{
    if (data == nullptr || data->dynamicMaterialWorkspace == nullptr || data->PeekEmissiveTextureData() == nullptr ||
        data->emissiveBuffer == nullptr || data->materialData == nullptr)
        return false;
    int32_t width = 0, height = 0;
    if (!data->GetTextureSize(width, height) || width <= 0 || height <= 0)
        return false;
    const float linear[3] = {GIGammaToLinear(color.r), GIGammaToLinear(color.g), GIGammaToLinear(color.b)};
    uint8_t texel[4];
    EncodeEmission(linear, texel);
    // The renderer's rectangle of the system's image: its scale and offset
    // place its [0, 1] square inside the system's.
    const Vector4f& st = renderer.dynamicLightmapSTInSystem;
    const auto edge = [](float at, int size) {
        return std::clamp(static_cast<int>(std::floor(at * static_cast<float>(size) + 0.5f)), 0, size);
    };
    const int x0 = edge(st.z, width), x1 = edge(st.z + st.x, width);
    const int y0 = edge(st.w, height), y1 = edge(st.w + st.y, height);
    uint8_t* image = data->PeekEmissiveTextureData();
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            std::memcpy(image + (static_cast<size_t>(y) * width + x) * 4, texel, 4);
    const Enlighten::TextureParameters parameters = {image, width, height, width * 4};
    return Enlighten::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData, parameters,
                                                          1, data->emissiveBuffer, kGIEmissionMaximum);
}

void CopyFaceToEnvironment(float* environment, float intensity, const void* image, int format, int resolution, int face)
{
    if (environment == nullptr || image == nullptr || (format != kGIFaceImageARGB32 && format != kGIFaceImageARGBFloat))
        return;
    const bool linear = GetActiveColorSpace() == 1;
    const size_t texels = static_cast<size_t>(resolution) * resolution;
    float* out = environment + static_cast<size_t>(face) * texels * 4;
    for (size_t i = 0; i < texels; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            float value;
            if (format == kGIFaceImageARGB32)
                value = GIGammaToLinear(intensity * static_cast<const uint8_t*>(image)[i * 4 + 1 + c] / 255.0f);
            else if (linear)
                value = GIGammaToLinear(intensity * GILinearToSRGB(static_cast<const float*>(image)[i * 4 + 1 + c]));
            else
                value = GIGammaToLinear(intensity * static_cast<const float*>(image)[i * 4 + 1 + c]);
            out[i * 4 + c] = value;
        }
        out[i * 4 + 3] = 1.0f;
    }
}

bool RenderEnvironmentCube(int resolution, float* buffer)
{
    RenderSettings* settings = GetRenderSettings();
    if (buffer == nullptr || settings == nullptr || resolution <= 0)
        return false;
    const int mode = settings->GetAmbientMode();
    const size_t texels = static_cast<size_t>(resolution) * resolution;
    if (mode == RenderSettings::kAmbientSkybox && settings->GetSkyboxMaterialID() != kInstanceIDNone &&
        FindLiveObject(settings->GetSkyboxMaterialID()) != nullptr)
        return false;
    if (mode == RenderSettings::kAmbientTrilight || mode == RenderSettings::kAmbientTrilightLegacy)
    {
        const ColorRGBAf sky = GetAmbientSkyColorScaled(*settings);
        const ColorRGBAf equator = GetAmbientEquatorColorScaled(*settings);
        const ColorRGBAf ground = GetAmbientGroundColorScaled(*settings);
        std::vector<uint8_t> image(texels * 4);
        for (int face = 0; face < 6; ++face)
        {
            const ColorRGBAf& colour = face == 2 ? sky : (face == 3 ? ground : equator);
            uint8_t rgba[4];
            ColorToPackedColor(colour, rgba);
            for (size_t i = 0; i < texels; ++i)
            {
                image[i * 4] = rgba[3];
                image[i * 4 + 1] = rgba[0];
                image[i * 4 + 2] = rgba[1];
                image[i * 4 + 3] = rgba[2];
            }
            CopyFaceToEnvironment(buffer, 1.0f, image.data(), kGIFaceImageARGB32, resolution, face);
        }
        return true;
    }
    const ColorRGBAf colour = GetAmbientSkyColorLinear(*settings);
    for (size_t i = 0; i < texels * 6; ++i)
    {
        buffer[i * 4] = colour.r;
        buffer[i * 4 + 1] = colour.g;
        buffer[i * 4 + 2] = colour.b;
        buffer[i * 4 + 3] = colour.a;
    }
    return true;
}
