// QuarnEngine.ParticleSystem from a script's side, through the wrappers:
// each call completes the frame's particle jobs before it reads or changes
// the system.
#include "Runtime/ScriptingAPI/ParticleSystemBindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedMarshal.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedParticleSystem.h"

namespace qe = QuarnEngine;

namespace
{
// A constant clock reading, so each particle frame a test begins gets the same values and no
// result depends on real time.
ParticleFrameClock ReadBindingsClock()
{
    return ParticleFrameClock{0.1f, 0.02f, 0.0, 0};
}

// Runs each test against a started particle module with the fixed clock in place. The base fixture
// comes up first and goes down last, because the module and the wrappers are used on top of what
// it sets up.
class ScriptingAPI_ParticleSystem : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        // The replaced source is kept so that TearDown can put it back; the fixed clock is in
        // place before the module starts.
        m_PreviousClock = SetParticleFrameClockSource(&ReadBindingsClock);
        ParticlesModule::Startup();
    }

    // Before the scripting manager wakes, so that it maps the managed class
    // to the engine's (typed component look-ups of scripts).
    void RegisterExtraClasses() override { ParticleSystem::RegisterClass(); }

    // Undoes SetUp in reverse: the module shuts down while the fixed clock is still installed,
    // then the earlier clock returns, then the base fixture ends.
    void TearDown() override
    {
        ParticlesModule::Shutdown();
        SetParticleFrameClockSource(m_PreviousClock);
        apitest::ScriptingAPITest::TearDown();
    }

    // A system with its own modules (emission, shape), not playing on awake.
    ParticleSystem* AddRealSystem(Transform& transform)
    {
        // playOnAwake is cleared after Reset, so no default written there can override it, and
        // before the component is attached. A test therefore starts with a system that plays only
        // once it is told to.
        ParticleSystem* system = Make<ParticleSystem>();
        system->Reset();
        system->GetMainSettings().playOnAwake = false;
        transform.GetGameObject().AddComponentInternal(system);
        return system;
    }

    // The cast is unchecked; it holds because the parameter type admits only a ParticleSystem,
    // whose wrapper is of the script class.
    static qe::ParticleSystem* ScriptSystem(ParticleSystem* native)
    {
        return static_cast<qe::ParticleSystem*>(WrapperOf(native));
    }

private:
    // The clock source found by SetUp; it has to outlive the test body because TearDown reinstalls
    // it.
    ParticleFrameClockSource m_PreviousClock = nullptr;
};
}  // namespace

// Follows one system through play, a change of time during a frame, and a stop with particles
// alive. The steps build on each other: the stop section needs the particles that the frame in the
// middle emitted.
TEST_F(ScriptingAPI_ParticleSystem, PlayStopTimeAndPlayingThroughTheWrappers)
{
    Transform* node = MakeNode("sparks");
    ParticleSystem* native = AddRealSystem(*node);
    qe::ParticleSystem* system = static_cast<qe::ParticleSystem*>(WrapperOf(native));
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->get_isPlaying().IsTrue());
    system->Play();
    EXPECT_TRUE(system->get_isPlaying().IsTrue());
    // An index of -1 means that the system is not in the update list, so playing must also have
    // entered it there.
    EXPECT_NE(native->GetUpdateListIndex(), -1);

    // Jobs in flight are completed before the script's call reads.
    ParticlesModule::BeginUpdate();
    // The new time has to be written after the frame's jobs are finished. Reading back exactly 1.5
    // shows that no job moved the time on afterwards, and the particle count above 0 shows that
    // the frame's work was completed and not dropped.
    system->set_time(1.5f);
    EXPECT_FALSE(GetParticleSystemManager().jobsScheduled);
    EXPECT_EQ(native->GetTime(), 1.5f);
    EXPECT_GT(native->GetParticleCount(), 0u);
    // A time that is not a number is ignored without raising, so the 1.5 set before stays.
    system->set_time(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(native->GetTime(), 1.5f);

    // Stop with particles alive: still playing until they die.
    system->Stop();
    EXPECT_TRUE(system->get_isPlaying().IsTrue());
    EXPECT_TRUE(native->GetState().stopEmitting);
    // Removes the last living particles by hand instead of simulating until they die. As emission
    // has already stopped, nothing keeps the system playing and the next query answers false.
    native->ClearParticles(ParticleSystem::kClearNone);
    EXPECT_FALSE(system->get_isPlaying().IsTrue());
}

