/*
 * Turns light data into the built-in values, keywords and light texture that a lit pass reads. The
 * base-pass and additive paths share the helpers for matrix, keywords, colour and texture, while
 * the vertex-lit path flattens active lights into records and then moves them to view space.
 * Results live in the global device's built-in values and in the pass, and stay there until
 * overwritten, so a slot skipped for one light still holds an earlier light's value. The base pass
 * and the vertex-lit path both write the first four quarn_LightColor slots, so whichever runs last
 * owns them.
 */
#include "Runtime/Lighting/Lights/LightShaderSetup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
FastPropertyName s_LightTexture0("_LightTexture0");

// The base pass packs one light into each component of its x, y, z and attenuation vectors, so
// four is the most a Vector4f can hold.
const int kBasePassVertexLights = 4;
// Sizes the record array on the stack and bounds the run of consecutive slots written per light.
const int kVertexLitLights = 8;

// These exclude one another. Code that enables one clears the whole group first.
const ShaderKeyword kLightTypeKeywords[] = {kKeywordSpot, kKeywordDirectional, kKeywordDirectionalCookie,
                                            kKeywordPoint, kKeywordPointCookie};

void ClearLightTypeKeywords(ShaderKeywordMask& keywords)
{
    for (ShaderKeyword keyword : kLightTypeKeywords)
        keywords.Disable(keyword);
}

// Relies on the enum numbering the slots of a family consecutively, so first + 3 is the fourth
// light's slot. The index is not checked, so callers keep it below the family's size.
BuiltinVectorParam Offset(BuiltinVectorParam first, int index)
{
    return static_cast<BuiltinVectorParam>(first + index);
}

// Binds to _LightTexture0 on the pass's sheet. The four texelSize entries are packed as texel
// width, texel height, width, height, and that order must be kept.
void SetTextureFromBinding(ShaderPassContext& passContext, const TextureBindingInfo& texture)
{
    TextureBindingDesc desc;
    desc.textureId = texture.textureID;
    desc.dimension = texture.dimension;
    desc.texelSize[0] = texture.texelSizeX;
    desc.texelSize[1] = texture.texelSizeY;
    desc.texelSize[2] = texture.width;
    desc.texelSize[3] = texture.height;
    desc.hdrDecode[0] = texture.hdrDecode.x;
    desc.hdrDecode[1] = texture.hdrDecode.y;
    desc.hdrDecode[2] = texture.hdrDecode.z;
    desc.hdrDecode[3] = texture.hdrDecode.w;
    passContext.properties.SetTextureBinding(s_LightTexture0, &desc);
}

Vector4f Scaled(const Vector4f& v, float factor)
{
    return Vector4f(v.x * factor, v.y * factor, v.z * factor, v.w * factor);
}

// The rotation part of a matrix applied to a vector.
Vector3f Rotate(const Matrix4x4f& m, const Vector4f& v)
{
    return m.MultiplyVector3(Vector3f(v.x, v.y, v.z));
}

// When no matrix is computed the device keeps the one from an earlier light, rather than receiving
// an unset local.
void WriteWorldToLight(const SharedLightData& light, BuiltinShaderParamValues& builtins)
{
    Matrix4x4f worldToLight;
    if (ComputeWorldToLightMatrix(light, worldToLight))
        builtins.SetMatrixParam(kShaderMatQuarnWorldToLight, worldToLight);
}
}  // namespace

void SetLightKeywords(const SharedLightData& light, ShaderKeywordMask& keywords)
{
    // The switch below can only enable, so a keyword left by the previous light, such as
    // POINT_COOKIE, has to go first or two light types would be on together.
    ClearLightTypeKeywords(keywords);
    switch (light.m_Type)
    {
        // One keyword serves both cookie states, because a spot light binds a texture either way:
        // its own cookie or the default spot cookie.
        case kLightSpot:
            keywords.Enable(kKeywordSpot);
            break;
        case kLightDirectional:
            keywords.Enable(light.m_HasCookie ? kKeywordDirectionalCookie : kKeywordDirectional);
            break;
        case kLightPoint:
            keywords.Enable(light.m_HasCookie ? kKeywordPointCookie : kKeywordPoint);
            break;
        default:
            break;
    }
}

