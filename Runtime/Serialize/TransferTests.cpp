/*
 * Checks the transfer functions against byte streams spelled out by hand, so the writer is never
 * judged only by its own reader. Small structs with Transfer routines are filled by maker
 * functions, written, compared byte for byte, then read back and compared field by field.
 * Big-endian input is assembled by hand, and damaged input is made by cutting or patching good
 * streams. The order of calls in each struct's Transfer is the stream order, so changing a field
 * there also means changing the expected bytes, the fixed offsets and the sizes used by the tests.
 */
#include "Runtime/Serialize/TransferFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

namespace
{
// Starts with the quote that closes the file name in the message, so a test can count it for
// whatever name precedes it or join it to a full expected text.
const char kOutOfBoundsTail[] = "' is corrupted! Remove it and launch quarn again!\n[Position out of bounds!]";

// Fields run from narrow to wide and the routine never calls Align, so padding slipped in by a
// transfer function would change the total of 44 bytes.
struct Primitives
{
    static const char* GetTypeString() { return "Primitives"; }

    bool b = false;
    char c = 0;
    int8_t s8 = 0;
    uint8_t u8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(s8, "s8");
        transfer.Transfer(u8, "u8");
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u16, "u16");
        transfer.Transfer(s32, "s32");
        transfer.Transfer(u32, "u32");
        transfer.Transfer(s64, "s64");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(f, "f");
        // d starts at offset 36 (4 single bytes, 4 for the shorts, 8 for the ints, 16 for the
        // 64-bit values, 4 for f). Natural alignment would move it to 40, so this field shows that
        // the stream does not follow the struct's memory layout.
        transfer.Transfer(d, "d");
    }

    // Floating-point fields are compared by their bits: a reader that turned -0.0 into 0.0 would
    // be caught, and a NaN equals itself when its bits survive.
    bool operator==(const Primitives& o) const
    {
        return b == o.b && c == o.c && s8 == o.s8 && u8 == o.u8 && s16 == o.s16 && u16 == o.u16 && s32 == o.s32 &&
               u32 == o.u32 && s64 == o.s64 && u64 == o.u64 && std::memcmp(&f, &o.f, 4) == 0 &&
               std::memcmp(&d, &o.d, 8) == 0;
    }
};

// The multi-byte integers have bytes that differ from each other, and the signed ones are
// negative, so a wrong byte order or a lost sign cannot give the same value by chance.
Primitives MakePrimitives()
{
    Primitives p;
    p.b = true;
    p.c = 'Q';
    p.s8 = -2;
    p.u8 = 0xF1;
    p.s16 = -12345;
    p.u16 = 0xBEEF;
    p.s32 = -123456789;
    p.u32 = 0xCAFEBABE;
    p.s64 = -1234567890123456789LL;
    p.u64 = 0x0102030405060708ULL;
    p.f = 1.5f;
    p.d = -2.25;
    return p;
}

// Copies the value's memory as it stands, which is little-endian only on a little-endian host.
// Callers name T explicitly, because T alone decides how many bytes are added: a bare literal 0
// would always add the width of int.
template<class T>
void AppendLittle(std::vector<uint8_t>& bytes, T value)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// Reverses the host's bytes, so it relies on the same little-endian host. With T = int32_t, 5
// becomes 0, 0, 0, 5; one-byte values come out unchanged.
template<class T>
void AppendBig(std::vector<uint8_t>& bytes, T value)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    std::reverse(raw, raw + sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// An array element that mixes a byte, a string and a reference. Its stored size depends on the
// label: 24 bytes with "x" (4 + 4 + 4 + 12) but 20 with an empty label, so an array of it cannot
// be read as one block.
struct Inner
{
    static const char* GetTypeString() { return "Inner"; }
    uint8_t tag = 0;
    SmallString label;
    PPtr<Object> target;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tag, "tag");
        // tag takes one byte; without this call the label's length would follow at offset 1 of the
        // element instead of 4.
        transfer.Align();
        transfer.Transfer(label, "label");
        transfer.Transfer(target, "target", kHideInEditorMask);
    }
};

