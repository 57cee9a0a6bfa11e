/*
 * Holds a scene's fog, ambient, halo, flare and default reflection settings and pushes them into
 * the global shader state. Loading or a change of active scene leads to ApplySettings, which
 * resets the light defaults, derives the ambient probe, writes fog values and keywords, refreshes
 * the lights and hands on the default reflection. Ambient colours go to the device separately,
 * through SetupAmbientShaderValues. Device and shader context may be absent, and the steps that
 * need one check for it. The class hooks at the end also create and destroy the light list, the
 * proxy volume manager and the built-in textures.
 */
#include "Runtime/Lighting/Lights/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/LightmapSettingsServices.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Lighting/Lights/FlowStyleColorField.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/LightList.h"
#include "Runtime/Lighting/Lights/ProbeProxyVolumeManager.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const TransferMetaFlags kHideInEditorFlag = 0x800;
// Start and end written while fog is off; density and parameters are then zero.
const float kFogStartWhenOff = 10000.0f;
const float kFogEndWhenOff = 20000.0f;
// At or below this distance between start and end the linear terms stay 0, which avoids dividing
// by nearly nothing.
const float kLinearFogMinDifference = 0.0001f;
const float kFogDensityToExp2 = 1.2011224f;
const float kFogDensityToExp = 1.442695f;
// The built-in cookie of spot lights without one of their own.
const char* const kSoftCookieName = "Soft.psd";

// Not owned. While it is null, ApplySettings skips handing over the default reflection.
DefaultReflectionReceiver* s_DefaultReflectionReceiver = nullptr;
// Set once PostInitializeClass has made the textures, so that CleanupClass frees them only if that
// happened.
bool s_MadeBuiltinTextures = false;

template<class TransferFunction>
void TransferColor(TransferFunction& transfer, ColorRGBAf& color, const char* name)
{
    // The field holds the colour's address, so reading through it changes the caller's colour in
    // place.
    FlowStyleColorField field{&color};
    transfer.Transfer(field, name);
}

bool IsLinearColorSpace()
{
    // The value 1 is treated as linear; other values leave colours unconverted.
    return GetActiveColorSpace() == 1;
}

ColorRGBAf ToLinearRGB(const ColorRGBAf& c)
{
    // Alpha is not a colour value and passes through unchanged.
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// The colour for a built-in value: r, g, b linear in linear colour space.
Vector4f ShaderColor(const ColorRGBAf& c)
{
    const ColorRGBAf out = IsLinearColorSpace() ? ToLinearRGB(c) : c;
    return Vector4f(out.r, out.g, out.b, out.a);
}

ColorRGBAf Scaled(const ColorRGBAf& c, float s)
{
    // Alpha is scaled too, so colours upgraded through here also change their alpha.
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}

void SetGlobalTexture(ShaderPropertySheet& sheet, const char* name, Texture* texture)
{
    // A missing texture still sets the property, to ID 0 as a 2D texture, so that no earlier
    // binding stays behind.
    if (texture != nullptr)
        sheet.SetTextureId(FastPropertyName(name), texture->GetTextureID(), texture->GetDimension());
    else
        sheet.SetTextureId(FastPropertyName(name), 0, kTexDim2D);
}

// The scene arguments are not needed, because the settings are looked up afresh. With none in the
// slot the shader state stays as it was.
void OnActiveSceneChanged(SceneHandle, SceneHandle)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->ApplySettings();
}
}  // namespace

DefaultReflectionReceiver* GetDefaultReflectionReceiver()
{
    return s_DefaultReflectionReceiver;
}

// Returns the earlier receiver so that the caller can restore it. Ownership stays with the caller,
// who has to clear the pointer before the receiver dies.
DefaultReflectionReceiver* SetDefaultReflectionReceiver(DefaultReflectionReceiver* receiver)
{
    DefaultReflectionReceiver* previous = s_DefaultReflectionReceiver;
    s_DefaultReflectionReceiver = receiver;
    return previous;
}