namespace
{
typedef qe::ParticleSystem::MinMaxCurve ScriptCurve;
typedef qe::ParticleSystem::ParticleSystemVisitor Visitor;

// Builds a script curve without curve objects. The mode is a plain integer and is stored
// unchecked, which lets tests pass values outside the valid modes, such as 4 or -1. The constants
// go through the setters because the maximum is read back through an accessor too, not through a
// field of its own.
ScriptCurve Constants(int32_t mode, float constantMin, float constantMax)
{
    ScriptCurve curve{};
    curve.m_Mode = mode;
    curve.set_constantMin(constantMin);
    curve.set_constantMax(constantMax);
    return curve;
}

// A script AnimationCurve holding its own engine curve of these keys.
qe::AnimationCurve* ScriptAnimationCurve(std::initializer_list<Keyframe> keys)
{
    // The script object refers to its engine curve through the raw pointer in m_Ptr, the same one
    // NativeCurveOf reads. An empty key list gives a curve without keys, not a null pointer.
    qe::AnimationCurve* curve = mr::New<qe::AnimationCurve>();
    AnimationCurve* native = QUARN_NEW(AnimationCurve, kMemAnimation)();
    native->Assign(keys.begin(), keys.end());
    curve->m_Ptr = native;
    return curve;
}

// A key with flat tangents on both sides. KeyValues expects zero slopes, so curves that are
// compared through it have to be built from keys like this.
Keyframe Key(float time, float value)
{
    Keyframe key;
    key.time = time;
    key.value = value;
    key.inSlope = key.outSlope = 0.0f;
    return key;
}

// Needs a non-null script curve whose m_Ptr is set; callers assert that the curve exists before
// they come here.
const AnimationCurve& NativeCurveOf(qe::AnimationCurve* curve)
{
    return *static_cast<const AnimationCurve*>(curve->m_Ptr);
}

// Returns the key values in key order and checks on the way that each key is flat. The checks are
// EXPECTs, so a wrong slope is reported and the remaining values are still collected.
std::vector<float> KeyValues(const AnimationCurve& curve)
{
    std::vector<float> values;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        EXPECT_EQ(0.0f, curve.GetKey(i).inSlope);
        EXPECT_EQ(0.0f, curve.GetKey(i).outSlope);
        values.push_back(curve.GetKey(i).value);
    }
    return values;
}

// The log the visitor functions below write to. They are plain static functions without state of
// their own, so the log is a function-local static. It lives on between tests, and a test has to
// clear it before a walk it wants to check.
std::vector<std::string>& Visits()
{
    static std::vector<std::string> visits;
    return visits;
}

// Goes from the wrapper through its cached engine pointer to the game object, so the system must
// still exist.
std::string NameOf(qe::ParticleSystem* system)
{
    return static_cast<ParticleSystem*>(system->m_CachedPtr)->GetGameObject().GetName();
}

// Answers false each time, which lets the walk go on to the last reachable system.
Bool VisitAll(qe::ParticleSystem* system)
{
    Visits().push_back(NameOf(system));
    return Bool::From(false);
}

// Ends the walk at the system named "a".
Bool VisitUntilA(qe::ParticleSystem* system)
{
    Visits().push_back(NameOf(system));
    return Bool::From(NameOf(system) == "a");
}

// Logs a fixed word instead of the system's name, so that its entry can be told from VisitAll's
// when both run for the same system.
Bool AnswerTrue(qe::ParticleSystem*)
{
    Visits().push_back("second");
    return Bool::From(true);
}

// The full text raised by a module value whose system is missing or destroyed. Calls on the system
// itself raise with an empty message, which is how the tests tell the two apart.
const char* const kModuleMessage = "Do not create your own module instances, get them from a ParticleSystem instance";
}  // namespace

