/*
 * Checks how shader property names become integer handles: the kind bits, the numbering of own
 * names, the queue that holds requests made before start-up, and lookup by name hash. Tests that
 * count names or queued requests use the fixture's private registry and call Initialize
 * themselves, because until then a request is only queued. The plain tests go through the
 * process-wide registry, which must already be live, so they avoid exact indices for own names.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A registry of its own, so that queued requests and own indices start from
// nothing; the owner cleans it up.
class Shaders_PropertyNameRegistry : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Clean-up alone keeps the queued requests, as the replay test below shows, so the queue
        // has to be released separately.
        registry.Cleanup();
        registry.ReleasePendingQueue();
    }

    PropertyNameRegistry registry;
};

namespace
{
int32_t BuiltinHandle(uint32_t kindBits, int index)
{
    // The bits are joined as unsigned and cast last, since 0x80000000 and 0xC0000000 do not fit a
    // signed 32-bit value. Matrix 1, for example, becomes 0x80000001, a negative handle.
    return static_cast<int32_t>(kindBits | static_cast<uint32_t>(index));
}
}

TEST(Shaders_FastPropertyName, HandlesEncodeTheKindInTheTopTwoBits)
{
    struct Case
    {
        const char* name;
        int32_t handle;
    };
    // Each handle is the kind bits plus the position within that kind: 0x40000000 with 70 gives
    // 0x40000046, and 0xC0000000 with 24 gives 0xC0000018. Changing a built-in's position breaks
    // these literals.
    const Case cases[] = {
        {"_Time", BuiltinHandle(0x40000000u, 70)},
        {"quarn_DeltaTime", BuiltinHandle(0x40000000u, 74)},
        {"quarn_ColorSpaceDielectricSpec", BuiltinHandle(0x40000000u, 97)},
        {"quarn_StereoEyeIndex", BuiltinHandle(0x40000000u, 122)},
        {"glstate_matrix_projection", BuiltinHandle(0x80000000u, 0)},
        {"quarn_MatrixV", BuiltinHandle(0x80000000u, 1)},
        {"white", BuiltinHandle(0xC0000000u, 0)},
        {"quarn_ProbeVolumeSH", BuiltinHandle(0xC0000000u, 24)},
    };
    for (const Case& c : cases)
    {
        FastPropertyName name;
        name.SetName(c.name);
        EXPECT_EQ(name.index, c.handle) << c.name;
        EXPECT_TRUE(name.IsBuiltin()) << c.name;
        EXPECT_STREQ(name.GetName(), c.name);
    }

    FastPropertyName matrix("quarn_MatrixV");
    EXPECT_TRUE(matrix.IsBuiltinMatrix());
    EXPECT_FALSE(matrix.IsBuiltinTexture());
    FastPropertyName white("white");
    EXPECT_TRUE(white.IsBuiltinTexture());
    EXPECT_EQ(static_cast<uint32_t>(white.index) & 0xC0000000u, 0xC0000000u);

    FastPropertyName own("_SomeOwnShaderName");
    // Own names have both top bits clear, so their handles are never negative. The exact index
    // depends on what else has registered in the shared registry, hence the loose check.
    EXPECT_GE(own.index, 0);
    EXPECT_FALSE(own.IsBuiltin());
    // As bits, -1 is 0xFFFFFFFF, whose top two bits match the texture kind, so the unset value
    // needs its own test before the kind is looked at.
    EXPECT_FALSE(FastPropertyName().IsBuiltin()) << "-1 is unset, not a texture";
}

TEST_F(Shaders_PropertyNameRegistry, NamesRegisterOnceCaseSensitivelyAndBuiltinsStayOutOfTheArray)
{
    registry.Initialize();
    FastPropertyName a, b, lower, time;
    registry.SetName(&a, "_MainTex");
    registry.SetName(&b, "_MainTex");
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(b.index, 0);
    EXPECT_EQ(registry.GetOwnNameCount(), 1) << "the second request is a map hit";

    registry.SetName(&lower, "_maintex");
    EXPECT_EQ(lower.index, 1) << "names differing in case are different properties";

    // Asked for twice, to show that neither the first request nor a repeat adds a built-in to the
    // own names: the count stays at the 2 made above.
    registry.SetName(&time, "_Time");
    registry.SetName(&time, "_Time");
    EXPECT_EQ(time.index, BuiltinHandle(0x40000000u, kShaderVecTime));
    EXPECT_EQ(registry.GetOwnNameCount(), 2) << "built-ins never enter the name array";

    EXPECT_STREQ(registry.GetName(a), "_MainTex");
    EXPECT_STREQ(registry.GetName(lower), "_maintex");
    EXPECT_STREQ(registry.GetName(time), "_Time");
}

TEST_F(Shaders_PropertyNameRegistry, UnknownHandlesAreNoninit)
{
    registry.Initialize();
    FastPropertyName own;
    registry.SetName(&own, "_Color");
    // One bad handle for each way a lookup can miss: unset, an own index past the single name
    // registered, and an out-of-range position in each built-in kind. The last one is 0xFFFFFFFE,
    // right next to the unset value.
    const int32_t cases[] = {
        -1,
        1,  // an own index not yet issued
        BuiltinHandle(0x40000000u, kShaderVecCount),
        BuiltinHandle(0x80000000u, kShaderMatCount + 5),
        BuiltinHandle(0xC0000000u, 0x3FFFFFFE),
    };
    for (int32_t handle : cases)
        EXPECT_STREQ(registry.GetName(FastPropertyName(handle)), "<noninit>") << std::hex << handle;
    EXPECT_STREQ(registry.GetName(own), "_Color");
}

TEST_F(Shaders_PropertyNameRegistry, RequestsBeforeStartUpResolveInQueueOrderAtEveryInitialize)
{
    // A queued request is answered later by writing to the handle it was given, so these handles
    // must stay at one address across every Initialize that replays the queue.
    static FastPropertyName s_First, s_Builtin, s_Second, s_Again;
    registry.SetName(&s_First, "_QueuedFirst");
    registry.SetName(&s_Builtin, "quarn_MatrixVP");
    registry.SetName(&s_Second, "_QueuedSecond");
    registry.SetName(&s_Again, "_QueuedFirst");
    EXPECT_EQ(registry.GetPendingCount(), 4);
    EXPECT_EQ(s_First.index, -1) << "queued requests leave the handle alone";

    registry.Initialize();
    EXPECT_EQ(s_First.index, 0) << "the first queued own name gets 0";
    EXPECT_EQ(s_Builtin.index, BuiltinHandle(0x80000000u, kShaderMatQuarnMatrixVP));
    EXPECT_EQ(s_Second.index, 1);
    EXPECT_EQ(s_Again.index, 0);

    // After clean-up requests queue again, and start-up replays the whole
    // list in order.
    registry.Cleanup();
    static FastPropertyName s_Late;
    registry.SetName(&s_Late, "_QueuedLate");
    // Set back to -1 so that values left from the first start-up cannot satisfy the checks; only a
    // real replay can fill them in again.
    s_First.index = s_Second.index = s_Again.index = -1;
    registry.Initialize();
    // The 4 requests from before the first start-up are still listed beside the late one, so
    // Initialize reads the queue without emptying it.
    EXPECT_EQ(registry.GetPendingCount(), 5);
    EXPECT_EQ(s_First.index, 0);
    EXPECT_EQ(s_Second.index, 1);
    EXPECT_EQ(s_Late.index, 2);
    EXPECT_STREQ(registry.GetName(s_Late), "_QueuedLate");
}

TEST_F(Shaders_PropertyNameRegistry, QueueGrowsPastItsFixedPart)
{
    const int count = PropertyNameRegistry::kPendingPropertyNameCapacity + 140;
    static std::vector<std::string> s_Texts;
    static std::vector<FastPropertyName> s_Handles;
    s_Texts.clear();
    // Sized in full before any request is queued, because growing the vector later would move
    // handles whose addresses the queue holds. The texts are likewise all built before the first
    // c_str() is taken.
    s_Handles.assign(count, FastPropertyName());
    for (int i = 0; i < count; ++i)
        s_Texts.push_back("_Queued" + std::to_string(i));
    for (int i = 0; i < count; ++i)
        registry.SetName(&s_Handles[i], s_Texts[i].c_str());
    EXPECT_EQ(registry.GetPendingCount(), count);

    registry.Initialize();
    for (int i = 0; i < count; ++i)
    {
        // ASSERT rather than EXPECT, so that one slip in the order stops the test instead of
        // reporting every later entry too.
        ASSERT_EQ(s_Handles[i].index, i) << s_Texts[i];
        ASSERT_STREQ(registry.GetName(s_Handles[i]), s_Texts[i].c_str());
    }
}

TEST(Shaders_FastPropertyName, NameHashIsCrc32MaskedTo28Bits)
{
    struct Case
    {
        const char* text;
        uint32_t hash;
    };
    // The mask drops the top four bits: the CRC-32 of "abc" is 0x352441C2, which leaves
    // 0x052441C2.
    const Case cases[] = {
        {"", 0u},
        {"abc", 0x052441C2u},
        {"_MainTex", 0x0D6A83C9u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputePropertyNameHash(c.text), c.hash) << '"' << c.text << '"';
}

TEST_F(Shaders_PropertyNameRegistry, FindByNameHashKeepsTheLastMatchInNameOrder)
{
    EXPECT_EQ(registry.FindByNameHash(0x0D6A83C9u).index, -1) << "no registry: nothing found";
    registry.Initialize();
    // Both names share the 28-bit hash 0x0FC87D9A; registered against their
    // byte order.
    FastPropertyName later, earlier, mainTex;
    // "_Prop3985819" sorts before "_Prop4420602" but is registered after it. The expected result
    // is therefore the one registered first, which tells name order apart from registration order.
    registry.SetName(&later, "_Prop4420602");
    registry.SetName(&earlier, "_Prop3985819");
    registry.SetName(&mainTex, "_MainTex");
    // Guards the premise: if the hash changed and the two names no longer collided, the lookups
    // below would prove nothing about ties.
    ASSERT_EQ(ComputePropertyNameHash("_Prop4420602"), ComputePropertyNameHash("_Prop3985819"));

    EXPECT_EQ(registry.FindByNameHash(0x0FC87D9Au), later);
    EXPECT_EQ(registry.FindByNameHash(0x0D6A83C9u), mainTex);
    EXPECT_EQ(registry.FindByNameHash(0x01234567u).index, -1);

    FastPropertyName white;
    registry.SetName(&white, "white");
    EXPECT_EQ(registry.FindByNameHash(ComputePropertyNameHash("white")), white) << "built-ins are in the map";
}

TEST(Shaders_FastPropertyName, GlobalRegistryIsLiveAfterStartUp)
{
    // The names below resolve at once only if start-up has run; otherwise both would be queued, so
    // the test stops here when it has not.
    ASSERT_TRUE(GetPropertyNameRegistry().IsInitialized());
    const FastPropertyName first("_GlobalRegistryProbe");
    const FastPropertyName second = GetPropertyNameRegistry().Resolve("_GlobalRegistryProbe");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first.GetName(), "_GlobalRegistryProbe");
}
