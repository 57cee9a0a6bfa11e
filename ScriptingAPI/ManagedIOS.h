// The scripts' system ads and notifications (QuarnEngine.iOS): the banner
// and interstitial events the engine raises once a frame, the finalisers
// that release the shell's ad objects, and the members of LocalNotification
// and RemoteNotification over their internal calls.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
namespace iOS
{
// An ad event: no arguments.
struct ADEventHandler : mr::DelegateOf<void> {};

// The repeat interval's platform calendar-unit bits and the repeat calendar
// (0 Gregorian … 10 ISO 8601).
enum class CalendarUnit : int32_t
{
};
enum class CalendarIdentifier : int32_t
{
    GregorianCalendar = 0,
    ISO8601Calendar = 10,
};
}  // namespace iOS
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::iOS::ADEventHandler);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::iOS::CalendarUnit);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::iOS::CalendarIdentifier);

namespace quarnapi
{
namespace ios = QuarnEngine::iOS;

// The tick count of 2001-01-01 00:00:00 UTC, the platform's date reference.
inline constexpr int64_t kNotificationReferenceTicks = 631139040000000000LL;

// Events: subscribe and unsubscribe; the Fire methods call the subscribers
// in the order they subscribed (none: nothing happens).
void ADBannerViewAddBannerWasClicked(ios::ADEventHandler* handler);
void ADBannerViewRemoveBannerWasClicked(ios::ADEventHandler* handler);
void ADBannerViewAddBannerWasLoaded(ios::ADEventHandler* handler);
void ADBannerViewRemoveBannerWasLoaded(ios::ADEventHandler* handler);
void ADBannerViewAddBannerFailedToLoad(ios::ADEventHandler* handler);
void ADBannerViewRemoveBannerFailedToLoad(ios::ADEventHandler* handler);
void ADInterstitialAdAddInterstitialWasLoaded(ios::ADEventHandler* handler);
void ADInterstitialAdRemoveInterstitialWasLoaded(ios::ADEventHandler* handler);
void ADInterstitialAdAddInterstitialWasViewed(ios::ADEventHandler* handler);
void ADInterstitialAdRemoveInterstitialWasViewed(ios::ADEventHandler* handler);
void ADBannerViewFireBannerWasClicked();
void ADBannerViewFireBannerWasLoaded();
void ADBannerViewFireBannerFailedToLoad();
void ADInterstitialAdFireInterstitialWasLoaded();
void ADInterstitialAdFireInterstitialWasViewed();

// LocalNotification.
void LocalNotificationConstruct(ios::LocalNotification* self);
System::DateTime LocalNotificationGetFireDateProperty(ios::LocalNotification* self);
void LocalNotificationSetFireDateProperty(ios::LocalNotification* self, System::DateTime date);
// The seconds a date stands for after the reference date: the date taken to
// universal time through the current time zone (a universal date as it is).
double NotificationSecondsOfDate(System::DateTime date);
System::DateTime NotificationDateOfSeconds(double seconds);

void DescribeADBannerView(mr::ClassBuilderOf<ios::ADBannerView>& builder);
void DescribeADInterstitialAd(mr::ClassBuilderOf<ios::ADInterstitialAd>& builder);
void DescribeLocalNotification(mr::ClassBuilderOf<ios::LocalNotification>& builder);
void DescribeRemoteNotification(mr::ClassBuilderOf<ios::RemoteNotification>& builder);
void AddIOSClasses(mr::AssemblyBuilder& assembly);
}  // namespace quarnapi