// Checks the stored form as well as the round trip. The engine keeps a rate as one scalar and
// curves relative to it, so constants are divided on the way in and multiplied on the way out.
TEST_F(ScriptingAPI_ParticleSystem, EmissionRateConvertsBetweenTheScriptsCurveAndTheEngines)
{
    ParticleSystem* native = AddRealSystem(*MakeNode("rate"));
    qe::ParticleSystem* system = ScriptSystem(native);
    // A reference into the live module, so it shows the effect of each set_rate below without
    // being fetched again.
    MinMaxCurve& rate = native->GetEmissionModule().rate;
    // Each row holds the script's value, the scalar and single keys the engine should store, and
    // the constants read back. For 4 and 10 the scalar is 10 and the keys are 4 / 10 = 0.4 and 1.
    // For -2 and -1 the larger constant is below the floor of 0.001, so the scalar is 0.001 and
    // the keys are -2000 and -1000; multiplied back they give -2 and -1 again.
    const struct
    {
        ScriptCurve set;
        float scalar;
        std::vector<float> minKeys, maxKeys;
        float readMin, readMax;
    } cases[] = {
        // Two constants over the larger one.
        {Constants(3, 4.0f, 10.0f), 10.0f, {0.4f}, {1.0f}, 4.0f, 10.0f},
        {Constants(3, 10.0f, 4.0f), 10.0f, {1.0f}, {0.4f}, 10.0f, 4.0f},
        // Both 0: over the smallest scalar, read back as 0.
        {Constants(3, 0.0f, 0.0f), 0.001f, {0.0f}, {0.0f}, 0.0f, 0.0f},
        {Constants(3, -2.0f, -1.0f), 0.001f, {-2000.0f}, {-1000.0f}, -2.0f, -1.0f},
        // One constant: the scalar over curves of 1; the minimum reads 0.
        {Constants(0, 3.0f, 7.0f), 7.0f, {1.0f}, {1.0f}, 0.0f, 7.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.set.m_Mode << " " << c.set.m_ConstantMin << ".." << c.set.m_ConstantMax);
        // Cleared for each row, so that finding it set afterwards proves that this very call
        // invalidated the system.
        native->GetState().proceduralInvalidated = false;
        // The module value is a temporary that only refers to the system, so a setter called on it
        // still changes the engine's module.
        system->get_emission().set_rate(c.set);
        EXPECT_EQ(c.set.m_Mode, rate.minMaxState);
        EXPECT_FLOAT_EQ(c.scalar, rate.scalar);
        const std::vector<float> minKeys = KeyValues(rate.minCurve), maxKeys = KeyValues(rate.maxCurve);
        // The sizes are asserted before element 0 is read, as an empty curve would make that
        // access invalid.
        ASSERT_EQ(c.minKeys.size(), minKeys.size());
        ASSERT_EQ(c.maxKeys.size(), maxKeys.size());
        EXPECT_FLOAT_EQ(c.minKeys[0], minKeys[0]);
        EXPECT_FLOAT_EQ(c.maxKeys[0], maxKeys[0]);
        EXPECT_TRUE(rate.polynomialValid);
        EXPECT_TRUE(native->GetState().proceduralInvalidated);
        const ScriptCurve read = system->get_emission().get_rate();
        EXPECT_EQ(c.set.m_Mode, read.m_Mode);
        EXPECT_FLOAT_EQ(c.readMin, read.m_ConstantMin);
        EXPECT_FLOAT_EQ(c.readMax, read.get_constantMax());
        // Constant modes come back without curve objects, although the engine stores one-key
        // curves for them.
        EXPECT_EQ(nullptr, read.m_CurveMin);
        EXPECT_EQ(nullptr, read.m_CurveMax);
    }

    // One curve that is missing: a constant 1 times the curve scalar.
    ScriptCurve missing{};
    // Value initialisation left m_CurveMax null. The engine fills the gap with one key of value 1,
    // so the rate is 1 * 2.5 = 2.5 at any time.
    missing.m_Mode = 1;
    missing.m_CurveMultiplier = 2.5f;
    system->get_emission().set_rate(missing);
    EXPECT_EQ(kMMCCurve, rate.minMaxState);
    EXPECT_EQ(2.5f, rate.scalar);
    EXPECT_EQ(std::vector<float>{1.0f}, KeyValues(rate.maxCurve));
    EXPECT_EQ(2.5f, rate.Evaluate(0.5f, 0.0f));
    const ScriptCurve read = system->get_emission().get_rate();
    EXPECT_EQ(1, read.m_Mode);
    EXPECT_EQ(2.5f, read.m_CurveMultiplier);
    EXPECT_EQ(nullptr, read.m_CurveMin);
    // The getter returns the filled-in curve as a real object, although the script passed none.
    // This is an assertion because the curve is dereferenced next.
    ASSERT_NE(nullptr, read.m_CurveMax);
    EXPECT_EQ(std::vector<float>{1.0f}, KeyValues(NativeCurveOf(read.m_CurveMax)));
}

