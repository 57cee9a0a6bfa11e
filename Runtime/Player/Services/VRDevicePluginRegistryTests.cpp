/*
 * Tests which descriptors the registry keeps, in what order, and what the plug-in interface table
 * answers. Most cases use a registry of their own, filled with records built by a helper and
 * compared through the list of stored names. The last one goes through the table and so works on
 * the registry shared by the whole process.
 */
#include "Runtime/Player/Services/VRDevicePluginRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Player/Services/BuildSettings.h"

namespace
{
// A descriptor as a plug-in fills it: the name, then bytes of its own.
VRDeviceDescriptorRecord Descriptor(const char* name, unsigned char tag)
{
    VRDeviceDescriptorRecord record;
    // The tag goes in first and the name over it, so the last byte still holds the tag for the
    // short names used here. Tests read that byte to see which record was stored and that it was
    // copied to its end. A name must fit in the 304 bytes together with its NUL.
    std::memset(record.bytes, tag, sizeof(record.bytes));
    std::memcpy(record.bytes, name, std::strlen(name) + 1);
    return record;
}

// Lists names in stored order, so comparing the result checks position as well as content.
std::vector<std::string> Names(const VRDevicePluginRegistry& registry)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < registry.Count(); ++i)
        names.push_back(registry.At(i).Name());
    return names;
}

const std::vector<std::string> kEnabled = {"Cardboard", "daydream", "Oculus"};
}  // namespace

TEST(VRDevicePluginRegistry, KeepsOnlyEnabledNamesIgnoringLetterCase)
{
    VRDevicePluginRegistry registry;
    // "Cardboard2" and "Cardboar" are one letter longer and shorter than an enabled name, so a
    // compare that accepted a mere prefix would fail here.
    const struct
    {
        const char* name;
        bool kept;
    } cases[] = {
        {"cardboard", true}, {"DAYDREAM", true}, {"Oculus", true},
        {"Cardboard2", false}, {"Cardboar", false}, {"", false}, {"stereo", false},
    };
    for (const auto& item : cases)
    {
        const VRDeviceDescriptorRecord record = Descriptor(item.name, 0x5A);
        EXPECT_EQ(item.kept, registry.RegisterDevice(&record, kEnabled)) << item.name;
    }
    // The stored spelling is the descriptor's own, not the one in the enabled list.
    EXPECT_EQ((std::vector<std::string>{"cardboard", "DAYDREAM", "Oculus"}), Names(registry));
    // The whole record came across, not only the name.
    EXPECT_EQ(0x5A, registry.At(0).bytes[kVRDeviceDescriptorSize - 1]);

    // Nothing enabled: nothing kept.
    VRDevicePluginRegistry none;
    const VRDeviceDescriptorRecord record = Descriptor("Cardboard", 0);
    EXPECT_FALSE(none.RegisterDevice(&record, {}));
    EXPECT_EQ(0u, none.Count());
}

TEST(VRDevicePluginRegistry, ASecondRegistrationOfANameReplacesTheFirstAtTheEnd)
{
    VRDevicePluginRegistry registry;
    const VRDeviceDescriptorRecord first = Descriptor("Cardboard", 1);
    const VRDeviceDescriptorRecord other = Descriptor("Oculus", 2);
    const VRDeviceDescriptorRecord again = Descriptor("CARDBOARD", 3);
    ASSERT_TRUE(registry.RegisterDevice(&first, kEnabled));
    ASSERT_TRUE(registry.RegisterDevice(&other, kEnabled));
    ASSERT_TRUE(registry.RegisterDevice(&again, kEnabled));
    // The table held Cardboard, Oculus; the third call removes index 0 and appends, which leaves
    // Oculus, CARDBOARD.
    EXPECT_EQ((std::vector<std::string>{"Oculus", "CARDBOARD"}), Names(registry));
    EXPECT_EQ(3, registry.At(1).bytes[kVRDeviceDescriptorSize - 1]);
    EXPECT_EQ(2, registry.At(0).bytes[kVRDeviceDescriptorSize - 1]);
}

TEST(VRDevicePluginRegistry, RefusesANullDescriptorAndANameWithoutItsEnd)
{
    VRDevicePluginRegistry registry;
    const VRDeviceDescriptorRecord kept = Descriptor("Oculus", 0);
    ASSERT_TRUE(registry.RegisterDevice(&kept, kEnabled));

    EXPECT_FALSE(registry.RegisterDevice(nullptr, kEnabled));
    // A name filling all 304 bytes, no NUL: would match no name anyway, but
    // the compare must never run past the record.
    VRDeviceDescriptorRecord unterminated;
    std::memset(unterminated.bytes, 'a', sizeof(unterminated.bytes));
    // The list holds the same 304 letters, so the refusal comes from the missing NUL and not from
    // a name that was not enabled.
    const std::vector<std::string> enabled = {std::string(kVRDeviceDescriptorSize, 'a'), "Oculus"};
    EXPECT_FALSE(registry.RegisterDevice(&unterminated, enabled));
    EXPECT_EQ((std::vector<std::string>{"Oculus"}), Names(registry));
}

TEST(VRDevicePluginRegistry, TheInterfaceTableAnswersWithoutAVRModule)
{
    const IVRDevicePluginInterface& table = GetVRDevicePluginInterface();
    ASSERT_NE(nullptr, table.RegisterDevice);
    ASSERT_NE(nullptr, table.GetVRModuleValue);
    EXPECT_EQ(0, table.GetVRModuleValue());
    // Before the build settings are loaded no device is enabled.
    if (GetBuildSettingsPtr() == nullptr)
    {
        // The shared registry may already hold entries, so the count is compared with its earlier
        // value and not with 0.
        const size_t before = GetVRDevicePluginRegistry().Count();
        const VRDeviceDescriptorRecord record = Descriptor("Cardboard", 0);
        table.RegisterDevice(&record);
        table.RegisterDevice(nullptr);
        EXPECT_EQ(before, GetVRDevicePluginRegistry().Count());
    }
}
