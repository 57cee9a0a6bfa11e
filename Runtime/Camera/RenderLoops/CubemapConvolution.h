#pragma once

// Whole-cubemap GPU operations: blending two cubemaps into a cube render
// texture (CubemapBlend), turning a rendered cube's mip chain into a glossy
// chain in which each smaller level is a blurred copy of the one above
// (ConvolveCubemapMips), and copying a rendered 2D picture into one face of
// a cube render texture (BlitToCubeFace, the camera's cube render hook).
//
// The blend and the convolution draw every face of every level they touch
// as one full-target quad whose texture coordinates are the face's corner
// directions (CubeFaceCorners), with the built-in shaders "Hidden/CubeBlend"
// (_TexA, _TexB, _value, _Level), "Hidden/CubeCopy" (_MainTex, _Level) and
// "Hidden/CubeBlur" (_MainTex, _Texel, _Scale, _Radius, _Level). Their
// materials are made on first use (hide flags 61) and kept.
//
// The convolution's order of draws is PlanCubemapConvolution, a pure
// function: levels i = 1, 2, ... while (N >> i) >= 1 are blurred from the
// level above wherever it was written (level 0 in A, odd levels into B, even
// levels into A). A call that reaches the 1 x 1 level with finalize set then
// copies level 0, the levels below the first and the even levels into B (B
// holds the whole blurred chain), sets B trilinear and resamples A's levels
// 1 on from B at a growing level of detail; without finalize the odd levels
// written are copied back into A. The result is done only when face 5 was
// in the mask and the chain is complete; A turns trilinear then.
//
// Main thread only (reflection-probe updates).

#include <cstdint>
#include <vector>

class Cubemap;
class RenderTexture;
class Texture;

// The corner directions of face f (+x, -x, +y, -y, +z, -z), corners 0..3.
extern const float kCubeFaceCorners[6][4][3];

enum CubeConvolutionResult : int32_t
{
    kCubeConvolutionFailed = -1,
    kCubeConvolutionNotFinished = 0,
    kCubeConvolutionDone = 1,
};

// One face drawn by the convolution.
struct CubeFaceDraw
{
    enum Kind : int32_t
    {
        kBlur = 0,
        kCopy = 1,
    };
    int32_t kind;
    // 0: texture A, 1: texture B.
    int32_t source;
    int32_t target;
    int32_t mip;
    int32_t face;
    // _Level: the source level the shader samples (a level of detail for
    // the resample).
    float level;
    // _Texel (blur only): 1 / the target level's width.
    float texel;
};

struct CubeConvolutionPlan
{
    std::vector<CubeFaceDraw> draws;
    // B turns trilinear before draws[resampleStart] (-1: it does not).
    int32_t resampleStart = -1;
    CubeConvolutionResult result = kCubeConvolutionNotFinished;
};

// lastLevel: 0xFFFFFFFF for no limit.
CubeConvolutionPlan PlanCubemapConvolution(int32_t size, uint32_t faceMask, uint32_t firstLevel, uint32_t lastLevel,
                                           bool finalize);
// The level of detail A's level i is resampled at, for a chain of size N:
// r = (i / 6)^1.9, x = r * 2N, e the largest exponent from 8 down with
// 2^e <= x, lod = (e - 1) + (x - 2^e) / 2^e; 7 for the 1 x 1 level. When
// x < 1 no exponent fits and the lod is 0.
float CubeResampleLevelOfDetail(int32_t size, int32_t level);

// Blends A and B (cubemaps or cube render textures) into every level and
// face of the destination with _value = t clamped to 0..1. False when the
// blend shader is missing or a texture is null.
bool CubemapBlend(Texture* a, Texture* b, RenderTexture* destination, float t);
// Carries out the plan on A and B (cube render textures of the same size).
// Failed when A or B is missing or the copy or blur shader cannot be found
// (nothing is drawn).
CubeConvolutionResult ConvolveCubemapMips(RenderTexture* a, RenderTexture* b, uint32_t faceMask, uint32_t firstLevel,
                                          uint32_t lastLevel, bool finalize);

// The same plan on the mip chains of two flat render textures of one size
// (a card probe's): each draw is one full-target quad of the level with the
// target's own texture coordinates, through "Hidden/CardBlur" (a 5 x 5 grid
// in the texture's plane, _Radius texels of the target level wide) and
// "Hidden/CardCopy"; done when the chain is complete. Failed when A or B is
// missing or a shader cannot be found (nothing is drawn).
CubeConvolutionResult ConvolveCardMips(RenderTexture* a, RenderTexture* b, uint32_t firstLevel, uint32_t lastLevel,
                                       bool finalize);

// Copies a rendered 2D texture into one face (level 0) of a cube render
// texture through the blit-copy material.
void BlitToCubeFace(RenderTexture* source, RenderTexture* cube, int32_t face);

// Forgets the three materials (class clean-up).
void ForgetCubemapMaterials();