// Sets the plain values only. The fog and ambient colours and the spot cookie get their defaults
// in Reset.
RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode),
      m_Fog(false),
      m_FogMode(kFogModeExp2),
      m_FogDensity(0.01f),
      m_LinearFogStart(0.0f),
      m_LinearFogEnd(300.0f),
      m_AmbientIntensity(1.0f),
      m_AmbientMode(kAmbientSkybox),
      m_HaloStrength(0.5f),
      m_FlareStrength(1.0f),
      m_FlareFadeSpeed(3.0f),
      m_DefaultReflectionMode(0),
      m_DefaultReflectionResolution(128),
      m_ReflectionBounces(1),
      m_ReflectionIntensity(1.0f),
      m_IndirectSpecularColor(0.0f, 0.0f, 0.0f, 1.0f)
{
    // Both probes start black, so reading the one in effect before the first UpdateAmbientProbe
    // gives zero ambient light.
    m_AmbientProbe.SetZero();
    m_AmbientProbeInEffect.SetZero();
}

RenderSettings::~RenderSettings() = default;

// Changes stored values and nothing else: shaders see them after ApplySettings. The skybox
// material, the sun, the stored ambient probe and the generated reflection are left as they are.
void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = kFogModeExp2;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture = PPtr<Texture2D>();
    // Same lookup as in ApplySettings, so both places must agree on the name.
    m_SpotCookie.SetInstanceID(GetBuiltinResourceCatalog().GetInstanceID(CLASS_Texture2D, kSoftCookieName));
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_CustomReflection = PPtr<Cubemap>();
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