// Sends modes 0, 3, 1 and 2 through the same module value in turn, then empties first the script's
// curve and then the one read back, to show that neither shares keys with the system.
TEST_F(ScriptingAPI_ParticleSystem, EveryRateModeRoundTripsAndCurvesComeBackAsIndependentCopies)
{
    ParticleSystem* native = AddRealSystem(*MakeNode("rate"));
    qe::ParticleSystem* system = ScriptSystem(native);
    // One module value serves the whole test: it holds only the system's wrapper, so its reads see
    // the current rate and not the one at the time it was fetched.
    qe::ParticleSystem::EmissionModule emission = system->get_emission();
    EXPECT_EQ(system, emission.m_ParticleSystem);

    emission.set_rate(Constants(0, 0.0f, 12.0f));
    ScriptCurve read = emission.get_rate();
    EXPECT_EQ(0, read.m_Mode);
    EXPECT_EQ(12.0f, read.get_constantMax());
    // Neither the time 0.3 nor the blend factor 0.7 matters for a single constant.
    EXPECT_EQ(12.0f, native->GetEmissionModule().rate.Evaluate(0.3f, 0.7f));

    emission.set_rate(Constants(3, 4.0f, 10.0f));
    read = emission.get_rate();
    EXPECT_EQ(3, read.m_Mode);
    EXPECT_FLOAT_EQ(4.0f, read.m_ConstantMin);
    EXPECT_FLOAT_EQ(10.0f, read.get_constantMax());
    // The second argument blends between the two constants: halfway between 4 and 10 is 7.
    EXPECT_FLOAT_EQ(7.0f, native->GetEmissionModule().rate.Evaluate(0.3f, 0.5f));

    qe::AnimationCurve* ramp = ScriptAnimationCurve({Key(0.0f, 0.0f), Key(1.0f, 5.0f)});
    qe::AnimationCurve* floor = ScriptAnimationCurve({Key(0.0f, 1.0f)});
    ScriptCurve curves{};
    curves.m_Mode = 1;
    curves.m_CurveMultiplier = 2.0f;
    curves.m_CurveMax = ramp;
    emission.set_rate(curves);
    read = emission.get_rate();
    EXPECT_EQ(1, read.m_Mode);
    EXPECT_EQ(2.0f, read.m_CurveMultiplier);
    ASSERT_NE(nullptr, read.m_CurveMax);
    // A different object from the one set, with the same two keys.
    EXPECT_NE(ramp, read.m_CurveMax);
    EXPECT_EQ(2, NativeCurveOf(read.m_CurveMax).GetKeyCount());
    EXPECT_EQ(5.0f, NativeCurveOf(read.m_CurveMax).GetKey(1).value);

    // m_CurveMax still refers to the ramp from the step before, so mode 2 now has both of its
    // curves.
    curves.m_Mode = 2;
    curves.m_CurveMin = floor;
    emission.set_rate(curves);
    // The system keeps its own copies of the script's curves.
    static_cast<AnimationCurve*>(ramp->m_Ptr)->Assign(nullptr, nullptr);
    read = emission.get_rate();
    EXPECT_EQ(2, read.m_Mode);
    ASSERT_NE(nullptr, read.m_CurveMin);
    ASSERT_NE(nullptr, read.m_CurveMax);
    EXPECT_EQ(std::vector<float>{1.0f}, KeyValues(NativeCurveOf(read.m_CurveMin)));
    EXPECT_EQ(2, NativeCurveOf(read.m_CurveMax).GetKeyCount());
    // Changing what was read leaves the system as it was.
    static_cast<AnimationCurve*>(read.m_CurveMax->m_Ptr)->Assign(nullptr, nullptr);
    // The copy read out was just emptied, yet the engine's curve still has both keys.
    EXPECT_EQ(2, native->GetEmissionModule().rate.maxCurve.GetKeyCount());
    // Two reads give two objects, so scripts cannot compare curves by identity to see whether the
    // rate changed.
    EXPECT_NE(emission.get_rate().m_CurveMax, read.m_CurveMax);
}

