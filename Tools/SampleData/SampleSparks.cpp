/*
 * Makes the parts of the sample's spark effect: a soft dot texture, a sprite material showing it,
 * and the settings of the particle system that emits the sparks. The three functions do not call
 * each other; the caller makes the dot, hands it to the material and sets up the system
 * separately. The position, angles and frame region are constants shared through the header, and
 * they fit the speed, lifetime and cone set here, so they need to change together.
 */
#include "Tools/SampleData/SampleSparks.h"

#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

// A const at namespace scope is private to its source file by default. The extern declarations in
// the header, included above, are what let other files link to these three.
const Vector3f kSampleSparksPosition(-1.25f, 0.75f, 0.0f);
const int kSampleSparksRegion[4] = {20, 0, 63, 15};
// A turn of -pi/2 about y takes +z to (-1, 0, 0), the way the sparks fly.
const Vector3f kSampleSparksEuler(0.0f, -1.5707964f, 0.0f);

namespace
{
const int kSparkTextureSize = 16;
}  // namespace

// Null when the texture cannot be created or set up; a half-made one is deleted first.
Texture2D* MakeSampleSparkTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName("Spark");
    const int size = kSparkTextureSize;
    if (!texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, 1, nullptr))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetIsReadable(true);
    texture->SetFilterMode(1);
    texture->SetWrapMode(1);
    // Alpha (1 - d^2 / 64)^2 for the distance d from the middle: sums and
    // products only, the same bytes on every machine.
    std::vector<ColorRGBAf> pixels(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // With 16 texels the middle lies between texels 7 and 8, hence 7.5. Texel (7, 7) has
            // d^2 = 0.5 and alpha of about 0.98.
            const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
            float falloff = 1.0f - (dx * dx + dy * dy) / 64.0f;
            // The sign is tested before squaring. In a corner d^2 is 112.5 and the falloff about
            // -0.76; squared, it would bring back an alpha of about 0.57 there.
            falloff = falloff > 0.0f ? falloff * falloff : 0.0f;
            pixels[static_cast<size_t>(y * size + x)] = ColorRGBAf(1.0f, 1.0f, 1.0f, falloff);
        }
    }
    texture->SetPixels(0, 0, size, size, size * size, pixels.data(), 0, 0);
    texture->Apply(false, false);
    return texture;
}

Material* MakeSampleSparksMaterial(Shader& spriteShader, Texture2D& dot)
{
    Material* material = Material::NewFromShader(&spriteShader, 0);
    if (material == nullptr)
        return nullptr;
    material->SetName("Sparks");
    material->SetTexture(FastPropertyName("_MainTex"), &dot);
    return material;
}

// Expects a system whose buffer already has its colour module, as that pointer is used untested.
// After each scalar is set, BuildPolynomials is called on the same curve, and a changed value
// needs that call again.
void SetUpSampleSparks(ParticleSystem& system)
{
    ParticleSystemMainSettings& main = system.GetMainSettings();
    main.randomSeed = 7;
    main.autoRandomSeed = false;
    main.playOnAwake = false;
    main.looping = true;
    main.lengthInSec = 2.0f;
    InitialModule& initial = system.GetInitialModule();
    // One second at one unit per second carries a spark one unit, about 32 pixels in the on-screen
    // camera. A longer life or higher speed would take it past the left edge of
    // kSampleSparksRegion.
    initial.startLifetime.scalar = 1.0f;
    initial.startLifetime.BuildPolynomials();
    initial.startSpeed.scalar = 1.0f;
    initial.startSpeed.BuildPolynomials();
    initial.startSize.scalar = 0.125f;
    initial.startSize.BuildPolynomials();
    // Orange: far from the caption's yellow, however much it fades.
    initial.startColor.minColor = initial.startColor.maxColor = ColorRGBA32(255, 160, 64, 255);
    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = true;
    shape.type = kShapeConeBase;
    shape.angle = 5.0f;
    // Radius 0.05 plus tan(5 degrees), about 0.087 over one unit, gives a spread of about 0.14
    // units, or 4.4 pixels, to each side.
    shape.radius = 0.05f;
    // Fading out: opaque at birth, clear at death.
    ColorModule& color = *system.GetBuffer().sharedModules.color;
    color.enabled = true;
    color.gradient.minMaxState = kMMGGradient;
    // Both keys are white, so the orange start colour keeps its hue and only alpha falls, to about
    // half at mid-life. Colour and alpha have separate time arrays, and both need their two ends
    // set.
    Gradient& fade = color.gradient.maxGradient;
    fade.m_NumColorKeys = 2;
    fade.m_NumAlphaKeys = 2;
    fade.key[0] = ColorRGBA32(255, 255, 255, 255);
    fade.key[1] = ColorRGBA32(255, 255, 255, 0);
    fade.ctime[0] = fade.atime[0] = 0;
    fade.ctime[1] = fade.atime[1] = Gradient::kTimeOne;
    // The script sets its own rate when it plays the sparks.
    EmissionModule& emission = system.GetEmissionModule();
    emission.rate.scalar = 10.0f;
    emission.rate.BuildPolynomials();
}
