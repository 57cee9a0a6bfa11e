/*
 * Condenses the inputs of real-time GI into 128-bit hashes that can be compared to tell whether an
 * input changed. HashAmbientEnvironment takes the skybox route or the colour route by ambient
 * mode, while GatherGILights picks the lights and HashGILight hashes one of them. Both kinds of
 * hash run through Hasher, whose two words carry the state from piece to piece, so the order and
 * size of the pieces are part of the result. Transforms and directions are rounded to thousandths
 * first; colours, intensities and ranges go in as raw bytes.
 */
#include "Runtime/GI/Enlighten/GIChangeHashes.h"

#include <cstdint>

#include <cstring>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GI/Enlighten/GIMetaPass.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightList.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"

namespace
{
// The running hash: both words as seeds, each piece continuing it.
struct Hasher
{
    // The hash call reads these words as seeds and writes its result back into them, which is what
    // chains the pieces. Two calls of 4 bytes therefore don't match one call of 8.
    uint64_t a = 0;
    uint64_t b = 0;
    void Add(const void* data, size_t length) { SpookyHash::Hash128(data, length, &a, &b); }
    // Hashes the value's bytes as they lie in memory, so T must have no padding, and 0.0f and
    // -0.0f hash apart although they compare equal.
    template<class T>
    void AddValue(const T& value)
    {
        Add(&value, sizeof(T));
    }
    void AddHash(const Hash128& hash) { Add(hash.bytes, 16); }
    Hash128 Result() const
    {
        Hash128 hash;
        std::memcpy(hash.bytes, &a, 8);
        std::memcpy(hash.bytes + 8, &b, 8);
        return hash;
    }
};

ColorRGBAf Scaled(const ColorRGBAf& color, float intensity)
{
    return ColorRGBAf(color.r * intensity, color.g * intensity, color.b * intensity, color.a * intensity);
}

// Scales before converting, so the intensity acts on the sRGB value: 0.5 at intensity 2 becomes
// 1.0 and stays 1.0 in linear, where converting first would give about 0.43.
ColorRGBAf Linear(const ColorRGBAf& color, float intensity)
{
    const ColorRGBAf scaled = Scaled(color, intensity);
    return ColorRGBAf(GIGammaToLinear(scaled.r), GIGammaToLinear(scaled.g), GIGammaToLinear(scaled.b), scaled.a);
}

// int(x * 1000 + 0.5) toward zero, saturated to 32 bits (NaN gives 0): the
// plain conversion is undefined outside the int range.
int32_t Rounded(float value)
{
    // Adding a half and then truncating treats the signs differently: 1.0 gives 1000.5 and so
    // 1000, -1.0 gives -999.5 and so -999. Values between about -0.0015 and 0.0005 all become 0.
    const double scaled = static_cast<double>(value * 1000.0f + 0.5f);
    if (!(scaled == scaled))
        return 0;
    // Compared as double because float can't represent 2147483647 exactly.
    if (scaled >= 2147483647.0)
        return INT32_MAX;
    if (scaled <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

// The skybox part of the environment: the material's GI properties and the
// sun's direction.
Hash128 HashSkybox(const RenderSettings& settings, const Material& material, bool linear)
{
    // Stays the plain -Z axis when there is no sun or the sun has no transform. Otherwise the
    // sun's rotation turns it; its position plays no part.
    Vector3f direction(0.0f, 0.0f, -1.0f);
    if (Light* sun = settings.GetSun())
    {
        if (Transform* transform = sun->GetGameObject().QueryComponent<Transform>())
            direction = transform->TransformDirection(direction);
    }
    Hasher materialHash;
    const Hash128 properties = HashMaterialGIProperties(material);
    // The material's hash becomes the starting state of the result instead of being added as a
    // piece, so adding it through AddHash would give other values.
    std::memcpy(&materialHash.a, properties.bytes, 8);
    std::memcpy(&materialHash.b, properties.bytes + 8, 8);
    const float d[3] = {direction.x, direction.y, direction.z};
    const Hash128 directionHash = HashVector3Rounded(d);
    Hasher result;
    result.a = materialHash.a;
    result.b = materialHash.b;
    result.AddHash(directionHash);
    const int32_t flag = linear ? 1 : 0;
    result.AddValue(flag);
    result.AddValue(settings.GetAmbientIntensity());
    return result.Result();
}
}  // namespace

ColorRGBAf GetAmbientSkyColorLinear(const RenderSettings& settings)
{
    return Linear(settings.GetAmbientSkyColor(), settings.GetAmbientIntensity());
}

ColorRGBAf GetAmbientEquatorColorLinear(const RenderSettings& settings)
{
    return Linear(settings.GetAmbientEquatorColor(), settings.GetAmbientIntensity());
}

ColorRGBAf GetAmbientGroundColorLinear(const RenderSettings& settings)
{
    return Linear(settings.GetAmbientGroundColor(), settings.GetAmbientIntensity());
}

ColorRGBAf GetAmbientSkyColorScaled(const RenderSettings& settings)
{
    return Scaled(settings.GetAmbientSkyColor(), settings.GetAmbientIntensity());
}

ColorRGBAf GetAmbientEquatorColorScaled(const RenderSettings& settings)
{
    return Scaled(settings.GetAmbientEquatorColor(), settings.GetAmbientIntensity());
}

ColorRGBAf GetAmbientGroundColorScaled(const RenderSettings& settings)
{
    return Scaled(settings.GetAmbientGroundColor(), settings.GetAmbientIntensity());
}

Hash128 HashMatrixRounded(const float values[16])
{
    int32_t rounded[16];
    for (int i = 0; i < 16; ++i)
        rounded[i] = Rounded(values[i]);
    Hasher hasher;
    hasher.Add(rounded, sizeof(rounded));
    return hasher.Result();
}

Hash128 HashVector3Rounded(const float values[3])
{
    const int32_t rounded[3] = {Rounded(values[0]), Rounded(values[1]), Rounded(values[2])};
    Hasher hasher;
    hasher.Add(rounded, sizeof(rounded));
    return hasher.Result();
}

Hash128 HashAmbientEnvironment(const RenderSettings* settings, bool linear)
{
    // The negated comparison also catches a NaN intensity, along with zero and negative ones.
    if (settings == nullptr || !(settings->GetAmbientIntensity() > 0.0f))
        return Hash128();
    const int32_t mode = settings->GetAmbientMode();
    const int32_t flag = linear ? 1 : 0;
    if (mode == 0)
    {
        // The cast gives null for a missing object and for one that isn't a Material. Either way
        // mode 0 falls through to the colour route below and is hashed like a flat ambient.
        if (const Material* material = dynamic_cast<const Material*>(FindLiveObject(settings->GetSkyboxMaterialID())))
        {
            Hasher hasher;
            // The sky hash already holds the flag and the intensity; continuing from it as the
            // state leaves only the version to add.
            const Hash128 sky = HashSkybox(*settings, *material, linear);
            hasher.a = 0;
            hasher.b = 0;
            std::memcpy(&hasher.a, sky.bytes, 8);
            std::memcpy(&hasher.b, sky.bytes + 8, 8);
            hasher.AddValue(kGIEnvironmentHashVersion);
            return hasher.Result();
        }
    }
    Hasher hasher;
    if (mode == 1)
    {
        const ColorRGBAf colors[3] = {GetAmbientSkyColorLinear(*settings), GetAmbientEquatorColorLinear(*settings),
                                      GetAmbientGroundColorLinear(*settings)};
        for (const ColorRGBAf& color : colors)
            hasher.Add(&color, 16);
        hasher.AddValue(flag);
    }
    else
    {
        const ColorRGBAf sky = GetAmbientSkyColorLinear(*settings);
        // A black sky is the same in both colour spaces, so its colour and flag are left out and
        // switching the space keeps the hash. The intensity still counts: black at 1 and black at
        // 2 hash apart.
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
        {
            hasher.Add(&sky, 16);
            hasher.AddValue(flag);
        }
    }
    hasher.AddValue(settings->GetAmbientIntensity());
    hasher.AddValue(kGIEnvironmentHashVersion);
    return hasher.Result();
}

Hash128 HashAmbientEnvironment()
{
    return HashAmbientEnvironment(GetRenderSettings(), GetActiveColorSpace() == 1);
}

size_t GatherGILights(dynamic_array<Light*>& lights, int32_t modeMask)
{
    LightList* list = GetLightList();
    if (list == nullptr)
        return 0;
    size_t appended = 0;
    for (LightListNode* node = list->First(); node != list->End(); node = node->next)
    {
        // Persistent lights belong to assets, not to the scene, so they are skipped like disabled
        // and inactive ones.
        Light* light = node->owner;
        if (light == nullptr || light->IsPersistent() || !light->GetEnabled() || !light->GetGameObject().IsActive())
            continue;
        const SharedLightData& data = light->GetLightData();
        const int32_t mode = data.m_Type == kLightArea ? 2 : data.m_Lightmapping;
        // Refuses a light with a mode bit outside the mask. With mask 4, mode 4 passes, mode 2 is
        // refused, and mode 0 passes whatever the mask is.
        if ((mode & ~modeMask) != 0)
            continue;
        // Appends without clearing, so a caller that reuses the array must empty it first. The
        // pointers are borrowed from the light list.
        lights.push_back(light);
        ++appended;
    }
    return appended;
}

Hash128 HashGILight(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    Hasher hasher;
    hasher.AddValue(data.m_Type);
    // Works on a copy, since the light's own matrix must keep its translation. Elements 12 to 15
    // are the translation column; resetting it for directional lights makes their hash depend on
    // orientation but not on position.
    Matrix4x4f matrix = data.m_WorldMatrix;
    if (data.m_Type == kLightDirectional)
    {
        matrix.m_Data[12] = 0.0f;
        matrix.m_Data[13] = 0.0f;
        matrix.m_Data[14] = 0.0f;
        matrix.m_Data[15] = 1.0f;
    }
    hasher.AddHash(HashMatrixRounded(matrix.m_Data));
    const float range = data.GetEffectiveRange();
    hasher.AddValue(range);
    hasher.AddValue(data.m_SpotAngle);
    hasher.Add(&data.m_Color, 16);
    hasher.AddValue(data.m_Intensity);
    hasher.AddValue(light.GetBounceIntensity());
    // Copied into an int32_t so that exactly four bytes are hashed, whatever the field's own type.
    const int32_t shadows = data.m_Shadows.m_Type;
    hasher.AddValue(shadows);
    // Zero bytes still advance the hash state, so these three pieces can't be dropped or merged
    // without changing the hash of every light.
    const uint8_t zeros[8] = {};
    hasher.Add(zeros, 4);
    hasher.Add(zeros, 4);
    hasher.Add(zeros, 8);
    return hasher.Result();
}

Object* FindLiveObject(InstanceID id)
{
    return Object::IDToPointer(id);
}

Object* FindLiveMeshRenderer(InstanceID id)
{
    Object* object = FindLiveObject(id);
    return object != nullptr && object->GetClassID() == CLASS_MeshRenderer ? object : nullptr;
}

Light* FindLiveLight(InstanceID id)
{
    Object* object = FindLiveObject(id);
    // The class ID must match exactly, which is what makes the static_cast valid.
    return object != nullptr && object->GetClassID() == CLASS_Light ? static_cast<Light*>(object) : nullptr;
}

Object* FindLiveClass218Object(InstanceID id)
{
    Object* object = FindLiveObject(id);
    return object != nullptr && object->GetClassID() == 218 ? object : nullptr;
}