// Puts variable-length fields between fixed ones, so a mistake in one length or one padding shifts
// everything after it and shows up in the later fields.
struct Mixed
{
    static const char* GetTypeString() { return "Mixed"; }
    SmallString name;
    std::string empty;
    dynamic_array<uint16_t> shorts;
    uint8_t flag = 0;
    dynamic_array<Inner> inners;
    std::vector<int64_t> wide;
    PPtr<Object> reference;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(empty, "empty");
        transfer.Transfer(shorts, "shorts");
        // An odd number of shorts leaves the stream two bytes short of a multiple of 4. With an
        // even number this call would add nothing and the test would not notice if it were
        // ignored.
        transfer.Align();
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(inners, "inners");
        transfer.Transfer(wide, "wide");
        transfer.Transfer(reference, "reference", kStrongPPtrMask);
    }
};

// Leaves the field named empty untouched, so a zero-length string is stored between two fields
// with content. The references hold both negative and positive IDs, and wide holds -1 and the
// largest int64_t to cover the full width.
Mixed MakeMixed()
{
    Mixed m;
    m.name = "abcde";
    m.shorts.push_back(0x0102);
    m.shorts.push_back(0x0304);
    m.shorts.push_back(0x0506);
    m.flag = 7;
    Inner a;
    a.tag = 1;
    a.label = "x";
    a.target = PPtr<Object>::FromInstanceID(-20);
    Inner b;
    b.tag = 2;
    b.label = "";
    b.target = PPtr<Object>::FromInstanceID(44);
    m.inners.push_back(a);
    m.inners.push_back(b);
    m.wide = {-1, 0x7FFFFFFFFFFFFFFFLL};
    m.reference = PPtr<Object>::FromInstanceID(-8);
    return m;
}

// The exact little-endian bytes of MakeMixed().
std::vector<uint8_t> MixedBytes()
{
    std::vector<uint8_t> bytes;
    // The length counts the five characters only; the three zeros that follow are the string's own
    // padding and are not part of it.
    AppendLittle<int32_t>(bytes, 5);
    bytes.insert(bytes.end(), {'a', 'b', 'c', 'd', 'e', 0, 0, 0});
    AppendLittle<int32_t>(bytes, 0);  // empty string: length only
    AppendLittle<int32_t>(bytes, 3);
    AppendLittle<uint16_t>(bytes, 0x0102);
    AppendLittle<uint16_t>(bytes, 0x0304);
    AppendLittle<uint16_t>(bytes, 0x0506);
    bytes.insert(bytes.end(), {0, 0});  // Align after the shorts
    bytes.push_back(7);
    bytes.insert(bytes.end(), {0, 0, 0});
    AppendLittle<int32_t>(bytes, 2);
    bytes.insert(bytes.end(), {1, 0, 0, 0});
    AppendLittle<int32_t>(bytes, 1);
    bytes.insert(bytes.end(), {'x', 0, 0, 0});
    // A reference takes 12 bytes: a 32-bit file ID, then a 64-bit path ID. No file-local option is
    // set here, so the instance ID goes into the first part and the second is 0.
    AppendLittle<int32_t>(bytes, -20);
    AppendLittle<int64_t>(bytes, 0);
    bytes.insert(bytes.end(), {2, 0, 0, 0});
    // The second label is empty, so its length is followed directly by the reference, with no
    // characters and no padding.
    AppendLittle<int32_t>(bytes, 0);
    AppendLittle<int32_t>(bytes, 44);
    AppendLittle<int64_t>(bytes, 0);
    // The references before this leave the stream at offset 80, so the count needs no padding, and
    // the 64-bit elements start at 84. They are not aligned to 8.
    AppendLittle<int32_t>(bytes, 2);
    AppendLittle<int64_t>(bytes, -1);
    AppendLittle<int64_t>(bytes, 0x7FFFFFFFFFFFFFFFLL);
    AppendLittle<int32_t>(bytes, -8);
    AppendLittle<int64_t>(bytes, 0);
    return bytes;
}

