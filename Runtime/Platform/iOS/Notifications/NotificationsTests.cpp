/*
 * Checks how payloads are parsed, how received notifications are stored, and how the script-side
 * objects behave with and without the platform class. The tests share process-wide state: the
 * received store, the class-present switch, the current calendar and the emulated device profile.
 * The fixture therefore clears the store before each test and puts all four back afterwards. Most
 * script-side checks go through NewLocal, which sets the switch and then attaches a handle, while
 * remote objects get their record attached by hand. Values are compared after conversion to plain
 * C++ strings and numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/Shell/ShellDevice.h"
#include "Runtime/Platform/iOS/Notifications/Notifications.h"
#include "Runtime/Platform/iOS/Notifications/PlistConversions.h"
#include "Runtime/Platform/iOS/Notifications/Testing/NotificationTestSupport.h"
#include "ScriptingAPI/CoreClasses.h"

using namespace notificationtest;
using System::Collections::Hashtable;

namespace
{
// Holds no data of its own. Its job is to bring up the managed runtime and to keep one test's
// settings from reaching the next.
class PlatformNotifications_Objects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion, because the tests create managed objects and could not run without
        // the runtime.
        ASSERT_TRUE(EnsureNotificationRuntime(::testing::TempDir().c_str(), &RegisterNotificationTestAssembly, kNotificationTestAssemblyName));
        ClearReceivedNotifications();
    }
    void TearDown() override
    {
        // The tests start from an absent class, so one that needs it must ask for it through
        // NewLocal(true).
        ShellSetLocalNotificationClassPresent(false);
        ShellSetCurrentCalendarIdentifier(nullptr);
        ShellResetDeviceProfile();
        ClearReceivedNotifications();
    }

    // A script's new LocalNotification with its handle.
    ManagedObject* NewLocal(bool classPresent)
    {
        // The switch has to be set before the wrapper runs. The wrapper looks at it once, and a
        // handle made without the class keeps its null notification.
        ShellSetLocalNotificationClassPresent(classPresent);
        ManagedObject* local = mr::New<QuarnEngine::iOS::LocalNotification>();
        LocalNotificationInitWrapper(local);
        return local;
    }

    // Starts from the default profile and changes just the version, so successive calls do not
    // build on each other. Installing a profile is also what makes the calendar code count its
    // identifiers again.
    void EmulateSystem(const char* version)
    {
        ShellDeviceProfile profile = ShellDefaultDeviceProfile();
        profile.systemVersion = version;
        ShellSetDeviceProfile(profile);
    }
};

ShellPlistRef KeyText(const char* text) { return ShellPlist::String(text); }

// The "(null)" marker keeps a null string apart from an empty one, which matters because local
// getters return null where remote ones return "".
std::string Utf8(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : "(null)"; }

// One row of the parsing table: a payload and the complete record expected from it. The defaults
// are spelled out, so a field changed by mistake fails too.
struct PayloadCase
{
    const char* what;
    ShellPlistRef payload;
    std::string body;
    bool hasAction;
    int32_t badge;
    std::string sound;
    // In the order of the payload's entries, since the check compares whole vectors.
    std::vector<std::string> userInfoKeys;
};
}  // namespace

TEST_F(PlatformNotifications_Objects, PayloadsFillRecordsFromApsAndKeepOtherKeysUnconverted)
{
    ShellPlistRef alertDict = ShellPlist::Dictionary();
    // A dictionary alert with neither "body" nor "show-view": the body must stay empty and the
    // action true.
    alertDict->Set(KeyText("loc-key"), ShellPlist::String("GAME"));
    ShellPlistRef hidden = ShellPlist::Dictionary();
    hidden->Set(KeyText("body"), ShellPlist::String("Come back"));
    hidden->Set(KeyText("show-view"), ShellPlist::Boolean(false));
    // Builds a payload with a single "aps" entry. A null argument leaves its key out altogether,
    // which tests an absent key and not a null value.
    auto aps = [](ShellPlistRef alert, ShellPlistRef badge, ShellPlistRef sound) {
        ShellPlistRef payload = ShellPlist::Dictionary();
        ShellPlistRef entry = ShellPlist::Dictionary();
        if (alert != nullptr)
            entry->Set(ShellPlist::String("alert"), alert);
        if (badge != nullptr)
            entry->Set(ShellPlist::String("badge"), badge);
        if (sound != nullptr)
            entry->Set(ShellPlist::String("sound"), sound);
        payload->Set(ShellPlist::String("aps"), entry);
        return payload;
    };
    ShellPlistRef noAps = ShellPlist::Dictionary();
    noAps->Set(KeyText("level"), ShellPlist::Int32(3));
    // A value of no ordinary kind. The parser must carry it along as it is, because conversion
    // happens only when a script asks for the user info.
    noAps->Set(KeyText("odd"), ShellPlist::Other());
    ShellPlistRef withExtra = aps(ShellPlist::String("Hi"), ShellPlist::Int32(5), ShellPlist::String("chime.caf"));
    // Added after "aps", so the parser meets both sorts of key in one payload.
    withExtra->Set(KeyText("gift"), ShellPlist::String("gem"));

    const std::vector<PayloadCase> cases = {
        {"no aps", noAps, "", true, 0, "", {"level", "odd"}},
        {"alert as a string", aps(ShellPlist::String("Hello"), nullptr, nullptr), "Hello", true, 0, "", {}},
        {"alert without body", aps(alertDict, nullptr, nullptr), "", true, 0, "", {}},
        {"show-view false", aps(hidden, nullptr, nullptr), "Come back", false, 0, "", {}},
        {"badge, sound, extra key", withExtra, "Hi", true, 5, "chime.caf", {"gift"}},
        {"a badge as text", aps(nullptr, ShellPlist::String("12"), nullptr), "", true, 12, "", {}},
    };
    // The case name is attached to each check, so a failure tells which payload caused it.
    for (const PayloadCase& c : cases)
    {
        RemoteNotificationRecord record;
        ParseRemoteNotificationPayload(c.payload.get(), record);
        EXPECT_EQ(record.alertBody, c.body) << c.what;
        EXPECT_EQ(record.hasAction, c.hasAction) << c.what;
        EXPECT_EQ(record.badge, c.badge) << c.what;
        EXPECT_EQ(record.soundName, c.sound) << c.what;
        std::vector<std::string> keys;
        // The user info stays null for a payload with no extra keys, and the expected list is then
        // empty.
        if (record.userInfo != nullptr)
        {
            for (const auto& entry : record.userInfo->entries)
            {
                keys.push_back(entry.first->text);
                // Unconverted: the payload's own value.
                EXPECT_TRUE(entry.second == c.payload->Get(entry.first->text.c_str())) << c.what;
            }
        }
        // Also proves that "aps" does not leak into the user info, as it would show up as an extra
        // key.
        EXPECT_EQ(keys, c.userInfoKeys) << c.what;
    }
}

// Covers the store from end to end: order, independence from the sender's data, the size limit,
// and replacement of the token and the error text.
TEST_F(PlatformNotifications_Objects, ReceivedNotificationsAreKeptInOrderAsCopiesAndBounded)
{
    ShellPlistRef first = ShellPlist::Dictionary();
    first->Set(KeyText("aps"), ShellPlist::Dictionary());
    // Get hands back a reference to the stored dictionary, so setting the alert here changes the
    // payload itself.
    first->Get("aps")->Set(KeyText("alert"), ShellPlist::String("one"));
    ShellPlistRef second = ShellPlist::Dictionary();
    second->Set(KeyText("n"), ShellPlist::Int32(2));
    EngineReceiveRemoteNotification(first.get());
    EngineReceiveRemoteNotification(second.get());
    // Changing the payload afterwards changes no record.
    second->Set(KeyText("n"), ShellPlist::Int32(99));
    ASSERT_EQ(GetReceivedRemoteNotificationCount(), 2u);
    EXPECT_EQ(GetReceivedRemoteNotification(0)->alertBody, "one");
    // Still 2 although the sender's dictionary now says 99, which shows that the record was built
    // from a deep copy.
    EXPECT_EQ(GetReceivedRemoteNotification(1)->userInfo->Get("n")->integer, 2);

    // Sends 70 notifications with the bodies "0" to "69", six more than the limit.
    for (int i = 0; i < kReceivedNotificationLimit + 6; ++i)
    {
        ShellLocalNotification notification;
        notification.alertBody = std::to_string(i);
        EngineReceiveLocalNotification(&notification);
    }
    ASSERT_EQ(GetReceivedLocalNotificationCount(), static_cast<size_t>(kReceivedNotificationLimit));
    // The six oldest, "0" to "5", are gone, so the front is "6" and the last entry, at index 63,
    // is "69".
    EXPECT_EQ(*GetReceivedLocalNotification(0)->notification->alertBody, "6");
    EXPECT_EQ(*GetReceivedLocalNotification(kReceivedNotificationLimit - 1)->notification->alertBody,
              std::to_string(kReceivedNotificationLimit + 5));

    ShellPlistRef tokenA = ShellPlist::Data({1, 2});
    ShellPlistRef tokenB = ShellPlist::Data({3});
    EngineReceiveDeviceToken(tokenA.get());
    EngineReceiveDeviceToken(tokenB.get());
    EXPECT_TRUE(ShellPlistEqual(GetRemoteNotificationDeviceToken(), tokenB.get()));
    // Equal in content but not the same object: the store made its own copy of the token.
    EXPECT_NE(GetRemoteNotificationDeviceToken(), tokenB.get());

    ShellError described{std::string("no network")};
    EngineReceiveRegistrationError(&described);
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "no network");
    // An error without a description must replace "no network" and not leave the old text
    // standing.
    ShellError bare;
    EngineReceiveRegistrationError(&bare);
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "unknown error");
}

// Calls the setters with values that differ from the defaults, so a setter that did store
// something would show in the getter checks that follow.
TEST_F(PlatformNotifications_Objects, WithoutTheClassEveryGetterAnswersItsDefaultAndSettersDoNothing)
{
    ManagedObject* local = NewLocal(false);
    LocalNotificationHandle* handle = static_cast<LocalNotificationHandle*>(ManagedObjectGetNative(local));
    // Absence of the class still gives a handle; only the notification inside it is null.
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->notification, nullptr);

    LocalNotificationSetFireDate(local, 5.0);
    LocalNotificationSetTimeZone(local, static_cast<ManagedString*>(Text("Asia/Tokyo")));
    LocalNotificationSetRepeatInterval(local, 16);
    LocalNotificationSetRepeatCalendar(local, 3);
    LocalNotificationSetAlertBody(local, static_cast<ManagedString*>(Text("b")));
    LocalNotificationSetAlertAction(local, static_cast<ManagedString*>(Text("a")));
    LocalNotificationSetHasAction(local, Bool::From(true));
    LocalNotificationSetAlertLaunchImage(local, static_cast<ManagedString*>(Text("i")));
    LocalNotificationSetApplicationIconBadgeNumber(local, 4);
    LocalNotificationSetSoundName(local, static_cast<ManagedString*>(Text("s")));
    LocalNotificationSetUserInfo(local, NewTable());

    EXPECT_EQ(LocalNotificationGetFireDate(local), 0.0);
    EXPECT_EQ(LocalNotificationGetTimeZone(local), nullptr);
    EXPECT_EQ(LocalNotificationGetRepeatInterval(local), 0);
    EXPECT_EQ(LocalNotificationGetRepeatCalendar(local), 0);  // the current, Gregorian calendar
    EXPECT_EQ(LocalNotificationGetAlertBody(local), nullptr);
    EXPECT_EQ(LocalNotificationGetAlertAction(local), nullptr);
    // False here comes from the missing notification. A real one starts with the action on, as the
    // next test shows.
    EXPECT_FALSE(LocalNotificationGetHasAction(local).IsTrue());
    EXPECT_EQ(LocalNotificationGetAlertLaunchImage(local), nullptr);
    EXPECT_EQ(LocalNotificationGetApplicationIconBadgeNumber(local), 0);
    EXPECT_EQ(LocalNotificationGetSoundName(local), nullptr);
    // Null and not an empty table, which is the answer for a notification that exists but has no
    // user info.
    EXPECT_EQ(LocalNotificationGetUserInfo(local), nullptr);
    EXPECT_EQ(LocalNotificationGetDefaultSoundName(), nullptr);

    LocalNotificationDestroy(local);
    EXPECT_EQ(ManagedObjectGetNative(local), nullptr);
    LocalNotificationDestroy(local);  // once only: the field is clear
    // Getters still work on a destroyed object: with the field clear, it reads like one that was
    // never initialised.
    EXPECT_EQ(LocalNotificationGetAlertBody(local), nullptr);
}

TEST_F(PlatformNotifications_Objects, PropertiesUserInfoAndTimeZonesOfALocalNotification)
{
    ManagedObject* local = NewLocal(true);
    EXPECT_EQ(Utf8(LocalNotificationGetDefaultSoundName()), "UILocalNotificationDefaultSoundName");
    EXPECT_TRUE(LocalNotificationGetHasAction(local).IsTrue());
    EXPECT_EQ(LocalNotificationGetAlertBody(local), nullptr);

    LocalNotificationSetFireDate(local, 12.5);
    LocalNotificationSetRepeatInterval(local, 0x40);
    LocalNotificationSetAlertBody(local, static_cast<ManagedString*>(Text("Your crops are ready")));
    LocalNotificationSetAlertAction(local, static_cast<ManagedString*>(Text("Harvest")));
    // Set to false because true is the starting value, so a setter that did nothing would be
    // noticed.
    LocalNotificationSetHasAction(local, Bool::From(false));
    LocalNotificationSetAlertLaunchImage(local, static_cast<ManagedString*>(Text("Launch.png")));
    // A negative number shows that the sign survives the trip through the platform field.
    LocalNotificationSetApplicationIconBadgeNumber(local, -3);
    LocalNotificationSetSoundName(local, static_cast<ManagedString*>(Text("bell.caf")));
    EXPECT_EQ(LocalNotificationGetFireDate(local), 12.5);
    EXPECT_EQ(LocalNotificationGetRepeatInterval(local), 0x40);
    EXPECT_EQ(Utf8(LocalNotificationGetAlertBody(local)), "Your crops are ready");
    EXPECT_EQ(Utf8(LocalNotificationGetAlertAction(local)), "Harvest");
    EXPECT_FALSE(LocalNotificationGetHasAction(local).IsTrue());
    EXPECT_EQ(Utf8(LocalNotificationGetAlertLaunchImage(local)), "Launch.png");
    EXPECT_EQ(LocalNotificationGetApplicationIconBadgeNumber(local), -3);
    EXPECT_EQ(Utf8(LocalNotificationGetSoundName(local)), "bell.caf");
    // Assigning null removes the value, so the getter goes back to null and not to an empty
    // string.
    LocalNotificationSetSoundName(local, nullptr);
    EXPECT_EQ(LocalNotificationGetSoundName(local), nullptr);

    // Time zones by name; an unknown or unsafe name makes none, null clears.
    LocalNotificationSetTimeZone(local, static_cast<ManagedString*>(Text("Asia/Tokyo")));
    EXPECT_EQ(Utf8(LocalNotificationGetTimeZone(local)), "Asia/Tokyo");
    LocalNotificationSetTimeZone(local, nullptr);
    EXPECT_EQ(LocalNotificationGetTimeZone(local), nullptr);
    for (const char* name : {"Nowhere/Special", "../../etc/passwd", "/etc/passwd", ""})
    {
        // A valid zone is set first each time. The null read afterwards then proves that the bad
        // name removed it, and not that nothing had been set.
        LocalNotificationSetTimeZone(local, static_cast<ManagedString*>(Text("Europe/Paris")));
        LocalNotificationSetTimeZone(local, static_cast<ManagedString*>(Text(name)));
        EXPECT_EQ(LocalNotificationGetTimeZone(local), nullptr) << name;
    }

    // A notification without user info reads an empty table.
    Hashtable* empty = static_cast<Hashtable*>(LocalNotificationGetUserInfo(local));
    ASSERT_EQ(ClassName(empty), "Hashtable");
    EXPECT_EQ(empty->count, 0);
    Hashtable* info = NewTable();
    info->Add(Text("level"), BoxedValue<int32_t>("Int32", 7));
    LocalNotificationSetUserInfo(local, info);
    Hashtable* read = static_cast<Hashtable*>(LocalNotificationGetUserInfo(local));
    // Reading builds a new table from the stored copy, so a script that changes the result does
    // not change the notification.
    EXPECT_NE(read, info);
    EXPECT_EQ(Unboxed<int32_t>(Lookup(read, "level")), 7);
    // A dictionary that does not convert raises and leaves the old one.
    Hashtable* bad = NewTable();
    // A boxed Char has no counterpart in the conversion, so this entry makes the whole dictionary
    // fail.
    bad->Add(Text("what"), BoxedValue<char16_t>("Char", u'?'));
    EXPECT_EQ(MessageOf(RaisedBy([&] { LocalNotificationSetUserInfo(local, bad); })), "Invalid key/value type.");
    // The 7 from the earlier table is still there, because the field is assigned only after the
    // conversion has succeeded.
    EXPECT_EQ(Unboxed<int32_t>(Lookup(static_cast<Hashtable*>(LocalNotificationGetUserInfo(local)), "level")), 7);
    LocalNotificationDestroy(local);
}

// An ignored setter leaves the repeat calendar unset, and the getter then answers with the current
// calendar, Gregorian by default. That is why a rejected index shows up as 0 in the table below.
TEST_F(PlatformNotifications_Objects, RepeatCalendarsFollowTheSystemVersionAndTheCurrentCalendar)
{
    struct Step
    {
        const char* system;
        int32_t set;
        int32_t expected;
    };
    // Indexes 7 to 10 exist from "4.0" on, compared numerically; 11 is ignored.
    const Step steps[] = {
        {"3.2", 7, 0}, {"3.2", 10, 0}, {"3.2", 6, 6}, {"3.2", 11, 0}, {"9.0", 8, 8}, {"9.0", 10, 10},
        {"9.0", 11, 0}, {"10.3", 7, 7}, {"9.0", -1, 0},
    };
    for (const Step& step : steps)
    {
        EmulateSystem(step.system);
        // A new object for each step, so a calendar accepted in one row cannot hide a refusal in
        // the next.
        ManagedObject* local = NewLocal(true);
        LocalNotificationSetRepeatCalendar(local, step.set);
        EXPECT_EQ(LocalNotificationGetRepeatCalendar(local), step.expected) << step.system << " set " << step.set;
        LocalNotificationDestroy(local);
    }
    // Without a repeat calendar: the device's current calendar.
    EmulateSystem("9.0");
    // Made once and then left alone: the three reads below differ only through the current
    // calendar and the system version.
    ManagedObject* local = NewLocal(true);
    ShellSetCurrentCalendarIdentifier("NSJapaneseCalendar");
    EXPECT_EQ(LocalNotificationGetRepeatCalendar(local), 6);
    ShellSetCurrentCalendarIdentifier("NSPersianCalendar");
    EXPECT_EQ(LocalNotificationGetRepeatCalendar(local), 8);
    // The version changes while the object is alive, so the cached identifier count has to drop
    // from eleven to seven for the next read to be right.
    EmulateSystem("3.2");
    EXPECT_EQ(LocalNotificationGetRepeatCalendar(local), 0);  // not in the table there
    LocalNotificationDestroy(local);
}

// Follows one payload from parsing to what a script reads, then repeats it with an empty payload
// to see the defaults.
TEST_F(PlatformNotifications_Objects, RemoteNotificationObjectsReadTheirRecord)
{
    ShellPlistRef payload = ShellPlist::Dictionary();
    ShellPlistRef aps = ShellPlist::Dictionary();
    aps->Set(KeyText("alert"), ShellPlist::String("Daily reward"));
    aps->Set(KeyText("badge"), ShellPlist::Int32(2));
    aps->Set(KeyText("sound"), ShellPlist::String("coin.caf"));
    payload->Set(KeyText("aps"), aps);
    payload->Set(KeyText("bytes"), ShellPlist::Data({7, 8}));

    ManagedObject* remote = mr::New<QuarnEngine::iOS::RemoteNotification>();
    // The managed object takes over the record here, and RemoteNotificationDestroy frees it at the
    // end of the test.
    ManagedObjectSetNative(remote, NewRemoteNotificationRecord(payload.get()));
    EXPECT_EQ(Utf8(RemoteNotificationGetAlertBody(remote)), "Daily reward");
    EXPECT_TRUE(RemoteNotificationGetHasAction(remote).IsTrue());
    EXPECT_EQ(RemoteNotificationGetApplicationIconBadgeNumber(remote), 2);
    EXPECT_EQ(Utf8(RemoteNotificationGetSoundName(remote)), "coin.caf");
    Hashtable* info = static_cast<Hashtable*>(RemoteNotificationGetUserInfo(remote));
    // Only "bytes" is left, as "aps" was used up by the record's own fields.
    ASSERT_EQ(info->count, 1);
    System::Collections::ArrayList* bytes = static_cast<System::Collections::ArrayList*>(Lookup(info, "bytes"));
    ASSERT_EQ(ClassName(bytes), "ArrayList");
    // Binary data reaches scripts as a list of boxed bytes in their original order, so item 1 of
    // {7, 8} is 8.
    EXPECT_EQ(Unboxed<uint8_t>(baselib::ArrayListGetItem(bytes, 1)), 8);

    ManagedObject* plain = mr::New<QuarnEngine::iOS::RemoteNotification>();
    ManagedObjectSetNative(plain, NewRemoteNotificationRecord(ShellPlist::Dictionary().get()));
    EXPECT_EQ(Utf8(RemoteNotificationGetAlertBody(plain)), "");
    // The record's user info is null here, yet scripts get an empty table that they can read
    // without a null check.
    EXPECT_EQ(static_cast<Hashtable*>(RemoteNotificationGetUserInfo(plain))->count, 0);

    RemoteNotificationDestroy(remote);
    RemoteNotificationDestroy(plain);
    EXPECT_EQ(ManagedObjectGetNative(remote), nullptr);
    // Destroying again must do nothing, since the first call cleared the field.
    RemoteNotificationDestroy(remote);
}