void SetPassLightFlags(ShaderPassContext& passContext, int32_t lightType, int32_t shadowType,
                       int32_t shadowProjection, bool screenSpace, bool soft)
{
    ShaderKeywordMask& keywords = passContext.keywords;
    // Shadow type 2 is not enough alone: with the soft flag false the pass uses the hard variant.
    // Both branches write, so nothing carries over from an earlier light.
    if (shadowType == 2 && soft)
        keywords.Enable(kKeywordShadowsSoft);
    else
        keywords.Disable(kKeywordShadowsSoft);
    if (lightType == kLightDirectional && shadowType != 0 && shadowProjection == 1)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kKeywordShadowsSplitSpheres);
    // All three go off before one is chosen, so exactly one is on afterwards. That includes shadow
    // type 0: an unshadowed directional light without the screen-space flag ends with
    // SHADOWS_DEPTH.
    keywords.Disable(kKeywordShadowsDepth);
    keywords.Disable(kKeywordShadowsScreen);
    keywords.Disable(kKeywordShadowsCube);
    // The screen-space flag outranks the light type, so a point light with it gets SHADOWS_SCREEN
    // and not SHADOWS_CUBE.
    if (screenSpace)
        keywords.Enable(kKeywordShadowsScreen);
    else if (lightType == kLightPoint)
        keywords.Enable(kKeywordShadowsCube);
    else
        keywords.Enable(kKeywordShadowsDepth);
}

void ClearPassLightFlags(ShaderPassContext& passContext)
{
    // Includes the single-cascade keyword, which SetPassLightFlags neither sets nor clears.
    static const ShaderKeyword kShadowKeywords[] = {kKeywordShadowsDepth,        kKeywordShadowsScreen,
                                                    kKeywordShadowsCube,         kKeywordShadowsSoft,
                                                    kKeywordShadowsSplitSpheres, kKeywordShadowsSingleCascade};
    for (ShaderKeyword keyword : kShadowKeywords)
        passContext.keywords.Disable(keyword);
}

void SetLightColorAndTexture(const SharedLightData& light, ShaderPassContext& passContext,
                             const TextureBindingInfo& cookieTexture, const TextureBindingInfo& spotCookie,
                             const TextureBindingInfo& attenuationTexture, float factor)
{
    // The factor scales alpha as well: (0.5, 0.25, 1, 1) with factor 0.5 becomes (0.25, 0.125,
    // 0.5, 0.5). The vertex-lit path differs, as it fixes alpha at 1.
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(kShaderVecLightColor0,
                                                          Scaled(light.m_ShaderConstants.color, factor));
    switch (light.m_Type)
    {
        case kLightPoint:
            SetTextureFromBinding(passContext, light.m_HasCookie ? cookieTexture : attenuationTexture);
            break;
        case kLightDirectional:
            // Without a cookie the sheet is left alone, so a texture bound earlier under this name
            // stays.
            if (light.m_HasCookie)
                SetTextureFromBinding(passContext, cookieTexture);
            break;
        case kLightSpot:
            SetTextureFromBinding(passContext, light.m_HasCookie ? cookieTexture : spotCookie);
            break;
        default:
            break;
    }
}

