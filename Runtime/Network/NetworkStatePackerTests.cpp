#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetStringCompressor.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Network/NetworkStatePacker.h"

namespace
{
// One object's state: a value of every kind.
struct State
{
    bool flag = true;
    char letter = 'q';
    int16_t small = -300;
    int32_t number = 70000;
    float speed = 2.5f;
    Vector3f position = Vector3f(1.0f, -2.0f, 3.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    NetworkViewID view = NetworkViewID::Allocated(120);
    std::string name = "hero";

    void Serialize(NetworkStatePacker& packer, float maxDelta = 0.00001f)
    {
        packer.Serialize(flag);
        packer.Serialize(letter);
        packer.Serialize(small);
        packer.Serialize(number);
        packer.Serialize(speed, maxDelta);
        packer.Serialize(position, maxDelta);
        packer.Serialize(rotation, maxDelta);
        packer.Serialize(view);
        packer.Serialize(name);
    }
};

// Values serialised by State, one change bit each except the bool.
const unsigned kDeltaValues = 1 + 1 + 1 + 1 + 1 + 3 + 4 + 1 + 1;

uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Delta-writes the state against a previous image; the new image out.
RakNet::BitStream WriteDelta(State& state, const dynamic_array<uint8_t>& previous, dynamic_array<uint8_t>& next,
                             bool* changed = nullptr)
{
    RakNet::BitStream stream;
    NetworkStatePacker packer(&stream, &next, previous.data(), static_cast<int>(previous.size()), false);
    state.Serialize(packer);
    if (changed != nullptr)
        *changed = packer.HasChanged();
    return stream;
}
}  // namespace

// Plain mode writes every value, most significant byte first, and reads it
// back; each kind costs its plain size.
TEST(Network_StatePacker, PlainModeRoundTripsEveryKind)
{
    State sent;
    RakNet::BitStream stream;
    NetworkStatePacker writer(&stream, false);
    EXPECT_TRUE(writer.IsWriting());
    EXPECT_FALSE(writer.IsReading());
    EXPECT_FALSE(writer.HasChanged());
    sent.Serialize(writer);
    EXPECT_TRUE(writer.HasChanged());

    RakNet::BitStream nameBits;
    RakNet::StringCompressor::Instance()->EncodeString("hero", 4096, &nameBits);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 8 + 16 + 32 + 32 + 96 + 128 + 16 + nameBits.GetNumberOfBitsUsed());
    // The int after the bool, the char and the short: 70000 = 0x00011170.
    RakNet::BitStream probe(stream.GetData(), stream.GetNumberOfBytesUsed(), false);
    probe.IgnoreBits(1 + 8 + 16);
    uint8_t bytes[4];
    ASSERT_TRUE(probe.Read(bytes, 4));
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[3], 0x70);

    State received;
    received.flag = false;
    received.letter = 0;
    received.small = 0;
    received.number = 0;
    received.speed = 0;
    received.position = Vector3f(0, 0, 0);
    received.rotation = Quaternionf(1, 1, 1, 1);
    received.view = NetworkViewID();
    received.name.clear();
    NetworkStatePacker reader(&stream, true);
    EXPECT_TRUE(reader.IsReading());
    EXPECT_FALSE(reader.IsWriting());
    received.Serialize(reader);
    EXPECT_TRUE(reader.NoError());
    EXPECT_EQ(received.flag, sent.flag);
    EXPECT_EQ(received.letter, sent.letter);
    EXPECT_EQ(received.small, sent.small);
    EXPECT_EQ(received.number, sent.number);
    EXPECT_EQ(received.speed, sent.speed);
    EXPECT_EQ(received.position, sent.position);
    EXPECT_EQ(received.rotation.w, 1.0f);
    EXPECT_EQ(received.view, sent.view);
    EXPECT_EQ(received.name, sent.name);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
}

