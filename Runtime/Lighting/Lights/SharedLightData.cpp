/*
 * Holds a light's settings together with the values derived from them for culling and shading.
 * CheckConsistency brings the settings into their legal ranges, UpdateTransform takes the matrices
 * from the transform, and Precalc then computes the colour, spot and area values and finally the
 * shader constants. Neither of the first two refreshes the derived values, so Precalc has to run
 * after them. A record owns its command buffers: cloning copies each one through the light
 * services, and destruction releases them there.
 */
#include "Runtime/Lighting/Lights/SharedLightData.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/Lights/LightServices.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Textures/Texture.h"

namespace
{
const char* const kSpotCookieNotSquareMessage = "Spotlight cookies must be square (width and height must be equal)";
const char* const kUnsupportedLightTypeMessage = "Unsupported light type";

// Derived values of the default 30-degree spot angle and 1 x 1 area light of
// intensity 1, as Precalc computes them.
const float kDefaultCotanHalfSpotAngle = 3.7320509f;
// The half angle is 15 degrees, whose cotangent is 3.7320509 and whose inverse cosine is
// 1.0352762. The constructor and Reset store these constants without running Precalc, so a changed
// default angle needs new values here.
const float kDefaultInvCosHalfSpotAngle = 1.0352762f;
// Half the side of 1 times the square root of 1 / 0.005 - 1 = 199, which is 0.5 * 14.1067.
const float kDefaultAreaLightRange = 7.0533681f;

// Values held until the first ComputeShaderConstants. They do not describe the default light: the
// type here is directional with range 0, while the record itself starts as a point light with
// range 10.
void ConstructionShaderConstants(LightShaderConstants& constants)
{
    constants.position = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    constants.spotDirection = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    constants.color = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    constants.range = 0.0f;
    constants.attenuation = 0.0f;
    constants.spotAngle = 0.0f;
    constants.type = kLightDirectional;
}

// Null both for no cookie and for an ID that yields no texture; callers treat the two alike.
Texture* ResolveCookie(InstanceID cookie)
{
    if (cookie == kInstanceIDNone)
        return nullptr;
    return PPtr<Texture>::FromInstanceID(cookie).Dereference();
}
}  // namespace

float ComputeAreaLightRange(const Vector2f& areaSize, float intensity)
{
    // Intensity 0 is legal; below 0.005 the radicand would be negative.
    const float radicand = std::max(intensity / 0.005f - 1.0f, 0.0f);
    // Only the longer side counts. A 2 x 1 light of intensity 1 gets 2 * 0.5 * 14.107 = 14.107,
    // and at intensity 0 the clamped radicand makes the range 0, where the square root of -1 would
    // give NaN.
    return std::max(areaSize.x, areaSize.y) * 0.5f * std::sqrt(radicand);
}

SharedLightData::SharedLightData(MemoryLabel label)
    : m_InstanceID(0),
      m_Color(1.0f, 1.0f, 1.0f, 1.0f),
      m_CullingMask(0xFFFFFFFFu),
      m_Type(kLightPoint),
      m_Intensity(1.0f),
      m_Range(10.0f),
      m_AreaSize(1.0f, 1.0f),
      m_SpotAngle(30.0f),
      m_CookieSize(10.0f),
      m_CotanHalfSpotAngle(kDefaultCotanHalfSpotAngle),
      m_InvCosHalfSpotAngle(kDefaultInvCosHalfSpotAngle),
      m_RenderMode(kLightRenderModeAuto),
      m_Lightmapping(kLightmappingMixedDefault),
      m_HasCookie(0),
      m_DrawHalo(0),
      m_BakedIndex(-1),
      m_Cookie(kInstanceIDNone),
      m_LinearColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_AreaLightRange(kDefaultAreaLightRange),
      m_CommandBuffers{dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray),
                       dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray),
                       dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray),
                       dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray)},
      m_Label(label)
{
    ConstructionShaderConstants(m_ShaderConstants);
    m_WorldMatrix.SetIdentity();
    m_WorldToLocalMatrix.SetIdentity();
}

