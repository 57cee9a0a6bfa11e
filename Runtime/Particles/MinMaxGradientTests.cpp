/*
 * Checks the fixed-point gradient code and its stored forms against independent references.
 * ReferenceBlend repeats the packed blend one channel at a time, and MakeGradient supplies a
 * gradient whose colour and alpha keys stand at different times. For serialization, two structs
 * reproduce the version 1 and version 2 layouts, and BigEndianWriter produces byte-swapped data by
 * hand. The tests read these into a MinMaxGradient and compare the fields, so layout changes in
 * Transfer have to be matched here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

namespace
{
// Per channel lower + floor((upper - lower) * weight / 256), one byte at a time.
uint32_t ReferenceBlend(uint32_t lower, uint32_t upper, int weight)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int lo = static_cast<int>((lower >> shift) & 0xFF);
        const int hi = static_cast<int>((upper >> shift) & 0xFF);
        const int d = hi - lo;
        // Integer division truncates toward zero, while the packed blend rounds down, so negative
        // differences are rounded away from zero by hand. For d = -100 and weight 77, 7700 / 256
        // is a little over 30 and the step becomes -31.
        const int step = d >= 0 ? (d * weight) / 256 : -((-d * weight + 255) / 256);
        result |= static_cast<uint32_t>(lo + step) << shift;
    }
    return result;
}

Gradient MakeGradient()
{
    Gradient g;
    g.key[0] = ColorRGBA32(255, 0, 10, 255);
    g.key[1] = ColorRGBA32(0, 200, 30, 128);
    g.key[2] = ColorRGBA32(40, 40, 250, 0);
    g.ctime[0] = 0;
    g.ctime[1] = 20000;
    g.ctime[2] = 65535;
    // The alpha keys cover only 10000 to 50000, so times near both ends test the clamping of alpha
    // separately from colour. With two alpha keys, the alpha 0 of the third colour is not used by
    // the alpha search.
    g.atime[0] = 10000;
    g.atime[1] = 50000;
    g.m_NumColorKeys = 3;
    g.m_NumAlphaKeys = 2;
    return g;
}

// The stored layouts of versions 1 and 2, written by test code: colours as
// the packed word or as four floats.
struct StoredGradientV1
{
    // Gives the same type name as MinMaxGradient, so that the tree built from this struct
    // describes data for that class.
    static const char* GetTypeString() { return "MinMaxGradient"; }
    Gradient maxGradient, minGradient;
    ColorRGBA32 minColor, maxColor;
    // Differs from the constant mode that the MinMaxGradient constructor sets, so a mode that was
    // not read would be noticed.
    int16_t minMaxState = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the tree as version 1, which makes the reading class expect packed colour words.
        transfer.SetVersion(1);
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
};

struct StoredGradientV2
{
    static const char* GetTypeString() { return "MinMaxGradient"; }
    Gradient maxGradient, minGradient;
    // Float colours can hold values outside 0 to 1, which the byte colours of MinMaxGradient
    // cannot, so clamping on read can be tested.
    ColorRGBAf minColor, maxColor;
    int16_t minMaxState = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
};

// Builds big-endian data in a byte vector. The wider writers split their value and pass the high
// half on first, so the byte order is decided by U16 and U32 alone, whatever the byte order of the
// machine.
struct BigEndianWriter
{
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v >> 8));
        U8(static_cast<uint8_t>(v));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v >> 16));
        U16(static_cast<uint16_t>(v));
    }
    void F32(float v)
    {
        uint32_t bits;
        // Copies the bits of the float without converting its value, so they can be written as an
        // integer.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Align()
    {
        while (bytes.size() % 4 != 0)
            U8(0);
    }
    void GradientNEW(const Gradient& g)
    {
        for (const ColorRGBA32& key : g.key)   // colour words keep their byte order
        {
            U8(key.r);
            U8(key.g);
            U8(key.b);
            U8(key.a);
        }
        // Writes every slot of the arrays, including those beyond the key counts, because the
        // stored gradient has a fixed size.
        for (uint16_t t : g.ctime)
            U16(t);
        for (uint16_t t : g.atime)
            U16(t);
        U8(g.m_NumColorKeys);
        U8(g.m_NumAlphaKeys);
        // Eight colours of 4 bytes, sixteen times of 2 bytes and two counts make 66 bytes, padded
        // to 68.
        Align();
    }
};

void ExpectSameGradient(const Gradient& a, const Gradient& b)
{
    // Compares unused slots too, since they are stored along with the used ones.
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(a.key[i], b.key[i]) << i;
        EXPECT_EQ(a.ctime[i], b.ctime[i]) << i;
        EXPECT_EQ(a.atime[i], b.atime[i]) << i;
    }
    EXPECT_EQ(a.m_NumColorKeys, b.m_NumColorKeys);
    EXPECT_EQ(a.m_NumAlphaKeys, b.m_NumAlphaKeys);
}
}

TEST(Particles_MinMaxGradient, PackedBlendIsThePerChannelBlend)
{
    // The words put high and low channels next to each other in both directions, so that a borrow
    // or carry leaking into a neighbouring channel would show. The weights include 256, which a
    // gradient segment reaches at its end.
    const uint32_t words[] = { 0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0xFF00FF00u, 0x00FF00FFu, 0x80017FFEu };
    for (uint32_t lower : words)
        for (uint32_t upper : words)
            for (int weight : { 0, 1, 77, 128, 255, 256 })
                EXPECT_EQ(BlendPackedColors(lower, upper, weight), ReferenceBlend(lower, upper, weight))
                    << std::hex << lower << " " << upper << " " << std::dec << weight;
}

TEST(Particles_MinMaxGradient, GradientEvaluation)
{
    const Gradient g = MakeGradient();
    struct Case
    {
        float t;
        ColorRGBA32 expected;
    };
    // t 0.5: T = 32768, colour segment 1 with w = ((12768 << 16) / 45535) >> 8 = 71; alpha
    // segment 0 with w = ((22768 << 16) / 40000) >> 8 = 145: 255 + (-127 * 145 >> 8) = 183.
    const ColorRGBA32 middle(static_cast<uint8_t>(0 + ((40 * 71) >> 8)), static_cast<uint8_t>(200 + ((-160 * 71) >> 8)),
                             static_cast<uint8_t>(30 + ((220 * 71) >> 8)), 183);
    const Case cases[] = {
        { -1.0f, ColorRGBA32(255, 0, 10, 255) },   // clamped to the first keys
        { std::numeric_limits<float>::quiet_NaN(), ColorRGBA32(255, 0, 10, 255) },
        { 0.0f, ColorRGBA32(255, 0, 10, 255) },
        { 0.5f, middle },
        { 1.0f, ColorRGBA32(40, 40, 250, 128) },
        { 7.0f, ColorRGBA32(40, 40, 250, 128) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluateParticleGradient(g, c.t), c.expected) << c.t;

    // Every key at 0.5: the first key's colour for every time.
    Gradient same = MakeGradient();
    // Each time is clamped to 32768, the offset inside the segment is 0 and the zero length is
    // replaced by 1. The weight is therefore 0, which leaves the first key.
    same.ctime[0] = same.ctime[1] = same.ctime[2] = 32768;
    same.atime[0] = same.atime[1] = 32768;
    for (float t : { 0.0f, 0.5f, 1.0f })
        EXPECT_EQ(EvaluateParticleGradient(same, t), ColorRGBA32(255, 0, 10, 255)) << t;

    // Fewer than two keys: white colour; the alpha of the colour words stays
    // when there are colour keys but fewer than two alpha keys.
    Gradient bare = MakeGradient();
    bare.m_NumColorKeys = 1;
    bare.m_NumAlphaKeys = 1;
    EXPECT_EQ(EvaluateParticleGradient(bare, 0.3f), ColorRGBA32(255, 255, 255, 255));
    // Now there are enough colour keys but still a single alpha key. At time 1 the blend reaches
    // the second key with weight 256, so alpha is the 128 held in that key's word.
    bare.m_NumColorKeys = 2;
    bare.ctime[1] = 65535;
    EXPECT_EQ(EvaluateParticleGradient(bare, 1.0f).a, 128);
}

TEST(Particles_MinMaxGradient, ModesAndColourMultiply)
{
    MinMaxGradient gradient;
    EXPECT_EQ(gradient.Evaluate(0.5f, 100), ColorRGBA32(255, 255, 255, 255));
    gradient.maxColor = ColorRGBA32(200, 100, 50, 255);
    gradient.minColor = ColorRGBA32(0, 100, 250, 0);
    // Constant mode ignores the time, the draw and minColor, although minColor is set to something
    // different.
    EXPECT_EQ(gradient.Evaluate(0.5f, 100), gradient.maxColor);
    gradient.minMaxState = kMMGRandomBetweenTwoColors;
    EXPECT_EQ(gradient.Evaluate(0.5f, 128).GetUInt32(),
              ReferenceBlend(gradient.minColor.GetUInt32(), gradient.maxColor.GetUInt32(), 128));
    gradient.maxGradient = MakeGradient();
    gradient.minMaxState = kMMGGradient;
    EXPECT_EQ(gradient.Evaluate(0.5f, 3), EvaluateParticleGradient(gradient.maxGradient, 0.5f));
    // The minimum gradient is still the default one, so the two inputs of the blend differ. It
    // acts as the lower colour, the maximum gradient as the upper.
    gradient.minMaxState = kMMGRandomBetweenTwoGradients;
    EXPECT_EQ(gradient.Evaluate(0.25f, 64).GetUInt32(),
              ReferenceBlend(EvaluateParticleGradient(gradient.minGradient, 0.25f).GetUInt32(),
                             EvaluateParticleGradient(gradient.maxGradient, 0.25f).GetUInt32(), 64));

    struct Case
    {
        uint8_t particle, evaluated, result;
    };
    // Worked by hand from c * (e + 1) >> 8: 128 with 127 gives 128 * 128 >> 8 = 64, and 200 with 0
    // gives 200 >> 8 = 0.
    const Case cases[] = { { 255, 255, 255 }, { 0, 200, 0 }, { 200, 0, 0 }, { 128, 127, 64 }, { 100, 255, 100 } };
    for (const Case& c : cases)
    {
        // Green and blue get the fixed factors 0 and 255, so each case also checks that the first
        // clears a channel and the second keeps it.
        const ColorRGBA32 out = MultiplyParticleColor(ColorRGBA32(c.particle, c.particle, c.particle, c.particle),
                                                      ColorRGBA32(c.evaluated, 0, 255, c.evaluated));
        EXPECT_EQ(out.r, c.result) << int(c.particle) << " x " << int(c.evaluated);
        EXPECT_EQ(out.g, (c.particle * 1) >> 8);
        EXPECT_EQ(out.b, c.particle);
    }
}

TEST(Particles_MinMaxGradient, ReadsVersionOneAndVersionTwoTrees)
{
    {
        StoredGradientV1 stored;
        stored.maxGradient = MakeGradient();
        // Four different bytes, so a channel read in the wrong order would be noticed.
        stored.minColor = ColorRGBA32(1, 2, 3, 4);
        stored.maxColor = ColorRGBA32(250, 128, 0, 77);
        TypeTree tree;
        BuildTypeTree(stored, tree);
        EXPECT_EQ(tree.Root().GetNode()->m_Version, 1);
        MinMaxGradient read;
        ASSERT_FALSE(ReadWithTypeTree(tree, WriteBytes(stored), read).failed);
        EXPECT_EQ(read.minColor, ColorRGBA32(1, 2, 3, 4));   // bytes unchanged
        EXPECT_EQ(read.maxColor, ColorRGBA32(250, 128, 0, 77));
        EXPECT_EQ(read.minMaxState, 2);
        ExpectSameGradient(read.maxGradient, stored.maxGradient);
    }
    {
        StoredGradientV2 stored;
        stored.minGradient = MakeGradient();
        stored.minColor = ColorRGBAf(1.2f, -0.1f, 0.5f, 1.0f);
        stored.maxColor = ColorRGBAf(0.0f, 1.0f, 0.25f, 0.999f);
        TypeTree tree;
        BuildTypeTree(stored, tree);
        MinMaxGradient read;
        ASSERT_FALSE(ReadWithTypeTree(tree, WriteBytes(stored), read).failed);
        // 1.2 is clamped to 255 and -0.1 to 0, while 0.5 is 127.5 and rounds up to 128. In the
        // next colour 0.25 is 63.75 and gives 64, and 0.999 is about 254.7 and gives 255.
        EXPECT_EQ(read.minColor, ColorRGBA32(255, 0, 128, 255));
        EXPECT_EQ(read.maxColor, ColorRGBA32(0, 255, 64, 255));
        ExpectSameGradient(read.minGradient, stored.minGradient);
    }
}

TEST(Particles_MinMaxGradient, WritesFloatsAndReadsSwappedBinary)
{
    MinMaxGradient source;
    source.maxGradient = MakeGradient();
    source.minColor = ColorRGBA32(10, 20, 30, 40);
    source.maxColor = ColorRGBA32(255, 0, 128, 1);
    source.minMaxState = kMMGRandomBetweenTwoGradients;

    TypeTree tree;
    BuildTypeTree(source, tree);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 2);
    // The third child, after the two gradients. Its type and that of its first child show that the
    // current layout stores floats.
    TypeTreeIterator minColor = tree.Root().Children().Next().Next();
    EXPECT_STREQ(minColor.Name(), "minColor");
    EXPECT_STREQ(minColor.Type(), "ColorRGBA");
    EXPECT_STREQ(minColor.Children().Type(), "float");

    const std::vector<uint8_t> bytes = WriteBytes(source);
    // Two gradients of 68 bytes come first, so minColor starts at byte 136 with its red value, 10
    // of 255.
    EXPECT_EQ(StoredAt<float>(bytes, 2 * 68), 10.0f / 255.0f);
    MinMaxGradient read;
    ASSERT_FALSE(ReadBytes<BinaryReadTransfer>(bytes, read).failed);
    // Each byte is divided by 255 for storage and rounded back on reading, and has to return
    // unchanged.
    EXPECT_EQ(read.minColor, source.minColor);
    EXPECT_EQ(read.maxColor, source.maxColor);

    BigEndianWriter big;
    // These calls repeat the field order of Transfer by hand, so a field added or moved there
    // needs the same change here.
    big.GradientNEW(source.maxGradient);
    big.GradientNEW(source.minGradient);
    for (const ColorRGBA32& c : { source.minColor, source.maxColor })
    {
        big.F32(c.r / 255.0f);
        big.F32(c.g / 255.0f);
        big.F32(c.b / 255.0f);
        big.F32(c.a / 255.0f);
    }
    big.U16(static_cast<uint16_t>(source.minMaxState));
    big.Align();
    // Comparing the sizes first separates a wrong hand-written layout from a failure in the
    // swapped read. Both should hold 136 bytes of gradients, 32 of colours and 4 for the padded
    // mode, 172 in all.
    ASSERT_EQ(big.bytes.size(), bytes.size());
    MinMaxGradient swapped;
    ASSERT_FALSE(ReadBytes<SwappedBinaryReadTransfer>(big.bytes, swapped).failed);
    ExpectSameGradient(swapped.maxGradient, source.maxGradient);
    EXPECT_EQ(swapped.minColor, source.minColor);
    EXPECT_EQ(swapped.maxColor, source.maxColor);
    EXPECT_EQ(swapped.minMaxState, source.minMaxState);
}
