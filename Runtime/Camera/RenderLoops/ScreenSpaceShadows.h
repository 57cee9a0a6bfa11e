#pragma once

// The screen-space shadow mask of a directional light: once its cascaded
// shadow map is rendered (ShadowMaps.h), one full-screen pass of the
// graphics settings' screen-space shadow shader reads the camera's depth
// texture, picks the cascade, samples the map and writes the shadow term per
// pixel into a screen-size temporary named "Screenspace ShadowMap" (cleared
// to (1, 0, 1, 0) first). The lighting passes then sample that texture
// with SHADOWS_SCREEN instead of the cascades.
//
// The shader's pass 0 draws the mask. Its vertices: texture coordinate set
// 0 = (u, v, 0) over the unit square, normal = the camera-space ray from the
// camera to the far plane at that corner (z positive, towards the view),
// position (u, v, 0.1) under an orthographic unit-square projection.
// Soft shadows take the first subshader tagged "ShadowmapFilter"="PCF_5x5"
// when the build, quality level and device allow them (subshader 0
// otherwise, and always for hard shadows).
//
// Without a usable shader (none in the graphics settings' slot, or one
// without passes) RenderScreenSpaceShadows warns once "Screenspace cascaded
// shadow map support is disabled in graphics settings", returns the map to
// the temporary pool and returns null: the light has no shadows then.
//
// The light's command-buffer events 2 and 3 run before and after the mask.
// Main thread.

#include <cstdint>

class Camera;
class RenderTexture;
class Shader;
class SharedLightData;
struct ShaderPassContext;
struct ShadowMapSettings;

extern const char* const kScreenSpaceShadowDisabledWarning;

// The soft filter applies: soft shadows built and on in the quality level
// (shadows > 1, shadow distance > 0), the device does not refuse them, the
// shader level is at least 30 and the light's shadows are soft (type 2).
bool UsesSoftShadowFilter(const ShadowMapSettings& settings, int32_t shadowType);
// The subshader the mask is drawn with: the first tagged
// "ShadowmapFilter"="PCF_5x5" when soft, else (and without one) 0.
int32_t ChooseScreenSpaceShadowSubShader(const Shader& shader, bool soft);

// The mask of the camera's current view (from the temporary pool; the
// caller gives it back) or null; the shadow map goes back to the pool either
// way unless the camera renders in stereo. Leaves SHADOWS_SCREEN (and
// SHADOWS_SOFT for soft shadows, SHADOWS_SPLIT_SPHERES for a stable fit) set
// for the lighting passes.
RenderTexture* RenderScreenSpaceShadows(Camera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                        int32_t shadowType, int32_t shadowProjection, ShaderPassContext& passContext,
                                        const ShadowMapSettings& settings);

// Deletes the material made from the graphics settings' shader (shut-down
// and tests).
void ReleaseScreenSpaceShadowMaterial();