// Copies settings, derived values and matrices member by member, so a new member needs its own
// line here. The base is default-constructed instead of copied, the label is that of the clone's
// own memory, and the command buffer lists start empty to be filled below.
SharedLightData::SharedLightData(const SharedLightData& other, MemoryLabel label)
    : ThreadSharedObject(),
      m_InstanceID(other.m_InstanceID),
      m_Color(other.m_Color),
      m_CullingMask(other.m_CullingMask),
      m_Type(other.m_Type),
      m_Intensity(other.m_Intensity),
      m_Range(other.m_Range),
      m_AreaSize(other.m_AreaSize),
      m_SpotAngle(other.m_SpotAngle),
      m_CookieSize(other.m_CookieSize),
      m_CotanHalfSpotAngle(other.m_CotanHalfSpotAngle),
      m_InvCosHalfSpotAngle(other.m_InvCosHalfSpotAngle),
      m_RenderMode(other.m_RenderMode),
      m_Lightmapping(other.m_Lightmapping),
      m_HasCookie(other.m_HasCookie),
      m_DrawHalo(other.m_DrawHalo),
      m_BakedIndex(other.m_BakedIndex),
      m_Cookie(other.m_Cookie),
      m_Shadows(other.m_Shadows),
      m_ShaderConstants(other.m_ShaderConstants),
      m_LinearColor(other.m_LinearColor),
      m_AreaLightRange(other.m_AreaLightRange),
      m_CommandBuffers{dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray),
                       dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray),
                       dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray),
                       dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray)},
      m_WorldMatrix(other.m_WorldMatrix),
      m_WorldToLocalMatrix(other.m_WorldToLocalMatrix),
      m_Label(label)
{
    // Each record owns its own copy of every command buffer.
    LightServices* services = GetLightServices();
    for (int event = 0; event < kLightEventCount; ++event)
    {
        // Buffers can only be copied through the services; without them the clone has none.
        if (services == nullptr)
            continue;
        m_CommandBuffers[event].reserve(other.m_CommandBuffers[event].size());
        for (RenderingCommandBuffer* buffer : other.m_CommandBuffers[event])
        {
            // A buffer whose copy comes back null is left out, so the clone's list may be shorter
            // than the source's but holds no null entries.
            if (RenderingCommandBuffer* copy = services->CopyCommandBuffer(*buffer))
                m_CommandBuffers[event].push_back(copy);
        }
    }
}

SharedLightData::~SharedLightData()
{
    ReleaseCommandBuffers();
}

SharedLightData* SharedLightData::Create()
{
    // The label goes both to the allocation and to the constructor, so m_Label names the memory
    // the record lives in.
    return QUARN_NEW_ALIGNED(SharedLightData, kMemVertexData, 16)(kMemVertexData);
}

SharedLightData* SharedLightData::Clone(const SharedLightData& other, MemoryLabel label)
{
    return QUARN_NEW_ALIGNED(SharedLightData, label, 16)(other, label);
}

// Restores the default settings with their matching derived values, but keeps the instance ID,
// cookie, baked index, matrices, shader constants and command buffers. As the cookie is kept,
// m_HasCookie stays 0 only until Precalc looks the cookie up again.
void SharedLightData::Reset()
{
    m_Shadows.Reset();
    m_RenderMode = kLightRenderModeAuto;
    m_Type = kLightPoint;
    m_Intensity = 1.0f;
    m_AreaSize = Vector2f(1.0f, 1.0f);
    m_SpotAngle = 30.0f;
    m_Range = 10.0f;
    m_CookieSize = 10.0f;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_CotanHalfSpotAngle = kDefaultCotanHalfSpotAngle;
    m_InvCosHalfSpotAngle = kDefaultInvCosHalfSpotAngle;
    m_Lightmapping = kLightmappingMixedDefault;
    m_HasCookie = 0;
    m_DrawHalo = 0;
    m_CullingMask = 0xFFFFFFFFu;
    m_LinearColor = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
    m_AreaLightRange = kDefaultAreaLightRange;
}

