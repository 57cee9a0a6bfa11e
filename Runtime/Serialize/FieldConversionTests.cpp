/*
 * Stores a value in a struct with a single field, builds the type tree for it and reads the bytes
 * back into the same struct with another field type, so the reader has to find a converter by the
 * two type names. The converter table is shared state, filled before each conversion test and
 * emptied after it. The later tests cover the old names of renamed fields, first in a local
 * registry and then in the process-wide one, which needs the class tree of its fixture.
 */
#include "Runtime/Serialize/FieldConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

namespace
{
// Each instantiation reports the same type name and field name, so a stored One and a requested
// One differ only in the type of v and nothing but the conversion is under test.
template<class T>
struct One
{
    static const char* GetTypeString() { return "One"; }
    T v{};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v, "v");
    }
};

// The converters are installed with the persistent manager; these tests
// install them for themselves.
class Serialize_FieldConversion : public ::testing::Test
{
protected:
    void SetUp() override { RegisterBuiltinTypeTreeConverters(); }
    void TearDown() override { ClearTypeTreeConverters(); }

    // Stores storedValue as a field of the stored type (named storedTypeName
    // in the tree when given) and reads it into a field of type Requested
    // that starts out as initial.
    template<class Stored, class Requested>
    static Requested Convert(Stored storedValue, Requested initial, const char* storedTypeName = nullptr,
                             bool bigEndian = false)
    {
        One<Stored> stored;
        stored.v = storedValue;
        TypeTree tree;
        BuildTypeTree(stored, tree);
        // Node 0 is the root and node 1 is v. Only the type name changes; the byte size and the
        // data stay, which is how a uint8_t holding 2 can pose as a stored "bool".
        if (storedTypeName != nullptr)
            tree.Nodes()[1].m_TypeStrOffset = tree.AssignString(storedTypeName);
        std::vector<uint8_t> bytes = WriteBytes(stored);
        // Reversing the whole buffer swaps the value only because v is the sole field: an int32_t
        // 0x0102 goes from 02 01 00 00 to 00 00 01 02. A second field would also change places.
        if (bigEndian)
            std::reverse(bytes.begin(), bytes.end());
        One<Requested> read;
        read.v = initial;
        // This also holds for pairs without a converter: leaving a field alone does not count as a
        // failed read.
        EXPECT_FALSE(ReadWithTypeTree(tree, bytes, read, bigEndian ? kSwapEndianess : kNoTransferOptions).failed);
        return read.v;
    }
};
}  // namespace