// The ASSERT lines leave only this function when they fail: the remaining fields go unchecked and
// the calling test continues, already marked as failed.
void ExpectMixedEqual(const Mixed& expected, const Mixed& actual)
{
    EXPECT_EQ(expected.name, actual.name);
    EXPECT_EQ(expected.empty, actual.empty);
    // Sizes must match before the loop, which indexes both arrays by the expected size.
    ASSERT_EQ(expected.shorts.size(), actual.shorts.size());
    for (size_t i = 0; i < expected.shorts.size(); ++i)
        EXPECT_EQ(expected.shorts[i], actual.shorts[i]);
    EXPECT_EQ(expected.flag, actual.flag);
    ASSERT_EQ(expected.inners.size(), actual.inners.size());
    for (size_t i = 0; i < expected.inners.size(); ++i)
    {
        EXPECT_EQ(expected.inners[i].tag, actual.inners[i].tag);
        EXPECT_EQ(expected.inners[i].label, actual.inners[i].label);
        EXPECT_EQ(expected.inners[i].target, actual.inners[i].target);
    }
    EXPECT_EQ(expected.wide, actual.wide);
    EXPECT_EQ(expected.reference, actual.reference);
}
}  // namespace

// Writes with the plain writer and reads the same bytes back. The end position is checked as well
// as the values, because a reader could return the right fields and still consume too much.
TEST(Serialize_Transfer, PrimitivesAreStoredAtTheirWidthWithoutPadding)
{
    Primitives source = MakePrimitives();
    const std::vector<uint8_t> bytes = WriteBytes(source);
    std::vector<uint8_t> expected;
    AppendLittle<uint8_t>(expected, 1);
    AppendLittle<char>(expected, 'Q');
    AppendLittle<int8_t>(expected, -2);
    AppendLittle<uint8_t>(expected, 0xF1);
    AppendLittle<int16_t>(expected, -12345);
    AppendLittle<uint16_t>(expected, 0xBEEF);
    AppendLittle<int32_t>(expected, -123456789);
    AppendLittle<uint32_t>(expected, 0xCAFEBABE);
    AppendLittle<int64_t>(expected, -1234567890123456789LL);
    AppendLittle<uint64_t>(expected, 0x0102030405060708ULL);
    AppendLittle<float>(expected, 1.5f);
    AppendLittle<double>(expected, -2.25);
    // Guards the hand-made list itself: a wrong T in one of the calls above would change this sum
    // before the comparison with the writer is made.
    ASSERT_EQ(44u, expected.size());
    EXPECT_EQ(expected, bytes);

    Primitives read;
    const ReadResult result = ReadBytes<BinaryReadTransfer>(bytes, read);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(44u, result.endPosition);
    EXPECT_TRUE(source == read);
}

// The values are appended in the order of Primitives::Transfer, so the result can be compared with
// MakePrimitives directly.
TEST(Serialize_Transfer, SwappedReaderReadsHandMadeBigEndianBytes)
{
    std::vector<uint8_t> big;
    AppendBig<uint8_t>(big, 1);
    AppendBig<char>(big, 'Q');
    AppendBig<int8_t>(big, -2);
    AppendBig<uint8_t>(big, 0xF1);
    AppendBig<int16_t>(big, -12345);
    AppendBig<uint16_t>(big, 0xBEEF);
    AppendBig<int32_t>(big, -123456789);
    AppendBig<uint32_t>(big, 0xCAFEBABE);
    AppendBig<int64_t>(big, -1234567890123456789LL);
    AppendBig<uint64_t>(big, 0x0102030405060708ULL);
    AppendBig<float>(big, 1.5f);
    AppendBig<double>(big, -2.25);
    // The 64-bit value is reversed as a whole, not as two 32-bit halves.
    EXPECT_EQ(0x01, big[24]);
    // u64 occupies bytes 24 to 31. Reversing each half separately would give 05 06 07 08 01 02 03
    // 04, so these two bytes would be 0x05 and 0x04 instead of 0x01 and 0x08.
    EXPECT_EQ(0x08, big[31]);

    Primitives read;
    const ReadResult result = ReadBytes<SwappedBinaryReadTransfer>(big, read);
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(MakePrimitives() == read);
    EXPECT_EQ(0x0102030405060708ULL, read.u64);
    EXPECT_TRUE(read.b);
}