// A refused rate must be dropped as a whole: mode, scalar and the invalidation flag all stay as
// they were, and nothing is raised.
TEST_F(ScriptingAPI_ParticleSystem, ARateTheEngineCannotHoldLeavesTheRateAsItWas)
{
    ParticleSystem* native = AddRealSystem(*MakeNode("rate"));
    qe::ParticleSystem* system = ScriptSystem(native);
    // The known state that each refused value is compared with: two constants, scalar 10.
    system->get_emission().set_rate(Constants(3, 4.0f, 10.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Only the multiplier is bad here. A missing curve alone is accepted, so the refusal must come
    // from the NaN.
    ScriptCurve nanScalar{};
    nanScalar.m_Mode = 1;
    nanScalar.m_CurveMultiplier = nan;
    // The modes 4 and -1 lie just outside the valid 0 to 3. The other values have a valid mode but
    // a NaN or infinite number, placed once in the minimum and otherwise in the maximum or the
    // multiplier, so each of these is checked.
    const ScriptCurve refused[] = {Constants(4, 1.0f, 2.0f), Constants(-1, 1.0f, 2.0f), Constants(0, 0.0f, nan),
                                   Constants(3, inf, 2.0f), Constants(3, 1.0f, -inf), nanScalar};
    for (const ScriptCurve& curve : refused)
    {
        // Setting the valid rate before the loop raised this flag, so it is cleared before each
        // attempt.
        native->GetState().proceduralInvalidated = false;
        system->get_emission().set_rate(curve);
        const MinMaxCurve& rate = native->GetEmissionModule().rate;
        EXPECT_EQ(kMMCTwoConstants, rate.minMaxState) << curve.m_Mode;
        EXPECT_EQ(10.0f, rate.scalar) << curve.m_Mode;
        EXPECT_FALSE(native->GetState().proceduralInvalidated) << curve.m_Mode;
    }
}

// Covers the box's per-component filter, then the two ways a module can lack its system: never
// having had one, and outliving it.
TEST_F(ScriptingAPI_ParticleSystem, ShapeBoxKeepsFiniteSizesAndTheModulesRefuseASystemThatIsGone)
{
    ParticleSystem* native = AddRealSystem(*MakeNode("box"));
    qe::ParticleSystem* system = ScriptSystem(native);
    qe::ParticleSystem::ShapeModule shape = system->get_shape();
    shape.set_box(qe::Vector3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(1.0f, native->GetShapeModule().boxX);
    EXPECT_TRUE(native->GetState().proceduralInvalidated);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each component is judged alone. NaN keeps the old x of 1, infinity keeps the old z of 3, and
    // -1 is finite and replaces the old y of 2.
    shape.set_box(qe::Vector3{nan, -1.0f, std::numeric_limits<float>::infinity()});
    const qe::Vector3 box = shape.get_box();
    EXPECT_EQ(1.0f, box.x);
    EXPECT_EQ(-1.0f, box.y) << "negative sizes are stored";
    EXPECT_EQ(3.0f, box.z);

    // A module value made without a system.
    const qe::ParticleSystem::EmissionModule lostEmission{};
    const qe::ParticleSystem::ShapeModule lostShape{};
    // Each call works on its own copy of the lost module, and the raised exceptions are gathered
    // so that one loop can check their class and message.
    const std::vector<ManagedObject*> refusals = {
        apitest::RaisedBy([&] { qe::ParticleSystem::EmissionModule(lostEmission).get_rate(); }),
        apitest::RaisedBy([&] { qe::ParticleSystem::EmissionModule(lostEmission).set_rate(Constants(0, 0.0f, 1.0f)); }),
        apitest::RaisedBy([&] { qe::ParticleSystem::ShapeModule(lostShape).set_box(qe::Vector3{1.0f, 1.0f, 1.0f}); }),
    };
    for (ManagedObject* raised : refusals)
    {
        EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(raised));
        EXPECT_EQ(kModuleMessage, apitest::MessageOf(raised));
    }
    // Unlike the other module calls, reading the box without a system answers a zero vector and
    // raises nothing.
    const qe::Vector3 none = qe::ParticleSystem::ShapeModule(lostShape).get_box();
    EXPECT_EQ(0.0f, none.x);
    EXPECT_EQ(0.0f, none.y);
    EXPECT_EQ(0.0f, none.z);

    // A destroyed system: its own calls raise with an empty message, its
    // modules with theirs; the box reads zero.
    DestroyObjectWithChecks(native);
    // The wrapper outlives the engine object. From here on only the wrapper and the module values
    // may be used; the native pointer is dangling.
    ManagedObject* played = apitest::RaisedBy([&] { system->Play(); });
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(played));
    EXPECT_EQ("", apitest::MessageOf(played));
    EXPECT_EQ("", apitest::MessageOf(apitest::RaisedBy([&] { system->get_isPlaying(); })));
    EXPECT_EQ("", apitest::MessageOf(apitest::RaisedBy([&] { system->set_time(1.0f); })));
    EXPECT_EQ(kModuleMessage, apitest::MessageOf(apitest::RaisedBy([&] { shape.set_box(qe::Vector3{2.0f, 2.0f, 2.0f}); })));
    // The module's message, not an empty one, shows that get_emission still succeeds on a
    // destroyed system and that get_rate is what raises.
    EXPECT_EQ(kModuleMessage, apitest::MessageOf(apitest::RaisedBy([&] { system->get_emission().get_rate(); })));
    EXPECT_EQ(0.0f, shape.get_box().x);
}

// A system reaches a descendant only if each node between them has a system as well. The node b
// has none, so b1 is cut off from root although it lies below it.
TEST_F(ScriptingAPI_ParticleSystem, PlayAndStopReachEverySystemLinkedThroughParticleSystemChildren)
{
    // root > a > a1; root > b (no system) > b1; root > c.
    Transform* root = MakeNode("root");
    Transform* a = MakeNode("a", root);
    Transform* a1 = MakeNode("a1", a);
    Transform* b = MakeNode("b", root);
    Transform* b1 = MakeNode("b1", b);
    Transform* c = MakeNode("c", root);
    // Listed in the order of the walk, parents before their children, with the root's system
    // first. The system on b1 is kept apart as the one that must not be reached.
    std::vector<ParticleSystem*> linked = {AddRealSystem(*root), AddRealSystem(*a), AddRealSystem(*a1), AddRealSystem(*c)};
    ParticleSystem* hidden = AddRealSystem(*b1);
    qe::ParticleSystem* system = ScriptSystem(linked[0]);

    // With false only the system itself starts; the call without an argument below includes the
    // linked children.
    system->Play(Bool::From(false));
    EXPECT_TRUE(linked[0]->IsPlaying());
    EXPECT_FALSE(linked[1]->IsPlaying());
    system->Play();
    for (ParticleSystem* each : linked)
        EXPECT_TRUE(each->IsPlaying()) << each->GetGameObject().GetName();
    EXPECT_FALSE(hidden->IsPlaying()) << "under a child without a system";
    // Started through its own wrapper, so that its still playing after the root's Stop proves that
    // Stop does not reach it either.
    ScriptSystem(hidden)->Play();
    // Stopped without particles: they stop at once.
    system->Stop();
    for (ParticleSystem* each : linked)
        EXPECT_FALSE(each->IsPlaying()) << each->GetGameObject().GetName();
    EXPECT_TRUE(hidden->IsPlaying());

    // The walk's order, and a true answer that ends it.
    Visits().clear();
    // The result is false because no visitor answered true.
    EXPECT_FALSE(system->VisitSystems(Bool::From(true), mr::DelegateFromStatic<Visitor>(&VisitAll)).IsTrue());
    EXPECT_EQ((std::vector<std::string>{"root", "a", "a1", "c"}), Visits());
    Visits().clear();
    // The true answer at a ends the whole walk, not just that branch: neither its child a1 nor its
    // sibling c is visited, and the result is true.
    EXPECT_TRUE(system->VisitSystems(Bool::From(true), mr::DelegateFromStatic<Visitor>(&VisitUntilA)).IsTrue());
    EXPECT_EQ((std::vector<std::string>{"root", "a"}), Visits());

    // A null visitor.
    ManagedObject* raised = apitest::RaisedBy([&] { system->VisitSystems(Bool::From(true), nullptr); });
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(raised));
}