TEST_F(Serialize_FieldConversion, BuiltinTableHasEveryPairOnce)
{
    // Eight stored integer types times nine requested ones make 72, and the three floating-point
    // pairs bring it to 75. Registering again replaces entries, so the count must not grow.
    EXPECT_EQ(75u, GetTypeTreeConverterCount());
    RegisterBuiltinTypeTreeConverters();
    EXPECT_EQ(75u, GetTypeTreeConverterCount());
    const char* integers[] = {"UInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    const char* targets[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    for (const char* stored : integers)
    {
        // The temporary strings have other addresses than the registered literals, so a lookup
        // that compared pointers would fail here.
        for (const char* requested : targets)
            EXPECT_NE(nullptr, FindTypeTreeConverter(std::string(stored).c_str(), std::string(requested).c_str()))
                << stored << " -> " << requested;
    }
    EXPECT_NE(nullptr, FindTypeTreeConverter("float", "double"));
    EXPECT_NE(nullptr, FindTypeTreeConverter("double", "float"));
    EXPECT_NE(nullptr, FindTypeTreeConverter("int", "float"));
    EXPECT_EQ(nullptr, FindTypeTreeConverter("SInt64", "int"));
    EXPECT_EQ(nullptr, FindTypeTreeConverter("float", "int"));
    EXPECT_EQ(nullptr, FindTypeTreeConverter("char", "UInt8"));
    // TearDown clears the table once more after this, so clearing an empty table has to work.
    ClearTypeTreeConverters();
    EXPECT_EQ(0u, GetTypeTreeConverterCount());
    EXPECT_EQ(nullptr, FindTypeTreeConverter("int", "float"));
}

TEST_F(Serialize_FieldConversion, IntegersKeepTheirStoredSignednessThenFitTheTarget)
{
    // Sign extension from the signed stored types.
    EXPECT_EQ(-1, (Convert<int8_t, int32_t>(-1, 0)));
    // The stored byte 0xFF is widened as a signed value, which fills all eight bytes with ones;
    // zero extension would give 255.
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, (Convert<int8_t, uint64_t>(-1, 0)));
    EXPECT_EQ(-300, (Convert<int16_t, int32_t>(-300, 0)));
    EXPECT_EQ(0xFFFFFFFEu, (Convert<int32_t, uint32_t>(-2, 0)));
    EXPECT_EQ(-2, (Convert<int32_t, int64_t>(-2, 0)));
    // Zero extension from the unsigned ones.
    EXPECT_EQ(255, (Convert<uint8_t, int32_t>(255, 0)));
    EXPECT_EQ(65535, (Convert<uint16_t, int32_t>(0xFFFF, 0)));
    EXPECT_EQ(4294967295ll, (Convert<uint32_t, int64_t>(0xFFFFFFFFu, 0)));
    // Narrower targets keep the low-order bytes.
    EXPECT_EQ(1, (Convert<uint64_t, int32_t>(0x100000001ull, 0)));
    EXPECT_EQ(1, (Convert<uint64_t, uint16_t>(0x100000001ull, 0)));
    // 256 is 0x100, whose low byte is 0. The initial 7 proves that the zero was written and not
    // just left over.
    EXPECT_EQ(0, (Convert<int32_t, uint8_t>(256, 7)));
    EXPECT_EQ(-1, (Convert<uint8_t, int8_t>(255, 0)));
    EXPECT_EQ(0x0102, (Convert<int32_t, int16_t>(0x7F010102, 0)));
    EXPECT_EQ(0x100000001ll, (Convert<uint64_t, int64_t>(0x100000001ull, 0)));
    // A bool target is 1 for any nonzero value.
    EXPECT_EQ(true, (Convert<int32_t, bool>(256, false)));
    // The low 32 bits of this value are zero, as is the low byte of 256 above. The test for
    // nonzero must therefore look at the full stored width before anything is narrowed.
    EXPECT_EQ(true, (Convert<uint64_t, bool>(0x100000000ull, false)));
    // Starting from true shows that a stored zero is really written.
    EXPECT_EQ(false, (Convert<int16_t, bool>(0, true)));
}

TEST_F(Serialize_FieldConversion, StoredBoolIsItsByte)
{
    // A bool byte of 2 (written by older code) is not normalised on the way.
    EXPECT_EQ(2, (Convert<uint8_t, int32_t>(2, 0, "bool")));
    EXPECT_EQ(2u, (Convert<uint8_t, uint64_t>(2, 0, "bool")));
    // The byte 255 keeps its bits in the signed 8-bit target and so reads as -1.
    EXPECT_EQ(-1, (Convert<uint8_t, int8_t>(255, 0, "bool")));
}

TEST_F(Serialize_FieldConversion, FloatingConversions)
{
    EXPECT_EQ(7.0f, (Convert<int32_t, float>(7, 0)));
    // A float cannot hold 16777217 (2^24 + 1), so the converted value and the literal both round
    // to -16777216 and still compare equal.
    EXPECT_EQ(-16777217.0f, (Convert<int32_t, float>(-16777217, 0)));
    EXPECT_EQ(2.5, (Convert<float, double>(2.5f, 0)));
    EXPECT_EQ(0.1f, (Convert<double, float>(0.1, 0)));
    // 1e300 is far beyond the largest float, about 3.4e38, so the narrowed value is infinity.
    EXPECT_TRUE(std::isinf(Convert<double, float>(1e300, 0)));
}

