#include <gtest/gtest.h>

#include "Runtime/Core/Process/DateTime.h"

TEST(Core_DateTime, SplitsA48BitSecondCount)
{
    const DateTime empty;
    EXPECT_EQ(empty.highSeconds, 0);
    EXPECT_EQ(empty.fraction, 0);
    EXPECT_EQ(empty.lowSeconds, 0u);

    const DateTime stamp(0x0000ABCD12345678ull);
    EXPECT_EQ(stamp.highSeconds, 0xABCD);
    EXPECT_EQ(stamp.fraction, 0);
    EXPECT_EQ(stamp.lowSeconds, 0x12345678u);
    EXPECT_EQ(stamp.GetSeconds(), 0x0000ABCD12345678ull);

    // Bits above 47 are not kept.
    const DateTime wide(0xFFFF000100000002ull);
    EXPECT_EQ(wide.highSeconds, 1);
    EXPECT_EQ(wide.lowSeconds, 2u);
    EXPECT_EQ(wide, DateTime(0x0000000100000002ull));
}
