/*
 * Prepares two kinds of light input for the kit: a renderer's emission colour inside its system's
 * emissive image, and the surroundings as six cube faces of linear RGBA floats.
 * RenderEnvironmentCube chooses by ambient mode between capturing the skybox on the graphics
 * device, three packed colours, and one flat colour. The first two pass their 8-bit faces through
 * CopyFaceToEnvironment; the flat colour is written directly. Capturing needs the table of drawing
 * functions that SetGISkyDrawing stores, so that has to be set first. The caller's buffer must
 * hold resolution x resolution x 6 x 4 floats.
 */
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Kits/GI/EnlightenUpdateManager.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/GI/Enlighten/GIChangeHashes.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"

// Applies the sRGB curve up to 1 and a plain power of 1/2.2 above it, so brighter values go on
// rising and are not cut off: 0.5 gives about 0.735 and 2.0 about 1.37. Zero and negative input
// give 0.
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
    // The added zero keeps the result from going below zero when all three channels are negative.
    const float largest = std::max(std::max(rgb[0], rgb[1]), std::max(rgb[2], 0.0f));
    const float scaled = std::min(largest / kGIEmissionMaximum, 1.0f);
    // Rounded up, so the range that m stands for is not below the largest channel and the
    // quotients stay within 1. Half the maximum gives 127.5, so m is 128 and that channel is
    // stored as 254.
    int m = static_cast<int>(std::ceil(scaled * 255.0f));
    // At least 1, because the range is divided by below and black would make it zero.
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

// Paints one colour over the renderer's part of the system image, then rebuilds the emissive
// buffer from the whole image, so the other renderers' texels are kept. Returns false before
// writing if a buffer is absent or the size is unknown or not positive. The colour's alpha is not
// used.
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
    // Rounds to the nearest texel and clamps to the image. Two rectangles that meet at one value
    // get the same edge, with no gap or overlap. With a width of 40, offset 0.25 and scale 0.5
    // cover texels 10 to 29.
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
    // Takes the same maximum that the texels were encoded with; a different one would scale all
    // emission.
    return Enlighten::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData, parameters,
                                                          1, data->emissiveBuffer, kGIEmissionMaximum);
}

// Converts one face of ARGB texels to linear RGBA floats. A null pointer or another image format
// leaves the buffer untouched.
void CopyFaceToEnvironment(float* environment, float intensity, const void* image, int format, int resolution, int face)
{
    if (environment == nullptr || image == nullptr || (format != kGIFaceImageARGB32 && format != kGIFaceImageARGBFloat))
        return;
    const bool linear = GetActiveColorSpace() == 1;
    const size_t texels = static_cast<size_t>(resolution) * resolution;
    // Faces lie one after another: at resolution 4, face 2 starts at float 2 x 16 x 4 = 128.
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

namespace
{
// Only the pointer is kept, so the table must outlive its use here; null turns skybox capture off.
const GISkyDrawing* s_SkyDrawing = nullptr;
// Render-texture format 0: 8-bit ARGB.
const int kGIEnvironmentTargetFormat = 0;

// Draws the sky into a temporary target once for each face and reads it back. The early exits
// leave the buffer unwritten, but when a read fails part of it may already be filled, so the
// content counts only if the result is true.
bool CaptureSkyboxEnvironment(Material& material, float intensity, int resolution, float* buffer)
{
    const GISkyDrawing* sky = s_SkyDrawing;
    if (sky == nullptr || sky->drawsFaces == nullptr || sky->setupLighting == nullptr || sky->drawFace == nullptr ||
        sky->drawSphere == nullptr || !HasGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererNull || !GetGraphicsCapabilities().supportsRenderTextureFormat[kGIEnvironmentTargetFormat])
        return false;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return false;
    // A frame is opened only when the caller is not inside one, and each exit after that closes
    // just the frame opened here.
    const bool startedFrame = !device.IsInsideFrame();
    if (startedFrame)
    {
        device.StartFrame();
        if (!device.IsValidState())
        {
            device.FinishFrame();
            return false;
        }
    }
    RenderTexture* target = pool->GetTempBuffer(resolution, resolution, 0, kGIEnvironmentTargetFormat, 0,
                                                kTempBufferReadWriteDefault, 0, 1);
    if (target == nullptr)
    {
        if (startedFrame)
            device.FinishFrame();
        return false;
    }
    // The camera state the capture replaces.
    RenderTexture* const previousTarget = RenderTexture::GetActive(0);
    // These have to be read before the target and matrices are changed below, as they are what
    // gets restored at the end.
    const RectInt viewport = device.GetViewportRect();
    const Matrix4x4f model = device.GetModelMatrix();
    const Matrix4x4f view = device.GetCameraViewMatrix();
    const Matrix4x4f projection = device.GetCameraProjection();
    const bool sRGBOutput = device.IsSRGBOutputEnabled();

    RenderTexture::SetActive(target, 0, -1, 0, 0);
    device.EnableSRGBOutput(target->GetSRGBReadWrite());
    device.SetViewportRect(0, 0, resolution, resolution);
    device.SetMirroredModelWinding(true);
    device.SetFlipProjectionY(false);
    Matrix4x4f perspective;
    // A 90 degree view with aspect 1 covers exactly one cube face, so the six images meet at their
    // edges.
    perspective.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device.SetCameraProjection(perspective);
    device.SetModelMatrix(Matrix4x4f::identity);
    sky->setupLighting();
    const bool faces = sky->drawsFaces(material);
    std::vector<uint8_t> image(static_cast<size_t>(resolution) * resolution * 4);
    std::vector<uint8_t> row(static_cast<size_t>(resolution) * 4);
    bool read = true;
    // A failed read ends the loop but not the function, so the state below is still restored and
    // the target given back.
    for (int face = 0; face < 6 && read; ++face)
    {
        // Only the rotation is filled in; the translation stays zero, which keeps the camera at
        // the centre of the cube.
        Matrix4x4f faceView = Matrix4x4f::identity;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                faceView.Get(r, c) = kGIEnvironmentFaceViews[face][r][c];
        device.SetCameraViewMatrix(faceView);
        device.RecomputeViewProjection();
        device.ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        if (faces)
            sky->drawFace(material, kGIEnvironmentFacePasses[face]);
        else
            sky->drawSphere(material);
        // Wraps the vector's own memory, so the pixels land straight in the image.
        ImageRef readBack(resolution, resolution, resolution * 4, kTexFormatARGB32, image.data());
        read = device.ReadPixelsToImage(0, 0, resolution, resolution, readBack);
        // The device reads rows bottom up; the environment wants image order.
        for (int y = 0; y < resolution / 2; ++y)
        {
            uint8_t* top = image.data() + static_cast<size_t>(y) * resolution * 4;
            uint8_t* bottom = image.data() + static_cast<size_t>(resolution - 1 - y) * resolution * 4;
            std::memcpy(row.data(), top, row.size());
            std::memcpy(top, bottom, row.size());
            std::memcpy(bottom, row.data(), row.size());
        }
        CopyFaceToEnvironment(buffer, intensity, image.data(), kGIFaceImageARGB32, resolution, face);
    }
    device.SetMirroredModelWinding(false);
    device.SetModelMatrix(model);
    device.SetCameraViewMatrix(view);
    device.SetCameraProjection(projection);
    device.RecomputeViewProjection();
    device.EnableSRGBOutput(sRGBOutput);
    RenderTexture::SetActive(previousTarget, 0, -1, 0, 0);
    device.SetViewportRect(viewport.x, viewport.y, viewport.width, viewport.height);
    // Given back only once the previous target is active again, so the pool does not receive one
    // that is still being drawn to.
    pool->ReleaseTempBuffer(target);
    if (startedFrame)
        device.FinishFrame();
    return read;
}
}  // namespace

// The rows are the camera's right, up and backward axes, so the third is the face direction
// negated: +X has (-1, 0, 0). The face order is also the order in the buffer.
const float kGIEnvironmentFaceViews[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},  // +X
    {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},    // -X
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},    // +Y
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},    // -Y
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},   // +Z
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},   // -Z
};
// The sky material's pass for each face in the order above: +X uses pass 2, and +Z, at index 4,
// uses pass 0.
const int kGIEnvironmentFacePasses[6] = {2, 3, 4, 5, 0, 1};