// Delta mode: against an empty image every non-zero value goes out; an
// unchanged state then costs one bit a value and is not changed; the reader
// follows the writer and builds the same images.
TEST(Network_StatePacker, DeltaModeSendsOnlyChanges)
{
    State state;
    dynamic_array<uint8_t> empty, first, second;
    bool changed = false;
    RakNet::BitStream initial = WriteDelta(state, empty, first, &changed);
    EXPECT_TRUE(changed);
    // The image: bool 1, char 1, short 2, int 4, 8 floats 32, view 12,
    // string 4 + 4.
    EXPECT_EQ(first.size(), 1u + 1 + 2 + 4 + 32 + 12 + 8);

    RakNet::BitStream unchanged = WriteDelta(state, first, second, &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(unchanged.GetNumberOfBitsUsed(), kDeltaValues);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), second.begin()) && first.size() == second.size());

    // The reader, from the same (empty) base, reads the initial state and
    // builds the writer's image.
    State received;
    received.flag = false;
    received.name = "someone else";
    dynamic_array<uint8_t> readImage;
    NetworkStatePacker reader(&initial, &readImage, nullptr, 0, true);
    received.Serialize(reader);
    EXPECT_TRUE(reader.NoError());
    EXPECT_EQ(received.number, 70000);
    EXPECT_EQ(received.name, "hero");
    EXPECT_EQ(received.view, state.view);
    ASSERT_EQ(readImage.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), readImage.begin()));

    // A second reader on the unchanged stream keeps every value.
    dynamic_array<uint8_t> readAgain;
    NetworkStatePacker again(&unchanged, &readAgain, readImage.data(), static_cast<int>(readImage.size()), true);
    received.Serialize(again);
    EXPECT_TRUE(again.NoError());
    EXPECT_EQ(received.speed, 2.5f);
    EXPECT_EQ(received.name, "hero");
}

// Floats: a move of exactly the max delta is no change; more is sent and
// the image takes the new value; with the scripts' default 0.00001, a move
// of 0.000001 sends a 0 bit and keeps the old value in the image, so slow
// drift is measured from the value last sent.
TEST(Network_StatePacker, FloatMaxDelta)
{
    struct Case
    {
        float old, now, maxDelta;
        bool sent;
    };
    const Case cases[] = {{1.0f, 1.5f, 0.5f, false},
                          {1.0f, 1.5001f, 0.5f, true},
                          {10.0f, 10.000001f, 0.00001f, false},
                          {10.0f, 10.0001f, 0.00001f, true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.now);
        dynamic_array<uint8_t> base, next;
        {
            float value = test.old;
            RakNet::BitStream stream;
            NetworkStatePacker packer(&stream, &base, nullptr, 0, false);
            packer.Serialize(value, test.maxDelta);
        }
        float value = test.now;
        RakNet::BitStream stream;
        NetworkStatePacker packer(&stream, &next, base.data(), static_cast<int>(base.size()), false);
        packer.Serialize(value, test.maxDelta);
        EXPECT_EQ(packer.HasChanged(), test.sent);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), test.sent ? 33u : 1u);
        ASSERT_EQ(next.size(), 4u);
        uint32_t kept = 0;
        std::memcpy(&kept, next.data(), 4);
        EXPECT_EQ(kept, BitsOf(test.sent ? test.now : test.old)) << "the image holds the value last sent";
    }

    // Ten drifts of 0.000004: the third leaves the sent value by more than
    // the max delta and goes out.
    dynamic_array<uint8_t> image;
    float value = 5.0f;
    {
        RakNet::BitStream stream;
        NetworkStatePacker packer(&stream, &image, nullptr, 0, false);
        packer.Serialize(value, 0.00001f);
    }
    int sends = 0;
    for (int i = 0; i < 10; ++i)
    {
        value += 0.000004f;
        dynamic_array<uint8_t> next;
        RakNet::BitStream stream;
        NetworkStatePacker packer(&stream, &next, image.data(), static_cast<int>(image.size()), false);
        packer.Serialize(value, 0.00001f);
        sends += packer.HasChanged() ? 1 : 0;
        image = next;
    }
    EXPECT_GE(sends, 3);
    float notANumber = std::numeric_limits<float>::quiet_NaN();
    dynamic_array<uint8_t> next;
    RakNet::BitStream stream;
    NetworkStatePacker packer(&stream, &next, image.data(), static_cast<int>(image.size()), false);
    packer.Serialize(notANumber, 1000.0f);
    EXPECT_TRUE(packer.HasChanged()) << "a difference that is not a number is a change";
}

