/*
 * Checks how property-list values are stored, compared and copied, and how the time-zone and
 * notification-class lookups beside them answer. The value tests build through the static makers
 * and read back through the fields, Get and ShellPlistEqual. The last test switches a state shared
 * through free functions, so it has to put the switch back before it ends.
 */
#include <gtest/gtest.h>

#include "Kits/Shell/ShellPropertyList.h"

TEST(ShellKit_PropertyList, DictionariesKeepOrderReplaceEqualKeysAndCopyDeeply)
{
    ShellPlistRef inner = ShellPlist::Array();
    inner->Add(ShellPlist::Int32(1));
    ShellPlistRef dictionary = ShellPlist::Dictionary();
    dictionary->Set(ShellPlist::String("b"), ShellPlist::String("first"));
    dictionary->Set(ShellPlist::Int32(7), inner);
    dictionary->Set(ShellPlist::String("a"), ShellPlist::Boolean(true));
    // Replaces the value in slot 0 rather than appending, so after the next Set the keys run "b",
    // 7, "a", "7": four entries from five calls.
    dictionary->Set(ShellPlist::String("b"), ShellPlist::String("second"));
    // A number key is no string key, even with the same text.
    dictionary->Set(ShellPlist::String("7"), ShellPlist::Double(0.5));
    ASSERT_EQ(dictionary->entries.size(), 4u);
    EXPECT_EQ(dictionary->entries[0].second->text, "second");
    EXPECT_EQ(dictionary->entries[2].first->text, "a");
    EXPECT_EQ(dictionary->Get("7")->real, 0.5);
    EXPECT_EQ(dictionary->Get("missing"), nullptr);

    // The copy is taken while inner holds one item. The dictionary shares inner with the local
    // variable, so the later Add shows in the dictionary but must not reach the copy.
    ShellPlistRef copy = dictionary->DeepCopy();
    EXPECT_TRUE(ShellPlistEqual(copy.get(), dictionary.get()));
    inner->Add(ShellPlist::Int32(2));
    EXPECT_FALSE(ShellPlistEqual(copy.get(), dictionary.get()));
    EXPECT_EQ(copy->entries[1].second->items.size(), 1u);
}

TEST(ShellKit_PropertyList, NumbersKeepTheirEncodingAndReadings)
{
    EXPECT_EQ(ShellPlist::Boolean(true)->text, "c");
    EXPECT_TRUE(ShellPlist::Boolean(true)->BoolValue());
    EXPECT_EQ(ShellPlist::Int64(-3)->Utf8Text(), "-3");
    EXPECT_EQ(ShellPlist::Double(2.5)->Utf8Text(), "2.5");
    EXPECT_EQ(ShellPlist::Float(1e30f)->integer, 0);  // no integer reading past 64 bits
    // Leading white space is skipped and reading stops at the first character that is no digit.
    EXPECT_EQ(ShellPlist::String(" 42 apples")->IntegerValue(), 42);
    EXPECT_EQ(ShellPlist::Data({1})->Utf8Text(), "");
    // Both numbers read as 1; the encoding alone, "s" against "i", makes them unequal.
    EXPECT_FALSE(ShellPlistEqual(ShellPlist::Number("s", 1, 1.0).get(), ShellPlist::Int32(1).get()));
}

TEST(ShellKit_PropertyList, TimeZonesAreSystemZoneNamesOnly)
{
    // The refused names cover an unknown zone, path climbing, an absolute path, empty components
    // and a leading "-".
    const struct
    {
        const char* name;
        bool found;
    } cases[] = {
        {"Asia/Tokyo", true},  {"UTC", true},           {"Europe/Paris", true},   {"Nowhere/Special", false},
        {"../etc/passwd", false}, {"/etc/passwd", false}, {"Asia//Tokyo", false}, {"Asia/", false},
        {"-Asia", false},      {"", false},
    };
    for (const auto& c : cases)
    {
        const std::optional<std::string> zone = ShellTimeZoneNamed(c.name);
        EXPECT_EQ(zone.has_value(), c.found) << c.name;
        if (zone.has_value())
            EXPECT_EQ(*zone, c.name);
    }
    EXPECT_FALSE(ShellTimeZoneNamed(nullptr).has_value());
}

TEST(ShellKit_PropertyList, TheLocalNotificationClassIsAbsentUntilMadePresent)
{
    EXPECT_FALSE(ShellClassExists("UILocalNotification"));
    EXPECT_EQ(ShellLocalNotificationDefaultSoundName(), nullptr);
    ShellSetLocalNotificationClassPresent(true);
    EXPECT_TRUE(ShellClassExists("UILocalNotification"));
    EXPECT_FALSE(ShellClassExists("UIUserNotificationSettings"));
    EXPECT_STREQ(ShellLocalNotificationDefaultSoundName(), "UILocalNotificationDefaultSoundName");
    // Back to the default, so a later test that expects the class to be absent still holds.
    ShellSetLocalNotificationClassPresent(false);
    ShellLocalNotification notification;
    EXPECT_TRUE(notification.hasAction);
    EXPECT_FALSE(notification.alertBody.has_value());
    EXPECT_STREQ(ShellCurrentCalendarIdentifier(), "NSGregorianCalendar");
}
