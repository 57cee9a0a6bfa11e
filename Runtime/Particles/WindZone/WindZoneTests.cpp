/*
 * Exercises wind zones from their stored fields up to the systems that consume them. The fixture
 * puts each zone on a node of its own in the test world, and results are then read through the
 * active list, ComputeWindAt, the vegetation wind manager and a running particle system. The list
 * and the manager are reached through global accessors, so a zone that stays enabled keeps
 * counting in later sums of the same test. Expected winds are worked out by hand from each zone's
 * rotation, position and main strength.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"
#include "Runtime/Particles/WindZone/VegetationWindManager.h"
#include "Runtime/Particles/WindZone/VegetationWindState.h"
#include "Runtime/Particles/WindZone/WindZone.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
using particlestest::ParticleTest;

class Particles_WindZone : public ParticleTest
{
protected:
    // Mode is a plain int so that tests can pass values outside the Mode enum, such as 2. With
    // active false the node is made inactive, which keeps the zone out of the active list.
    WindZone* Zone(const char* name, const Vector3f& position, int mode, float radius, bool active = true)
    {
        Transform* node = world->MakeNode(name, nullptr, active);
        node->SetPosition(position);
        return world->AddWindZone(*node, [&](WindZone& z) {
            z.SetMode(mode);
            z.SetRadius(radius);
        });
    }

    static Transform& TransformOf(WindZone& zone)
    {
        return *static_cast<Transform*>(zone.GetGameObject().GetTransform());
    }

    // Copies the list into a vector in list order, so one comparison checks both membership and
    // order. The walk stops at End(), and each node leads back to its zone through owner.
    static std::vector<WindZone*> ActiveZones()
    {
        std::vector<WindZone*> zones;
        ActiveWindZoneList& list = *GetActiveWindZoneList();
        for (WindZoneListNode* node = list.First(); node != list.End(); node = node->next)
            zones.push_back(static_cast<WindZone*>(node->owner));
        return zones;
    }
};
}  // namespace

// Compares the fields after Reset, then the names and order of the serialized fields, and last a
// write and read through the type tree built from the same zone.
TEST_F(Particles_WindZone, DefaultsAndStoredFields)
{
    WindZone* zone = Zone("zone", Vector3f(0, 0, 0), 0, 20.0f);
    EXPECT_EQ(zone->GetClassID(), 182);
    EXPECT_STREQ(zone->GetClassStringStatic(), "WindZone");
    zone->Reset();
    EXPECT_EQ(zone->GetMode(), 0);
    EXPECT_EQ(zone->GetRadius(), 20.0f);
    EXPECT_EQ(zone->GetWindMain(), 1.0f);
    EXPECT_EQ(zone->GetWindTurbulence(), 1.0f);
    EXPECT_EQ(zone->GetWindPulseMagnitude(), 0.5f);
    EXPECT_EQ(zone->GetWindPulseFrequency(), 0.01f);

    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, zone, static_cast<int32_t>(sizeof(WindZone)));
    zone->Transfer_TypeTreeBuild(transfer);
    std::vector<std::string> names;
    for (TypeTreeIterator f = tree.Root().Children(); !f.IsNull(); f = f.Next())
        names.push_back(f.Name());
    // The two fields of the behaviour part come first because Transfer calls its base before its
    // own fields. A renamed or moved field fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Mode", "m_Radius", "m_WindMain",
                                               "m_WindTurbulence", "m_WindPulseMagnitude", "m_WindPulseFrequency"}));
    // Nothing is validated on read.
    zone->SetMode(7);
    // Out-of-range values must come back exactly as written, so a clamp added to the read path
    // would show up as a changed mode or radius.
    zone->SetRadius(-3.0f);
    zone->SetWindPulseFrequency(2.5f);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*zone);
    WindZone* read = world->Make<WindZone>();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, bytes, *read));
    EXPECT_EQ(read->GetMode(), 7);
    EXPECT_EQ(read->GetRadius(), -3.0f);
    EXPECT_EQ(read->GetWindPulseFrequency(), 2.5f);
}

// Drives one list through disabling, enabling, activation, deactivation and destruction, checking
// the whole order after each change. Every step starts from the order the previous one left.
TEST_F(Particles_WindZone, TheActiveListFollowsEnabledActiveAndAlive)
{
    ASSERT_NE(nullptr, GetActiveWindZoneList());
    WindZone* a = Zone("a", Vector3f(0, 0, 0), 0, 1.0f);
    WindZone* b = Zone("b", Vector3f(0, 0, 0), 1, 1.0f);
    WindZone* hidden = Zone("hidden", Vector3f(0, 0, 0), 0, 1.0f, false);
    EXPECT_EQ(ActiveZones(), (std::vector<WindZone*>{a, b})) << "an inactive object's zone stays out";

    a->SetEnabled(false);
    EXPECT_EQ(ActiveZones(), (std::vector<WindZone*>{b})) << "disabling removes at once";
    a->SetEnabled(true);
    // Zone a was first before it was disabled; coming back through PushBack puts it behind b.
    EXPECT_EQ(ActiveZones(), (std::vector<WindZone*>{b, a})) << "enabling again appends";

    hidden->GetGameObject().SetActive(true);
    EXPECT_EQ(ActiveZones(), (std::vector<WindZone*>{b, a, hidden}));
    b->GetGameObject().SetActive(false);
    EXPECT_EQ(ActiveZones(), (std::vector<WindZone*>{a, hidden})) << "deactivation removes";

    DestroyObjectWithChecks(a);
    EXPECT_EQ(ActiveZones(), (std::vector<WindZone*>{hidden})) << "destruction removes";
}

// Runs a table of zones placed at the origin against boxes with half extents of 0.5.
TEST_F(Particles_WindZone, WindAtATargetBox)
{
    struct Case
    {
        const char* what;
        int mode;
        float radius;
        Vector3f boxCentre;
        bool reaches;
        Vector3f direction;
    };
    // The aim point is the box centre (4, 0, 0) raised by 0.5 * 0.5 = 0.25, hence the small y
    // part.
    const Vector3f toNear = Normalize(Vector3f(4.0f, 0.25f, 0.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Reach is measured to the nearest face. A centre at x = 4 gives a distance of 3.5 and 1 -
    // 12.25 / 25 = 0.51, which reaches; a centre at x = 10 gives 9.5 and 1 - 90.25 / 25 = -2.61,
    // which does not. The boxes at x = 0.2 contain the origin, so their distance is 0 and the
    // radius check alone must refuse them.
    const Case cases[] = {
        {"spherical, box at distance 3.5", 1, 5.0f, Vector3f(4, 0, 0), true, toNear},
        {"spherical, box out of reach", 1, 5.0f, Vector3f(10, 0, 0), false, Vector3f(0, 0, 0)},
        {"mode 2 is spherical", 2, 5.0f, Vector3f(10, 0, 0), false, Vector3f(0, 0, 0)},
        {"mode 2 reaches like mode 1", 2, 5.0f, Vector3f(4, 0, 0), true, toNear},
        {"radius 0 reaches nothing", 1, 0.0f, Vector3f(0.2f, 0, 0), false, Vector3f(0, 0, 0)},
        {"a NaN radius reaches nothing", 1, nan, Vector3f(0.2f, 0, 0), false, Vector3f(0, 0, 0)},
        {"directional always reaches, along its forward axis", 0, 5.0f, Vector3f(100, 0, 0), true,
         Vector3f(1, 0, 0)},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WindZone* zone = Zone("zone", Vector3f(0, 0, 0), c.mode, c.radius);
        // Turned so that its forward axis is world +x.
        TransformOf(*zone).SetRotation(
            AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));
        zone->SetWindMain(2.5f);
        // Starting values that no reaching case expects, so an output left unwritten fails the
        // checks below.
        Vector3f direction(9, 9, 9);
        float strength = -1.0f;
        const AABB box(c.boxCentre, Vector3f(0.5f, 0.5f, 0.5f));
        ASSERT_EQ(zone->ComputeWindAt(box, direction, strength), c.reaches);
        if (c.reaches)
        {
            EXPECT_EQ(strength, 2.5f) << "distance does not weaken it";
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(direction[axis], c.direction[axis], 1e-5f) << axis;
        }
        zone->SetEnabled(false);
        ++n;
    }
}

// Follows the manager from its property sheets to the global wind and then to registered
// instances. The zones set up in the middle feed all the later sums.
TEST_F(Particles_WindZone, TheManagerSumsDirectionalZonesOnSlot21AndHoldsTheSheets)
{
    VegetationWindManager* manager = GetVegetationWindManagerPtr();
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(GetPlayerLoopHookTable().IsSet(kHookWindZonesUpdate));

    // The two layouts: "_WindEnabled" with fifteen vectors, and with three.
    const ShaderPropertySheet& full = manager->GetFullSheet();
    const ShaderPropertySheet& reduced = manager->GetReducedSheet();
    EXPECT_EQ(full.GetPropertyCount(), 16);
    EXPECT_EQ(reduced.GetPropertyCount(), 4);
    EXPECT_TRUE(full.HasProperty(GetVegetationWindEnabledName()));
    // Vectors 0 to 14 are present and 15 is not; with the enabled flag that makes the 16
    // properties counted above.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(full.HasProperty(GetVegetationWindVectorName(i)), i < 15) << i;
    // Three vectors plus the enabled flag make the reduced count of 4.
    for (int i : {0, 1, 6})
        EXPECT_TRUE(reduced.HasProperty(GetVegetationWindVectorName(i))) << i;
    EXPECT_FALSE(reduced.HasProperty(GetVegetationWindVectorName(2)));
    EXPECT_NE(manager->GetFullSheetHash(), manager->GetReducedSheetHash());

    // A quarter turn about y takes the forward axis from +z to +x, so this zone adds (2, 0, 0).
    // The unrotated north zone adds (0, 0, 3).
    WindZone* east = Zone("east", Vector3f(0, 0, 0), 0, 1.0f);
    TransformOf(*east).SetRotation(
        AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));
    east->SetWindMain(2.0f);
    WindZone* north = Zone("north", Vector3f(0, 0, 0), 0, 1.0f);
    north->SetWindMain(3.0f);
    // Its strength of 10 must not show in the global wind, which sums directional zones; it counts
    // later for the plant.
    WindZone* sphere = Zone("sphere", Vector3f(0, 0, 0), 1, 50.0f);
    sphere->SetWindMain(10.0f);
    const Vector3f g = manager->GetGlobalWind(1.0);
    EXPECT_NEAR(g.x, 2.0f, 1e-5f);
    EXPECT_NEAR(g.y, 0.0f, 1e-5f);
    EXPECT_NEAR(g.z, 3.0f, 1e-5f);
    // Reused while the time stands, recomputed when it moves on.
    north->SetEnabled(false);
    EXPECT_NEAR(manager->GetGlobalWind(1.0).z, 3.0f, 1e-5f);
    EXPECT_NEAR(manager->GetGlobalWind(2.0).z, 0.0f, 1e-5f);
    // The sum held for time 2.0 lacks this zone. The update at 3.0 moves the time on, so north
    // counts again there.
    north->SetEnabled(true);

    // A marked instance steps toward the global wind; an unmarked one only
    // records the time; a plant also feels the spherical zones reaching it.
    VegetationWindState stepped, idle, plant;
    manager->RegisterInstance(&stepped, true);
    manager->RegisterInstance(&idle, false);
    manager->RegisterPlant(&plant, AABB(Vector3f(0, 5, 0), Vector3f(1, 1, 1)), true);
    EXPECT_EQ(manager->GetRecordCount(), 3u);
    GetPlayerLoopHookTable().Call(kHookWindZonesUpdate);
    manager->Update(3.0);
    EXPECT_EQ(manager->GetLastTime(), 3.0);
    // The global wind is (2, 0, 3) again, with length sqrt(4 + 9), about 3.606, and a direction x
    // of about 0.555.
    EXPECT_NEAR(stepped.targetStrength, std::sqrt(13.0f), 1e-5f);
    EXPECT_NEAR(stepped.targetDirection.x, 2.0f / std::sqrt(13.0f), 1e-5f);
    EXPECT_EQ(stepped.lastTime, 3.0);
    EXPECT_EQ(idle.lastTime, 3.0);
    EXPECT_EQ(idle.targetStrength, VegetationWindState().targetStrength);
    // The plant's box has its centre at y = 5 and a half height of 1, so the sphere aims at 5 +
    // 0.5 = 5.5, straight up. The box is 4 away, well within the radius of 50. The total is (2,
    // 10, 3), with length sqrt(113), about 10.63.
    const Vector3f plantWind = Vector3f(2.0f, 0.0f, 3.0f) + Normalize(Vector3f(0.0f, 5.5f, 0.0f)) * 10.0f;
    EXPECT_NEAR(plant.targetStrength, Magnitude(plantWind), 1e-4f);
    // The manager writes to these states through the addresses it was given, so they must be
    // unregistered before the locals go out of scope.
    manager->Unregister(&stepped);
    manager->Unregister(&idle);
    manager->Unregister(&plant);
    EXPECT_EQ(manager->GetRecordCount(), 0u);
}

// Runs whole frames with the external forces module on, first with the zone enabled and then
// without it. Particles start at rest, so any velocity they have comes from the zone.
TEST_F(Particles_WindZone, ExternalForcesDriftTowardASphericalZoneUntilItIsDisabled)
{
    // A world-space system at the origin emitting still particles, a
    // spherical zone at (3, 0, 0) of radius 10.
    // Its own modules: 20 a second, at the emitter (no shape), at rest.
    ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("smoke"), [](ParticleSystem& s) {
        s.GetMainSettings().moveWithTransform = false;
        s.GetEmissionModule().rate.scalar = 20.0f;
        s.GetShapeModule().enabled = false;
        s.GetInitialModule().startSpeed.scalar = 0.0f;
        s.GetInitialModule().startLifetime.scalar = 10.0f;
        ExternalForcesModule& external =
            static_cast<ExternalForcesModule&>(s.GetModule(kParticleExternalForcesModule));
        external.enabled = true;
        external.multiplier = 2.0f;
    });
    WindZone* zone = Zone("pull", Vector3f(3, 0, 0), 1, 10.0f);
    // Takes the pulse out, leaving the main strength to act.
    zone->SetWindPulseMagnitude(0.0f);
    // Ten frames of 0.05 s at 20 particles a second give about 10 particles, comfortably above the
    // 5 required below.
    for (int frame = 0; frame < 10; ++frame)
        world->Frame(0.05f);
    const ParticleBuffer& b = system->GetBuffer();
    ASSERT_GT(b.GetCount(), 5u);
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        // Particles born at the end of a step have not felt a step yet.
        if (b.agePercent[i] < 0.5f)
            continue;
        EXPECT_GT(b.velocity[0][i], 0.0f) << "pulled toward +x " << i;
        EXPECT_NEAR(b.velocity[1][i], 0.0f, 1e-6f);
    }
    EXPECT_EQ(system->GetState().windZoneSamples, nullptr) << "the finish frees the samples";

    zone->SetEnabled(false);
    // One frame passes with the zone disabled before the velocities are copied, so the copy holds
    // none of the change made by the last windy frame.
    world->Frame(0.05f);
    std::vector<float> before(b.velocity[0].begin(), b.velocity[0].begin() + b.GetCount());
    for (int frame = 0; frame < 3; ++frame)
        world->Frame(0.05f);
    // New particles keep being emitted, so the comparison covers the indices both buffers share.
    // None of the old ones expire, as the run lasts about 0.7 s against a lifetime of 10 s.
    // Equality is exact because without wind nothing may touch the velocity.
    for (size_t i = 0; i < before.size() && i < b.GetCount(); ++i)
        EXPECT_EQ(b.velocity[0][i], before[i]) << i;
}
