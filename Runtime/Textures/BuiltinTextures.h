// The engine's built-in textures: small textures made in code once at
// start-up (solid colours, a flat normal map, ramps, a halo, the light
// attenuation curve, the specular lookup table, random rotations, dither
// masks and one default texture per dimension). They are the fallbacks of
// unset texture properties and the device's 20 built-in shader textures.
// Each is a run-time object with hide flags 61 (never saved or shown),
// anisotropy 0 and no mipmaps unless stated. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/TextureFormat.h"

class Cubemap;
class Texture2D;
class Texture2DArray;
class Texture3D;

enum : uint32_t
{
    kBuiltinTextureHideFlags = 61,
};

// A default texture property value: texture ID, dimension, property name
// handle ("default TexEnvs" once set up).
struct BuiltinDefaultTexEnv
{
    GfxTextureId textureId;
    int32_t dimension;
    int32_t nameHandle;
};

// Creates everything once; later calls return at once. Run by the
// render-settings start-up.
void InitializeBuiltinTextures();
// Destroys the built-ins and puts every table, and the random-rotation
// generator, back to the start-up state (shutdown, tests).
void CleanupBuiltinTextures();

Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinBlackTexture();
Texture2D* GetBuiltinAttenuationTexture();
Texture2D* GetBuiltinHaloTexture();
Cubemap* GetBuiltinBlackCubeTexture();
GfxTextureId GetBuiltinBlackTextureID();
GfxTextureId GetBuiltinBlackCubeTextureID();
// By texture dimension code (0-6); 0 for codes out of range.
GfxTextureId GetDefaultTextureID(int dimension);
// By texture dimension code (0-6); the dimension-6 entry for codes out of range.
const BuiltinDefaultTexEnv& GetDefaultTexEnv(int dimension);

// Texel functions: the texel's bytes, its coordinates and the size.
typedef void (*BuiltinTexelFunction2D)(uint8_t* texel, int x, int y, int width, int height);
typedef void (*BuiltinTexelFunction3D)(uint8_t* texel, int x, int y, int z, int width, int height, int depth);
// A direction: the face's major axis +-1, the minor axes 2 x index / size - 1.
typedef void (*BuiltinCubeTexelFunction)(uint8_t* texel, const float direction[3]);

Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format,
                                  BuiltinTexelFunction2D function, int colorSpace, bool mipmaps);
Cubemap* CreateBuiltinCubemap(const char* name, int size, TextureFormat format, BuiltinCubeTexelFunction function,
                              int colorSpace);
Texture3D* CreateBuiltinTexture3D(const char* name, int width, int height, int depth, TextureFormat format,
                                  BuiltinTexelFunction3D function, int colorSpace);
Texture2DArray* CreateBuiltinTexture2DArray(const char* name, int width, int height, int slices,
                                            TextureFormat format, BuiltinTexelFunction3D function, int colorSpace);

// Sets the graphics device's built-in shader texture slots 0-19 (white,
// black, red, gray, grey, grayscaleRamp, greyscaleRamp, bump, blackCube,
// lightmap, the five lightmap slots, _DitherMaskLOD, _DitherMaskLOD2D,
// quarn_RandomRotation16, quarn_NHxRoughness, quarn_SpecCube0) with checked
// texture property writes.
void SetBuiltinShaderTextureSlots(const GfxTextureId ids[20], const int dimensions[20]);

// The contents, for the texel functions and for tests.
// Halo value of pixel (x, y) of the 64 x 64 halo.
uint8_t BuiltinHaloValue(int x, int y);
// The light attenuation curve at t (0 at and above 1).
float BuiltinAttenuationValue(float t);
// The specular lookup value of pixel (x, y) of a width x height table,
// sRGB-encoded, before storing.
float BuiltinNHxRoughnessValue(int x, int y, int width, int height);
// The 16 dither patterns of 4 x 4 bytes.
void BuiltinDitherPatterns(uint8_t outPatterns[256]);
// The xorshift128 generator of the random rotations: the start state and
// one step (returns the new w).
struct BuiltinXorshift128
{
    uint32_t x, y, z, w;
    static BuiltinXorshift128 StartState();
    uint32_t Next();
};
// The RGBA bytes of a rotation from one generator output.
void BuiltinRandomRotationTexel(uint32_t generatorOutput, uint8_t outTexel[4]);
