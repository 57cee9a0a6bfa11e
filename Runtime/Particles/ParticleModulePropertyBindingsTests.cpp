/*
 * Checks the particle property bindings against a live system, then the stored form of several
 * particle modules. The first test registers the binding classes into one table, walks it beside a
 * hand-written list of expected properties, and for each entry writes through the binding and
 * reads the result both directly from the module and back through the binding. The second test
 * needs no system: it fills modules with chosen values, compares the field names of their type
 * trees with fixed lists, and reads some of them back from bytes. Both the table and the field
 * lists are compared in order, so reordering a property or a field fails here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/ParticleModulePropertyBindings.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/SizeModules.h"
#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"
#include "Runtime/Particles/Testing/ParticleWorld.h"
#include "Runtime/Particles/UVModule.h"
#include "Runtime/Particles/VelocityModule.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace serializetest;

namespace
{
// Builds a new world with one system for each test. The system is a raw pointer obtained from the
// world and is not deleted here, so it must not be used once TearDown has reset the world.
class Particles_ModuleBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world.reset(new particlestest::ParticleWorld(0));
        system = world->AddSystem(*world->MakeNode("bound"), nullptr);
    }
    void TearDown() override { world.reset(); }

    std::unique_ptr<particlestest::ParticleWorld> world;
    ParticleSystem* system = nullptr;
};

// The cast is unchecked: the index passed must be the one of Module, or the reference is to an
// object of another type.
template<class Module>
Module& ModuleOf(ParticleSystem& system, int index)
{
    return static_cast<Module&>(system.GetModule(index));
}

// Every binding class with its module's paths.
struct BindingCase
{
    ParticleModuleFloatBindings* bindings;
    std::vector<std::string> paths;
};
}  // namespace

TEST_F(Particles_ModuleBindings, EachClassGetsAndSetsByIndex)
{
    // The table filled below keeps raw pointers to these objects as owners, so they have to live
    // as long as it does.
    VelocityModulePropertyBindings velocity;
    RotationModulePropertyBindings rotation;
    RotationBySpeedModulePropertyBindings rotationBySpeed;
    SizeModulePropertyBindings size;
    SizeBySpeedModulePropertyBindings sizeBySpeed;
    ColorModulePropertyBindings color;
    ColorBySpeedModulePropertyBindings colorBySpeed;

    // These are references into the system's own modules. The bindings write through the system
    // and the checks read through these, which shows that an index reaches the intended field and
    // not merely that a set and a get agree with each other.
    VelocityModule& v = ModuleOf<VelocityModule>(*system, kParticleVelocityModule);
    RotationModule& r = ModuleOf<RotationModule>(*system, kParticleRotationModule);
    RotationBySpeedModule& rs = ModuleOf<RotationBySpeedModule>(*system, kParticleRotationBySpeedModule);
    SizeModule& s = ModuleOf<SizeModule>(*system, kParticleSizeModule);
    SizeBySpeedModule& ss = ModuleOf<SizeBySpeedModule>(*system, kParticleSizeBySpeedModule);
    ColorModule& c = ModuleOf<ColorModule>(*system, kParticleColorModule);
    ColorBySpeedModule& cs = ModuleOf<ColorBySpeedModule>(*system, kParticleColorBySpeedModule);

    // The value each index reaches, as a float.
    struct Property
    {
        // Exactly one of plain, curve and channel is non-null in a row; it selects the branch of
        // checks the row gets in the loop below.
        ParticleModuleFloatBindings* bindings;
        const char* path;
        float* plain;
        MinMaxCurve* curve;
        uint8_t* channel;
    };
    // Rows are grouped by binding class, in the order the classes are registered below, and within
    // a class in index order. The loop pairs row k with table entry k, so a new property needs its
    // row at the matching place.
    const Property properties[] = {
        {&velocity, "VelocityModule.x.scalar", nullptr, &v.x, nullptr},
        {&velocity, "VelocityModule.y.scalar", nullptr, &v.y, nullptr},
        {&velocity, "VelocityModule.z.scalar", nullptr, &v.z, nullptr},
        {&rotation, "RotationModule.x.scalar", nullptr, &r.x, nullptr},
        {&rotation, "RotationModule.y.scalar", nullptr, &r.y, nullptr},
        {&rotation, "RotationModule.curve.scalar", nullptr, &r.curve, nullptr},
        {&rotationBySpeed, "RotationBySpeedModule.x.scalar", nullptr, &rs.x, nullptr},
        {&rotationBySpeed, "RotationBySpeedModule.y.scalar", nullptr, &rs.y, nullptr},
        {&rotationBySpeed, "RotationBySpeedModule.curve.scalar", nullptr, &rs.curve, nullptr},
        {&rotationBySpeed, "RotationBySpeedModule.range.x", &rs.range.x, nullptr, nullptr},
        {&rotationBySpeed, "RotationBySpeedModule.range.y", &rs.range.y, nullptr, nullptr},
        {&size, "SizeModule.curve.scalar", nullptr, &s.curve, nullptr},
        {&size, "SizeModule.y.scalar", nullptr, &s.y, nullptr},
        {&size, "SizeModule.z.scalar", nullptr, &s.z, nullptr},
        {&sizeBySpeed, "SizeBySpeedModule.curve.scalar", nullptr, &ss.curve, nullptr},
        {&sizeBySpeed, "SizeBySpeedModule.y.scalar", nullptr, &ss.y, nullptr},
        {&sizeBySpeed, "SizeBySpeedModule.z.scalar", nullptr, &ss.z, nullptr},
        {&sizeBySpeed, "SizeBySpeedModule.range.x", &ss.range.x, nullptr, nullptr},
        {&sizeBySpeed, "SizeBySpeedModule.range.y", &ss.range.y, nullptr, nullptr},
        {&color, "ColorModule.gradient.minColor.r", nullptr, nullptr, &c.gradient.minColor.r},
        {&color, "ColorModule.gradient.minColor.g", nullptr, nullptr, &c.gradient.minColor.g},
        {&color, "ColorModule.gradient.minColor.b", nullptr, nullptr, &c.gradient.minColor.b},
        {&color, "ColorModule.gradient.minColor.a", nullptr, nullptr, &c.gradient.minColor.a},
        {&color, "ColorModule.gradient.maxColor.r", nullptr, nullptr, &c.gradient.maxColor.r},
        {&color, "ColorModule.gradient.maxColor.g", nullptr, nullptr, &c.gradient.maxColor.g},
        {&color, "ColorModule.gradient.maxColor.b", nullptr, nullptr, &c.gradient.maxColor.b},
        {&color, "ColorModule.gradient.maxColor.a", nullptr, nullptr, &c.gradient.maxColor.a},
        {&colorBySpeed, "ColorBySpeedModule.gradient.minColor.r", nullptr, nullptr, &cs.gradient.minColor.r},
        {&colorBySpeed, "ColorBySpeedModule.gradient.minColor.g", nullptr, nullptr, &cs.gradient.minColor.g},
        {&colorBySpeed, "ColorBySpeedModule.gradient.minColor.b", nullptr, nullptr, &cs.gradient.minColor.b},
        {&colorBySpeed, "ColorBySpeedModule.gradient.minColor.a", nullptr, nullptr, &cs.gradient.minColor.a},
        {&colorBySpeed, "ColorBySpeedModule.gradient.maxColor.r", nullptr, nullptr, &cs.gradient.maxColor.r},
        {&colorBySpeed, "ColorBySpeedModule.gradient.maxColor.g", nullptr, nullptr, &cs.gradient.maxColor.g},
        {&colorBySpeed, "ColorBySpeedModule.gradient.maxColor.b", nullptr, nullptr, &cs.gradient.maxColor.b},
        {&colorBySpeed, "ColorBySpeedModule.gradient.maxColor.a", nullptr, nullptr, &cs.gradient.maxColor.a},
        {&colorBySpeed, "ColorBySpeedModule.range.x", &cs.range.x, nullptr, nullptr},
        {&colorBySpeed, "ColorBySpeedModule.range.y", &cs.range.y, nullptr, nullptr},
    };

    ParticlePropertyTable table;
    // The casts give the braced list a single element type; pointers to different classes would
    // not deduce one. The order must stay that of the groups in properties.
    for (ParticleModuleFloatBindings* b :
         {static_cast<ParticleModuleFloatBindings*>(&velocity), static_cast<ParticleModuleFloatBindings*>(&rotation),
          static_cast<ParticleModuleFloatBindings*>(&rotationBySpeed), static_cast<ParticleModuleFloatBindings*>(&size),
          static_cast<ParticleModuleFloatBindings*>(&sizeBySpeed), static_cast<ParticleModuleFloatBindings*>(&color),
          static_cast<ParticleModuleFloatBindings*>(&colorBySpeed)})
        b->RegisterProperties(table);
    // Fatal on purpose: the loop runs to the table's size and indexes properties with it, so a
    // longer table would read past the array. The lists add up to 3 + 3 + 5 + 3 + 5 + 8 + 10 = 37
    // entries.
    ASSERT_EQ(table.size(), sizeof(properties) / sizeof(properties[0]));

    int index = 0;
    ParticleModuleFloatBindings* previous = nullptr;
    for (size_t k = 0; k < table.size(); ++k)
    {
        const Property& p = properties[k];
        // The expected index counts up within a class and restarts when the owner changes. The
        // velocity rows give 0, 1, 2, then the first rotation row gives 0 again.
        index = p.bindings == previous ? index + 1 : 0;
        previous = p.bindings;
        SCOPED_TRACE(p.path);
        // Both sides use the same hash function, so this proves only that the right path was
        // registered. The known check value at the end of the test pins the function itself.
        EXPECT_EQ(table[k].hash, HashParticlePropertyPath(p.path));
        EXPECT_EQ(table[k].owner, p.bindings);
        EXPECT_EQ(table[k].valueKind, kParticlePropertyKindFloat);
        EXPECT_EQ(table[k].index, index);
        EXPECT_STREQ(p.bindings->GetPath(index), p.path);

        if (p.curve != nullptr)
        {
            // A scalar write rebuilds the polynomials: a curve-mode ramp
            // evaluated through its fast form follows the new scalar.
            p.curve->minMaxState = kMMCCurve;
            MinMaxCurve::SetLinearRampCurve(p.curve->maxCurve, p.curve->maxPolynomial);
            // Cleared so that the flag can be true below only if SetValue rebuilt the polynomials.
            // The ramp gives 0.5 at time 0.5, and with the scalar 2.5 the fast form must give
            // 1.25.
            p.curve->polynomialValid = false;
            p.bindings->SetValue(*system, index, 2.5f);
            EXPECT_EQ(p.curve->scalar, 2.5f);
            EXPECT_TRUE(p.curve->polynomialValid);
            EXPECT_FLOAT_EQ(p.curve->maxPolynomial.Evaluate(0.5f), 1.25f);
            EXPECT_EQ(p.bindings->GetValue(*system, index), 2.5f);
        }
        else if (p.plain != nullptr)
        {
            // Ranges are stored without the consistency check.
            p.bindings->SetValue(*system, index, -7.25f);
            EXPECT_EQ(*p.plain, -7.25f);
            EXPECT_EQ(p.bindings->GetValue(*system, index), -7.25f);
        }
        else
        {
            // Truncated, the low 8 bits kept.
            const float written[] = {300.0f, 0.9f, 77.99f, -1.0f, 1e20f};
            // 300 is 256 + 44, so 44 is left; 0.9 and 77.99 lose their fraction; -1 has all low
            // bits set and gives 255; 1e20 is a multiple of a large power of two, so its low 8
            // bits are 0.
            const uint8_t stored[] = {44, 0, 77, 255, 0};
            for (int w = 0; w < 5; ++w)
            {
                p.bindings->SetValue(*system, index, written[w]);
                EXPECT_EQ(*p.channel, stored[w]) << written[w];
                EXPECT_EQ(p.bindings->GetValue(*system, index), static_cast<float>(stored[w]));
            }
        }
    }
    // Outside the lists: read 0, writes ignored.
    for (ParticleModuleFloatBindings* b : {static_cast<ParticleModuleFloatBindings*>(&velocity),
                                           static_cast<ParticleModuleFloatBindings*>(&colorBySpeed)})
    {
        // -1 and GetCount() are the nearest indices outside the list on either side.
        EXPECT_EQ(b->GetValue(*system, -1), 0.0f);
        EXPECT_EQ(b->GetValue(*system, b->GetCount()), 0.0f);
        b->SetValue(*system, b->GetCount(), 9.0f);
        b->SetValue(*system, -1, 9.0f);
        EXPECT_STREQ(b->GetPath(b->GetCount()), "");
    }
    // range.y is the last property of its class, index 9 of 10, and holds -7.25 from the loop. The
    // writes of 9 just outside the list must not have reached it.
    EXPECT_EQ(cs.range.y, -7.25f);
    // The standard CRC-32.
    EXPECT_EQ(HashParticlePropertyPath("123456789"), 0xCBF43926u);
}

// Values are set before writing and checked on a separately constructed module, so they can only
// match if they went through the bytes or are defaults. Reads are fatal on failure, since
// comparing a half-read module would say nothing.
TEST(Particles_ModuleRecords, StoredFieldsInOrderAndValuesReadBack)
{
    struct Expected
    {
        const char* type;
        std::vector<std::string> fields;
    };
    VelocityModule velocity;
    velocity.enabled = true;
    velocity.y.scalar = 4.5f;
    velocity.inWorldSpace = true;
    RotationBySpeedModule rotation;
    // Equal ends are chosen to make CheckConsistency act after the read.
    rotation.range = Vector2f(3.0f, 3.0f);
    rotation.separateAxes = true;
    SizeBySpeedModule size;
    size.range = Vector2f(5.0f, 5.0f);
    ColorBySpeedModule color;
    color.gradient.maxColor = ColorRGBA32(10, 20, 30, 40);
    color.range = Vector2f(2.0f, 2.0f);
    UVModule uv;
    uv.tilesX = 3;
    uv.cycles = 2.5f;
    uv.randomRow = false;

    // Walks only the direct children of the root, so the parts of a curve or a gradient do not
    // appear in the lists.
    auto fieldsOf = [](const TypeTree& tree) {
        std::vector<std::string> names;
        for (TypeTreeIterator f = tree.Root().Children(); !f.IsNull(); f = f.Next())
            names.push_back(f.Name());
        return names;
    };
    // One tree is refilled for each module. A read guided by it has to come before the next
    // BuildTypeTree call, which replaces the fields.
    TypeTree tree;
    BuildTypeTree(velocity, tree);
    EXPECT_EQ(fieldsOf(tree), (std::vector<std::string>{"enabled", "x", "y", "z", "inWorldSpace"}));
    {
        VelocityModule read;
        ASSERT_FALSE(ReadWithTypeTree(tree, WriteBytes(velocity), read).failed);
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.y.scalar, 4.5f);
        EXPECT_TRUE(read.inWorldSpace);
    }
    BuildTypeTree(rotation, tree);
    EXPECT_EQ(fieldsOf(tree), (std::vector<std::string>{"enabled", "x", "y", "curve", "separateAxes", "range"}));
    {
        RotationBySpeedModule read;
        ASSERT_FALSE(ReadBytes<BinaryReadTransfer>(WriteBytes(rotation), read).failed);
        read.CheckConsistency();
        EXPECT_TRUE(read.separateAxes);
        // The range was stored as (3, 3); the consistency check moves range.y up to 3.001. Without
        // that call the stored 3 would be seen.
        EXPECT_EQ(read.range.y, 3.0f + 0.001f);
    }
    BuildTypeTree(size, tree);
    // Here separateAxes comes after range, while the rotation module has them the other way round.
    // The order is part of the stored layout, so the two must not be aligned.
    EXPECT_EQ(fieldsOf(tree), (std::vector<std::string>{"enabled", "curve", "y", "z", "range", "separateAxes"}));
    BuildTypeTree(color, tree);
    EXPECT_EQ(fieldsOf(tree), (std::vector<std::string>{"enabled", "gradient", "range"}));
    // Two steps from the first child, past enabled and gradient, lead to range.
    EXPECT_STREQ(tree.Root().Children().Next().Next().Type(), "Vector2f");
    // Masked so that only this one bit is required; other flags on the node may change freely.
    EXPECT_EQ(tree.Root().Children().Next().Next().GetNode()->m_MetaFlag & 0x200000u, 0x200000u);
    {
        ColorBySpeedModule read;
        ASSERT_FALSE(ReadWithTypeTree(tree, WriteBytes(color), read).failed);
        read.CheckConsistency();
        EXPECT_EQ(read.gradient.maxColor, ColorRGBA32(10, 20, 30, 40));
        // The same check seen from the other end: with (2, 2) stored, range.x comes out as 1.999.
        EXPECT_EQ(read.range.x, 2.0f - 0.001f);
    }
    BuildTypeTree(uv, tree);
    EXPECT_EQ(fieldsOf(tree),
              (std::vector<std::string>{"enabled", "frameOverTime", "startFrame", "tilesX", "tilesY", "animationType",
                                        "rowIndex", "cycles", "uvChannelMask", "randomRow"}));
    {
        UVModule read;
        ASSERT_FALSE(ReadBytes<BinaryReadTransfer>(WriteBytes(uv), read).failed);
        read.CheckConsistency();
        EXPECT_EQ(read.tilesX, 3);
        // Stored as 2.5 and brought to 2 by CheckConsistency, while the tilesX value of 3 passes
        // unchanged.
        EXPECT_EQ(read.cycles, 2.0f);
        EXPECT_FALSE(read.randomRow);
    }
}