// A bool costs one bit in both modes and changes only when it differs.
TEST(Network_StatePacker, BoolIsOneBitInBothModes)
{
    for (bool delta : {false, true})
    {
        dynamic_array<uint8_t> base;
        base.push_back(1);
        dynamic_array<uint8_t> next;
        RakNet::BitStream stream;
        NetworkStatePacker packer(&stream, delta ? &next : nullptr, base.data(), 1, false);
        bool value = true;
        packer.Serialize(value);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        EXPECT_EQ(packer.HasChanged(), !delta) << "plain mode always changes; delta only on a difference";
    }
}

// A previous image shorter than the values: the missing old values are zero
// or empty, so the first write after it sends every non-zero value.
TEST(Network_StatePacker, ShorterPreviousImageReadsAsZero)
{
    dynamic_array<uint8_t> shortImage;
    shortImage.push_back(1);  // only the bool
    State state;
    state.speed = 0.0f;
    state.position = Vector3f(0.0f, 0.0f, 7.0f);
    dynamic_array<uint8_t> next;
    RakNet::BitStream stream = WriteDelta(state, shortImage, next);
    RakNet::BitStream nameBits;
    RakNet::StringCompressor::Instance()->EncodeString("hero", 4096, &nameBits);
    // Sent: char, short, int, z, rotation w, view, name; unchanged zeros: speed, x, y, rotation x y z.
    const unsigned expected = 1 + (1 + 8) + (1 + 16) + (1 + 32) + 1 + 1 + 1 + (1 + 32) + 3 + (1 + 32) + (1 + 16) +
                              (1 + nameBits.GetNumberOfBitsUsed());
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), expected);

    // An old string whose length does not fit reads as empty and leaves the
    // image position for the next value.
    dynamic_array<uint8_t> bad;
    const uint8_t image[] = {0xFF, 0x00, 0x00, 0x00};
    for (uint8_t byte : image)
        bad.push_back(byte);
    std::string text = "";
    int32_t number = 255;
    dynamic_array<uint8_t> after;
    RakNet::BitStream out;
    NetworkStatePacker packer(&out, &after, bad.data(), static_cast<int>(bad.size()), false);
    packer.Serialize(text);
    packer.Serialize(number);
    EXPECT_FALSE(packer.HasChanged()) << "the empty string matches, and the int is read where the string was";
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 2u);
}

// Short streams clear the no-error flag and never fail loudly: a plain
// value keeps what it was, a view ID becomes unassigned; a string read in
// delta mode without its change bit keeps the old one with the flag still set.
TEST(Network_StatePacker, ShortStreamsClearTheNoErrorFlag)
{
    RakNet::BitStream tenBits;
    tenBits.Write(static_cast<uint8_t>(0xFF));
    tenBits.Write1();
    tenBits.Write1();
    int32_t number = 9;
    NetworkStatePacker plain(&tenBits, true);
    plain.Serialize(number);
    EXPECT_EQ(number, 9);
    EXPECT_FALSE(plain.NoError());

    RakNet::BitStream fifteen;
    fifteen.Write(static_cast<uint16_t>(0x4001));
    fifteen.SetWriteOffset(15);
    NetworkViewID view = NetworkViewID::Allocated(3);
    NetworkStatePacker viewReader(&fifteen, true);
    viewReader.Serialize(view);
    EXPECT_TRUE(view.IsUnassigned());
    EXPECT_FALSE(viewReader.NoError());

    dynamic_array<uint8_t> base, next;
    {
        std::string old = "kept";
        RakNet::BitStream stream;
        NetworkStatePacker writer(&stream, &base, nullptr, 0, false);
        writer.Serialize(old);
    }
    RakNet::BitStream empty;
    std::string text;
    NetworkStatePacker delta(&empty, &next, base.data(), static_cast<int>(base.size()), true);
    delta.Serialize(text);
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(delta.NoError());
    int32_t missing = 5;
    delta.Serialize(missing);
    EXPECT_FALSE(delta.NoError()) << "other kinds without their change bit clear it";
    EXPECT_EQ(missing, 0) << "and take the old value (none: zero)";

    // Byte blocks (reading only).
    RakNet::BitStream block;
    block.Write("abc", 3);
    char buffer[4] = {};
    NetworkStatePacker blockReader(&block, true);
    blockReader.Serialize(buffer, 3);
    EXPECT_STREQ(buffer, "abc");
    blockReader.Serialize(buffer, 1);
    EXPECT_FALSE(blockReader.NoError());
}