// The output is written only when the result is true. Range, cotangent of the half angle and
// cookie size are divisors with no check here, so they must be non-zero.
bool ComputeWorldToLightMatrix(const SharedLightData& light, Matrix4x4f& out)
{
    const Matrix4x4f& worldToLocal = light.m_WorldToLocalMatrix;
    Matrix4x4f scale;
    switch (light.m_Type)
    {
        case kLightPoint:
        {
            // The scale is applied after world-to-local, so it measures from the light: with range
            // 5, a point 5 units away lands at distance 1.
            const float inverseRange = 1.0f / light.m_Range;
            scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
            out = scale * worldToLocal;
            return true;
        }
        case kLightSpot:
        {
            const float inverseRange = 1.0f / light.m_Range;
            scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
            Matrix4x4f projection;
            projection.SetIdentity();
            // This makes w = 2 tan(half angle) * z. For a 90 degree cone (cotangent 1) and range
            // 5, a point at local y = 2, z = 2 scales to 0.4 and 0.4, so w = 0.8 and y / w = 0.5,
            // the edge of the cookie.
            projection.Get(3, 2) = 2.0f / light.m_CotanHalfSpotAngle;
            // Clears the 1 that the identity put there; otherwise w would be offset by a constant
            // and the division would no longer follow the cone.
            projection.Get(3, 3) = 0.0f;
            out = projection * (scale * worldToLocal);
            return true;
        }
        case kLightDirectional:
        {
            if (!light.m_HasCookie)
                return false;
            const float inverseSize = 1.0f / light.m_CookieSize;
            // A z scale of 0 drops depth, so the cookie looks the same at every distance along the
            // light's axis.
            scale.SetScale(Vector3f(inverseSize, inverseSize, 0.0f));
            Matrix4x4f translate;
            // Applied after the scale, so the offset is in texture units and the light's axis
            // falls on the cookie's centre (0.5, 0.5).
            translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            out = translate * (scale * worldToLocal);
            return true;
        }
        default:
            return false;
    }
}

void SetupPixelLight(const SharedLightData& light, ShaderPassContext& passContext,
                     const TextureBindingInfo& cookieTexture, const TextureBindingInfo& spotCookie,
                     const TextureBindingInfo& attenuationTexture, float fade)
{
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    // The w component tells the two meanings apart: 0 marks a direction towards the light, 1 a
    // world position.
    if (light.m_Type == kLightDirectional)
        builtins.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(-light.GetForward(), 0.0f));
    else
        builtins.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(light.GetPosition(), 1.0f));
    WriteWorldToLight(light, builtins);
    SetLightKeywords(light, passContext.keywords);
    SetLightColorAndTexture(light, passContext, cookieTexture, spotCookie, attenuationTexture, fade);
}

