// The scripts' system ads and notifications through their managed members
// and the real internal calls: the ad events in subscription order, the
// fire date's conversions, the repeat calendar, the push payload's fields
// and the user info's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/BaseLib/CollectionMembers.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellPropertyList.h"
#include "Runtime/Platform/iOS/Notifications/Notifications.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedIOS.h"

namespace ios = QuarnEngine::iOS;

namespace
{
std::vector<std::string> s_AdEvents;
void NoteAdEvent(ManagedObject* tag) { s_AdEvents.push_back(mr::StringToUtf8(static_cast<ManagedString*>(tag))); }
ios::ADEventHandler* AdHandler(const char* tag)
{
    return mr::DelegateFromFunction<ios::ADEventHandler>(static_cast<ManagedObject*>(mr::StringFromUtf8(tag)), &NoteAdEvent);
}

class ScriptingAPI_IOS : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
        RegisterAllInternalCalls();
        s_AdEvents.clear();
    }
    void TearDown() override
    {
        ShellSetLocalNotificationClassPresent(false);
        ShellSetCurrentCalendarIdentifier(nullptr);
    }
};

// Each event calls its subscribers in the order they subscribed; one that
// left is not called; an event without subscribers does nothing.
TEST_F(ScriptingAPI_IOS, AdEventsCallTheirSubscribersInOrder)
{
    quarnapi::ADBannerViewFireBannerWasClicked();
    quarnapi::ADInterstitialAdFireInterstitialWasViewed();
    EXPECT_TRUE(s_AdEvents.empty());
    ios::ADEventHandler* first = AdHandler("first clicked");
    ios::ADEventHandler* second = AdHandler("second clicked");
    quarnapi::ADBannerViewAddBannerWasClicked(first);
    quarnapi::ADBannerViewAddBannerWasClicked(second);
    quarnapi::ADBannerViewAddBannerWasLoaded(AdHandler("loaded"));
    quarnapi::ADBannerViewAddBannerFailedToLoad(AdHandler("failed"));
    quarnapi::ADInterstitialAdAddInterstitialWasLoaded(AdHandler("interstitial loaded"));
    quarnapi::ADInterstitialAdAddInterstitialWasViewed(AdHandler("interstitial viewed"));
    quarnapi::ADBannerViewFireBannerWasClicked();
    quarnapi::ADBannerViewFireBannerWasLoaded();
    quarnapi::ADBannerViewFireBannerFailedToLoad();
    quarnapi::ADInterstitialAdFireInterstitialWasLoaded();
    quarnapi::ADInterstitialAdFireInterstitialWasViewed();
    quarnapi::ADBannerViewRemoveBannerWasClicked(first);
    quarnapi::ADBannerViewFireBannerWasClicked();
    EXPECT_EQ(s_AdEvents, (std::vector<std::string>{"first clicked", "second clicked", "loaded", "failed", "interstitial loaded",
                                                    "interstitial viewed", "second clicked"}));
}

// The fire date: seconds after 2001-01-01 00:00:00 UTC on the platform's
// side; a universal date as it is, a date of no kind through the current
// time zone (here UTC); read back as a date of no kind.
TEST_F(ScriptingAPI_IOS, AFireDateCrossesAsSecondsAfterTheReferenceDate)
{
    ShellSetLocalNotificationClassPresent(true);
    ios::LocalNotification* local = mr::New<ios::LocalNotification>();
    quarnapi::LocalNotificationConstruct(local);
    const uint64_t kUniversal = 1ULL << 62;
    const int64_t kDay = 86400LL * 10000000LL;
    EXPECT_EQ(quarnapi::LocalNotificationGetFireDateProperty(local).dateData, uint64_t(quarnapi::kNotificationReferenceTicks))
        << "no date reads 0 seconds";
    const std::pair<uint64_t, double> dates[] = {
        {uint64_t(quarnapi::kNotificationReferenceTicks) | kUniversal, 0.0},
        {uint64_t(quarnapi::kNotificationReferenceTicks + kDay) | kUniversal, 86400.0},
        {uint64_t(quarnapi::kNotificationReferenceTicks - kDay) | kUniversal, -86400.0},
    };
    for (const auto& [ticks, seconds] : dates)
    {
        quarnapi::LocalNotificationSetFireDateProperty(local, System::DateTime{ticks});
        EXPECT_EQ(LocalNotificationGetFireDate(local), seconds);
        EXPECT_EQ(quarnapi::LocalNotificationGetFireDateProperty(local).dateData, ticks & ~kUniversal);
    }
    EXPECT_EQ(quarnapi::NotificationDateOfSeconds(0.5).dateData, uint64_t(quarnapi::kNotificationReferenceTicks + 5000000));
    LocalNotificationDestroy(local);
}

// The repeat calendar ignores 11 and above; without one set the current
// calendar answers; without the platform's class every getter answers its
// default and every setter does nothing.
TEST_F(ScriptingAPI_IOS, RepeatCalendarsAndAMissingPlatformClass)
{
    ShellSetLocalNotificationClassPresent(true);
    ShellSetCurrentCalendarIdentifier("NSBuddhistCalendar");
    ios::LocalNotification* local = mr::New<ios::LocalNotification>();
    quarnapi::LocalNotificationConstruct(local);
    EXPECT_EQ(LocalNotificationGetRepeatCalendar(local), 1) << "the current calendar";
    LocalNotificationSetRepeatCalendar(local, 3);
    LocalNotificationSetRepeatCalendar(local, 11);
    EXPECT_EQ(LocalNotificationGetRepeatCalendar(local), 3);
    LocalNotificationDestroy(local);

    ShellSetLocalNotificationClassPresent(false);
    ios::LocalNotification* absent = mr::New<ios::LocalNotification>();
    quarnapi::LocalNotificationConstruct(absent);
    quarnapi::LocalNotificationSetFireDateProperty(absent, System::DateTime{uint64_t(quarnapi::kNotificationReferenceTicks + 50)});
    EXPECT_EQ(LocalNotificationGetFireDate(absent), 0.0);
    EXPECT_EQ(LocalNotificationGetAlertBody(absent), nullptr);
    EXPECT_FALSE(LocalNotificationGetHasAction(absent).IsTrue());
    LocalNotificationDestroy(absent);
}
}  // namespace
