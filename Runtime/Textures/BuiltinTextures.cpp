/*
 * Generates the engine's built-in textures in code and hands them to the graphics device.
 * InitializeBuiltinTextures passes a texel function to one of the Create functions for each
 * texture; that function makes the object, fills its pixels, uploads them and records its instance
 * id. The results then go into the per-dimension default tables and the 20 shader texture slots.
 * The file-level state s_Builtins keeps instance ids instead of pointers, and the getters look the
 * objects up again on each call. CleanupBuiltinTextures deletes whatever was recorded and puts the
 * state back to its starting values, after which initialisation can run again.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureVolumes.h"

namespace
{
// kDimensionCount sizes both per-dimension tables; the last index, 6, doubles as the fallback
// entry.
enum : int
{
    kWrapClamp = 1,
    kFilterPoint = 0,
    kDimensionCount = 7,
};

// Assigning a fresh BuiltinState is the whole reset, so anything that has to start over after
// cleanup, the random generator included, belongs in here.
struct BuiltinState
{
    bool initialized = false;
    InstanceID white = kInstanceIDNone;
    InstanceID black = kInstanceIDNone;
    InstanceID attenuation = kInstanceIDNone;
    InstanceID halo = kInstanceIDNone;
    InstanceID blackCube = kInstanceIDNone;
    // Start-up makes at most 17 textures; the remaining entries serve other callers of the Create
    // functions.
    InstanceID made[24] = {};
    int madeCount = 0;
    GfxTextureId defaultIDs[kDimensionCount] = {};
    // Until start-up has run, each entry names no texture, dimension 6 and property index -1.
    BuiltinDefaultTexEnv defaultTexEnvs[kDimensionCount] = {
        {0, 6, -1}, {0, 6, -1}, {0, 6, -1}, {0, 6, -1}, {0, 6, -1}, {0, 6, -1}, {0, 6, -1}};
    BuiltinXorshift128 random = BuiltinXorshift128::StartState();
};
BuiltinState s_Builtins;

// Ids beyond the 24th are not stored, and CleanupBuiltinTextures deletes only stored ones. A null
// object is ignored.
void Remember(Object* object)
{
    if (object != nullptr && s_Builtins.madeCount < 24)
        s_Builtins.made[s_Builtins.madeCount++] = object->GetInstanceID();
}

// The cast is unchecked, so T has to be the type the id was created with. An unset id gives null
// without a lookup.
template<class T>
T* Find(InstanceID id)
{
    return id == kInstanceIDNone ? nullptr : static_cast<T*>(Object::IDToPointer(id));
}

// classID must name the class T, because the created object is cast without a check. Reset comes
// before the hide flags and name are set, and before the callers initialise the pixels.
template<class T>
T* MakeBuiltinObject(int32_t classID, const char* name)
{
    T* object = static_cast<T*>(
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemTexture, ObjectCreationMode::CreateDefault));
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->SetHideFlags(kBuiltinTextureHideFlags);
    object->SetName(name);
    return object;
}

bool HasR16()
{
    return GetGraphicsCapabilities().supportsTextureFormat[kTexFormatR16];
}

// Stores a value in [0, 1] as 16 bits (R16) or 8 bits.
void StoreUnit(uint8_t* texel, float value, bool sixteenBits)
{
    // Adding 0.5 before floor rounds to nearest: 0.5 becomes 32768 in 16 bits and 128 in 8 bits.
    if (sixteenBits)
    {
        const uint16_t v = static_cast<uint16_t>(std::floor(value * 65535.0f + 0.5f));
        // Copied bytewise, as texel is a plain byte pointer with no promise of 16-bit alignment.
        std::memcpy(texel, &v, 2);
    }
    else
    {
        texel[0] = static_cast<uint8_t>(std::floor(value * 255.0f + 0.5f));
    }
}

void SetRGBA(uint8_t* texel, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    texel[0] = r;
    texel[1] = g;
    texel[2] = b;
    texel[3] = a;
}

// The constant texel functions ignore position and size; they take those parameters only to fit
// the function pointer types of the Create functions. Here x and y sit at mid-range and z at full,
// a normal pointing straight out of the surface.
void NormalMapTexel(uint8_t* t, int, int, int, int) { SetRGBA(t, 127, 127, 255, 127); }
void WhiteTexel(uint8_t* t, int, int, int, int) { SetRGBA(t, 255, 255, 255, 255); }
// Alpha is 0 as well, as it is in RedTexel and BlackCubeTexel.
void BlackTexel(uint8_t* t, int, int, int, int) { SetRGBA(t, 0, 0, 0, 0); }
void RedTexel(uint8_t* t, int, int, int, int) { SetRGBA(t, 255, 0, 0, 0); }
void GreyTexel(uint8_t* t, int, int, int, int) { SetRGBA(t, 127, 127, 127, 127); }
void DefaultTexel(uint8_t* t, int, int, int, int) { SetRGBA(t, 128, 128, 128, 128); }
void DefaultTexel3D(uint8_t* t, int, int, int, int, int, int) { SetRGBA(t, 128, 128, 128, 128); }
void BlackCubeTexel(uint8_t* t, const float*) { SetRGBA(t, 0, 0, 0, 0); }
void DefaultCubeTexel(uint8_t* t, const float*) { SetRGBA(t, 128, 128, 128, 128); }
void RampTexel(uint8_t* t, int x, int, int, int)
{
    // The ramp is 256 texels wide, so x runs from 0 to 255 and fits the byte exactly.
    const uint8_t v = static_cast<uint8_t>(x);
    SetRGBA(t, v, v, v, v);
}
void RandomRotationTexel(uint8_t* t, int, int, int, int)
{
    // Each call advances the shared generator, so the picture depends on the order in which texels
    // are filled.
    BuiltinRandomRotationTexel(s_Builtins.random.Next(), t);
}
void HaloTexel(uint8_t* t, int x, int y, int, int)
{
    t[0] = BuiltinHaloValue(x, y);
}
void AttenuationTexel(uint8_t* t, int x, int, int width, int)
{
    // Dividing by width, not width - 1, means t stops at 1023/1024 in the 1024-texel table. HasR16
    // must agree with the format the texture was created with, since it decides whether one or two
    // bytes are written.
    StoreUnit(t, BuiltinAttenuationValue(static_cast<float>(x) / static_cast<float>(width)), HasR16());
}
void NHxRoughnessTexel(uint8_t* t, int x, int y, int width, int height)
{
    StoreUnit(t, BuiltinNHxRoughnessValue(x, y, width, height), HasR16());
}
// All zero until BuiltinDitherPatterns fills it, which has to happen before either dither texture
// is created. Holds 16 patterns of 4 x 4 texels, one after another.
uint8_t s_DitherPatterns[256];
void DitherTexel(uint8_t* t, int x, int y, int width, int)
{
    // At 4 x 64 each group of four rows is one pattern; the mask keeps the index inside the table
    // for other sizes.
    t[0] = s_DitherPatterns[(y * width + x) & 255];
}
void DitherTexel3D(uint8_t* t, int x, int y, int z, int width, int height, int)
{
    // Each z slice of the 4 x 4 x 16 volume is one pattern: texel (1, 2, 3) reads entry (3 * 4 +
    // 2) * 4 + 1 = 57, which is entry 9 of pattern 3.
    t[0] = s_DitherPatterns[((z * height + y) * width + x) & 255];
}

// The standard cube-map face orientation: direction of face texel (s, t).
void CubeDirection(int face, float s, float t, float out[3])
{
    // Faces run +X, -X, +Y, -Y, +Z, -Z, with the default case serving face 5. The direction is not
    // normalised; its major axis is 1 or -1.
    switch (face)
    {
        case 0: out[0] = 1; out[1] = -t; out[2] = -s; break;
        case 1: out[0] = -1; out[1] = -t; out[2] = s; break;
        case 2: out[0] = s; out[1] = 1; out[2] = t; break;
        case 3: out[0] = s; out[1] = -1; out[2] = -t; break;
        case 4: out[0] = s; out[1] = -t; out[2] = 1; break;
        default: out[0] = -s; out[1] = -t; out[2] = -1; break;
    }
}
}  // namespace

// The four words are successive terms of a linear recurrence starting at 0: 0, 1, 1812433254 and
// one more, with unsigned wraparound. At least one word must be nonzero, because an xorshift
// generator in the all-zero state returns 0 forever.
BuiltinXorshift128 BuiltinXorshift128::StartState()
{
    BuiltinXorshift128 state;
    uint32_t term = 0;
    uint32_t* words[4] = {&state.x, &state.y, &state.z, &state.w};
    for (uint32_t* word : words)
    {
        *word = term;
        term = term * 1812433253u + 1u;
    }
    return state;
}

uint32_t BuiltinXorshift128::Next()
{
    // t has to be taken from the old x before the words move down one place; the new w is both the
    // result and the last word of the state.
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

void BuiltinRandomRotationTexel(uint32_t generatorOutput, uint8_t outTexel[4])
{
    // The low 23 bits divided by 2^23 give a fraction in [0, 1) that a float holds exactly, so the
    // angle covers one full turn.
    const float angle = static_cast<float>(generatorOutput & 0x7FFFFFu) * (1.0f / 8388608.0f) * 6.28318530717958647692f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The 2 x 2 rotation matrix (c, -s, s, c) is moved from [-1, 1] to [0, 1]. Angle 0 gives 1,
    // 0.5, 0.5, 1, stored as 255, 128, 128, 255.
    const float values[4] = {c * 0.5f + 0.5f, 0.5f - s * 0.5f, s * 0.5f + 0.5f, c * 0.5f + 0.5f};
    for (int i = 0; i < 4; ++i)
    {
        // Keeps the conversion to a byte in range even if rounding carries a value slightly past
        // an end.
        const float v = values[i] < 0.0f ? 0.0f : (values[i] > 1.0f ? 1.0f : values[i]);
        outTexel[i] = static_cast<uint8_t>(v * 255.0f + 0.5f);
    }
}

uint8_t BuiltinHaloValue(int x, int y)
{
    // Made for a 64 x 64 texture: the half-texel offset samples texel centres, which puts the
    // middle of the disc between texels 31 and 32. Texel (32, 32) gives 255, (0, 32) gives 8, and
    // the corners lie outside the radius and give 0.
    const float dx = (static_cast<float>(x) - 32.0f + 0.5f) / 32.0f;
    const float dy = (static_cast<float>(y) - 32.0f + 0.5f) / 32.0f;
    const float r2 = dx * dx + dy * dy;
    if (r2 > 1.0f)
        return 0;
    return static_cast<uint8_t>(std::floor((1.0f - r2) * 255.0f + 0.5f));
}

float BuiltinAttenuationValue(float t)
{
    // Falls off as 1 / (1 + 25t), t being treated as a squared distance relative to the range
    // would be only one reading; numerically it is 1 at t = 0 and about 0.074 at t = 0.5.
    const float a = 1.0f / (1.0f + 25.0f * t);
    if (t < 0.64000005f)
        return a;
    // From 0.64 to 1 a linear fade brings the curve down to 0 without a step: at t = 0.82 the
    // factor is 0.5 and the result about 0.023.
    if (t <= 1.0f)
        return a * (1.0f - (t - 0.64000005f) / 0.35999995f);
    return 0.0f;
}

float BuiltinNHxRoughnessValue(int x, int y, int width, int height)
{
    // The fourth root spreads values near n = 1 over more columns: the middle column already
    // stands for n of about 0.84. width has to be greater than 1.
    const float n = std::pow(static_cast<float>(x) / static_cast<float>(width - 1), 0.25f);
    const float r = static_cast<float>(y) / (static_cast<float>(height) - 0.5f);
    // The logarithm's argument stays between 0.03 and 0.998 for rows inside the texture, so it is
    // never 1 and the division never meets zero. The result is negative, but the next line squares
    // it. For height 64, p runs from about 3 million in row 0 to about 1.1 in row 63.
    const float specPow = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    const float p = specPow * specPow * 0.25f;
    float value = (p + 2.0f) / (2.0f * 3.14159265358979323846f) * std::pow(n, p) / 445.72195f;
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // Applies the linear-to-sRGB curve, so the stored number is gamma encoded; 0.5 becomes about
    // 0.735.
    if (value <= 0.0f)
        value = 0.0f;
    else if (value <= 0.0031308f)
        value = value * 12.92f;
    else if (value < 1.0f)
        value = 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
    else
        value = 1.0f;
    // Only the last column of the sharpest rows is dimmed. With height 64 that is rows 0 to 3: row
    // 0 drops to 0 and row 1 keeps about 31 percent.
    if (x >= width - 1 && r <= 0.05f)
        value *= r / 0.05f;
    return value;
}

void BuiltinDitherPatterns(uint8_t outPatterns[256])
{
    // The values 0 to 7 each occur once and give the order in which texels light up; 9 is above
    // every i used below, so those texels stay dark in the first eight patterns.
    static const int kOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            // Pattern i lights i texels and pattern 15 - i lights exactly the others, 16 - i of
            // them. Pattern 0 is empty, pattern 15 full, and patterns 7 and 8 have 7 and 9 lit
            // texels.
            outPatterns[i * 16 + j] = kOrder[j] < i ? 255 : 0;
            outPatterns[(15 - i) * 16 + j] = kOrder[j] >= i ? 255 : 0;
        }
}

// Returns null if the object cannot be made or initialised, and a failed texture is deleted before
// it is ever recorded. function is called once per texel, row by row from (0, 0).
Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format,
                                  BuiltinTexelFunction2D function, int colorSpace, bool mipmaps)
{
    Texture2D* texture = MakeBuiltinObject<Texture2D>(CLASS_Texture2D, name);
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, format, mipmaps ? Texture2D::kCreateMipmaps : 0, 1, mipmaps ? -1 : 1,
                              nullptr))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetStoredColorSpace(colorSpace);
    SharedTextureData* store = texture->GetTextureDataForWriting();
    // Without storage the fill is skipped, but the texture is still uploaded, recorded and
    // returned.
    if (store != nullptr && store->HasStorage())
    {
        const int bytesPerPixel = GetTextureFormatBytesPerPixel(format);
        uint8_t* texel = store->GetData();
        // The pointer simply runs on from row to row, so rows are taken as tightly packed. Only
        // width x height texels are written, which is the top mip level.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, texel += bytesPerPixel)
                function(texel, x, y, width, height);
    }
    texture->SetAnisoLevel(0);
    if (mipmaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataKeepMips();
    Remember(texture);
    return texture;
}

Cubemap* CreateBuiltinCubemap(const char* name, int size, TextureFormat format, BuiltinCubeTexelFunction function,
                              int colorSpace)
{
    Cubemap* cubemap = MakeBuiltinObject<Cubemap>(CLASS_Cubemap, name);
    if (cubemap == nullptr)
        return nullptr;
    if (!cubemap->InitTexture(size, size, format, 0, 6, 1, nullptr))
    {
        DeleteObject(cubemap);
        return nullptr;
    }
    cubemap->SetStoredColorSpace(colorSpace);
    SharedTextureData* store = cubemap->GetTextureDataForWriting();
    if (store != nullptr && store->HasStorage())
    {
        const int bytesPerPixel = GetTextureFormatBytesPerPixel(format);
        for (int face = 0; face < 6; ++face)
        {
            // Each face starts at a multiple of the store's image size instead of where the
            // previous face's texels ended.
            uint8_t* texel = store->GetData() + static_cast<size_t>(face) * store->GetImageSize();
            for (int t = 0; t < size; ++t)
                for (int s = 0; s < size; ++s, texel += bytesPerPixel)
                {
                    float direction[3];
                    // Coordinates are taken at the texel's lower edge: size 4 gives -1, -0.5, 0
                    // and 0.5, and size 1 gives just -1.
                    CubeDirection(face, 2.0f * s / size - 1.0f, 2.0f * t / size - 1.0f, direction);
                    function(texel, direction);
                }
        }
    }
    cubemap->UpdateImageDataKeepMips();
    cubemap->SetWrapMode(kWrapClamp);
    cubemap->ApplySettings();
    Remember(cubemap);
    return cubemap;
}

namespace
{
// Shared by 3D textures and 2D arrays, whose slices are passed as depth. Texels are filled x
// first, then y, then z, in one packed run.
template<class T>
T* CreateBuiltinVolume(int32_t classID, const char* name, int width, int height, int depth, TextureFormat format,
                       BuiltinTexelFunction3D function, int colorSpace)
{
    T* texture = MakeBuiltinObject<T>(classID, name);
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, depth, format, false))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetStoredColorSpace(colorSpace);
    const int bytesPerPixel = GetTextureFormatBytesPerPixel(format);
    uint8_t* texel = texture->GetData();
    if (texel != nullptr)
    {
        for (int z = 0; z < depth; ++z)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x, texel += bytesPerPixel)
                    function(texel, x, y, z, width, height, depth);
    }
    texture->Apply(false);
    Remember(texture);
    return texture;
}
}  // namespace

Texture3D* CreateBuiltinTexture3D(const char* name, int width, int height, int depth, TextureFormat format,
                                  BuiltinTexelFunction3D function, int colorSpace)
{
    return CreateBuiltinVolume<Texture3D>(CLASS_Texture3D, name, width, height, depth, format, function, colorSpace);
}

Texture2DArray* CreateBuiltinTexture2DArray(const char* name, int width, int height, int slices,
                                            TextureFormat format, BuiltinTexelFunction3D function, int colorSpace)
{
    return CreateBuiltinVolume<Texture2DArray>(CLASS_Texture2DArray, name, width, height, slices, format, function,
                                               colorSpace);
}

namespace
{
InstanceID IDOf(Object* object)
{
    return object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
}

// A missing texture yields id 0 and dimension 0, so slots whose texture the device does not
// support can go through the same path.
void TextureAndDimension(Texture* texture, GfxTextureId& outId, int& outDimension)
{
    outId = texture != nullptr ? texture->GetTextureID() : 0;
    outDimension = texture != nullptr ? texture->GetDimension() : 0;
}
}  // namespace

void InitializeBuiltinTextures()
{
    if (s_Builtins.initialized)
        return;
    // Set before any work, so a start-up in which some textures fail is not repeated until
    // CleanupBuiltinTextures clears the flag.
    s_Builtins.initialized = true;
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    // Uses the same HasR16 test as AttenuationTexel and NHxRoughnessTexel, so the texel size and
    // the bytes they write agree.
    const TextureFormat unitFormat = HasR16() ? kTexFormatR16 : kTexFormatAlpha8;

    Texture2D* normalMap = CreateBuiltinTexture2D("QuarnNormalMap", 4, 4, kTexFormatRGBA32, &NormalMapTexel, 0, false);
    Texture2D* white = CreateBuiltinTexture2D("QuarnWhite", 4, 4, kTexFormatRGBA32, &WhiteTexel, 1, false);
    Texture2D* black = CreateBuiltinTexture2D("QuarnBlack", 4, 4, kTexFormatRGBA32, &BlackTexel, 1, false);
    Texture2D* randomRotation =
        CreateBuiltinTexture2D("QuarnRandomRotation", 16, 16, kTexFormatRGBA32, &RandomRotationTexel, 0, false);
    Texture2D* red = CreateBuiltinTexture2D("QuarnRed", 4, 4, kTexFormatRGBA32, &RedTexel, 1, true);
    Texture2D* grey = CreateBuiltinTexture2D("QuarnGrey", 4, 4, kTexFormatRGBA32, &GreyTexel, 1, false);
    Texture2D* ramp = CreateBuiltinTexture2D("QuarnGrayscaleRamp", 256, 2, kTexFormatRGBA32, &RampTexel, 0, false);
    if (ramp != nullptr)
        ramp->SetWrapMode(kWrapClamp);
    Texture2D* halo = CreateBuiltinTexture2D("QuarnHalo", 64, 64, kTexFormatAlpha8, &HaloTexel, 0, false);
    if (halo != nullptr)
        halo->SetWrapMode(kWrapClamp);
    Texture2D* attenuation =
        CreateBuiltinTexture2D("QuarnAttenuation", 1024, 1, unitFormat, &AttenuationTexel, 0, false);
    if (attenuation != nullptr)
        attenuation->SetWrapMode(kWrapClamp);
    Cubemap* blackCube = CreateBuiltinCubemap("QuarnBlackCube", 1, kTexFormatRGBA32, &BlackCubeTexel, 1);
    Texture2D* default2D = CreateBuiltinTexture2D("QuarnDefault2D", 16, 16, kTexFormatRGBA32, &DefaultTexel, 1, false);
    Texture3D* default3D = caps.has3DTextures
                               ? CreateBuiltinTexture3D("QuarnDefault3D", 1, 1, 1, kTexFormatRGBA32, &DefaultTexel3D, 1)
                               : nullptr;
    Texture2DArray* defaultArray =
        caps.has2DArrayTextures
            ? CreateBuiltinTexture2DArray("QuarnDefault2DArray", 1, 1, 1, kTexFormatRGBA32, &DefaultTexel3D, 1)
            : nullptr;
    Cubemap* defaultCube = CreateBuiltinCubemap("QuarnDefaultCube", 1, kTexFormatRGBA32, &DefaultCubeTexel, 1);

    // Dimensions without an assignment here keep id 0, as do volume types the device lacks.
    s_Builtins.defaultIDs[kTexDim2D] = default2D != nullptr ? default2D->GetTextureID() : 0;
    s_Builtins.defaultIDs[kTexDim3D] = default3D != nullptr ? default3D->GetTextureID() : 0;
    s_Builtins.defaultIDs[kTexDimCube] = defaultCube != nullptr ? defaultCube->GetTextureID() : 0;
    s_Builtins.defaultIDs[kTexDim2DArray] = defaultArray != nullptr ? defaultArray->GetTextureID() : 0;
    // Entry 6 is filled at the end of start-up, so its property value
    // still names no texture.
    const FastPropertyName defaultName("default TexEnvs");
    for (int dimension = 0; dimension < kDimensionCount; ++dimension)
        s_Builtins.defaultTexEnvs[dimension] = {s_Builtins.defaultIDs[dimension], dimension, defaultName.index};

    // Has to come before both dither textures, whose texel functions read this table.
    BuiltinDitherPatterns(s_DitherPatterns);
    Texture2D* dither2D = CreateBuiltinTexture2D("QuarnDitherMask2D", 4, 64, kTexFormatAlpha8, &DitherTexel, 0, false);
    // Point filtering keeps the mask values at 0 or 255 instead of blending neighbours.
    if (dither2D != nullptr)
        dither2D->SetFilterMode(kFilterPoint);
    Texture3D* dither3D = caps.has3DTextures
                              ? CreateBuiltinTexture3D("QuarnDitherMask3D", 4, 4, 16, kTexFormatAlpha8, &DitherTexel3D, 0)
                              : nullptr;
    if (dither3D != nullptr)
        dither3D->SetFilterMode(kFilterPoint);
    Texture2D* nhxRoughness =
        CreateBuiltinTexture2D("QuarnNHxRoughness", 256, 64, unitFormat, &NHxRoughnessTexel, 0, false);
    if (nhxRoughness != nullptr)
        nhxRoughness->SetWrapMode(kWrapClamp);

    // Done after the loop above has copied the table, so GetDefaultTextureID(6) returns the 2D
    // default while the TexEnv of entry 6 keeps id 0.
    s_Builtins.defaultIDs[6] = s_Builtins.defaultIDs[kTexDim2D];
    s_Builtins.white = IDOf(white);
    s_Builtins.black = IDOf(black);
    s_Builtins.attenuation = IDOf(attenuation);
    s_Builtins.halo = IDOf(halo);
    s_Builtins.blackCube = IDOf(blackCube);

    // The position in this array is the slot number, which SetBuiltinShaderTextureSlots casts to
    // BuiltinTextureParam; reordering entries binds textures to the wrong parameters.
    Texture* const slotTextures[20] = {white,      black,     red,       grey,         grey,         ramp,  ramp,
                                       normalMap,  blackCube, black,     black,        black,        black, black,
                                       black,      dither3D,  dither2D,  randomRotation, nhxRoughness, blackCube};
    GfxTextureId ids[20];
    int dimensions[20];
    for (int slot = 0; slot < 20; ++slot)
        TextureAndDimension(slotTextures[slot], ids[slot], dimensions[slot]);
    SetBuiltinShaderTextureSlots(ids, dimensions);
}

// Objects are looked up by id, so one already destroyed elsewhere is skipped. Afterwards the
// getters return null and the default ids are 0.
void CleanupBuiltinTextures()
{
    for (int i = 0; i < s_Builtins.madeCount; ++i)
        if (Object* object = Object::IDToPointer(s_Builtins.made[i]))
            DeleteObject(object);
    s_Builtins = BuiltinState();
}

// These getters return null before start-up, after cleanup, or when the texture could not be
// created.
Texture2D* GetBuiltinWhiteTexture() { return Find<Texture2D>(s_Builtins.white); }
Texture2D* GetBuiltinBlackTexture() { return Find<Texture2D>(s_Builtins.black); }
Texture2D* GetBuiltinAttenuationTexture() { return Find<Texture2D>(s_Builtins.attenuation); }
Texture2D* GetBuiltinHaloTexture() { return Find<Texture2D>(s_Builtins.halo); }
Cubemap* GetBuiltinBlackCubeTexture() { return Find<Cubemap>(s_Builtins.blackCube); }

GfxTextureId GetBuiltinBlackTextureID()
{
    Texture2D* texture = GetBuiltinBlackTexture();
    return texture != nullptr ? texture->GetTextureID() : 0;
}

GfxTextureId GetBuiltinBlackCubeTextureID()
{
    Cubemap* texture = GetBuiltinBlackCubeTexture();
    return texture != nullptr ? texture->GetTextureID() : 0;
}

GfxTextureId GetDefaultTextureID(int dimension)
{
    return dimension >= 0 && dimension < kDimensionCount ? s_Builtins.defaultIDs[dimension] : 0;
}

// Unlike GetDefaultTextureID, an out-of-range dimension gets entry 6 here. The reference points
// into s_Builtins, so its contents change with start-up and cleanup.
const BuiltinDefaultTexEnv& GetDefaultTexEnv(int dimension)
{
    return s_Builtins.defaultTexEnvs[dimension >= 0 && dimension < kDimensionCount ? dimension : 6];
}
