#pragma once

// Publishing lights to the shaders before the forward render loop draws an
// object with a pass: the graphics device's built-in light values, the light
// keywords of the pass's keyword set and the light texture "_LightTexture0"
// of the pass's property sheet, for the three kinds of lit pass:
// - the base pass: the main directional light and up to four vertex lights
//   of the object's PerObjectLights block (SetupBasePassLights);
// - an additive pass: one per-pixel light (SetupPixelLight), drawn inside a
//   scissor rectangle around the light (SetLightScissorRect, then
//   RestoreScissorRect);
// - vertex-lit passes: up to eight lights in view space
//   (SetupVertexLitLights; SetupVertexLights with no records clears them).
//
// Keywords: "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT",
// "POINT_COOKIE" (the first five built-in keywords) and "VERTEXLIGHT_ON".
// A light's shader values come from its SharedLightData's shader constants
// (SharedLightData::ComputeShaderConstants). The device written is the
// global one (GetGfxDevice) unless one is passed. Main thread (where the
// render loop prepares its passes).

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class GfxDevice;
class SharedLightData;
struct ActiveLight;
struct PerObjectLights;
struct Rectf;
struct RectInt;
struct ShaderKeywordMask;
struct ShaderPassContext;
struct TextureBindingInfo;

// One light of a vertex-lit pass: 16 floats (the type as its integer bits).
struct VertexLightRecord
{
    Vector4f position;       // (world position, 1), or (forward, 0) for directional lights
    Vector4f spotDirection;  // (forward, 0) for spot lights
    Vector4f colour;         // alpha 1
    float range;
    float attenuation;
    float spotAngle;         // degrees; -1 for point and directional lights
    int32_t type;
};
static_assert(sizeof(VertexLightRecord) == 64, "sixteen words");

// Clears the five light-type keywords, then sets "SPOT" for a spot light,
// "DIRECTIONAL" or "DIRECTIONAL_COOKIE" for a directional light, "POINT" or
// "POINT_COOKIE" for a point light (by the light's has-cookie); none for
// others.
void SetLightKeywords(const SharedLightData& light, ShaderKeywordMask& keywords);

// The shadow keywords of a pass for a light type (0 spot, 1 directional, 2
// point) and shadow type (0 none, 1 hard, 2 soft): "SHADOWS_SOFT" exactly
// for soft shadows with the soft flag; "SHADOWS_SPLIT_SPHERES" exactly for a
// shadowed directional light with shadow projection 1 (stable fit); then
// "SHADOWS_SCREEN" with the screen-space flag, else "SHADOWS_CUBE" for a
// point light, else "SHADOWS_DEPTH" (the other two of those three off).
// ClearPassLightFlags turns all six shadow keywords off.
void SetPassLightFlags(ShaderPassContext& passContext, int32_t lightType, int32_t shadowType,
                       int32_t shadowProjection, bool screenSpace, bool soft);
void ClearPassLightFlags(ShaderPassContext& passContext);

// "_LightColor0" = the light's shader colour x factor; "_LightTexture0" on
// the pass's sheet: the cookie when the light has one, else the attenuation
// texture for a point light, the default spot cookie for a spot light, and
// nothing new for a directional light (or other types).
void SetLightColorAndTexture(const SharedLightData& light, ShaderPassContext& passContext,
                             const TextureBindingInfo& cookieTexture, const TextureBindingInfo& spotCookie,
                             const TextureBindingInfo& attenuationTexture, float factor);

// "quarn_WorldToLight" of a light: Scale(1 / range) x world-to-local for a
// point light; the spot projection (w = 2 tan(half angle) z) of that for a
// spot light; Translate(0.5, 0.5, 0) x Scale(1 / cookie size, 1 / cookie
// size, 0) x world-to-local for a directional light with a cookie. False
// (nothing written) for a directional light without a cookie and for others.
bool ComputeWorldToLightMatrix(const SharedLightData& light, Matrix4x4f& out);

// One per-pixel light of an additive pass: its position ((-forward, 0) for a
// directional light), world-to-light matrix, keywords, colour x fade and
// texture.
void SetupPixelLight(const SharedLightData& light, ShaderPassContext& passContext,
                     const TextureBindingInfo& cookieTexture, const TextureBindingInfo& spotCookie,
                     const TextureBindingInfo& attenuationTexture, float fade);

// The base pass of an object: its vertex lights ("quarn_4LightPos[XYZ]0",
// "quarn_4LightAtten0", "quarn_LightColor0" to "3" and "VERTEXLIGHT_ON",
// cleared without vertex lights) and its main light (zero position and
// colour without one). Vertex light 0 carries the complement of the last
// per-pixel light's fade when it is that light, the last vertex light its
// own fade.
void SetupBasePassLights(const PerObjectLights& block, ShaderPassContext& passContext,
                         const TextureBindingInfo& spotCookie, const TextureBindingInfo& attenuationTexture);

// A vertex-lit pass: the first min(count, 8) lights, each with its colour x
// its active-light fade.
void SetupVertexLitLights(int count, const ActiveLight* const* lights, ShaderPassContext& passContext);
// The eight view-space lights "quarn_LightColor0"..7, "quarn_LightPosition0"..7,
// "quarn_SpotDirection0"..7, "quarn_LightAtten0"..7 (by "quarn_MatrixV"),
// "quarn_VertexLightParams" = (count, 0, 1, 0) and the keywords ("SPOT" when
// a record is a spot light, else "POINT" when one is not directional).
// Unused slots get colour 0 and position (0, 0, 1, 0). Count 0 clears.
void SetupVertexLights(int count, const VertexLightRecord* records, ShaderPassContext& passContext);

// The scissor box around a per-pixel light: its screen rectangle (the
// second when it has one per eye and the device renders the second eye, as
// its built-in "quarn_StereoEyeIndex" says) scaled to the viewport, offset
// by the viewport's corner unless noOffset, rounded to pixels.
void SetLightScissorRect(const Vector4f screenRect[2], bool hasPerEyeRects, const Rectf& viewport, bool noOffset,
                         GfxDevice& device);
// Back to the saved scissor box when the scissor was on, else off.
void RestoreScissorRect(bool wasOn, const RectInt& saved, GfxDevice& device);