// Changes settings only; the values derived from them stay as they were until Precalc runs.
void SharedLightData::CheckConsistency()
{
    // A cookie ID that does not resolve to a texture is left in place.
    if (Texture* cookie = ResolveCookie(m_Cookie))
    {
        const bool isCube = ClassRegistry::IsDerivedFrom(cookie->GetClassID(), CLASS_Cubemap);
        // Point lights need a cube map and the other types must not have one. A 2D texture on a
        // point light and a cube map on a spot light are both dropped, without a message.
        if ((m_Type == kLightPoint) != isCube)
        {
            m_Cookie = kInstanceIDNone;
        }
        else if (m_Type == kLightSpot && cookie->GetWidth() != cookie->GetHeight())
        {
            LogFormat(kLogModeError, m_InstanceID, "%s", kSpotCookieNotSquareMessage);
            m_Cookie = kInstanceIDNone;
        }
    }

    // Relies on spot and area being the lowest and highest type values.
    m_Type = std::clamp(m_Type, static_cast<int32_t>(kLightSpot), static_cast<int32_t>(kLightArea));
    if (m_Lightmapping != kLightmappingRealtime && m_Lightmapping != kLightmappingBaked &&
        m_Lightmapping != kLightmappingMixedDefault)
        m_Lightmapping = kLightmappingMixedDefault;
    m_Range = std::max(m_Range, 0.0f);
    m_AreaSize.x = std::max(m_AreaSize.x, 0.0f);
    m_AreaSize.y = std::max(m_AreaSize.y, 0.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    // The upper bound first.
    m_SpotAngle = std::max(std::min(m_SpotAngle, 179.0f), 1.0f);
    m_Shadows.m_Bias = std::max(std::min(m_Shadows.m_Bias, 10.0f), 0.0f);
    m_Shadows.m_NormalBias = std::max(std::min(m_Shadows.m_NormalBias, 3.0f), 0.0f);
    // Uses the range clamped above, so the minimum cannot be negative. A range of 2 allows a near
    // plane of 0.02, and from a range of 10 upwards the minimum stays at 0.1.
    const float nearMinimum = std::min(0.1f, 0.01f * m_Range);
    m_Shadows.m_NearPlane = std::max(std::min(m_Shadows.m_NearPlane, 10.0f), nearMinimum);
    m_Shadows.m_Strength = std::max(std::min(m_Shadows.m_Strength, 1.0f), 0.0f);
}

void SharedLightData::Precalc()
{
    m_HasCookie = ResolveCookie(m_Cookie) != nullptr ? 1 : 0;
    const float intensity = m_Intensity;
    // Intensity is applied before the conversion, and alpha is not converted. This colour is
    // linear whatever the active colour space, unlike the one in the shader constants.
    m_LinearColor = Vector4f(GammaToLinearSpace(intensity * m_Color.r), GammaToLinearSpace(intensity * m_Color.g),
                             GammaToLinearSpace(intensity * m_Color.b), intensity * m_Color.a);
    // Half the spot angle in radians: 30 degrees gives 15 / 360 * 2 pi = 0.2618.
    const float halfAngle = m_SpotAngle * 0.5f / 360.0f * kTwoPI;
    const float cosHalf = std::cos(halfAngle);
    m_CotanHalfSpotAngle = cosHalf / std::sin(halfAngle);
    m_InvCosHalfSpotAngle = 1.0f / cosHalf;
    // The area range before the shader constants, whose range is that of an
    // area light: computed after them it would lag one change behind.
    m_AreaLightRange = ComputeAreaLightRange(m_AreaSize, intensity);
    ComputeShaderConstants();
}

void SharedLightData::ComputeShaderConstants()
{
    LightShaderConstants& c = m_ShaderConstants;
    c.type = m_Type;
    const Vector3f position = GetPosition();
    const Vector3f forward = GetForward();
    switch (m_Type)
    {
        case kLightSpot:
            c.position = Vector4f(position.x, position.y, position.z, 1.0f);
            c.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            // A range of 10 gives 25 / 100 = 0.25.
            c.attenuation = 25.0f / (m_Range * m_Range);
            c.spotAngle = m_SpotAngle;
            break;
        case kLightDirectional:
            // A directional light has no position, so this slot carries its forward direction,
            // with w = 0 where spot and point lights have 1.
            c.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            c.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            c.attenuation = 0.0f;
            // Marks a light without a cone; spot lights store their angle in degrees here.
            c.spotAngle = -1.0f;
            break;
        case kLightPoint:
            c.position = Vector4f(position.x, position.y, position.z, 1.0f);
            c.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            c.attenuation = 25.0f / (m_Range * m_Range);
            c.spotAngle = -1.0f;
            break;
        // Position, direction, attenuation and spot angle keep their earlier values; an area light
        // only gets its type, colour and range.
        case kLightArea:
            break;
        default:
            LogFormat(kLogModeError, m_InstanceID, "%s", kUnsupportedLightTypeMessage);
            break;
    }
    const bool linear = GetActiveColorSpace() == 1;
    float r = m_Intensity * m_Color.r;
    float g = m_Intensity * m_Color.g;
    float b = m_Intensity * m_Color.b;
    // In any other colour space the product of intensity and colour is passed on unconverted.
    if (linear)
    {
        r = GammaToLinearSpace(r);
        g = GammaToLinearSpace(g);
        b = GammaToLinearSpace(b);
    }
    c.color = Vector4f(r, g, b, m_Intensity * m_Color.a);
    c.range = GetEffectiveRange();
}

// Takes the matrices without scale, so scaling the object does not stretch the light's space. The
// shader constants still hold the old position and direction until they are computed again.
void SharedLightData::UpdateTransform(const Transform& transform)
{
    m_WorldMatrix = transform.GetLocalToWorldMatrixNoScale();
    m_WorldToLocalMatrix = transform.GetWorldToLocalMatrixNoScale();
}

// Emptying the lists as well means that a second call finds nothing left to release.
void SharedLightData::ReleaseCommandBuffers()
{
    LightServices* services = GetLightServices();
    for (int event = 0; event < kLightEventCount; ++event)
    {
        if (services != nullptr)
        {
            for (RenderingCommandBuffer* buffer : m_CommandBuffers[event])
                services->ReleaseCommandBuffer(buffer);
        }
        m_CommandBuffers[event].clear_dealloc();
    }
}