TEST(Serialize_Transfer, StringsArraysAndAlignmentHaveTheirExactLayout)
{
    Mixed source = MakeMixed();
    const std::vector<uint8_t> bytes = WriteBytes(source);
    EXPECT_EQ(MixedBytes(), bytes);

    Mixed read;
    // A stored length of 0 must clear the target. Without this earlier content, a reader that
    // simply skipped empty strings would pass unnoticed.
    read.empty = "left over";
    const ReadResult result = ReadBytes<BinaryReadTransfer>(bytes, read);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(bytes.size(), result.endPosition);
    ExpectMixedEqual(source, read);
}

// Lengths, counts, shorts, 64-bit elements and both parts of each reference are swapped one by
// one, while characters and padding keep their order. The total size is the same as in the
// little-endian stream.
TEST(Serialize_Transfer, SwappedReaderHandlesStringsArraysAndReferences)
{
    // The same content, big-endian, made by hand.
    std::vector<uint8_t> big;
    AppendBig<int32_t>(big, 5);
    big.insert(big.end(), {'a', 'b', 'c', 'd', 'e', 0, 0, 0});
    AppendBig<int32_t>(big, 0);
    AppendBig<int32_t>(big, 3);
    AppendBig<uint16_t>(big, 0x0102);
    AppendBig<uint16_t>(big, 0x0304);
    AppendBig<uint16_t>(big, 0x0506);
    // Two bytes pad the shorts, 7 is the flag, and three bytes pad the flag.
    big.insert(big.end(), {0, 0, 7, 0, 0, 0});
    AppendBig<int32_t>(big, 2);
    big.insert(big.end(), {1, 0, 0, 0});
    AppendBig<int32_t>(big, 1);
    big.insert(big.end(), {'x', 0, 0, 0});
    AppendBig<int32_t>(big, -20);
    AppendBig<int64_t>(big, 0);
    big.insert(big.end(), {2, 0, 0, 0});
    AppendBig<int32_t>(big, 0);
    AppendBig<int32_t>(big, 44);
    AppendBig<int64_t>(big, 0);
    AppendBig<int32_t>(big, 2);
    AppendBig<int64_t>(big, -1);
    AppendBig<int64_t>(big, 0x7FFFFFFFFFFFFFFFLL);
    AppendBig<int32_t>(big, -8);
    AppendBig<int64_t>(big, 0);

    Mixed read;
    const ReadResult result = ReadBytes<SwappedBinaryReadTransfer>(big, read);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(big.size(), result.endPosition);
    ExpectMixedEqual(MakeMixed(), read);
}

namespace
{
// Kept free of constructors so that tests can fill it with braces. It is handed over as the whole
// object and never as a field, so it declares no GetTypeString.
struct Holder
{
    PPtr<Object> ref;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ref, "ref");
    }
};

// Three counted fields in a row, each counted in its own way: plain elements, characters and
// structs. A stream can give zero counts for the first ones to reach the check of a later one.
struct Counted
{
    dynamic_array<int32_t> numbers;
    SmallString text;
    std::vector<Inner> inners;
    // Stored last, so it tells what a field receives once an earlier count has failed.
    int32_t after = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(text, "text");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(after, "after");
    }
};

// Puts a flagged field around Inner, whose reference has a different flag, so the remapper has two
// levels of flags to combine.
struct Outer
{
    Inner inner;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(inner, "inner", kStrongPPtrMask);
    }
};
}  // namespace

