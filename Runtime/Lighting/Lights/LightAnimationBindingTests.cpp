#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <utility>

#include "Runtime/Lighting/Lights/LightAnimationBinding.h"
#include "Runtime/Lighting/Lights/Testing/LightsTestSupport.h"

using namespace lightstest;

class Lights_AnimationBinding : public LightTest
{
};

namespace
{
uint32_t LightZlibCrc(const char* text)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

// Installs itself as the animation module while it lives and puts the previous one back when
// destroyed, so instances must end in reverse order of creation. It keeps a plain pointer to the
// binding and does not own it; after Light::CleanupClass that pointer must not be followed.
struct RecordingAnimationModule : IAnimationModule
{
    RecordingAnimationModule() : previous(SetAnimationModuleInterface(this)) {}
    ~RecordingAnimationModule() override { SetAnimationModuleInterface(previous); }
    void RegisterCustomBinding(int32_t classID, int32_t type, IAnimationBinding* binding) override
    {
        registered.push_back({classID, type});
        lastBinding = binding;
    }
    std::vector<std::pair<int32_t, int32_t>> registered;
    IAnimationBinding* lastBinding = nullptr;
    // Declared last so that it is initialized last: the module is installed only once the list and
    // the pointer above are ready to record a registration.
    IAnimationModule* previous;
};

// Binds a float curve on the light's attribute; the bound curve, or a curve
// with attribute 0 when the name does not bind.
AnimationBoundCurve Bind(const LightAnimationBinding& binding, Light& light, const char* name)
{
    AnimationGenericBinding generic{0u, 0u};
    // The result is ignored on purpose of the unknown-name checks: a refused name still leaves its
    // hash here, so a curve for "m_Type" carries an attribute the binding does not know.
    binding.GenerateBinding(name, generic);
    return AnimationBoundCurve{&light, generic.attribute};
}
}  // namespace

TEST_F(Lights_AnimationBinding, ThirteenAttributesHashToTheirCrc32)
{
    LightAnimationBinding binding;
    // The order matters: the position of a name in this table is the property index passed to
    // GetHash, so "m_Color.r" is 0 and "m_SpotAngle" is 12.
    const struct
    {
        const char* name;
        int32_t valueType;
    } names[] = {
        {"m_Color.r", 100002}, {"m_Color.g", 100002}, {"m_Color.b", 100002},
        {"m_Color.a", 100002}, {"m_CookieSize", 100002}, {"m_DrawHalo", 100001},
        {"m_Intensity", 100002}, {"m_Range", 100002}, {"m_Shadows.m_Strength", 100002},
        {"m_Shadows.m_Bias", 100002}, {"m_Shadows.m_NormalBias", 100002}, {"m_Shadows.m_NearPlane", 100002},
        {"m_SpotAngle", 100002},
    };
    int index = 0;
    for (const auto& n : names)
    {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(binding.GetHash(index), LightZlibCrc(n.name));
        AnimationGenericBinding generic{0u, 0u};
        EXPECT_TRUE(binding.GenerateBinding(n.name, generic));
        EXPECT_EQ(generic.attribute, LightZlibCrc(n.name));
        EXPECT_EQ(binding.GetBindingValueType(generic), n.valueType);
        // The attribute stays valid from the call above, so the flag alone turns the value type
        // into -1.
        generic.flags = AnimationGenericBinding::kObjectReferenceCurve;
        EXPECT_EQ(binding.GetBindingValueType(generic), -1) << "object-reference curves never bind";
        ++index;
    }
    // Near misses show that the match is on the whole name and its case: "m_Color" lacks the
    // channel and "m_color.r" differs by one letter.
    for (const char* refused : {"m_Type", "m_Flare", "m_Color", "m_color.r", ""})
    {
        SCOPED_TRACE(refused);
        AnimationGenericBinding generic{0u, 0u};
        EXPECT_FALSE(binding.GenerateBinding(refused, generic));
        EXPECT_EQ(generic.attribute, LightZlibCrc(refused)) << "the hash is stored anyway";
        EXPECT_EQ(binding.GetBindingValueType(generic), -1);
    }
}

