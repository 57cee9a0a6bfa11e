#pragma once

// SharedLightData: every setting of one Light and the values derived from
// them, in a reference-counted record that culling jobs, shadow jobs and the
// render thread hold while the main thread goes on changing the light. The
// light owns one reference and never writes to a record that anyone else
// still holds (it copies the record first, Light::UnshareLightData), so
// readers need no lock.
//
// Light types: 0 spot, 1 directional, 2 point, 3 area. Construction values
// and the defaults of Reset differ: a constructed record is only a shell that
// Reset or a stored light fills.
//
// The main thread runs CheckConsistency, Precalc, UpdateTransform and
// ReleaseCommandBuffers; any thread holding a reference reads.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class RenderingCommandBuffer;
class Transform;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

// Bake modes of m_Lightmapping (exactly one bit).
enum LightmappingMode : int32_t
{
    kLightmappingRealtime = 1,
    kLightmappingBaked = 2,
    kLightmappingMixedDefault = 4,
};

enum LightRenderMode : int32_t
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

// Four light events a command buffer can be attached to.
enum { kLightEventCount = 4 };

struct ShadowSettings
{
    int32_t m_Type;              // 0 none
    int32_t m_Resolution;        // -1: the quality level's
    int32_t m_CustomResolution;  // -1: none
    float m_Strength;
    float m_Bias;
    float m_NormalBias;
    float m_NearPlane;

    ShadowSettings() { Reset(); }
    void Reset()
    {
        m_Type = 0;
        m_Resolution = -1;
        m_CustomResolution = -1;
        m_Strength = 1.0f;
        m_Bias = 0.05f;
        m_NormalBias = 0.4f;
        m_NearPlane = 0.2f;
    }

    static const char* GetTypeString() { return "ShadowSettings"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_CustomResolution, "m_CustomResolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
        transfer.Transfer(m_NearPlane, "m_NearPlane");
    }
};

// The per-light values the shader setup publishes.
struct LightShaderConstants
{
    Vector4f position;       // (position, 1) or, directional, (forward, 0)
    Vector4f spotDirection;  // (forward, 0) for spot lights, else (1, 0, 0, 0)
    Vector4f color;          // intensity x colour, rgb linear in linear colour space
    float range;             // area range for area lights
    float attenuation;       // 25 / range^2; 0 for directional
    float spotAngle;         // degrees; -1 for point and directional
    int32_t type;
};

class SharedLightData : public ThreadSharedObject
{
public:
    // Construction values (count 1, baked index -1, no cookie, default
    // shadows, identity matrices); 'label' is the label the record was
    // allocated under, which its last release frees it with.
    explicit SharedLightData(MemoryLabel label);
    // A copy of every member (command buffers through the light services:
    // each record holds its own copies), count 1, allocated under 'label'.
    SharedLightData(const SharedLightData& other, MemoryLabel label);
    ~SharedLightData() override;

    // A new record under memory label 14 ("VertexData"), 16-byte aligned.
    static SharedLightData* Create();
    // A copy under 'label'.
    static SharedLightData* Clone(const SharedLightData& other, MemoryLabel label);
    // Drops one reference; the last one frees the record under its label.
    void Release() { ThreadSharedObject::Release(m_Label); }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

    // The defaults of a new light; m_BakedIndex and m_Cookie are kept. The
    // derived values come out consistent with the defaults.
    void Reset();
    // Drops a cookie of the wrong kind and clamps the settings (main thread).
    void CheckConsistency();
    // Recomputes has-cookie, the linear colour, the spot values, the shader
    // constants and the area range (main thread).
    void Precalc();
    // Both matrices from the transform, without scale.
    void UpdateTransform(const Transform& transform);
    // Fills m_ShaderConstants from the current values.
    void ComputeShaderConstants();
    // Releases every attached command buffer and empties the lists.
    void ReleaseCommandBuffers();

    // Light position (fourth column of the world matrix) and forward axis
    // (third column).
    Vector3f GetPosition() const { return m_WorldMatrix.GetPosition(); }
    Vector3f GetForward() const { return m_WorldMatrix.GetAxisZ(); }
    // The range the light reaches: the area range for area lights.
    float GetEffectiveRange() const { return m_Type == kLightArea ? m_AreaLightRange : m_Range; }
    // m_Intensity x (0.3 r + 0.59 g + 0.11 b).
    float GetImportance() const { return m_Intensity * (0.3f * m_Color.r + 0.59f * m_Color.g + 0.11f * m_Color.b); }

    int32_t m_InstanceID;
    ColorRGBAf m_Color;
    uint32_t m_CullingMask;
    int32_t m_Type;
    float m_Intensity;
    float m_Range;
    Vector2f m_AreaSize;
    float m_SpotAngle;
    float m_CookieSize;
    float m_CotanHalfSpotAngle;
    float m_InvCosHalfSpotAngle;
    int32_t m_RenderMode;
    int32_t m_Lightmapping;
    uint8_t m_HasCookie;
    uint8_t m_DrawHalo;
    int32_t m_BakedIndex;
    InstanceID m_Cookie;
    ShadowSettings m_Shadows;
    LightShaderConstants m_ShaderConstants;
    Vector4f m_LinearColor;
    float m_AreaLightRange;
    dynamic_array<RenderingCommandBuffer*> m_CommandBuffers[kLightEventCount];
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_WorldToLocalMatrix;

private:
    MemoryLabel m_Label;
};

// max(x, y) x 0.5 x sqrt(intensity / 0.005 - 1), with the radicand clamped
// at 0 (below intensity 0.005 the range is 0 rather than undefined).
float ComputeAreaLightRange(const Vector2f& areaSize, float intensity);
