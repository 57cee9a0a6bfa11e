// Bounds, Color and Color32: the box arithmetic, the colour conversions and
// equality, compared by float bits where the bits are the contract.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMarshal.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

using QuarnEngine::Bounds;
using QuarnEngine::Color;
using QuarnEngine::Color32;
using QuarnEngine::Vector3;
using QuarnEngine::Vector4;

namespace
{
// Feeds the cases where Equals and the operators must disagree, and those where a byte conversion
// must yield 0.
const float kChannelNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t FloatBits(float value)
{
    // Comparing bits tells 0 from -0 and lets a NaN match itself, neither of which a float
    // comparison does.
    return std::bit_cast<uint32_t>(value);
}

void ExpectSameBits(Vector3 expected, Vector3 actual)
{
    EXPECT_EQ(FloatBits(expected.x), FloatBits(actual.x));
    EXPECT_EQ(FloatBits(expected.y), FloatBits(actual.y));
    EXPECT_EQ(FloatBits(expected.z), FloatBits(actual.z));
}

void ExpectSameBits(Color expected, Color actual)
{
    EXPECT_EQ(FloatBits(expected.r), FloatBits(actual.r));
    EXPECT_EQ(FloatBits(expected.g), FloatBits(actual.g));
    EXPECT_EQ(FloatBits(expected.b), FloatBits(actual.b));
    EXPECT_EQ(FloatBits(expected.a), FloatBits(actual.a));
}

void ExpectBytes(Color32 expected, Color32 actual)
{
    EXPECT_EQ(expected.r, actual.r);
    EXPECT_EQ(expected.g, actual.g);
    EXPECT_EQ(expected.b, actual.b);
    EXPECT_EQ(expected.a, actual.a);
}

class ColorValues : public ::testing::Test
{
protected:
    // The managed classes must be loaded before a test boxes a value or makes a string, both of
    // which need the runtime.
    void SetUp() override { ASSERT_NE(LoadQuarnEngineForTests(), nullptr); }

    template<class T>
    static ManagedObject* Box(const T& value)
    {
        // Equals takes a managed object, so values are boxed under their own class first.
        return mr::ValueBox(mr::ClassOf<T>(), &value);
    }

    static std::string Text(ManagedString* text) { return mr::StringToUtf8(text); }
};
}  // namespace

TEST_F(ColorValues, BoundsKeepsHalfTheSizeAndDerivesMinAndMax)
{
    const Bounds box(Vector3(0.0f, 0.0f, 0.0f), Vector3(2.0f, 4.0f, 6.0f));
    ExpectSameBits(Vector3(1.0f, 2.0f, 3.0f), box.GetExtents());
    ExpectSameBits(Vector3(-1.0f, -2.0f, -3.0f), box.GetMin());
    ExpectSameBits(Vector3(1.0f, 2.0f, 3.0f), box.GetMax());
    ExpectSameBits(Vector3(2.0f, 4.0f, 6.0f), box.GetSize());

    Bounds resized = box;
    // A negative size is kept, not made positive: -2 is stored as an extent of -1.
    resized.SetSize(Vector3(8.0f, 0.0f, -2.0f));
    ExpectSameBits(Vector3(4.0f, 0.0f, -1.0f), resized.GetExtents());
}

TEST_F(ColorValues, SetMinMaxSetsTheExtentsFirstThenTheCentre)
{
    Bounds box(Vector3(9.0f, 9.0f, 9.0f), Vector3(1.0f, 1.0f, 1.0f));
    box.SetMinMax(Vector3(1.0f, -3.0f, 0.1f), Vector3(5.0f, 1.0f, 0.7f));
    // The expected z repeats the implementation's order of operations, because another formula for
    // the same value could round to different bits.
    ExpectSameBits(Vector3(2.0f, 2.0f, (0.7f - 0.1f) * 0.5f), box.GetExtents());
    ExpectSameBits(Vector3(3.0f, -1.0f, 0.1f + (0.7f - 0.1f) * 0.5f), box.GetCenter());
}