void SetupBasePassLights(const PerObjectLights& block, ShaderPassContext& passContext,
                         const TextureBindingInfo& spotCookie, const TextureBindingInfo& attenuationTexture)
{
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    const int count = std::min(block.vertexLightCount, kBasePassVertexLights);
    if (count > 0)
    {
        // Both lists hold pointers to active lights, so comparing pointers tells whether a light
        // is in both. The pixelLightCount test comes before the index, which would be -1 with no
        // per-pixel lights.
        const ActiveLight* const* vertexLights = block.GetVertexLights();
        // Vertex light 0 is the per-pixel light fading out when it is the
        // last per-pixel light itself.
        const bool firstIsFaded = block.lastPixelLightFade != 1.0f && block.pixelLightCount > 0 &&
                                  vertexLights[0] == block.GetPixelLights()[block.pixelLightCount - 1];
        // Component i belongs to vertex light i. Unused components keep position 0 and attenuation
        // 1, and it is their zero colour that makes them dark.
        Vector4f x(0.0f, 0.0f, 0.0f, 0.0f);
        Vector4f y(0.0f, 0.0f, 0.0f, 0.0f);
        Vector4f z(0.0f, 0.0f, 0.0f, 0.0f);
        Vector4f attenuation(1.0f, 1.0f, 1.0f, 1.0f);
        // Runs over all four slots, not just count, so that colours left by an object with more
        // vertex lights are overwritten with zero.
        for (int i = 0; i < kBasePassVertexLights; ++i)
        {
            Vector4f colour(0.0f, 0.0f, 0.0f, 0.0f);
            if (i < count)
            {
                const SharedLightData& light = *vertexLights[i]->lightData;
                const Vector3f position = light.GetPosition();
                x[i] = position.x;
                y[i] = position.y;
                z[i] = position.z;
                const float range = light.GetEffectiveRange();
                // Range 10 gives 0.25 and range 4 gives 1.5625. The effective range must not be
                // zero.
                attenuation[i] = 25.0f / (range * range);
                float weight = 1.0f;
                // Completes a cross-fade: a per-pixel fade of 0.3 leaves 0.7 for the same light
                // here. With a single vertex light this branch wins, and lastVertexLightFade is
                // not applied.
                if (i == 0 && firstIsFaded)
                    weight = 1.0f - block.lastPixelLightFade;
                else if (i == count - 1)
                    weight = block.lastVertexLightFade;
                colour = Scaled(light.m_ShaderConstants.color, weight);
            }
            builtins.SetVectorParam(Offset(kShaderVecQuarnLightColor0, i), colour);
        }
        builtins.SetVectorParam(kShaderVecQuarn4LightPosX0, x);
        builtins.SetVectorParam(kShaderVecQuarn4LightPosY0, y);
        builtins.SetVectorParam(kShaderVecQuarn4LightPosZ0, z);
        builtins.SetVectorParam(kShaderVecQuarn4LightAtten0, attenuation);
        passContext.keywords.Enable(kKeywordVertexLightOn);
    }
    else
    {
        // Only the keyword changes here; the position, attenuation and colour slots keep their
        // earlier values.
        passContext.keywords.Disable(kKeywordVertexLightOn);
    }

    // Zero position and colour stop an earlier object's main light from carrying over. The
    // light-type keywords, matrix and texture stay as they were.
    if (block.mainLight == nullptr)
    {
        builtins.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        builtins.SetVectorParam(kShaderVecLightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    const ActiveLight& main = *block.mainLight;
    const SharedLightData& light = *main.lightData;
    // The main light is taken to be directional without a type check, so the block must not put
    // another type here.
    builtins.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(-light.GetForward(), 0.0f));
    WriteWorldToLight(light, builtins);
    SetLightKeywords(light, passContext.keywords);
    SetLightColorAndTexture(light, passContext, main.cookieTexture, spotCookie, attenuationTexture,
                            block.mainLightOcclusion);
}

void SetupVertexLitLights(int count, const ActiveLight* const* lights, ShaderPassContext& passContext)
{
    // Bounded on both sides: 12 lights become 8, so the array below is not overrun, and a negative
    // count becomes 0.
    const int n = std::max(std::min(count, kVertexLitLights), 0);
    VertexLightRecord records[kVertexLitLights];
    for (int i = 0; i < n; ++i)
    {
        const ActiveLight& active = *lights[i];
        const LightShaderConstants& constants = active.lightData->m_ShaderConstants;
        VertexLightRecord& record = records[i];
        record.position = constants.position;
        record.spotDirection = constants.spotDirection;
        const float fade = active.fade;
        // Fade scales the colour but not alpha, which stays 1.
        record.colour = Vector4f(fade * constants.color.x, fade * constants.color.y, fade * constants.color.z, 1.0f);
        record.range = constants.range;
        record.attenuation = constants.attenuation;
        record.spotAngle = constants.spotAngle;
        record.type = constants.type;
    }
    SetupVertexLights(n, records, passContext);
}

void SetupVertexLights(int count, const VertexLightRecord* records, ShaderPassContext& passContext)
{
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    // quarn_MatrixV must already hold the view for this pass, because lights are transformed now
    // and do not follow a later change of the matrix.
    const Matrix4x4f& view = builtins.GetMatrixParam(kShaderMatQuarnMatrixV);
    // Kept apart from the rotation so that it is added to positions but not to directions.
    const Vector3f translation = view.GetPosition();
    const int n = std::max(std::min(count, kVertexLitLights), 0);
    bool anySpot = false;
    bool anyNonDirectional = false;
    for (int i = 0; i < n; ++i)
    {
        const VertexLightRecord& record = records[i];
        builtins.SetVectorParam(Offset(kShaderVecQuarnLightColor0, i), record.colour);
        if (record.type == kLightDirectional)
        {
            // For a directional light the record's position holds its forward vector, so it is
            // only rotated, then negated to point towards the light.
            builtins.SetVectorParam(Offset(kShaderVecQuarnLightPosition0, i),
                                    Vector4f(-Rotate(view, record.position), 0.0f));
        }
        else
        {
            builtins.SetVectorParam(Offset(kShaderVecQuarnLightPosition0, i),
                                    Vector4f(Rotate(view, record.position) + translation, 1.0f));
            anyNonDirectional = true;
        }
        const float rangeSq = record.range * record.range;
        // The angle, not the type, selects the cone branch; records of point and directional
        // lights carry -1 and take the other one.
        if (record.spotAngle > 0.0f)
        {
            builtins.SetVectorParam(Offset(kShaderVecQuarnSpotDirection0, i),
                                    Vector4f(-Rotate(view, record.spotDirection), 0.0f));
            // For 60 degrees, cosHalf is cos 30 = 0.8660 and cosQuarter is cos 15 = 0.9659, so
            // spread is about 10.01. Then (cosine - cosHalf) * spread runs from 0 at the cone's
            // edge to 1 halfway in.
            const float angle = record.spotAngle / 360.0f * 2.0f * 3.1415927f;
            const float cosHalf = std::cos(angle * 0.5f);
            const float cosQuarter = std::cos(angle * 0.25f);
            const float difference = cosQuarter - cosHalf;
            // For a tiny angle both cosines round to 1, and the fallback avoids dividing by zero.
            const float spread = difference != 0.0f ? 1.0f / difference : 1.0f;
            builtins.SetVectorParam(Offset(kShaderVecQuarnLightAtten0, i),
                                    Vector4f(cosHalf, spread, record.attenuation, rangeSq));
        }
        else
        {
            builtins.SetVectorParam(Offset(kShaderVecQuarnSpotDirection0, i), Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
            // -1 is the lowest cosine there is, so no direction falls outside this cone.
            builtins.SetVectorParam(Offset(kShaderVecQuarnLightAtten0, i),
                                    Vector4f(-1.0f, 1.0f, record.attenuation, rangeSq));
        }
        if (record.type == kLightSpot)
            anySpot = true;
    }
    // Spot direction and attenuation of unused slots are left as they were. With count 0 this loop
    // does all the slot writing and records is not read, so it may be null.
    for (int i = n; i < kVertexLitLights; ++i)
    {
        builtins.SetVectorParam(Offset(kShaderVecQuarnLightColor0, i), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        builtins.SetVectorParam(Offset(kShaderVecQuarnLightPosition0, i), Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    }
    builtins.SetVectorParam(kShaderVecQuarnVertexLightParams, Vector4f(static_cast<float>(n), 0.0f, 1.0f, 0.0f));

    // One keyword covers all the lights of the pass, so a single spot light selects SPOT for the
    // others too. Directional lights alone leave the whole group off.
    ClearLightTypeKeywords(passContext.keywords);
    if (anySpot)
        passContext.keywords.Enable(kKeywordSpot);
    else if (anyNonDirectional)
        passContext.keywords.Enable(kKeywordPoint);
}

void SetLightScissorRect(const Vector4f screenRect[2], bool hasPerEyeRects, const Rectf& viewport, bool noOffset,
                         GfxDevice& device)
{
    const bool secondEye = device.GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnStereoEyeIndex).x == 1.0f;
    // The second rectangle is read only when there is one per eye; otherwise both eyes use the
    // first.
    const Vector4f& rect = hasPerEyeRects && secondEye ? screenRect[1] : screenRect[0];
    Rectf pixels;
    // The rectangle is in fractions of the viewport: x 0.1 of a width of 200 is 20 pixels, and a
    // viewport at x = 10 moves it to 30.
    pixels.x = rect.x * viewport.width;
    pixels.y = rect.y * viewport.height;
    pixels.width = rect.z * viewport.width;
    pixels.height = rect.w * viewport.height;
    if (!noOffset)
    {
        pixels.x += viewport.x;
        pixels.y += viewport.y;
    }
    // Rounding comes last, so a fractional viewport corner is counted in.
    device.SetScissorBox(RoundRectToRectInt(pixels));
}

void RestoreScissorRect(bool wasOn, const RectInt& saved, GfxDevice& device)
{
    // The saved box is ignored when the scissor was off.
    if (wasOn)
        device.SetScissorBox(saved);
    else
        device.TurnOffScissor();
}
