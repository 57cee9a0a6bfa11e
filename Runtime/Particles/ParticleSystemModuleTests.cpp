/*
 * Checks the module list of a particle system: its fixed order, the switches of a new system,
 * where the modules live and how their records are stored. Each list is built on a ParticleBuffer
 * of its own, which holds the shared modules, and goes through the serialization helpers inside a
 * small wrapper. The stored form is checked twice, as a type tree for names and types and as raw
 * bytes for sizes and offsets, and is then read back into a second list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InheritVelocityModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/SizeModules.h"
#include "Runtime/Particles/UVModule.h"
#include "Runtime/Particles/VelocityModule.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

namespace
{
// Written out here rather than taken from the module table, so that a changed name or order there
// fails the tests instead of changing the expectation with it.
const char* const kExpectedOrder[kParticleModuleCount] = {
    "InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule", "ColorModule",
    "UVModule", "VelocityModule", "InheritVelocityModule", "ForceModule", "ExternalForcesModule",
    "ClampVelocityModule", "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule",
    "CollisionModule", "TriggerModule", "SubModule",
};

// A module list as a system holds it, in a test-owned wrapper for the
// serialization helpers.
struct ModuleRecords
{
    static const char* GetTypeString() { return "ParticleSystem"; }
    ParticleSystemModules* modules;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { modules->Transfer(transfer); }
};

// A size module record written before the module had its switch.
struct SizeModuleWithoutSwitch
{
    // The same type name as the real module, so that the stored type tree describes a SizeModule
    // record that merely lacks the "enabled" field.
    static const char* GetTypeString() { return "SizeModule"; }
    float other = 3.0f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(other, "other"); }
};
}

TEST(Particles_ParticleSystemModule, NewSystemHasOnlyInitialShapeAndEmissionEnabled)
{
    ParticleBuffer buffer;
    ParticleSystemModules modules(buffer);
    int shared = 0;
    for (int i = 0; i < kParticleModuleCount; ++i)
    {
        EXPECT_STREQ(GetParticleModuleClassName(i), kExpectedOrder[i]);
        // The switch is set when the module is constructed while the default comes from the table,
        // two separate sources that have to agree. Indexes 0 to 2 (initial, shape, emission)
        // expect true, 3 to 17 false.
        EXPECT_EQ(modules.Get(i).enabled, i <= kParticleEmissionModule) << kExpectedOrder[i];
        EXPECT_EQ(IsParticleModuleEnabledByDefault(i), i <= kParticleEmissionModule) << kExpectedOrder[i];
        shared += IsParticleModuleSharedWithRenderer(i) ? 1 : 0;
    }
    EXPECT_EQ(shared, 8);
    // Addresses are compared, not values: Get must hand out the very objects the buffer and the
    // list hold, since a change made to a copy would never reach the renderer's geometry job.
    EXPECT_EQ(&modules.Get(kParticleInitialModule), buffer.sharedModules.initial);
    EXPECT_EQ(&modules.Get(kParticleColorBySpeedModule), buffer.sharedModules.colorBySpeed);
    EXPECT_EQ(&modules.Get(kParticleShapeModule), &modules.shape);
}

TEST(Particles_ParticleSystemModule, RecordsInTheFixedOrder)
{
    ParticleBuffer buffer;
    ParticleSystemModules modules(buffer);
    // Both switches are turned against their defaults (colour is off and emission on in a new
    // system), so the read at the end can only match if the values came from the bytes.
    modules.Get(kParticleColorModule).enabled = true;
    modules.Get(kParticleEmissionModule).enabled = false;
    ModuleRecords records{ &modules };

    TypeTree tree;
    BuildTypeTree(records, tree);
    TypeTreeIterator field = tree.Root().Children();
    for (int i = 0; i < kParticleModuleCount; ++i, field = field.Next())
    {
        EXPECT_STREQ(field.Name(), kExpectedOrder[i]);
        EXPECT_STREQ(field.Type(), kExpectedOrder[i]);
        // The switch is the first field of each record, which is why the byte at a record's offset
        // can be tested as its switch further down.
        EXPECT_STREQ(field.Children().Name(), "enabled");
        EXPECT_STREQ(field.Children().Type(), "bool");
    }

    const std::vector<uint8_t> bytes = WriteBytes(records);
    // The modules built so far carry their settings; every other record is
    // its switch and its alignment.
    ParticleSharedModules& shared = buffer.sharedModules;
    const size_t initialSize = WriteBytes(*shared.initial).size();
    const size_t shapeSize = WriteBytes(modules.shape).size();
    const size_t emissionSize = WriteBytes(modules.emission).size();
    const size_t settingsSize = initialSize + shapeSize + emissionSize;
    // The colour record is the sixth, so its offset is the size of the five before it: initial,
    // shape, emission, size and rotation.
    const size_t colorOffset = settingsSize + WriteBytes(*shared.size).size() + WriteBytes(*shared.rotation).size();
    const size_t builtSize = WriteBytes(*shared.size).size() + WriteBytes(*shared.rotation).size() +
                             WriteBytes(*shared.color).size() + WriteBytes(*shared.uv).size() +
                             WriteBytes(static_cast<VelocityModule&>(modules.Get(kParticleVelocityModule))).size() +
                             WriteBytes(*shared.sizeBySpeed).size() + WriteBytes(*shared.rotationBySpeed).size() +
                             WriteBytes(*shared.colorBySpeed).size();
    const size_t forceSize =
        WriteBytes(static_cast<InheritVelocityModule&>(modules.Get(kParticleInheritVelocityModule))).size() +
        WriteBytes(static_cast<ForceModule&>(modules.Get(kParticleForceModule))).size() +
        WriteBytes(static_cast<ExternalForcesModule&>(modules.Get(kParticleExternalForcesModule))).size() +
        WriteBytes(static_cast<ClampVelocityModule&>(modules.Get(kParticleClampVelocityModule))).size();
    // The collision, trigger and sub-emitter modules.
    const size_t worldSize = WriteBytes(static_cast<CollisionModule&>(modules.Get(kParticleCollisionModule))).size() +
                             WriteBytes(static_cast<TriggerModule&>(modules.Get(kParticleTriggerModule))).size() +
                             WriteBytes(static_cast<SubModule&>(modules.Get(kParticleSubModule))).size();
    // The sum holds only if the records follow each other with nothing between them. The last term
    // is 4 * (18 - 18) = 0 now; a nineteenth module would be expected as a bare switch padded to 4
    // bytes until its own size joins the sums. The assertion also guards the indexing below.
    ASSERT_EQ(bytes.size(), settingsSize + builtSize + forceSize + worldSize + 4u * (kParticleModuleCount - 18));
    EXPECT_EQ(bytes[colorOffset], 1);
    // Emission is the third record, behind initial and shape.
    EXPECT_EQ(bytes[initialSize + shapeSize], 0);

    // The second list needs its own buffer: on the first one it would share the eight buffer-owned
    // modules, and their comparison below would be of each module with itself.
    ParticleBuffer otherBuffer;
    ParticleSystemModules other(otherBuffer);
    ModuleRecords otherRecords{ &other };
    ASSERT_FALSE(ReadBytes<BinaryReadTransfer>(bytes, otherRecords).failed);
    for (int i = 0; i < kParticleModuleCount; ++i)
        EXPECT_EQ(other.Get(i).enabled, modules.Get(i).enabled) << kExpectedOrder[i];
}

TEST(Particles_ParticleSystemModule, RecordWithoutTheSwitchKeepsTheDefault)
{
    SizeModuleWithoutSwitch stored;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBytes(stored);
    // Both starting values are needed: a read that reset the switch to false would pass with false
    // alone, and one that set it to true would pass with true alone.
    for (bool before : { false, true })
    {
        SizeModule module;
        module.enabled = before;
        ASSERT_FALSE(ReadWithTypeTree(tree, bytes, module).failed);
        EXPECT_EQ(module.enabled, before);
    }
}