TEST_F(ColorValues, EncapsulateGrowsOnlyTowardsAnOutsidePoint)
{
    Bounds box(Vector3(0.0f, 0.0f, 0.0f), Vector3(2.0f, 4.0f, 6.0f));
    // The point lies within -1..1, -2..2 and -3..3, so the corners, and with them centre and
    // extents, stay as they were.
    box.Encapsulate(Vector3(0.5f, -1.0f, 2.0f));
    ExpectSameBits(Vector3(0.0f, 0.0f, 0.0f), box.GetCenter());
    ExpectSameBits(Vector3(1.0f, 2.0f, 3.0f), box.GetExtents());

    // Only max x moves, from 1 to 5. The box then spans -1..5 in x, which puts the centre at 2 and
    // leaves y and z at 0.
    box.Encapsulate(Vector3(5.0f, 0.0f, 0.0f));
    ExpectSameBits(Vector3(-1.0f, -2.0f, -3.0f), box.GetMin());
    ExpectSameBits(Vector3(5.0f, 2.0f, 3.0f), box.GetMax());
    ExpectSameBits(Vector3(2.0f, 0.0f, 0.0f), box.GetCenter());
}

TEST_F(ColorValues, BoundsOperatorIsTolerantWhileEqualsIsExact)
{
    const Bounds a(Vector3(1.0f, 2.0f, 3.0f), Vector3(2.0f, 2.0f, 2.0f));
    // The shift of 1e-6 is small enough for the vector operator's tolerance but still changes the
    // stored float, which Equals sees.
    const Bounds b(Vector3(1.0f + 1e-6f, 2.0f, 3.0f), Vector3(2.0f, 2.0f, 2.0f));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a.Equals(Box(b)).value);
    EXPECT_TRUE(a.Equals(Box(a)).value);
    EXPECT_FALSE(a.Equals(nullptr).value);
    // A boxed Vector3 is refused by its class before its contents are looked at.
    EXPECT_FALSE(a.Equals(Box(a.m_Center)).value);
    // A difference of 0.1 is beyond the tolerance, which shows that == does not accept just any
    // neighbour.
    const Bounds far(Vector3(1.1f, 2.0f, 3.0f), Vector3(2.0f, 2.0f, 2.0f));
    EXPECT_FALSE(a == far);
    EXPECT_TRUE(a != far);

    // Equals treats NaN as equal to NaN, while the operator follows float rules and finds the box
    // unequal even to itself.
    const Bounds withNaN(Vector3(kChannelNaN, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(withNaN.Equals(Box(withNaN)).value);
    EXPECT_FALSE(withNaN == withNaN);
}

TEST_F(ColorValues, BoundsHashCombinesTheVectorHashesWrapping)
{
    const Bounds box(Vector3(1.0f, -2.0f, 3.0f), Vector3(-4.0f, 5.0f, 6.0f));
    const uint32_t center = static_cast<uint32_t>(box.m_Center.GetHashCode());
    const uint32_t extents = static_cast<uint32_t>(box.m_Extents.GetHashCode());
    // Rebuilds the hash from the two vector hashes in unsigned arithmetic, so the test fixes how
    // they are combined and not the numbers themselves.
    EXPECT_EQ(static_cast<int32_t>(center ^ (extents << 2)), box.GetHashCode());
}

TEST_F(ColorValues, ColorConstructorsAndStatics)
{
    // The constructor with three arguments sets alpha to 1.
    ExpectSameBits(Color(0.25f, 0.5f, 0.75f, 1.0f), Color(0.25f, 0.5f, 0.75f));
    struct Row
    {
        Color actual;
        float r, g, b, a;
    };
    const Row rows[] = {
        {Color::Red(), 1, 0, 0, 1},       {Color::Blue(), 0, 0, 1, 1},
        {Color::White(), 1, 1, 1, 1},     {Color::Black(), 0, 0, 0, 1},
        {Color::Yellow(), 1, 0.92156863f, 0.015686275f, 1},
        {Color::Magenta(), 1, 0, 1, 1},   {Color::Gray(), 0.5f, 0.5f, 0.5f, 1},
        {Color::Clear(), 0, 0, 0, 0},
    };
    // Bits are compared, so yellow's two uneven channels must match their constants to the last
    // digit.
    for (const Row& row : rows)
        ExpectSameBits(Color(row.r, row.g, row.b, row.a), row.actual);
}

TEST_F(ColorValues, ColorLerpClampsTAndScalingIncludesAlpha)
{
    const Color from(0.0f, 0.2f, 1.0f, 0.0f);
    const Color to(1.0f, 0.4f, 0.0f, 1.0f);
    // A factor of 2 is clamped to 1 and gives the end colour, and -1 is clamped to 0 and gives the
    // start.
    ExpectSameBits(to, Color::Lerp(from, to, 2.0f));
    ExpectSameBits(from, Color::Lerp(from, to, -1.0f));
    ExpectSameBits(Color(0.5f, 0.2f + (0.4f - 0.2f) * 0.5f, 0.5f, 0.5f), Color::Lerp(from, to, 0.5f));
    // Scaling does not clamp: blue goes to 1.5, and alpha is doubled like the other channels.
    ExpectSameBits(Color(0.5f, 1.0f, 1.5f, 0.25f), Color(0.25f, 0.5f, 0.75f, 0.125f) * 2.0f);
}

TEST_F(ColorValues, ColorEqualityToleratesSmallDifferencesAndEqualsIsExact)
{
    const Color a(0.1f, 0.2f, 0.3f, 1.0f);
    const Color near(0.1f + 1e-6f, 0.2f, 0.3f, 1.0f);
    EXPECT_TRUE(a == near);
    EXPECT_FALSE(a.Equals(Box(near)).value);
    EXPECT_TRUE(a.Equals(Box(a)).value);
    EXPECT_TRUE(a != Color(0.2f, 0.2f, 0.3f, 1.0f));

    const Color withNaN(0.1f, kChannelNaN, 0.3f, 1.0f);
    EXPECT_TRUE(withNaN.Equals(Box(withNaN)).value);
    EXPECT_FALSE(withNaN == withNaN);

    // A Vector4 holding the same four floats is still another class, so Equals refuses it.
    EXPECT_FALSE(a.Equals(Box(a.ToVector4())).value);
    EXPECT_FALSE(a.Equals(nullptr).value);
    // Color takes its hash from its Vector4 form, and the two have to stay in step.
    EXPECT_EQ(a.ToVector4().GetHashCode(), a.GetHashCode());
}

TEST_F(ColorValues, Color32FromColorClampsScalesAndTruncates)
{
    struct Row
    {
        Color color;
        Color32 expected;
    };
    // In the first row 1.5 and -0.2 clamp to 255 and 0, while 0.5 * 255 = 127.5 is cut to 127. In
    // the second 0.999 * 255 = 254.745 gives 254, where rounding would give 255. In the third both
    // NaNs give 0 and 0.1 gives 25 from 25.5.
    const Row rows[] = {
        {Color(1.5f, -0.2f, 0.5f, 1.0f), Color32(255, 0, 127, 255)},
        {Color(0.999f, 1.0f, 0.0f, 0.0f), Color32(254, 255, 0, 0)},
        {Color(kChannelNaN, 0.1f, -kChannelNaN, 2.0f), Color32(0, 25, 0, 255)},
    };
    for (const Row& row : rows)
        ExpectBytes(row.expected, Color32::FromColor(row.color));
}

TEST_F(ColorValues, Color32LerpAndConversionBack)
{
    ExpectBytes(Color32(127, 127, 127, 127), Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 255, 255, 255), 0.5f));
    // The factor 3 clamps to 1, so the end colour is reached and not passed.
    ExpectBytes(Color32(10, 200, 0, 255), Color32::Lerp(Color32(200, 10, 0, 0), Color32(10, 200, 0, 255), 3.0f));
    // Red falls by 95 from 200 and green rises by 95 from 10, so both meet at 105. Alpha is 127.5
    // cut to 127.
    ExpectBytes(Color32(105, 105, 0, 127), Color32::Lerp(Color32(200, 10, 0, 0), Color32(10, 200, 0, 255), 0.5f));
    // A NaN factor stays NaN through the clamp and ends as 0 in every byte.
    ExpectBytes(Color32(0, 0, 0, 0), Color32::Lerp(Color32(200, 10, 0, 0), Color32(10, 200, 0, 255), kChannelNaN));

    ExpectSameBits(Color(1.0f, 0.0f, 127.0f / 255.0f, 51.0f / 255.0f), Color32::ToColor(Color32(255, 0, 127, 51)));
}