TEST(Serialize_Transfer, ReferencesWithAndWithoutFileLocalOption)
{
    // Without option 0x1 the instance ID itself is the file ID.
    Holder plain{PPtr<Object>::FromInstanceID(-1234)};
    std::vector<uint8_t> bytes = WriteBytes(plain);
    std::vector<uint8_t> expected;
    AppendLittle<int32_t>(expected, -1234);
    AppendLittle<int64_t>(expected, 0);
    EXPECT_EQ(expected, bytes);
    Holder read;
    ReadBytes<BinaryReadTransfer>(bytes, read);
    EXPECT_EQ(-1234, read.ref.GetInstanceID());

    // With it, the persistent manager maps both ways.
    basetest::FakePersistentManager manager;
    // Declared after the manager, so it is destroyed first and never outlives the object it points
    // to.
    basetest::ScopedPersistentManager scope(&manager);
    Holder fileLocal{PPtr<Object>::FromInstanceID(7)};
    bytes = WriteBytes(fileLocal, kReadWriteFromSerializedFile);
    expected.clear();
    // For instance ID 7 the fake manager gives the pair (1, 70), which differs from both 7 and (7,
    // 0), so a skipped conversion cannot pass.
    AppendLittle<int32_t>(expected, 1);
    AppendLittle<int64_t>(expected, 70);
    EXPECT_EQ(expected, bytes);
    Holder resolved;
    ReadBytes<BinaryReadTransfer>(bytes, resolved, kReadWriteFromSerializedFile);
    EXPECT_EQ(7, resolved.ref.GetInstanceID());
    // Read without the option, the file ID is taken as it stands.
    Holder raw;
    ReadBytes<BinaryReadTransfer>(bytes, raw);
    EXPECT_EQ(1, raw.ref.GetInstanceID());

    // Big-endian pair (1, 70) with the option.
    std::vector<uint8_t> big;
    AppendBig<int32_t>(big, 1);
    AppendBig<int64_t>(big, 70);
    Holder swapped;
    ReadBytes<SwappedBinaryReadTransfer>(big, swapped, kReadWriteFromSerializedFile);
    EXPECT_EQ(7, swapped.ref.GetInstanceID());
}

namespace
{
// Stores its size and its raw bytes in two separate calls, as opposed to an array field that
// handles its own count. When writing, count must agree with the length of data, since nothing
// here derives one from the other.
struct Typeless
{
    uint8_t lead = 0;
    int32_t count = 0;
    std::vector<uint8_t> data;
    bool skip = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lead, "lead");
        transfer.TransferTypeless(&count, "m_Data");
        if constexpr (TransferFunction::IsReading())
        {
            // The buffer can be sized only now, after the call above has read count and before the
            // data call fills it.
            data.assign(static_cast<size_t>(count), 0);
            // A null buffer asks the reader to pass over the bytes. The count is still given,
            // because the reader needs it to know how far to move.
            transfer.TransferTypelessData(count, skip || count == 0 ? nullptr : data.data());
        }
        else
        {
            transfer.TransferTypelessData(count, data.data());
        }
        // Transfers lead a second time, so after a read it holds the byte that follows the data.
        // This is how the tests see where the reader stood.
        transfer.Transfer(lead, "after");
    }
};
}  // namespace

