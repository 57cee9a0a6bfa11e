// The per-camera shadow map cache: during one camera render (both eyes of a
// stereo render) the light passes look a light up before rendering its shadow
// map and reuse the cached texture, matrices and cascade data when they find
// it. Keys are the lights' instance IDs (as held in their shared light
// data), unique and ordered ascending. The cache is emptied when the camera
// render ends; its textures go back to the temporary render-texture pool.
//
// Main thread only, within one camera render.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class RenderTexture;

// The cascade data block exactly as the shadow pass produces it.
struct ShadowCascadeData
{
    Vector4f splitDistances;
    int32_t cascadeCount;
    Vector4f splitSpheres[4];
    float shadowFade;
};

struct CachedShadowMap
{
    // Taken from the temporary render-texture pool; may be null.
    RenderTexture* texture = nullptr;
    // One world-to-shadow matrix per cascade.
    Matrix4x4f worldToShadow[4];
    ShadowCascadeData cascades{};
    // The texture is a screen-space mask of the light's shadows.
    bool screenSpace = false;
};

class ShadowMapCache;

// With the camera's construction and destruction; destruction frees every
// entry (without returning textures: clear first).
ShadowMapCache* CreateShadowMapCache();
void DestroyShadowMapCache(ShadowMapCache* cache);

// The cached record of the light, or null.
CachedShadowMap* FindCachedShadowMap(ShadowMapCache& cache, int32_t lightKey);
// Adds a copy of the record under the key; a key already present keeps its
// entry and the copy is dropped.
void AddCachedShadowMap(ShadowMapCache& cache, const CachedShadowMap& record, int32_t lightKey);
// Gives each entry's texture, when it has one, back to the temporary
// render-texture pool, then removes every entry.
void ClearShadowMapCache(ShadowMapCache& cache);
size_t GetShadowMapCacheCount(const ShadowMapCache& cache);