TEST_F(ColorValues, Color32RedIsTheLowByteOfTheWord)
{
    // Four different bytes make any swap of channels visible in the word. The expected value holds
    // on a little-endian machine, where the first byte in memory is the lowest.
    const Color32 color(0x11, 0x22, 0x33, 0x44);
    uint32_t word = 0;
    std::memcpy(&word, &color, sizeof(word));
    EXPECT_EQ(0x44332211u, word);
    static_assert(sizeof(Color32) == 4);
}

TEST_F(ColorValues, TextFormsOfTheThreeRecords)
{
    // The extents print as half the size given: 1, 2, 3 become 0.5, 1.0, 1.5.
    EXPECT_EQ("Center: (1.0, -2.0, 3.0), Extents: (0.5, 1.0, 1.5)",
              Text(Bounds(Vector3(1.0f, -2.0f, 3.0f), Vector3(1.0f, 2.0f, 3.0f)).ToString()));
    EXPECT_EQ("RGBA(1.000, 0.922, 0.016, 1.000)", Text(Color::Yellow().ToString()));
    EXPECT_EQ("RGBA(255, 0, 127, 9)", Text(Color32(255, 0, 127, 9).ToString()));
}

TEST_F(ColorValues, TheThreeRecordsMarshalAsTheirFieldsInOrder)
{
    const Bounds box(Vector3(1.0f, -2.0f, 3.5f), Vector3(4.0f, 6.0f, 8.0f));
    const Color color(0.25f, kChannelNaN, -1.0f, 2.0f);
    const Color32 bytes(1, 2, 254, 255);
    // Six floats make 24 bytes, four make 16 and four bytes make 4, so no padding is allowed in
    // the native form.
    EXPECT_EQ(24u, mr::MarshalNativeSize(mr::ClassOf<Bounds>()));
    EXPECT_EQ(16u, mr::MarshalNativeSize(mr::ClassOf<Color>()));
    EXPECT_EQ(4u, mr::MarshalNativeSize(mr::ClassOf<Color32>()));

    float boxNative[6] = {};
    mr::MarshalToNative(mr::ClassOf<Bounds>(), &box, boxNative);
    // The centre comes first, then the extents, which are half of the size 4, 6, 8.
    const float boxExpected[6] = {1.0f, -2.0f, 3.5f, 2.0f, 3.0f, 4.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(FloatBits(boxExpected[i]), FloatBits(boxNative[i])) << i;
    Bounds boxBack{};
    mr::MarshalFromNative(mr::ClassOf<Bounds>(), boxNative, &boxBack);
    EXPECT_TRUE(box.Equals(Box(boxBack)).value);

    Color colorNative{};
    mr::MarshalToNative(mr::ClassOf<Color>(), &color, &colorNative);
    // Bits are needed here because green is NaN and would not compare equal to itself as a float.
    ExpectSameBits(color, colorNative);
    Color32 bytesNative{};
    mr::MarshalToNative(mr::ClassOf<Color32>(), &bytes, &bytesNative);
    Color32 bytesBack{};
    mr::MarshalFromNative(mr::ClassOf<Color32>(), &bytesNative, &bytesBack);
    ExpectBytes(bytes, bytesBack);
}