TEST(Serialize_Transfer, TypelessDataPadsOnWriteEvenWhenEmpty)
{
    Typeless empty;
    empty.lead = 9;
    const std::vector<uint8_t> emptyBytes = WriteBytes(empty);
    // lead, count (unaligned), padding to 8 although nothing was written, lead.
    const std::vector<uint8_t> expectedEmpty = {9, 0, 0, 0, 0, 0, 0, 0, 9};
    EXPECT_EQ(expectedEmpty, emptyBytes);

    // A reader with n = 0 neither reads nor aligns: it takes the second lead
    // from position 5, where the writer put padding.
    Typeless readEmpty;
    const ReadResult result = ReadBytes<BinaryReadTransfer>(emptyBytes, readEmpty);
    EXPECT_EQ(0, readEmpty.count);
    EXPECT_EQ(0, readEmpty.lead);
    // One byte for lead, four for count and one for the second lead, with no padding consumed.
    EXPECT_EQ(6u, result.endPosition);

    Typeless full;
    full.lead = 3;
    full.count = 5;
    full.data = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> bytes = WriteBytes(full);
    // The data ends at offset 10, two bytes of padding bring the stream to 12, and the second lead
    // makes 13 bytes.
    const std::vector<uint8_t> expected = {3, 5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 3};
    EXPECT_EQ(expected, bytes);
    Typeless read;
    ReadBytes<BinaryReadTransfer>(bytes, read);
    EXPECT_EQ(full.data, read.data);
    EXPECT_EQ(3, read.lead);
    // With no buffer the bytes are skipped and the reader still aligns.
    Typeless skipped;
    skipped.skip = true;
    const ReadResult skipResult = ReadBytes<BinaryReadTransfer>(bytes, skipped);
    // Had the five bytes not been skipped, aligning from offset 5 would reach 8 and lead would
    // read 4, a byte of the data, instead of 3.
    EXPECT_EQ(3, skipped.lead);
    EXPECT_EQ(13u, skipResult.endPosition);
}

// The full stream is 112 bytes and its last reference starts at 100. Cutting to 102 leaves two of
// the four file ID bytes, so the failure happens in the middle of a value.
TEST(Serialize_Transfer, TruncatedStreamFailsWithZerosAndOneMessage)
{
    Mixed source = MakeMixed();
    std::vector<uint8_t> bytes = WriteBytes(source);
    // Cut inside the reference's file ID.
    bytes.resize(bytes.size() - 10);
    LogCapture log;
    Mixed read;
    const ReadResult result = ReadBytes<BinaryReadTransfer>(bytes, read);
    EXPECT_TRUE(result.failed);
    // The path ID lies beyond the end too, yet exactly one message is expected for the whole read.
    EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
    EXPECT_TRUE(log.Contains(std::string("The file 'MemoryStream") + kOutOfBoundsTail));
    // Everything before the cut was read; the reference at the end reads as 0.
    EXPECT_EQ(source.name, read.name);
    EXPECT_EQ(source.wide, read.wide);
    EXPECT_EQ(0, read.reference.GetInstanceID());
}

// Each stream is valid up to one bad count, and the reader must refuse that count before it sizes
// a container by it. The cases cover the different counted fields of Counted in turn.
TEST(Serialize_Transfer, BadCountsFailWithoutReadingOrAllocating)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b;
        // Four more bytes follow, so the failure has to come from the negative count and not from
        // reaching the end of the stream.
        AppendLittle<int32_t>(b, -1);
        AppendLittle<int32_t>(b, 0);
        cases.push_back({"negative array count", b});
    }
    {
        std::vector<uint8_t> b;
        AppendLittle<int32_t>(b, 3);  // 12 bytes needed, 8 left
        AppendLittle<int32_t>(b, 1);
        AppendLittle<int32_t>(b, 2);
        cases.push_back({"array count beyond the data", b});
    }
    {
        std::vector<uint8_t> b;
        AppendLittle<int32_t>(b, 0);
        // Only four bytes remain. The value is also the largest int32_t, so rounding it up to a
        // multiple of 4 in 32 bits would overflow.
        AppendLittle<int32_t>(b, 0x7FFFFFFF);
        AppendLittle<int32_t>(b, 0);
        cases.push_back({"huge string length", b});
    }
    {
        std::vector<uint8_t> b;
        AppendLittle<int32_t>(b, 0);
        AppendLittle<int32_t>(b, 0);
        // The two zero counts before it let the read reach inners. Multiplied by an even element
        // size in 32 bits this value wraps to 0, so a check done in that width would take it for
        // an empty array.
        AppendLittle<int32_t>(b, std::numeric_limits<int32_t>::min());
        cases.push_back({"most negative struct count", b});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Counted read;
        // A nonzero start value separates a field that was set to 0 after the failure from one
        // that was left alone.
        read.after = 5;
        const ReadResult result = ReadBytes<BinaryReadTransfer>(c.bytes, read);
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
        EXPECT_TRUE(read.numbers.empty());
        EXPECT_TRUE(read.inners.empty());
        EXPECT_EQ(0, read.after);

        Counted swapped;
        std::vector<uint8_t> big = c.bytes;
        // Reversing groups of four gives the big-endian form only because each of these streams
        // consists entirely of int32_t values. A case with any other width would need its own
        // conversion.
        for (size_t i = 0; i + 4 <= big.size(); i += 4)
            std::reverse(big.begin() + i, big.begin() + i + 4);
        LogCapture swappedLog;
        EXPECT_TRUE(ReadBytes<SwappedBinaryReadTransfer>(big, swapped).failed);
        EXPECT_TRUE(swapped.numbers.empty());
    }
}

