/*
 * Checks how a RuntimeStatic's object comes to life and goes away through a start-up table, and
 * that label, alignment and names are kept. Tests pass their own table, so running its passes
 * touches only the statics registered in it. Tracked counts constructions and destructions in two
 * shared counters, which are zeroed before use. The last test covers the process-wide
 * ApplicationInfo record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Runtime/Core/Process/ApplicationInfo.h"
#include "Runtime/Core/Process/RuntimeStatic.h"

namespace
{
int s_Constructed = 0;
int s_Destroyed = 0;

struct Tracked
{
    // A constructor that leaves non-zero state: creation must construct,
    // not only zero-fill.
    Tracked() : marker(0x5EED), text("constructed") { ++s_Constructed; }
    ~Tracked() { ++s_Destroyed; }
    int marker;
    std::string text;
};

// Needs stricter alignment than the default of 16 that RuntimeStatic uses.
struct alignas(64) Wide
{
    char bytes[64];
};

class RuntimeStaticFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Constructed = 0;
        s_Destroyed = 0;
        m_Table = std::make_unique<RuntimeInitCleanupTable>();
    }
    std::unique_ptr<RuntimeInitCleanupTable> m_Table;
};
using Core_RuntimeStatic = RuntimeStaticFixture;
}

TEST_F(Core_RuntimeStatic, CreationModes)
{
    struct Case
    {
        int mode;
        bool createdAtRegistration;
        bool createdByPass;
    };
    // Mode 7 has no enumerator and behaves like mode 2: registration passes no initialisation
    // callback, so neither step creates the object.
    const Case cases[] = {{0, true, true}, {1, false, true}, {2, false, false}, {7, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // SetUp runs once for the whole test, so each case zeroes the counters itself.
        s_Constructed = s_Destroyed = 0;
        auto table = std::make_unique<RuntimeInitCleanupTable>();
        RuntimeStatic<Tracked> value(kMemDefault, 16, "Area", "Object", c.mode, 0, table.get());
        EXPECT_EQ(c.createdAtRegistration, value.IsCreated());
        EXPECT_EQ(1, table->GetCount());
        table->ExecuteInitializations();
        EXPECT_EQ(c.createdByPass, value.IsCreated());
        // The arrow operator goes through Get, which would create the object in modes 2 and 7 and
        // spoil the counts below.
        if (value.IsCreated())
        {
            EXPECT_EQ(0x5EED, value->marker);
            EXPECT_EQ("constructed", value->text);
        }
        table->ExecuteCleanups();
        EXPECT_FALSE(value.IsCreated());
        EXPECT_EQ(s_Constructed, s_Destroyed);
        EXPECT_EQ(c.createdByPass ? 1 : 0, s_Constructed);
    }
}

TEST_F(Core_RuntimeStatic, ObjectCreatedOnFirstUseIsNotCreatedAgainByThePass)
{
    RuntimeStatic<Tracked> value(kMemDefault, 16, nullptr, nullptr, 1, 0, m_Table.get());
    Tracked* first = value.Get();
    ASSERT_NE(nullptr, first);
    // A value the constructor never sets: a second construction would bring back 0x5EED.
    first->marker = 9;
    m_Table->ExecuteInitializations();
    EXPECT_EQ(first, value.GetIfCreated());
    EXPECT_EQ(9, value->marker);
    EXPECT_EQ(1, s_Constructed);

    m_Table->ExecuteCleanups();
    EXPECT_EQ(1, s_Destroyed);
    // Destroying what is already gone does nothing.
    value.Destroy();
    m_Table->ExecuteCleanups();
    EXPECT_EQ(1, s_Destroyed);
}

TEST_F(Core_RuntimeStatic, HonoursAlignmentAndLabel)
{
    // Mode 0 creates the object inside the constructor, so no pass has to run.
    RuntimeStatic<Wide> value(kMemUtility, 64, nullptr, nullptr, 0, 0, m_Table.get());
    ASSERT_TRUE(value.IsCreated());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(value.GetIfCreated()) % 64);
    EXPECT_EQ(kMemUtility, value.GetLabel());
    EXPECT_EQ(64, value.GetAlignment());
    // RuntimeStatic has no destructor that frees its object, and this test runs no clean-up pass.
    value.Destroy();
}

TEST_F(Core_RuntimeStatic, NamesAreCopiedAndTruncatedTo31Characters)
{
    char area[64];
    strcpy(area, "AreaNameThatIsLongerThanThirtyOneCharacters");
    RuntimeStatic<Tracked> named(kMemDefault, 16, area, "Short", 2, 0, m_Table.get());
    area[0] = 'X'; // the static keeps its own copy
    // The 43-character name is cut to 31, leaving the last of the 32 bytes for the terminator.
    EXPECT_STREQ("AreaNameThatIsLongerThanThirtyO", named.GetAreaName());
    EXPECT_EQ(31u, strlen(named.GetAreaName()));
    EXPECT_STREQ("Short", named.GetObjectName());

    // Null names are accepted and read back as empty strings, not as null.
    RuntimeStatic<Tracked> unnamed(kMemDefault, 16, nullptr, nullptr, 2, 0, m_Table.get());
    EXPECT_STREQ("", unnamed.GetAreaName());
    EXPECT_STREQ("", unnamed.GetObjectName());
}

TEST(Core_ApplicationInfo, IsOneRecordOfEmptyStrings)
{
    ApplicationInfo& info = GetApplicationInfo();
    EXPECT_EQ(&info, &GetApplicationInfo());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(&info) % 16);
    EXPECT_TRUE(info.name.empty());
    EXPECT_TRUE(info.version.empty());
    EXPECT_TRUE(info.identifier.empty());
}