TEST_F(Serialize_FieldConversion, WithoutConverterTheFieldIsUntouched)
{
    // An int64_t is stored as "SInt64", which occurs only as a requested type, so the initial 123
    // survives.
    EXPECT_EQ(123, (Convert<int64_t, int32_t>(5, 123)));
    EXPECT_EQ(-5, (Convert<float, int32_t>(9.0f, -5)));
    EXPECT_EQ(77, (Convert<double, int32_t>(1.0, 77)));
}

TEST_F(Serialize_FieldConversion, BigEndianStoredValuesAreReversedFirst)
{
    // The swap has to cover the stored four bytes before narrowing. Taking the first two bytes of
    // 00 00 01 02 would give 0.
    EXPECT_EQ(0x0102, (Convert<int32_t, uint16_t>(0x0102, 0, nullptr, true)));
    // The stored FF FE must become -2 at its own width first, since sign extension depends on
    // which byte holds the sign.
    EXPECT_EQ(-2, (Convert<int16_t, int64_t>(-2, 0, nullptr, true)));
    EXPECT_EQ(3.0f, (Convert<int32_t, float>(3, 0, nullptr, true)));
    EXPECT_EQ(200, (Convert<uint8_t, int32_t>(200, 0, nullptr, true)));
}

TEST(Serialize_AllowedNameConversions, OldNamesAreKeptOncePerTypeAndField)
{
    AllowedNameConversions conversions;
    conversions.Register("Camera", "is ortho graphic", "orthographic");
    conversions.Register("Camera", "is ortho graphic", "orthographic");
    conversions.Register("Camera", "ortho", "orthographic");
    conversions.Register("Light", "range old", "range");
    conversions.Register("Camera", "fov", "field of view");

    // Keys compare by content, not by address.
    const std::string type = "Camera";
    const std::string field = "orthographic";
    size_t count = 0;
    const char* const* names = conversions.Find(type.c_str(), field.c_str(), count);
    ASSERT_NE(nullptr, names);
    // Three registrations for this key leave two names, in the order they were first added.
    ASSERT_EQ(2u, count);
    EXPECT_STREQ("is ortho graphic", names[0]);
    EXPECT_STREQ("ortho", names[1]);
    EXPECT_NE(nullptr, conversions.Find("Light", "range", count));
    EXPECT_EQ(1u, count);
    // "Light" and "orthographic" both occur in the registry but not together, so both halves of
    // the key have to match.
    EXPECT_EQ(nullptr, conversions.Find("Light", "orthographic", count));
    // A miss resets the count, which still held 1 from the lookup before.
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, conversions.Find("Camera", "range", count));
    conversions.Clear();
    EXPECT_EQ(nullptr, conversions.Find("Camera", "orthographic", count));
}

// Walking the derived classes needs the numbered class tree, hence the object fixture instead of a
// plain TEST.
class Serialize_AllowedNameConversionsInDerived : public basetest::ObjectCoreTest
{
};

TEST_F(Serialize_AllowedNameConversionsInDerived, EveryConcreteDerivedClassGetsTheOldName)
{
    // These calls fill the process-wide registry, not a local one. An abstract class gets no entry
    // for itself, and an unknown class name must be harmless.
    RegisterAllowedNameConversionInDerived("TestBase", "m_OldSpeedH15", "m_SpeedH15");
    RegisterAllowedNameConversionInDerived("TestAbstract", "m_OldSpeedH15", "m_SpeedH15");
    RegisterAllowedNameConversionInDerived("NoSuchClassH15", "m_OldSpeedH15", "m_SpeedH15");
    const AllowedNameConversions* registry = GetAllowedNameConversions();
    ASSERT_NE(nullptr, registry);
    size_t count = 0;
    EXPECT_NE(nullptr, registry->Find("TestBase", "m_SpeedH15", count));
    EXPECT_NE(nullptr, registry->Find("TestDerived", "m_SpeedH15", count));
    // The count comes from the TestDerived lookup just above, since each Find overwrites it.
    EXPECT_EQ(1u, count);
    EXPECT_EQ(nullptr, registry->Find("TestAbstract", "m_SpeedH15", count));
    EXPECT_EQ(nullptr, registry->Find("TestOther", "m_SpeedH15", count));
}