// One body serves reading and writing, so the order of the calls is the order of the data. Fields
// and Align calls must not be moved, and a change of format needs a new version with its own
// upgrade step.
template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    // The version tests compile only for type tree reads. Other transfers skip the upgrades and
    // take the data as being in the present layout.
    constexpr bool kTypeTreeRead = std::is_same_v<TransferFunction, TypeTreeReadTransfer>;
    bool upToVersion1 = false, upToVersion4 = false, upToVersion5 = false, upToVersion6 = false;
    if constexpr (kTypeTreeRead)
    {
        upToVersion1 = transfer.IsVersionSmallerOrEqual(1);
        upToVersion4 = transfer.IsVersionSmallerOrEqual(4);
        upToVersion5 = transfer.IsVersionSmallerOrEqual(5);
        upToVersion6 = transfer.IsVersionSmallerOrEqual(6);
    }

    transfer.Transfer(m_Fog, "m_Fog", kHideInEditorFlag);
    // Pads after the single bool so that what follows starts aligned.
    transfer.Align();
    TransferColor(transfer, m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode", kHideInEditorFlag);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kHideInEditorFlag);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kHideInEditorFlag);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kHideInEditorFlag);

    if constexpr (kTypeTreeRead)
    {
        // Version 1 kept one ambient colour for every direction.
        if (upToVersion1)
        {
            // Starts from the current sky colour, which is kept if the data has no such field. The
            // copies survive the three colour transfers below when the data lacks those names.
            ColorRGBAf ambient = m_AmbientSkyColor;
            TransferColor(transfer, ambient, "m_AmbientLight");
            m_AmbientSkyColor = ambient;
            m_AmbientEquatorColor = ambient;
            m_AmbientGroundColor = ambient;
            m_AmbientMode = kAmbientFlat;
        }
    }
    TransferColor(transfer, m_AmbientSkyColor, "m_AmbientSkyColor");
    TransferColor(transfer, m_AmbientEquatorColor, "m_AmbientEquatorColor");
    TransferColor(transfer, m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kHideInEditorFlag);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection", kHideInEditorFlag);
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", kHideInEditorFlag);
    transfer.Transfer(m_Sun, "m_Sun");
    TransferColor(transfer, m_IndirectSpecularColor, "m_IndirectSpecularColor");

    if constexpr (kTypeTreeRead)
    {
        // The upgrades run after all fields are read, oldest first, and each applies to data of
        // its version or older, so old data passes through several. Up to version 4 the flat
        // colour is taken from the equator field, whereas UpdateAmbientProbe reads it from the
        // sky.
        if (upToVersion4 && m_AmbientMode == kAmbientFlat)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (upToVersion5)
        {
            // The ambient intensity is converted in linear colour space and outside trilight mode;
            // the reflection intensity is converted regardless of both.
            if (m_AmbientMode != kAmbientTrilight && IsLinearColorSpace())
                m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
            m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
        }
        if (upToVersion6)
        {
            // Folds the intensity into the colours, after the step above has converted it where
            // needed. A sky channel of 0.2 with intensity 2 becomes 0.4.
            m_AmbientSkyColor = Scaled(m_AmbientSkyColor, m_AmbientIntensity);
            m_AmbientEquatorColor = Scaled(m_AmbientEquatorColor, m_AmbientIntensity);
            m_AmbientGroundColor = Scaled(m_AmbientGroundColor, m_AmbientIntensity);
        }
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Goes on for the load mode with value 0 alone; other modes leave the global state untouched.
    if (static_cast<int>(mode) != 0)
        return;
    // Settings that are loaded but are not the current manager must not overwrite the active
    // scene's shader state.
    if (GetManagerContext().GetManager(ManagerContext::kRenderSettings) != this)
        return;
    ApplySettings();
}

// Brings loaded or edited values into the ranges the rest of the class expects.
void RenderSettings::CheckConsistency()
{
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // Start 50 with end 20 gives an end of 50.01, far enough apart for WriteFogValues to compute
    // linear fog. Equal values pass and are dealt with there.
    if (m_LinearFogEnd < m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

bool RenderSettings::ResolvesSkyboxMaterial() const
{
    // Checks the class of the object as well as its existence, so an unset or dead reference and
    // an object of another class all count as no skybox.
    return DereferenceInstanceIDOfClass(m_SkyboxMaterial.instanceID, CLASS_Material) != nullptr;
}

// Can be called repeatedly: it rebuilds the global state from the stored values. The other places
// that apply a single part call the same helpers.
void RenderSettings::ApplySettings()
{
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
    {
        ShaderPropertySheet& sheet = context->properties;
        // Neutral light inputs: black light colour and white cookie and shadow textures, so that a
        // draw without a light of its own reads defined values.
        SetGlobalTexture(sheet, "_LightTextureB0", GetBuiltinAttenuationTexture());
        SetGlobalTexture(sheet, "_LightTexture0", GetBuiltinWhiteTexture());
        SetGlobalTexture(sheet, "_ShadowMapTexture", GetBuiltinWhiteTexture());
        sheet.SetFloat(FastPropertyName("_LightAsQuad"), 0.0f);
        sheet.SetVector(FastPropertyName("_LightPos"), Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        sheet.SetVector(FastPropertyName("_LightDir"), Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        sheet.SetVector(FastPropertyName("_LightColor"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        sheet.SetVector(FastPropertyName("quarn_Lightmap_HDR"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        sheet.SetVector(FastPropertyName("quarn_DynamicLightmap_HDR"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }

    // Also catches a cookie that was set but no longer resolves.
    if (m_SpotCookie.Dereference() == nullptr)
        m_SpotCookie.SetInstanceID(GetBuiltinResourceCatalog().GetInstanceID(CLASS_Texture2D, kSoftCookieName));

    UpdateAmbientProbe();
    ApplyFog();

    if (ShaderPassContext* context = GetGlobalShaderPassContext())
    {
        Texture2D* halo = m_HaloTexture.Dereference();
        SetGlobalTexture(context->properties, "_HaloFalloff", halo != nullptr ? halo : GetBuiltinHaloTexture());
    }

    // The lights are told after the halo texture has been set.
    UpdateLightHalosAndFlares(true, true);

    if (s_DefaultReflectionReceiver != nullptr)
    {
        // Mode 0 passes the generated skybox reflection, and other values the custom cubemap. The
        // ID is handed over without checking that it resolves.
        const InstanceID reflection = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.GetInstanceID()
                                                                   : m_CustomReflection.GetInstanceID();
        s_DefaultReflectionReceiver->SetDefaultReflection(reflection, m_ReflectionIntensity);
    }

    UpdateIndirectSpecularColor();
}

void RenderSettings::UpdateLightHalosAndFlares(bool halos, bool flares)
{
    // The list may not exist before InitializeClass or after CleanupClass.
    LightList* list = GetLightList();
    if (list == nullptr)
        return;
    // The list ends at a sentinel, not at null. The next pointer is read after the updates, so
    // UpdateHalo and UpdateFlare must not take the light out of the list.
    for (LightListNode* node = list->First(); node != list->End(); node = node->next)
    {
        if (halos)
            node->owner->UpdateHalo();
        if (flares)
            node->owner->UpdateFlare();
    }
}

void RenderSettings::SetUseFog(bool on)
{
    m_Fog = on;
    // Only fog depends on this flag, so the rest of ApplySettings is not repeated.
    ApplyFog();
}

// Decides which ambient probe is used and leaves the stored one unchanged, so that switching modes
// back and forth loses nothing.
void RenderSettings::UpdateAmbientProbe()
{
    // Skybox mode without a material does not use the stored probe; it falls through and is
    // treated as flat.
    const bool skybox = m_AmbientMode == kAmbientSkybox && ResolvesSkyboxMaterial();
    if (skybox || m_AmbientMode == kAmbientCustom)
    {
        m_AmbientProbeInEffect = m_AmbientProbe;
        return;
    }
    // Converted whatever the active colour space is, unlike ShaderColor, because the probe sums
    // light and is kept linear.
    const ColorRGBAf sky = ToLinearRGB(m_AmbientSkyColor);
    ColorRGBAf equator = ToLinearRGB(m_AmbientEquatorColor);
    ColorRGBAf ground = ToLinearRGB(m_AmbientGroundColor);
    if (m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox)
    {
        equator = sky;
        ground = sky;
    }
    m_AmbientProbeInEffect.SetZero();
    // The equator colour is the base from all directions, and the sky and ground add their
    // differences from above and below. Sky 0.5, equator 0.3 and ground 0.1 add 0.2 from above and
    // -0.2 from below. In flat mode both differences are 0 and the base remains.
    m_AmbientProbeInEffect.AddAmbient(equator);
    m_AmbientProbeInEffect.AddDirectionalLight(
        Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, 0.0f));
    m_AmbientProbeInEffect.AddDirectionalLight(
        Vector3f(0.0f, -1.0f, 0.0f),
        ColorRGBAf(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, 0.0f));
}

void RenderSettings::ApplyFog() const
{
    // Values and keywords get the same mode, so switching fog off reaches both. Keywords are set
    // even without a device.
    const int32_t mode = m_Fog ? m_FogMode : kFogModeOff;
    if (HasGfxDevice())
        WriteFogValues(mode);
    ApplyFogKeywords(mode);
}

void RenderSettings::WriteFogValues(int32_t mode) const
{
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    if (mode == kFogModeOff)
    {
        builtins.SetVectorParam(kShaderVecQuarnFogStart, Vector4f(kFogStartWhenOff, kFogStartWhenOff,
                                                                  kFogStartWhenOff, kFogStartWhenOff));
        builtins.SetVectorParam(kShaderVecQuarnFogEnd,
                                Vector4f(kFogEndWhenOff, kFogEndWhenOff, kFogEndWhenOff, kFogEndWhenOff));
        builtins.SetVectorParam(kShaderVecQuarnFogDensity, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        builtins.SetVectorParam(kShaderVecQuarnFogParams, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    else
    {
        const float start = m_LinearFogStart;
        const float end = m_LinearFogEnd;
        const float density = m_FogDensity;
        builtins.SetVectorParam(kShaderVecQuarnFogStart, Vector4f(start, start, start, start));
        builtins.SetVectorParam(kShaderVecQuarnFogEnd, Vector4f(end, end, end, end));
        builtins.SetVectorParam(kShaderVecQuarnFogDensity, Vector4f(density, density, density, density));
        float z = 0.0f;
        float w = 0.0f;
        const float range = end - start;
        // These make distance * z + w fall from 1 at the start to 0 at the end. Start 0 and end
        // 300 give z = -1/300 and w = 1, so distance 150 yields 0.5. Other modes keep both at 0.
        if (mode == kFogModeLinear && std::fabs(range) > kLinearFogMinDifference)
        {
            z = -1.0f / range;
            w = end / range;
        }
        // x serves squared exponential fog and y exponential fog, each scaled up front. Density
        // 0.01 gives about 0.0120 and 0.0144.
        builtins.SetVectorParam(kShaderVecQuarnFogParams,
                                Vector4f(density * kFogDensityToExp2, density * kFogDensityToExp, z, w));
    }
    // Written in both cases, so the colour is current even while fog is off.
    builtins.SetVectorParam(kShaderVecQuarnFogColor, ShaderColor(m_FogColor));
}

void RenderSettings::ApplyFogKeywords(int32_t mode) const
{
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
    {
        ShaderKeywordMask& keywords = context->keywords;
        // All three are cleared before at most one is set, as the variants exclude each other. Off
        // or an unknown mode leaves none on.
        keywords.Disable(kKeywordFogLinear);
        keywords.Disable(kKeywordFogExp);
        keywords.Disable(kKeywordFogExp2);
        if (mode == kFogModeLinear)
            keywords.Enable(kKeywordFogLinear);
        else if (mode == kFogModeExp)
            keywords.Enable(kKeywordFogExp);
        else if (mode == kFogModeExp2)
            keywords.Enable(kKeywordFogExp2);
    }
}

// Stores the result in a member; SetupAmbientShaderValues sends it to the device later. Call this
// again when the ambient probe, the reflection intensity or the skybox changes.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (!ResolvesSkyboxMaterial())
    {
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    const float intensity = m_ReflectionIntensity;
    // Coefficient 0 is the constant term of a channel, so this is the direction-independent part
    // of the stored probe. The intensity scales the colour and is also kept in alpha.
    ColorRGBAf c(m_AmbientProbe.GetCoefficient(0, 0) * intensity, m_AmbientProbe.GetCoefficient(1, 0) * intensity,
                 m_AmbientProbe.GetCoefficient(2, 0) * intensity, intensity);
    // The probe is linear, so gamma space needs a conversion here. Alpha stays unconverted.
    if (!IsLinearColorSpace())
    {
        c.r = LinearToGammaSpace(c.r);
        c.g = LinearToGammaSpace(c.g);
        c.b = LinearToGammaSpace(c.b);
    }
    m_IndirectSpecularColor = c;
}

void RenderSettings::SetupAmbientShaderValues() const
{
    if (!HasGfxDevice())
        return;
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    // The colours go out as stored, independent of the ambient mode; what the mode selects is
    // found in the probe in effect.
    const Vector4f sky = ShaderColor(m_AmbientSkyColor);
    builtins.SetVectorParam(kShaderVecQuarnAmbientSky, sky);
    builtins.SetVectorParam(kShaderVecQuarnAmbientEquator, ShaderColor(m_AmbientEquatorColor));
    builtins.SetVectorParam(kShaderVecQuarnAmbientGround, ShaderColor(m_AmbientGroundColor));
    // Half the sky colour in all four components: 0.4 is sent as 0.2.
    builtins.SetVectorParam(kShaderVecGLStateLightmodelAmbient,
                            Vector4f(sky.x * 0.5f, sky.y * 0.5f, sky.z * 0.5f, sky.w * 0.5f));
    // Already in the active colour space, so it must not pass through ShaderColor, which would
    // convert it a second time.
    const ColorRGBAf& specular = m_IndirectSpecularColor;
    builtins.SetVectorParam(kShaderVecQuarnIndirectSpecColor, Vector4f(specular.r, specular.g, specular.b, specular.a));
}

// Gives the fogged share, 0 for none and near 1 far away, with the squared exponential formula
// whatever the fog mode is. Density 0.01 at distance 100 gives x = 1 and a factor of about 0.63.
float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    const float x = m_FogDensity * distance;
    return 1.0f - std::exp(-(x * x));
}

// An explicitly assigned sun wins; otherwise the main directional light stands in. Null is a
// normal result when there is no light list or no such light.
Light* RenderSettings::GetSun() const
{
    if (Light* sun = m_Sun.Dereference())
        return sun;
    LightList* list = GetLightList();
    if (list == nullptr)
        return nullptr;
    SharedLightData* main = FindMainDirectionalLight(*list, false);
    if (main == nullptr)
        return nullptr;
    // The shared data knows its light by ID alone, so a light that is gone comes back as null.
    return dynamic_cast<Light*>(Object::IDToPointer(main->m_InstanceID));
}

Texture2D* RenderSettings::GetDefaultSpotCookie() const
{
    // Can be null until ApplySettings has filled in the built-in cookie.
    return m_SpotCookie.Dereference();
}

void RenderSettings::RegisterClass()
{
    RegisterObjectClass<RenderSettings>(false);
}

void RenderSettings::InitializeClass()
{
    // Lets data saved under the earlier names be read into the present fields; the version 1
    // branch of Transfer asks for the first of them.
    RegisterAllowedNameConversion(GetClassStringStatic(), "m_Ambient", "m_AmbientLight");
    RegisterAllowedNameConversion(GetClassStringStatic(), "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    CreateLightList();
    ProbeProxyVolumeManager::Create();
    // Hooked up after the light list exists, because the callback leads to ApplySettings, which
    // walks that list.
    GetEngineEventCallbackTable().activeSceneChanged.Register(&OnActiveSceneChanged);
}

void RenderSettings::PostInitializeClass()
{
    // The built-in textures live on the device: none without one.
    if (!HasGfxDevice())
        return;
    // Textures first, then the flag for CleanupClass, then the query that hands out one of them.
    InitializeBuiltinTextures();
    s_MadeBuiltinTextures = true;
    // Missing lightmaps stand in with the built-in black texture.
    SetBuiltinBlackTextureQuery(&GetBuiltinBlackTextureID);
}

void RenderSettings::CleanupClass()
{
    // Unhooked first, so that no scene change applies settings while the things they use are being
    // taken down.
    GetEngineEventCallbackTable().activeSceneChanged.Unregister(&OnActiveSceneChanged);
    // Cleared before the textures go, so that nobody is given the ID of a destroyed black texture.
    SetBuiltinBlackTextureQuery(nullptr);
    if (s_MadeBuiltinTextures)
    {
        CleanupBuiltinTextures();
        s_MadeBuiltinTextures = false;
    }
    DestroyLightList();
    ProbeProxyVolumeManager::Destroy();
}

// Null when the slot is empty or holds an object of another class, so callers have to check.
RenderSettings* GetRenderSettings()
{
    // Tools and tests may keep another class of the same ID at the index.
    return dynamic_cast<RenderSettings*>(GetManagerContext().GetManager(ManagerContext::kRenderSettings));
}

void InitSceneLightProbeContext(LightProbeContext& context)
{
    const RenderSettings* settings = GetRenderSettings();
    // Without settings the context gets a default-constructed probe. Otherwise it takes the probe
    // from the last UpdateAmbientProbe, so a changed ambient colour shows only after that has run.
    context.Init(GetLightmapSettings(), settings != nullptr ? settings->GetAmbientProbeInEffect() : SphericalHarmonicsL2());
}
