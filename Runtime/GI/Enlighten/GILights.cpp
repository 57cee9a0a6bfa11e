/*
 * Turns engine lights into the kit's light records and sends them as update commands.
 * UpdateGILight has MakeGILightRecord fill a record, then picks the command type from the record's
 * kind. The falloff table is filled apart from this and handed in by the caller; a null table
 * leaves the record's default falloff in place. Nothing is kept between calls.
 */
#include "Runtime/GI/Enlighten/GILights.h"

#include <cstring>

#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"

float GIGammaToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    // A value of 0.5 gives (0.555 / 1.055)^2.4, about 0.214.
    if (value < 1.0f)
        return static_cast<float>(PortablePow((static_cast<double>(value) + 0.055) / 1.055, 2.4));
    if (value == 1.0f)
        return 1.0f;
    // Intensity and bounce can push a channel above 1, so the curve has to go on there: 2 gives
    // about 4.595.
    return static_cast<float>(PortablePow(static_cast<double>(value), 2.2));
}

void FillLightFalloffTable(Enlighten::LightFalloffTable& table)
{
    // Entries 0 to 14 are written here; entry 15 keeps the value the caller's table came with.
    table.m_Values[0] = 0.0f;
    table.m_Values[1] = 0.0f;
    for (int i = 0; i < 13; ++i)
    {
        const float t = Enlighten::kFalloffSampleDistances[i];
        // LightAttenuation takes the squared distance.
        table.m_Values[2 + i] = LightAttenuation(t * t);
    }
}

bool MakeGILightRecord(const GILightRecord& record, const Light& light, const Enlighten::LightFalloffTable* falloff,
                       Enlighten::LightRecord& out)
{
    const SharedLightData& data = light.GetLightData();
    Enlighten::LightKind kind;
    switch (data.m_Type)
    {
        case kLightSpot:
            kind = Enlighten::kLightSpot;
            break;
        case kLightDirectional:
            kind = Enlighten::kLightDirectional;
            break;
        case kLightPoint:
            kind = Enlighten::kLightPoint;
            break;
        default:
            return false;
    }
    const float bounce = light.GetBounceIntensity();
    if (bounce == 0.0f)
        return false;
    // Resets a reused record, so fields the light's kind does not set below hold their defaults.
    out = Enlighten::LightRecord();
    std::memcpy(&out.m_Guid, record.hash.bytes, 16);
    out.m_Kind = kind;
    const ColorRGBAf& color = data.m_Color;
    const float intensity = data.m_Intensity;
    // The whole product is converted, not the colour alone: red 1 at intensity 2 and bounce 1
    // gives 2^2.2, about 4.59, not 2.
    out.m_Colour[0] = GIGammaToLinear(intensity * color.r * bounce);
    out.m_Colour[1] = GIGammaToLinear(intensity * color.g * bounce);
    out.m_Colour[2] = GIGammaToLinear(intensity * color.b * bounce);
    out.m_Colour[3] = intensity * color.a * bounce;
    if (kind != Enlighten::kLightDirectional)
    {
        const Vector3f position = data.GetPosition();
        out.m_Position[0] = position.x;
        out.m_Position[1] = position.y;
        out.m_Position[2] = position.z;
        out.m_Position[3] = 1.0f;
        out.m_Range = data.m_Range;
        if (falloff != nullptr)
            out.m_Falloff = *falloff;
    }
    if (kind != Enlighten::kLightPoint)
    {
        const Vector3f forward = data.GetForward();
        out.m_Direction[0] = forward.x;
        out.m_Direction[1] = forward.y;
        out.m_Direction[2] = forward.z;
        out.m_Direction[3] = 0.0f;
    }
    if (kind == Enlighten::kLightSpot)
    {
        const double outer = static_cast<double>(data.m_SpotAngle) * 3.14159265358979323846 / 180.0;
        out.m_OuterAngle = static_cast<float>(outer);
        // The factor scales the tangent of the half angle, not the angle: 90 degrees has a
        // half-angle tangent of 1, so the inner angle is 2 atan(0.71875), about 71.4 degrees.
        out.m_InnerAngle = static_cast<float>(2.0 * PortableAtan(0.71875 * PortableTan(outer * 0.5)));
    }
    return true;
}

bool UpdateGILight(const GILightRecord& record, const Light& light, Enlighten::BaseUpdateManager* manager,
                   const Enlighten::LightFalloffTable* falloff)
{
    if (manager == nullptr)
        return false;
    Enlighten::LightRecord kitLight;
    if (!MakeGILightRecord(record, light, falloff, kitLight))
        return false;
    switch (kitLight.m_Kind)
    {
        case Enlighten::kLightSpot:
            manager->EnqueueLightCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight>{kitLight});
            break;
        case Enlighten::kLightPoint:
            manager->EnqueueLightCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>{kitLight});
            break;
        // Only directional is left, since MakeGILightRecord yields no fourth kind.
        default:
            manager->EnqueueLightCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>{kitLight});
            break;
    }
    return true;
}