void SetGISkyDrawing(const GISkyDrawing* drawing) { s_SkyDrawing = drawing; }

const GISkyDrawing* GetGISkyDrawing() { return s_SkyDrawing; }

// Returns true once all six faces are filled. It fails without a buffer or render settings, with a
// size that is not positive, or when the skybox capture fails.
bool RenderEnvironmentCube(int resolution, float* buffer)
{
    RenderSettings* settings = GetRenderSettings();
    if (buffer == nullptr || settings == nullptr || resolution <= 0)
        return false;
    const int mode = settings->GetAmbientMode();
    const size_t texels = static_cast<size_t>(resolution) * resolution;
    if (mode == RenderSettings::kAmbientSkybox && settings->GetSkyboxMaterialID() != kInstanceIDNone)
    {
        // If the ID leads to no live material, control falls through to the flat colour at the
        // end. A material that is found but cannot be captured returns false, with no such
        // fallback.
        if (Material* material = dynamic_cast<Material*>(FindLiveObject(settings->GetSkyboxMaterialID())))
            return CaptureSkyboxEnvironment(*material, settings->GetAmbientIntensity(), resolution, buffer);
    }
    if (mode == RenderSettings::kAmbientTrilight || mode == RenderSettings::kAmbientTrilightLegacy)
    {
        const ColorRGBAf sky = GetAmbientSkyColorScaled(*settings);
        const ColorRGBAf equator = GetAmbientEquatorColorScaled(*settings);
        const ColorRGBAf ground = GetAmbientGroundColorScaled(*settings);
        std::vector<uint8_t> image(texels * 4);
        for (int face = 0; face < 6; ++face)
        {
            // Face 2 is +Y and takes the sky colour, face 3 is -Y and takes the ground; the four
            // sides share the equator colour.
            const ColorRGBAf& colour = face == 2 ? sky : (face == 3 ? ground : equator);
            uint8_t rgba[4];
            ColorToPackedColor(colour, rgba);
            for (size_t i = 0; i < texels; ++i)
            {
                // Alpha goes first, because CopyFaceToEnvironment reads the colour from bytes 1 to
                // 3.
                image[i * 4] = rgba[3];
                image[i * 4 + 1] = rgba[0];
                image[i * 4 + 2] = rgba[1];
                image[i * 4 + 3] = rgba[2];
            }
            // An intensity of 1 leaves the colours as the getters returned them.
            CopyFaceToEnvironment(buffer, 1.0f, image.data(), kGIFaceImageARGB32, resolution, face);
        }
        return true;
    }
    // Reached by flat ambient, by other modes and by a skybox without a usable material. The
    // colour goes in without conversion, and its own alpha is stored where the other paths write
    // 1.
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
