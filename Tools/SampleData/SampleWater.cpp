/*
 * Makes the shader, the striped texture and the two materials of the sample's water, all or
 * nothing. CreateSampleWaterAssets makes everything it can, checks the results once, and either
 * names and links them or hands the partly filled struct to DropWaterAssets. On success the caller
 * holds the objects.
 */
#include "Tools/SampleData/SampleWater.h"

#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/SampleData/SampleShaders.h"

const unsigned char kSampleFallLightBlue[3] = {96, 160, 255};

namespace
{
const int kFallTextureWidth = 4;
const int kFallTextureHeight = 8;

// Returns a texture the caller must delete, or null; one whose storage cannot be made is deleted
// here.
Texture2D* MakeFallTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName("WaterfallRows");
    if (!texture->InitTexture(kFallTextureWidth, kFallTextureHeight, kTexFormatRGBA32, 0, 1, 1, nullptr))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetIsReadable(true);
    // Point sampling keeps the edges between rows hard, and repeating lets the stripes run on past
    // the texture's end.
    texture->SetFilterMode(0);
    texture->SetWrapMode(0);
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    // Bytes become fractions of 255, so 96 turns into about 0.376.
    const ColorRGBAf blue(kSampleFallLightBlue[0] / 255.0f, kSampleFallLightBlue[1] / 255.0f, kSampleFallLightBlue[2] / 255.0f,
                          1.0f);
    std::vector<ColorRGBAf> pixels(static_cast<size_t>(kFallTextureWidth * kFallTextureHeight));
    // y / 2 pairs the rows: 0 and 1 are white, 2 and 3 blue, 4 and 5 white, 6 and 7 blue. The
    // height is a multiple of 4, so row 7 meets row 0 with the stripes still alternating when the
    // texture repeats.
    for (int y = 0; y < kFallTextureHeight; ++y)
        for (int x = 0; x < kFallTextureWidth; ++x)
            pixels[static_cast<size_t>(y * kFallTextureWidth + x)] = (y / 2) % 2 == 0 ? white : blue;
    texture->SetPixels(0, 0, kFallTextureWidth, kFallTextureHeight, kFallTextureWidth * kFallTextureHeight, pixels.data(), 0, 0);
    texture->Apply(false, false);
    return texture;
}

// Materials go first, then the texture and the shader they refer to. Nulls are skipped, as a
// failed creation leaves some.
void DropWaterAssets(SampleWaterAssets& assets)
{
    for (Object* object : {static_cast<Object*>(assets.lineMaterial), static_cast<Object*>(assets.fallMaterial),
                           static_cast<Object*>(assets.fallTexture), static_cast<Object*>(assets.shader)})
        if (object != nullptr)
            DeleteObject(object);
    assets = SampleWaterAssets();
}
}  // namespace

bool CreateSampleWaterAssets(SampleWaterAssets& out)
{
    out = SampleWaterAssets();
    out.shaderAsset = MakeSampleWaterShaderAsset();
    out.shader = LoadShaderAsset(out.shaderAsset);
    out.fallTexture = MakeFallTexture();
    // Both materials are made over the one shader, so without it they stay null and the check
    // below fails.
    if (out.shader != nullptr)
    {
        out.fallMaterial = Material::NewFromShader(out.shader, 0);
        out.lineMaterial = Material::NewFromShader(out.shader, 0);
    }
    if (out.shader == nullptr || out.fallTexture == nullptr || out.fallMaterial == nullptr || out.lineMaterial == nullptr)
    {
        DropWaterAssets(out);
        return false;
    }
    out.shader->SetName(kSampleWaterShaderName);
    out.fallMaterial->SetName("Waterfall");
    // Only the waterfall gets the striped texture; the line's material is given none here.
    out.fallMaterial->SetTexture(FastPropertyName("_MainTex"), out.fallTexture);
    out.lineMaterial->SetName("WaterLine");
    return true;
}