TEST_F(Lights_AnimationBinding, WritesGoThroughTheLightsOwnChanges)
{
    LightAnimationBinding binding;
    Light* light = MakeLight(kLightSpot);
    light->SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));

    // Only one channel may change: alpha goes from 0.4 to 0.3 while red, green and blue keep their
    // values.
    binding.SetFloatValue(Bind(binding, *light, "m_Color.a"), 0.3f);
    EXPECT_EQ(light->GetColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.3f));
    EXPECT_FLOAT_EQ(light->GetLightData().m_ShaderConstants.color.w, 0.3f) << "refreshed";
    binding.SetFloatValue(Bind(binding, *light, "m_Color.r"), 5.0f);
    EXPECT_EQ(light->GetColor().r, 5.0f) << "not clamped";

    binding.SetFloatValue(Bind(binding, *light, "m_SpotAngle"), 0.0f);
    EXPECT_EQ(light->GetLightData().m_SpotAngle, 1.0f) << "through the consistency check";
    // Half of 90 degrees is 45, whose cotangent is 1, so a stale derived value would show here.
    binding.SetFloatValue(Bind(binding, *light, "m_SpotAngle"), 90.0f);
    EXPECT_FLOAT_EQ(light->GetLightData().m_CotanHalfSpotAngle, 1.0f) << "recomputed";
    binding.SetFloatValue(Bind(binding, *light, "m_CookieSize"), -2.0f);
    EXPECT_EQ(light->GetLightData().m_CookieSize, 0.0f);

    // Intensity has an upper limit of 8, so 12 is stored as 8.
    binding.SetFloatValue(Bind(binding, *light, "m_Intensity"), 12.0f);
    EXPECT_EQ(light->GetIntensity(), 8.0f);

    binding.SetFloatValue(Bind(binding, *light, "m_Range"), -2.0f);
    EXPECT_EQ(light->GetLightData().m_Range, 0.0f);
    binding.SetFloatValue(Bind(binding, *light, "m_Range"), 4.0f);
    // The attenuation follows the range as 25 / range², which gives 25 / 16 for a range of 4.
    EXPECT_EQ(light->GetLightData().m_ShaderConstants.attenuation, 25.0f / 16.0f);

    binding.SetFloatValue(Bind(binding, *light, "m_Shadows.m_Bias"), 50.0f);
    binding.SetFloatValue(Bind(binding, *light, "m_Shadows.m_Strength"), -1.0f);
    binding.SetFloatValue(Bind(binding, *light, "m_Shadows.m_NormalBias"), 9.0f);
    binding.SetFloatValue(Bind(binding, *light, "m_Shadows.m_NearPlane"), 0.0f);
    EXPECT_EQ(light->GetLightData().m_Shadows.m_Bias, 50.0f) << "unclamped until the next check";
    EXPECT_EQ(light->GetLightData().m_Shadows.m_Strength, -1.0f);
    EXPECT_EQ(light->GetLightData().m_Shadows.m_NormalBias, 9.0f);
    EXPECT_EQ(light->GetLightData().m_Shadows.m_NearPlane, 0.0f);
    // The explicit check is what clamps the shadow values; it brings the bias of 50 down to 10.
    light->CheckConsistency();
    EXPECT_EQ(light->GetLightData().m_Shadows.m_Bias, 10.0f);

    // A job holding the record keeps its values through an animated write.
    SharedLightData* held = light->GetSharedLightData();
    // The extra reference makes the record shared, so the next write has to go to a fresh copy. It
    // also keeps the old record alive after the light has moved on to the copy, until the Release
    // below.
    held->AddRef();
    binding.SetFloatValue(Bind(binding, *light, "m_Shadows.m_Bias"), 2.0f);
    EXPECT_EQ(held->m_Shadows.m_Bias, 10.0f);
    EXPECT_EQ(light->GetLightData().m_Shadows.m_Bias, 2.0f);
    held->Release();

    // Unknown attributes do nothing.
    binding.SetFloatValue(Bind(binding, *light, "m_Type"), 1.0f);
    EXPECT_EQ(light->GetType(), kLightSpot);
    EXPECT_EQ(binding.GetFloatValue(Bind(binding, *light, "m_Type")), 0.0f);
}

TEST_F(Lights_AnimationBinding, HaloFlagAndRangeReads)
{
    RecordingLightServices services;
    LightAnimationBinding binding;
    Light* light = MakeLight(kLightArea);
    const AnimationBoundCurve halo = Bind(binding, *light, "m_DrawHalo");
    // The flag is a test against zero, not a threshold or a sign check: 0.0001 and -3 both read
    // back as 1.
    binding.SetFloatValue(halo, 0.0001f);
    EXPECT_EQ(binding.GetFloatValue(halo), 1.0f);
    EXPECT_NE(light->GetHaloHandle(), 0) << "the halo was updated";
    binding.SetFloatValue(halo, -3.0f);
    EXPECT_EQ(binding.GetFloatValue(halo), 1.0f);
    binding.SetFloatValue(halo, 0.0f);
    EXPECT_EQ(binding.GetFloatValue(halo), 0.0f);
    EXPECT_EQ(light->GetHaloHandle(), 0);

    // An area light reads its area range; the write still stores m_Range.
    const AnimationBoundCurve range = Bind(binding, *light, "m_Range");
    binding.SetFloatValue(range, 3.0f);
    EXPECT_EQ(light->GetLightData().m_Range, 3.0f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(range), 7.0533681f);
    // The type is changed directly in the record, so the same curve now reads the plain range: 3
    // where the area light gave about 7.05.
    light->GetWritableLightData().m_Type = kLightPoint;
    EXPECT_EQ(binding.GetFloatValue(range), 3.0f);
    EXPECT_EQ(binding.GetFloatValue(Bind(binding, *light, "m_Shadows.m_NormalBias")), 0.4f);
}

TEST_F(Lights_AnimationBinding, RegisteredOnlyWithAnAnimationModule)
{
    // The fixture's class start-up ran without a module.
    EXPECT_EQ(GetLightAnimationBinding(), nullptr);
    {
        // The module has to exist before InitializeClass, which looks for one when it registers
        // the binding. CleanupClass then runs inside this scope, while the module is still
        // installed.
        RecordingAnimationModule module;
        Light::InitializeClass();
        ASSERT_NE(GetLightAnimationBinding(), nullptr);
        EXPECT_EQ(module.registered, (std::vector<std::pair<int32_t, int32_t>>{{108, 25}}));
        EXPECT_EQ(module.lastBinding, GetLightAnimationBinding());
        Light::CleanupClass();
        EXPECT_EQ(GetLightAnimationBinding(), nullptr);
    }
}