namespace
{
// Keeps the calls in the order they arrive and answers with a shifted ID, so tests can check both
// what was visited and whether the answer was stored.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, TransferMetaFlags metaFlags) override
    {
        seen.emplace_back(oldInstanceID, metaFlags);
        return oldInstanceID + 1000;
    }
    // Grows across all transfers that share the functor; a test that wants to see just one of them
    // clears it first.
    std::vector<std::pair<InstanceID, TransferMetaFlags>> seen;
};
}  // namespace

// Runs first without write-back and then with it, on the same functor, to separate visiting a
// reference from changing it.
TEST(Serialize_ReferenceRemapTransfer, VisitsEveryReferenceWithItsFlags)
{
    Mixed source = MakeMixed();
    RecordingFunctor functor;
    {
        ReferenceRemapTransfer transfer(&functor, kNoTransferOptions, false);
        source.Transfer(transfer);
        // Each field's flags must be taken off again when it is done, so nothing may remain after
        // a complete routine.
        EXPECT_EQ(0u, transfer.GetMetaFlags());
    }
    // The order follows Mixed::Transfer: the references inside inners come before the one declared
    // last.
    const std::vector<std::pair<InstanceID, TransferMetaFlags>> expected = {
        {-20, kHideInEditorMask}, {44, kHideInEditorMask}, {-8, kStrongPPtrMask}};
    EXPECT_EQ(expected, functor.seen);
    EXPECT_EQ(-8, source.reference.GetInstanceID()) << "without write-back nothing changes";

    // Nested flags accumulate: an Inner inside a field flagged strong.
    Outer outer;
    outer.inner.target = PPtr<Object>::FromInstanceID(6);
    functor.seen.clear();
    ReferenceRemapTransfer writeBack(&functor, kNoTransferOptions, true);
    outer.Transfer(writeBack);
    ASSERT_EQ(1u, functor.seen.size());
    // The outer 0x40 and the inner 0x1 give 0x41. Passing on just the innermost flags would give
    // 0x1 and lose the mark that the reference is to be followed.
    EXPECT_EQ(static_cast<TransferMetaFlags>(kStrongPPtrMask | kHideInEditorMask), functor.seen[0].second);
    EXPECT_EQ(1006, outer.inner.target.GetInstanceID());

    source.Transfer(writeBack);
    // -20 + 1000 = 980 and, below, -8 + 1000 = 992. The earlier pass left both IDs as they were,
    // so the shift is applied once.
    EXPECT_EQ(980, source.inners[0].target.GetInstanceID());
    EXPECT_EQ(992, source.reference.GetInstanceID());
}

// Each push stores its flags combined with those already in force, so a pop can restore the
// previous state exactly, even if both levels had shared a bit.
TEST(Serialize_ReferenceRemapTransfer, MetaFlagStackPushesAndPops)
{
    RecordingFunctor functor;
    ReferenceRemapTransfer transfer(&functor);
    transfer.PushMetaFlag(0x40);
    transfer.PushMetaFlag(0x1);
    EXPECT_EQ(0x41u, transfer.GetMetaFlags());
    transfer.PopMetaFlag();
    EXPECT_EQ(0x40u, transfer.GetMetaFlags());
    transfer.PopMetaFlag();
    EXPECT_EQ(0u, transfer.GetMetaFlags());
    // An unmatched pop keeps the bottom entry.
    transfer.PopMetaFlag();
    EXPECT_EQ(0u, transfer.GetMetaFlags());
}