// A combined visitor calls its parts in the order they were combined and returns only the last
// answer. The same result has to come back through BeginInvoke and EndInvoke.
TEST_F(ScriptingAPI_ParticleSystem, VisitorsCombineAndEndInvokeNeedsAResult)
{
    ParticleSystem* native = AddRealSystem(*MakeNode("one"));
    qe::ParticleSystem* system = ScriptSystem(native);
    Visitor* both = mr::Combine(mr::DelegateFromStatic<Visitor>(&VisitAll), mr::DelegateFromStatic<Visitor>(&AnswerTrue));
    Visits().clear();
    // VisitAll answers false and AnswerTrue answers true, so true can only come from the last
    // part.
    EXPECT_TRUE(both->Invoke(system).IsTrue()) << "the last part's answer";
    EXPECT_EQ((std::vector<std::string>{"one", "second"}), Visits());
    System::AsyncResult* result = both->BeginInvoke(system, nullptr, nullptr);
    EXPECT_TRUE(both->EndInvoke(result).IsTrue());
    // An async result built by hand, without an invocation behind it, carries no value. EndInvoke
    // has to return a Bool, so it raises instead of making one up.
    System::AsyncResult* empty = mr::AsyncResultNew(both, nullptr);
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(apitest::RaisedBy([&] { both->EndInvoke(empty); })));
}

