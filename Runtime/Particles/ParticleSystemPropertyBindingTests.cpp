/*
 * Checks how animation curves reach particle modules: a property path is hashed, the hash is
 * looked up in one table, and a bound curve then reads or writes a module field as a float. The
 * first three tests use a ParticleSystemPropertyBinding of their own to cover the table, the
 * refusals and the per-field rules. The last two go through the registered binding or a
 * BindingCache and run a frame to see a particle's velocity change. One of them swaps the
 * process-wide animation module and has to put it back.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/Bindings/BindingCache.h"
#include "Runtime/Animation/Clips/ClipBindingConstant.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InheritVelocityModule.h"
#include "Runtime/Particles/InitialModulePropertyBindings.h"
#include "Runtime/Particles/ParticleSystemPropertyBinding.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"

namespace
{
using particlestest::ParticleTest;

// Expected hashes come from zlib, not from the binding under test, so a change in the production
// hash shows up as a mismatch. The terminating zero is not hashed.
uint32_t ParticleZlibCrc(const char* text)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

// Acts as the global animation module for as long as it lives. Installing and restoring follow
// scope, so nested replacements have to be undone in reverse order.
struct RecordingParticleAnimationModule : IAnimationModule
{
    // The call installs this object and returns the module it displaced. Because previous is the
    // last member declared, the vector and lastBinding are already constructed when the object
    // becomes reachable.
    RecordingParticleAnimationModule() : previous(SetAnimationModuleInterface(this)) {}
    ~RecordingParticleAnimationModule() override { SetAnimationModuleInterface(previous); }
    void RegisterCustomBinding(int32_t classID, int32_t type, IAnimationBinding* binding) override
    {
        registered.push_back({classID, type});
        lastBinding = binding;
    }
    std::vector<std::pair<int32_t, int32_t>> registered;
    IAnimationBinding* lastBinding = nullptr;
    IAnimationModule* previous;
};

class Particles_PropertyBinding : public ParticleTest
{
protected:
    // The cast is unchecked: index has to be the slot that holds a Module, such as
    // kParticleForceModule for ForceModule.
    template<class Module>
    static Module& ModuleOf(ParticleSystem& system, int index)
    {
        return static_cast<Module&>(system.GetModule(index));
    }

    // Binds a float curve of that path to the system as the animation
    // module does: slot 4, then slot 5.
    static int32_t Bind(const IAnimationBinding& binding, ParticleSystem& system, const char* path,
                        AnimationBoundCurve& out, bool objectReference = false)
    {
        AnimationGenericBinding generic{objectReference ? uint32_t(AnimationGenericBinding::kObjectReferenceCurve) : 0u,
                                        0u};
        // Stores the path's hash in generic, which BindValue then looks up, so the order is fixed.
        // The result is dropped because BindValue itself reports an unknown path as -1 and a known
        // one as its value kind.
        binding.GenerateBinding(path, generic);
        return binding.BindValue(&system, generic, out);
    }
};
}  // namespace

// A path's place in its list is the index the table must report, so the order below is part of
// what is tested. In ForceModule, randomizePerFrame sits at place 3, equal to boolIndex, and must
// have kind 100001; x.scalar at place 0 must have 100002.
TEST_F(Particles_PropertyBinding, EveryModulePathResolvesWithItsKindAndIndex)
{
    ParticleSystemPropertyBinding binding;
    struct ClassPaths
    {
        const char* prefix;
        std::vector<std::string> paths;
        int boolIndex;  // -1: floats only
    };
    // Later code addresses this list by position: 1 and 2 for the color classes, 6 for
    // InitialModule. A class inserted before those shifts the generated paths onto the wrong
    // entry.
    std::vector<ClassPaths> classes = {
        {"ClampVelocityModule",
         {"ClampVelocityModule.x.scalar", "ClampVelocityModule.y.scalar", "ClampVelocityModule.z.scalar",
          "ClampVelocityModule.magnitude", "ClampVelocityModule.dampen"},
         -1},
        {"ColorBySpeedModule", {}, -1},
        {"ColorModule", {}, -1},
        {"ExternalForcesModule", {"ExternalForcesModule.multiplier"}, -1},
        {"ForceModule",
         {"ForceModule.x.scalar", "ForceModule.y.scalar", "ForceModule.z.scalar", "ForceModule.randomizePerFrame"},
         3},
        {"InheritVelocityModule", {"InheritVelocityModule.m_Curve.scalar"}, -1},
        {"InitialModule", {}, 0},
        {"RotationBySpeedModule",
         {"RotationBySpeedModule.x.scalar", "RotationBySpeedModule.y.scalar", "RotationBySpeedModule.curve.scalar",
          "RotationBySpeedModule.range.x", "RotationBySpeedModule.range.y"},
         -1},
        {"RotationModule", {"RotationModule.x.scalar", "RotationModule.y.scalar", "RotationModule.curve.scalar"}, -1},
        {"SizeBySpeedModule",
         {"SizeBySpeedModule.curve.scalar", "SizeBySpeedModule.y.scalar", "SizeBySpeedModule.z.scalar",
          "SizeBySpeedModule.range.x", "SizeBySpeedModule.range.y"},
         -1},
        {"SizeModule", {"SizeModule.curve.scalar", "SizeModule.y.scalar", "SizeModule.z.scalar"}, -1},
        {"VelocityModule", {"VelocityModule.x.scalar", "VelocityModule.y.scalar", "VelocityModule.z.scalar"}, -1},
        {"CollisionModule",
         {"CollisionModule.m_Dampen.scalar", "CollisionModule.m_Bounce.scalar",
          "CollisionModule.m_EnergyLossOnCollision.scalar", "CollisionModule.minKillSpeed",
          "CollisionModule.collidesWithDynamic", "CollisionModule.interiorCollisions", "CollisionModule.radiusScale"},
         5},
    };
    // Two gradient ends by four channels give 8 paths for each color class; the two range paths
    // bring ColorBySpeedModule to 10. The sixth character tells the names apart, 'B' against 'M'.
    for (const char* gradient : {"ColorBySpeedModule", "ColorModule"})
    {
        ClassPaths& c = gradient[5] == 'B' ? classes[1] : classes[2];
        for (const char* end : {"minColor", "maxColor"})
            for (const char* channel : {"r", "g", "b", "a"})
                c.paths.push_back(std::string(gradient) + ".gradient." + end + "." + channel);
        if (gradient[5] == 'B')
        {
            c.paths.push_back("ColorBySpeedModule.range.x");
            c.paths.push_back("ColorBySpeedModule.range.y");
        }
    }
    // These paths come from the production list itself, so the fixed count of 20 below is what
    // notices a path added to or dropped from it.
    for (int i = 0; i < InitialModulePropertyBindings::kCount; ++i)
        classes[6].paths.push_back(InitialModulePropertyBindings::GetPath(i));

    // Classes without an entry here skip the size check; their lists are written out in full
    // above.
    const std::map<std::string, size_t> counts = {
        {"ClampVelocityModule", 5}, {"ColorBySpeedModule", 10}, {"ColorModule", 8}, {"ExternalForcesModule", 1},
        {"ForceModule", 4},         {"InheritVelocityModule", 1}, {"InitialModule", 20}};
    size_t total = 0;
    ParticleSystem* system = world->AddSystem(*world->MakeNode("bound"), nullptr);
    for (const ClassPaths& c : classes)
    {
        SCOPED_TRACE(c.prefix);
        const auto expectedCount = counts.find(c.prefix);
        if (expectedCount != counts.end())
            EXPECT_EQ(c.paths.size(), expectedCount->second);
        const IParticleSystemModulePropertyBindings* owner = nullptr;
        for (size_t index = 0; index < c.paths.size(); ++index)
        {
            const char* path = c.paths[index].c_str();
            SCOPED_TRACE(path);
            const ParticlePropertyEntry* entry = binding.Find(ParticleZlibCrc(path));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->index, static_cast<int32_t>(index));
            EXPECT_EQ(entry->valueKind, static_cast<int>(index) == c.boolIndex ? 100001 : 100002);
            if (owner == nullptr)
                owner = entry->owner;
            EXPECT_EQ(entry->owner, owner) << "one binding object per class";
            AnimationBoundCurve bound;
            EXPECT_EQ(Bind(binding, *system, path, bound), entry->valueKind);
            EXPECT_EQ(bound.attribute, ParticleZlibCrc(path));
            EXPECT_EQ(bound.targetObject, system);
        }
        total += c.paths.size();
    }
    // With 20 initial paths the lists add up to 75. Equality means the table holds no entry that
    // is missing above.
    EXPECT_EQ(binding.GetTable().size(), total);
    // Sorted by the hash read as a signed integer.
    const ParticlePropertyTable& table = binding.GetTable();
    // The strict comparison also rules out two paths sharing a hash. Read as signed, 0x80000000
    // comes before 0x00000001, the reverse of the unsigned order.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(static_cast<int32_t>(table[i - 1].hash), static_cast<int32_t>(table[i].hash)) << i;
    EXPECT_LT(static_cast<int32_t>(table.front().hash), 0) << "negative hashes come first";
}

// An unknown path is refused with -1, and so is a known path when the curve is an object
// reference. The float calls must still accept a refused hash without effect.
TEST_F(Particles_PropertyBinding, UnknownPathsAndObjectCurvesNeverBind)
{
    ParticleSystemPropertyBinding binding;
    ParticleSystem* system = world->AddSystem(*world->MakeNode("bound"), nullptr);
    AnimationGenericBinding generic{0u, 0u};
    EXPECT_FALSE(binding.GenerateBinding("ColorModule.gradient.minColor.x", generic));
    EXPECT_EQ(generic.attribute, ParticleZlibCrc("ColorModule.gradient.minColor.x")) << "the hash is stored anyway";
    AnimationBoundCurve bound;
    EXPECT_EQ(binding.BindValue(system, generic, bound), -1);
    // Reads of an unknown hash give 0, writes change nothing.
    AnimationBoundCurve unknown(system, generic.attribute);
    EXPECT_EQ(binding.GetFloatValue(unknown), 0.0f);
    binding.SetFloatValue(unknown, 5.0f);
    EXPECT_EQ(ModuleOf<ForceModule>(*system, kParticleForceModule).x.scalar, 0.0f);
    // An object-reference curve on a known path.
    EXPECT_EQ(Bind(binding, *system, "ForceModule.x.scalar", bound, true), -1);
    EXPECT_EQ(binding.GetObjectReferenceValue(bound), kInstanceIDNone);
}

// Each value is read back through the binding after the write, so the number returned shows the
// field's own rule: kept as is, turned into a bool, clamped or wrapped.
TEST_F(Particles_PropertyBinding, WritesReachTheModulesWithTheirRules)
{
    ParticleSystemPropertyBinding binding;
    ParticleSystem* system = world->AddSystem(*world->MakeNode("bound"), nullptr);
    ForceModule& force = ModuleOf<ForceModule>(*system, kParticleForceModule);
    ClampVelocityModule& clamp = ModuleOf<ClampVelocityModule>(*system, kParticleClampVelocityModule);
    ExternalForcesModule& external = ModuleOf<ExternalForcesModule>(*system, kParticleExternalForcesModule);
    InheritVelocityModule& inherit = ModuleOf<InheritVelocityModule>(*system, kParticleInheritVelocityModule);

    auto set = [&](const char* path, float value) {
        AnimationBoundCurve bound;
        EXPECT_NE(Bind(binding, *system, path, bound), -1) << path;
        binding.SetFloatValue(bound, value);
        return binding.GetFloatValue(bound);
    };
    // A scalar write rebuilds the polynomials: a curve-mode ramp follows it
    // through its fast form.
    force.x.minMaxState = kMMCCurve;
    MinMaxCurve::SetLinearRampCurve(force.x.maxCurve, force.x.maxPolynomial);
    // Cleared by hand so that the true seen after the write can be credited to the rebuild.
    force.x.polynomialValid = false;
    EXPECT_EQ(set("ForceModule.x.scalar", 1.5f), 1.5f);
    EXPECT_TRUE(force.x.polynomialValid);
    // The ramp is 0.5 at time 0.5 and the scalar is folded into the polynomial, giving 0.5 * 1.5 =
    // 0.75.
    EXPECT_FLOAT_EQ(force.x.maxPolynomial.Evaluate(0.5f), 0.75f);
    EXPECT_EQ(set("ForceModule.randomizePerFrame", 0.5f), 1.0f);
    EXPECT_TRUE(force.randomizePerFrame);
    EXPECT_EQ(set("ForceModule.randomizePerFrame", 0.0f), 0.0f);
    EXPECT_EQ(set("ExternalForcesModule.multiplier", -3.0f), -3.0f);
    EXPECT_EQ(external.multiplier, -3.0f);
    EXPECT_EQ(set("InheritVelocityModule.m_Curve.scalar", 0.25f), 0.25f);
    EXPECT_EQ(inherit.m_Curve.scalar, 0.25f);
    EXPECT_EQ(set("ClampVelocityModule.magnitude", 7.0f), 7.0f);
    EXPECT_EQ(clamp.magnitude.scalar, 7.0f);
    EXPECT_EQ(set("ClampVelocityModule.z.scalar", 2.0f), 2.0f);
    EXPECT_EQ(clamp.z.scalar, 2.0f);
    // The damping stays within [0, 1] on this path too.
    EXPECT_EQ(set("ClampVelocityModule.dampen", 0.4f), 0.4f);
    EXPECT_EQ(set("ClampVelocityModule.dampen", 5.0f), 1.0f);
    EXPECT_EQ(set("ClampVelocityModule.dampen", -1.0f), 0.0f);
    // The initial module's values through the same table.
    EXPECT_EQ(set("looping", 0.0f), 0.0f);
    EXPECT_FALSE(system->GetMainSettings().looping);
    // The channel wraps like a byte instead of clamping: 300 - 256 = 44.
    EXPECT_EQ(set("InitialModule.startColor.maxColor.r", 300.0f), 44.0f);
}

TEST_F(Particles_PropertyBinding, AnAnimatedForceScalarChangesTheNextUpdate)
{
    // A registered binding, as the particles module makes it when animation
    // is installed.
    ParticleSystem::CleanupClass();
    // Has to be in place before InitializeClass, which registers the binding with whichever module
    // is installed at that moment.
    RecordingParticleAnimationModule animation;
    ParticleSystem::InitializeClass();
    world->SetWorkers(0);
    // The whole list is compared, so a second registration would fail here too.
    ASSERT_EQ(animation.registered, (std::vector<std::pair<int32_t, int32_t>>{{198, 27}}));
    ASSERT_NE(animation.lastBinding, nullptr);
    EXPECT_EQ(animation.lastBinding, GetParticleSystemPropertyBinding());
    const IAnimationBinding& binding = *animation.lastBinding;

    // Its own modules, emitting nothing: the test's one particle is placed.
    ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("driven"), [](ParticleSystem& s) {
        // With emission off, no new particle joins the one placed by hand.
        s.GetEmissionModule().enabled = false;
        ForceModule& force = static_cast<ForceModule&>(s.GetModule(kParticleForceModule));
        force.enabled = true;
    });
    ParticleBuffer& b = system->GetBuffer();
    b.Reserve(8);
    b.Resize(1);
    for (int axis = 0; axis < 3; ++axis)
        b.position[axis][0] = b.velocity[axis][0] = b.animatedVelocity[axis][0] = 0.0f;
    b.agePercent[0] = 0.0f;
    // An inverse lifetime of 0.1 means 10 seconds, so two frames of 0.02 s use up just 0.4 percent
    // of it.
    b.invStartLifetime[0] = 0.1f;
    b.randomSeed[0] = 5u;

    // A clip curve over "ForceModule.x.scalar" rising from 0 to 4 over one
    // second, evaluated at 0.5 s and written through the bound curve.
    AnimationCurve clip;
    const Keyframe keys[] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 4.0f)};
    clip.Assign(keys, keys + 2);
    clip.InvalidateCache();
    AnimationBoundCurve bound;
    ASSERT_EQ(Bind(binding, *system, "ForceModule.x.scalar", bound), 100002);
    // This frame runs before the write and leaves the velocity at 0, so the change seen later
    // comes from the bound value.
    world->Frame(0.02f);
    EXPECT_EQ(b.velocity[0][0], 0.0f);
    binding.SetFloatValue(bound, clip.Evaluate(0.5f));
    EXPECT_EQ(binding.GetFloatValue(bound), clip.Evaluate(0.5f));
    world->Frame(0.02f);
    // One step adds force times time. Calling clip.Evaluate again, not using a literal, keeps the
    // check independent of the key tangents.
    EXPECT_NEAR(b.velocity[0][0], clip.Evaluate(0.5f) * 0.02f, 1e-6f);

    // Without an animation module nothing is created.
    ParticleSystem::CleanupClass();
    EXPECT_EQ(GetParticleSystemPropertyBinding(), nullptr);
    {
        // The module displaced here is the recorder; it goes back in before the final
        // InitializeClass.
        const IAnimationModule* none = SetAnimationModuleInterface(nullptr);
        ParticleSystem::InitializeClass();
        EXPECT_EQ(GetParticleSystemPropertyBinding(), nullptr);
        ParticleSystem::CleanupClass();
        SetAnimationModuleInterface(const_cast<IAnimationModule*>(none));
    }
    ParticleSystem::InitializeClass();
    world->SetWorkers(0);
}

// Here class and kind select the binding, the hash selects the property, and the node leads to the
// ParticleSystem component. The cache gets the path as a hash, not as text.
TEST_F(Particles_PropertyBinding, TheAnimationBindingCacheDrivesAForceThroughKind27)
{
    // The animation module's own resolution: a clip curve of class 198 and
    // custom kind 27 bound on the system's game object, its values written
    // through the bound curve.
    BindingCache cache;
    ParticleSystemPropertyBinding binding;
    ASSERT_TRUE(cache.RegisterBinding(CLASS_ParticleSystem, kParticleSystemAnimationBindingType, &binding));
    Transform* node = world->MakeNode("driven");
    ParticleSystem* system = world->AddModuleSystem(*node, [](ParticleSystem& s) {
        s.GetEmissionModule().enabled = false;
        s.GetModule(kParticleForceModule).enabled = true;
    });
    ParticleBuffer& b = system->GetBuffer();
    b.Reserve(8);
    b.Resize(1);
    for (int axis = 0; axis < 3; ++axis)
        b.position[axis][0] = b.velocity[axis][0] = b.animatedVelocity[axis][0] = 0.0f;
    b.agePercent[0] = 0.0f;
    b.invStartLifetime[0] = 0.1f;
    b.randomSeed[0] = 5u;

    GenericBinding curve;
    curve.attribute = ParticleZlibCrc("ForceModule.z.scalar");
    curve.classID = CLASS_ParticleSystem;
    curve.customType = kParticleSystemAnimationBindingType;
    BoundCurve bound;
    ASSERT_EQ(cache.BindGenericBinding(curve, node, bound), 100002);
    EXPECT_EQ(bound.object, system);
    SetBoundFloat(bound, -3.0f);
    EXPECT_EQ(GetBoundFloat(bound), -3.0f);
    world->Frame(0.02f);
    // One step at -3 gives -3 * 0.02 = -0.06 on axis 2, which is z.
    EXPECT_NEAR(b.velocity[2][0], -3.0f * 0.02f, 1e-6f);

    // An unknown path does not bind; neither does an object curve.
    curve.attribute = ParticleZlibCrc("ForceModule.w.scalar");
    BoundCurve none;
    EXPECT_EQ(cache.BindGenericBinding(curve, node, none), -1);
    // The valid hash goes back in so that the object flag alone causes the refusal.
    curve.attribute = ParticleZlibCrc("ForceModule.z.scalar");
    curve.isPPtrCurve = 1;
    EXPECT_EQ(cache.BindPPtrBinding(curve, node, none), -1);
}