namespace
{
// Bools alone and in an array, the way class routines store flags.
struct StoredFlags
{
    static const char* GetTypeString() { return "StoredFlags"; }
    bool first = false;
    // A plain byte next to a bool. It must come back as 0x5A, which shows that the correction to 0
    // or 1 applies to bools and not to every one-byte field.
    uint8_t marker = 0;
    dynamic_array<bool> flags = dynamic_array<bool>(kMemSerialization);
    bool last = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(marker, "marker");
        transfer.Align();
        transfer.Transfer(flags, "flags");
        transfer.Align();
        transfer.Transfer(last, "last");
        transfer.Align();
    }
};

// The byte a bool holds, looked at without loading it as a bool.
uint8_t BoolRepresentation(const bool& value)
{
    // The parameter is a reference and the byte is copied with memcpy because loading a bool whose
    // byte is neither 0 nor 1 is undefined: the compiler may assume it cannot happen and hide the
    // very value being tested.
    uint8_t byte;
    std::memcpy(&byte, &value, 1);
    return byte;
}
}  // namespace

// A stored bool byte other than 0 and 1 (a damaged or hostile file) reads as
// true held as 1, so that no bool in memory ever has another representation;
// 0 stays false. Each reader: alone, and in a block-read array.
TEST(Serialize_Transfer, StoredBoolBytesReadAsZeroOrOneInEveryReader)
{
    StoredFlags source;
    source.first = true;
    source.marker = 0x5A;
    for (bool flag : {false, true, true, true, true})
        source.flags.push_back(flag);
    source.last = true;
    std::vector<uint8_t> bytes = WriteBytes(source);
    // first, marker, 2 pad, count, 5 flags, 3 pad, last, 3 pad.
    ASSERT_EQ(20u, bytes.size());
    // The low byte of the little-endian count. It confirms that the flags start at offset 8, on
    // which the patches below depend.
    ASSERT_EQ(5, bytes[4]);
    // Offset 0 is first, 10 to 12 are the last three flags and 16 is last; flags 0 and 1 keep
    // their proper 0 and 1. The values 2 and 0x80 have their lowest bit clear, so a reader that
    // only masked with 1 would turn them into false.
    bytes[0] = 231;
    bytes[10] = 2;
    bytes[11] = 231;
    bytes[12] = 255;
    bytes[16] = 0x80;
    std::vector<uint8_t> big = bytes;
    // The count is the only value here wider than one byte, so reversing its four bytes makes the
    // whole stream big-endian.
    std::reverse(big.begin() + 4, big.begin() + 8);
    TypeTree tree;
    // The tree describes the same layout as the bytes, so the third reader must give the same
    // result as the other two.
    BuildTypeTree(source, tree);

    const uint8_t expectedFlags[] = {0, 1, 1, 1, 1};
    for (int reader = 0; reader < 3; ++reader)
    {
        SCOPED_TRACE(reader == 0 ? "binary" : reader == 1 ? "byte-swapped" : "type tree");
        StoredFlags read;
        ReadResult result{};
        if (reader == 0)
            result = ReadBytes<BinaryReadTransfer>(bytes, read);
        else if (reader == 1)
            result = ReadBytes<SwappedBinaryReadTransfer>(big, read);
        else
            result = ReadWithTypeTree(tree, bytes, read);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(1, BoolRepresentation(read.first));
        EXPECT_EQ(0x5A, read.marker);
        // The loop below uses fixed indexes, so a wrong size has to stop the test here.
        ASSERT_EQ(5u, read.flags.size());
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(expectedFlags[i], BoolRepresentation(read.flags[i])) << "flag " << i;
        EXPECT_EQ(1, BoolRepresentation(read.last));
    }
}