// The time setter is covered by the first test; this one checks the setters that go through module
// values.
TEST_F(ScriptingAPI_ParticleSystem, SettersCompleteTheFramesJobsFirst)
{
    ParticleSystem* native = AddRealSystem(*MakeNode("busy"));
    qe::ParticleSystem* system = ScriptSystem(native);
    system->Play();
    ParticlesModule::BeginUpdate();
    // Asserted first, because without scheduled jobs the check after the setter would pass without
    // proving anything.
    ASSERT_TRUE(GetParticleSystemManager().jobsScheduled);
    system->get_emission().set_rate(Constants(0, 0.0f, 5.0f));
    EXPECT_FALSE(GetParticleSystemManager().jobsScheduled);
    // The first setter already completed its frame's jobs, so the second needs a new frame with
    // jobs of its own.
    ParticlesModule::BeginUpdate();
    ASSERT_TRUE(GetParticleSystemManager().jobsScheduled);
    system->get_shape().set_box(qe::Vector3{2.0f, 2.0f, 2.0f});
    EXPECT_FALSE(GetParticleSystemManager().jobsScheduled);
}

// These value types hold references to managed objects, so they cannot be copied to native memory.
// The message names the first such field, which for MinMaxCurve is m_CurveMin although m_CurveMax
// is a reference too.
TEST_F(ScriptingAPI_ParticleSystem, TheModuleAndCurveValuesRefuseMarshalling)
{
    const struct
    {
        ManagedClass* klass;
        const char* message;
    } cases[] = {
        {mr::ClassOf<qe::ParticleSystem::EmissionModule>(),
         "Cannot marshal field 'm_ParticleSystem' of type 'EmissionModule': Reference type field marshaling is not supported."},
        {mr::ClassOf<qe::ParticleSystem::ShapeModule>(),
         "Cannot marshal field 'm_ParticleSystem' of type 'ShapeModule': Reference type field marshaling is not supported."},
        {mr::ClassOf<qe::ParticleSystem::MinMaxCurve>(),
         "Cannot marshal field 'm_CurveMin' of type 'MinMaxCurve': Reference type field marshaling is not supported."},
    };
    for (const auto& c : cases)
    {
        // Zeroed scratch buffers for both sides. The refusal depends on the class, not on the
        // contents, and must be the same in both directions.
        std::vector<unsigned char> value(64, 0), native(64, 0);
        ManagedObject* raised = apitest::RaisedBy([&] { mr::MarshalToNative(c.klass, value.data(), native.data()); });
        EXPECT_EQ(c.message, apitest::MessageOf(raised));
        raised = apitest::RaisedBy([&] { mr::MarshalFromNative(c.klass, native.data(), value.data()); });
        EXPECT_EQ(c.message, apitest::MessageOf(raised));
    }
}
